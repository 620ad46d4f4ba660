// The read-only properties sheet of a file or folder the host describes.
#include "kvx_fileprops.h"

#include <shellapi.h>

#include "KvxResourceGuard.h"
#include "KvxSysInfo.h"
#include "TvoUtil.h"
#include "kvx_fileprops_ids.h"

namespace {

class CKvxFilePropertiesPage : public CPropertyPage {
 public:
  explicit CKvxFilePropertiesPage(const FilePropertiesInfo& info)
      : CPropertyPage(IDD_KVX_FILE_PROPERTIES), m_info(info), m_icon(nullptr) {
    m_psp.dwFlags &= ~PSP_HASHELP;
  }
  ~CKvxFilePropertiesPage() override {
    if (m_icon) ::DestroyIcon(m_icon);
  }

  BOOL OnInitDialog() override {
    CPropertyPage::OnInitDialog();
    const KvxFilePropertiesTexts texts = KvxFormatFileProperties(m_info, &m_icon);
    if (m_icon) SendDlgItemMessage(IDC_KVX_FP_ICON, STM_SETICON, reinterpret_cast<WPARAM>(m_icon), 0);
    SetDlgItemText(IDC_KVX_FP_NAME, m_info.name);
    SetDlgItemText(IDC_KVX_FP_TYPE, texts.type);
    TvoSetDlgItemCompactPath(m_hWnd, IDC_KVX_FP_LOCATION, m_info.location);
    SetDlgItemText(IDC_KVX_FP_SIZE, texts.size);
    SetDlgItemText(IDC_KVX_FP_MODIFIED, texts.modified);
    const std::pair<int, DWORD> boxes[] = {{IDC_KVX_FP_READONLY, FILE_ATTRIBUTE_READONLY},
                                           {IDC_KVX_FP_HIDDEN, FILE_ATTRIBUTE_HIDDEN},
                                           {IDC_KVX_FP_ARCHIVE, FILE_ATTRIBUTE_ARCHIVE},
                                           {IDC_KVX_FP_SYSTEM, FILE_ATTRIBUTE_SYSTEM}};
    for (const auto& [id, bit] : boxes) {
      CheckDlgButton(id, (m_info.attributes & bit) ? BST_CHECKED : BST_UNCHECKED);
      if (CWnd* box = GetDlgItem(id)) box->EnableWindow(FALSE);
    }
    return TRUE;
  }

 private:
  const FilePropertiesInfo& m_info;
  HICON m_icon;
};

}  // namespace

KvxFilePropertiesTexts KvxFormatFileProperties(const FilePropertiesInfo& info, HICON* icon) {
  KvxFilePropertiesTexts texts;
  SHFILEINFOA shell{};
  if (info.folder) {
    const CString windows = CKvxSysInfo::GetWindowsFolder();
    if (::SHGetFileInfoA(windows, 0, &shell, sizeof shell, SHGFI_ICON) && icon) *icon = shell.hIcon;
    else if (shell.hIcon) ::DestroyIcon(shell.hIcon);
    texts.type = CKvxSysInfo::GetFolderTypeName();
  } else {
    if (::SHGetFileInfoA(info.path, 0, &shell, sizeof shell, SHGFI_TYPENAME | SHGFI_ICON | SHGFI_USEFILEATTRIBUTES)) {
      if (icon) *icon = shell.hIcon;
      else if (shell.hIcon) ::DestroyIcon(shell.hIcon);
    }
    texts.type = shell.szTypeName;
    if (texts.type.IsEmpty()) texts.type = CKvxSysInfo::GetFileTypeName();
  }
  char size[64] = {0};
  TvoFormatFileSize64(info.size, size, sizeof size, FALSE);
  texts.size = size;
  FILETIME local;
  SYSTEMTIME st;
  if (::FileTimeToLocalFileTime(&info.lastWrite, &local) && ::FileTimeToSystemTime(&local, &st)) {
    char date[128] = {0}, time[64] = {0};
    ::GetDateFormatA(LOCALE_USER_DEFAULT, DATE_LONGDATE, &st, nullptr, date, sizeof date);
    ::GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, time, sizeof time);
    texts.modified = CString(date) + " " + time;
  }
  return texts;
}

BOOL KvxShowFileProperties(FilePropertiesInfo* info) {
  if (!info) return FALSE;
  CKvxResourceGuard guard;
  CString caption;
  caption.LoadString(IDS_KVX_FP_CAPTION);
  caption.Replace("%1", info->name);
  CKvxFilePropertiesPage page(*info);
  CPropertySheet sheet(caption, AfxGetMainWnd());
  sheet.m_psh.dwFlags &= ~PSH_HASHELP;
  sheet.AddPage(&page);
  return sheet.DoModal() == IDOK;
}
