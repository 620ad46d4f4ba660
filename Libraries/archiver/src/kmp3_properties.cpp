// The properties sheet of archive entries: one page for one entry or several.
#include "Kmp3Dialogs.h"

#include <shellapi.h>

#include "Kmp3Resources.h"
#include "KvxResourceGuard.h"
#include "KvxSysInfo.h"
#include "TvoUtil.h"

namespace {

CString TimeText(const FILETIME& utc) {
  FILETIME local;
  SYSTEMTIME when = {};
  ::FileTimeToLocalFileTime(&utc, &local);
  ::FileTimeToSystemTime(&local, &when);
  char date[256] = {};
  char time[128] = {};
  ::GetDateFormatA(LOCALE_USER_DEFAULT, DATE_LONGDATE, &when, nullptr, date, sizeof date);
  ::GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &when, nullptr, time, sizeof time);
  CString text(date);
  text += " ";
  text += time;
  return text.Left(256);
}

// The shell's type name and icon of an entry; the icon only when asked for.
CString TypeOf(const Kmp3PropItem& item, HICON* icon) {
  SHFILEINFOA info = {};
  if (item.dwAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    if (icon) {
      ::SHGetFileInfoA(CKvxSysInfo::GetWindowsFolder(), 0, &info, sizeof info, SHGFI_ICON);
      *icon = info.hIcon;
    }
    return CKvxSysInfo::GetFolderTypeName();
  }
  UINT flags = SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES;
  if (icon) flags |= SHGFI_ICON;
  ::SHGetFileInfoA(item.pszTypeSource ? item.pszTypeSource : "", FILE_ATTRIBUTE_NORMAL, &info, sizeof info, flags);
  if (icon) *icon = info.hIcon;
  return info.szTypeName[0] ? CString(info.szTypeName) : CKvxSysInfo::GetFileTypeName();
}

}  // namespace

CKmp3PropPage::CKmp3PropPage(UINT templateId)
    : CPropertyPage(templateId),
      m_hIcon(nullptr),
      m_bCommentChanged(FALSE),
      m_bCommentEditable(TRUE),
      m_bArchive(FALSE),
      m_bHidden(FALSE),
      m_bReadOnly(FALSE),
      m_bSystem(FALSE) {
  m_psp.dwFlags &= ~PSP_HASHELP;
}

void CKmp3PropPage::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Text(dx, IDC_KMP3_PROP_LOCATION, m_strLocation);
  DDX_Text(dx, IDC_KMP3_PROP_NAME, m_strName);
  DDX_Text(dx, IDC_KMP3_PROP_SIZE, m_strSize);
  DDX_Text(dx, IDC_KMP3_PROP_COMPRESSED, m_strCompressed);
  if (GetDlgItem(IDC_KMP3_PROP_MODIFIED)) DDX_Text(dx, IDC_KMP3_PROP_MODIFIED, m_strModified);
  DDX_Text(dx, IDC_KMP3_PROP_TYPE, m_strType);
  DDX_Check(dx, IDC_KMP3_PROP_ARCHIVE, m_bArchive);
  DDX_Check(dx, IDC_KMP3_PROP_HIDDEN, m_bHidden);
  DDX_Check(dx, IDC_KMP3_PROP_READONLY, m_bReadOnly);
  DDX_Check(dx, IDC_KMP3_PROP_SYSTEM, m_bSystem);
  DDX_Text(dx, IDC_KMP3_PROP_COMMENT, m_strComment);
}

BOOL CKmp3PropPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  if (m_hIcon) SendDlgItemMessage(IDC_KMP3_PROP_ICON, STM_SETICON, reinterpret_cast<WPARAM>(m_hIcon), 0);
  TvoSetDlgItemCompactPath(m_hWnd, IDC_KMP3_PROP_LOCATION, m_strLocation);
  if (CWnd* comment = GetDlgItem(IDC_KMP3_PROP_COMMENT)) comment->EnableWindow(m_bCommentEditable);
  return TRUE;
}

BOOL CKmp3PropPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_KMP3_PROP_COMMENT && HIWORD(wParam) == EN_CHANGE && IsWindowVisible())
    m_bCommentChanged = TRUE;
  return CPropertyPage::OnCommand(wParam, lParam);
}

CKmp3PropSheet::CKmp3PropSheet(LPCSTR caption, UINT pageTemplate)
    : CPropertySheet(caption, nullptr, 0), m_page(pageTemplate) {
  m_psh.dwFlags |= PSH_NOAPPLYNOW;
  m_psh.dwFlags &= ~PSH_HASHELP;
  AddPage(&m_page);
}

BOOL ShowArchivProperties(CPtrArray& entries, BOOL commentEditable) {
  CKvxResourceGuard guard;
  const INT_PTR count = entries.GetSize();
  if (count == 0) return FALSE;
  auto item = [&](INT_PTR i) -> Kmp3PropItem& { return *static_cast<Kmp3PropItem*>(entries[i]); };
  const Kmp3PropItem& first = item(0);
  CString caption;
  HICON icon = nullptr;
  CString type, name, comment;
  ULONGLONG size = 0, compressed = 0;  // sums of several entries pass 4 GB
  DWORD common = ~0u;
  if (count == 1) {
    type = TypeOf(first, &icon);
    name = first.strName;
    comment = first.strComment;
    size = first.dwSize;
    compressed = first.dwCompressed;
    common = first.dwAttributes;
    caption.Format(KvxLibraryString(IDS_KMP3_PROPERTIES_OF), static_cast<LPCSTR>(first.strName));
  } else {
    CString names;
    long files = 0, folders = 0;
    BOOL oneType = TRUE, sameComment = TRUE;
    for (INT_PTR i = 0; i < count; ++i) {
      const Kmp3PropItem& entry = item(i);
      if (i) names += ", ";
      names += entry.strName;
      (entry.dwAttributes & FILE_ATTRIBUTE_DIRECTORY ? folders : files) += 1;
      const CString entryType = TypeOf(entry, nullptr);
      if (i == 0)
        type = entryType;
      else if (entryType != type)
        oneType = FALSE;
      if (entry.strComment != first.strComment) sameComment = FALSE;
      size += entry.dwSize;
      compressed += entry.dwCompressed;
      common &= entry.dwAttributes;
    }
    if (files && folders) oneType = FALSE;
    caption.Format(KvxLibraryString(IDS_KMP3_PROPERTIES_OF), static_cast<LPCSTR>(names));
    name.Format(KvxLibraryString(IDS_KMP3_FILES_FOLDERS), files, folders);
    if (oneType) {
      CString all;
      all.Format(KvxLibraryString(IDS_KMP3_ALL_OF_TYPE), static_cast<LPCSTR>(type));
      type = all;
    } else {
      type = KvxLibraryString(IDS_KMP3_SEVERAL_TYPES);
    }
    if (sameComment) comment = first.strComment;
    icon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDI_KMP3_SEVERAL_ITEMS));
  }

  CKmp3PropSheet sheet(caption, count == 1 ? IDD_KMP3_PROP_ONE : IDD_KMP3_PROP_SEVERAL);
  CKmp3PropPage& page = sheet.m_page;
  page.m_strLocation = first.strLocation;
  page.m_strName = name;
  page.m_strType = type;
  page.m_hIcon = icon;
  if (count == 1) page.m_strModified = TimeText(first.ftModified);
  page.m_strSize = KvxSizeWithBytes(size, FALSE);
  page.m_strCompressed = KvxSizeWithBytes(compressed, FALSE);
  page.m_strComment = comment;
  page.m_bArchive = (common & FILE_ATTRIBUTE_ARCHIVE) != 0;
  page.m_bHidden = (common & FILE_ATTRIBUTE_HIDDEN) != 0;
  page.m_bSystem = (common & FILE_ATTRIBUTE_SYSTEM) != 0;
  page.m_bReadOnly = (common & FILE_ATTRIBUTE_READONLY) != 0;
  page.m_bCommentEditable = commentEditable;
  const INT_PTR result = sheet.DoModal();
  if (count == 1 && icon) ::DestroyIcon(icon);
  if (result != IDOK || !page.m_bCommentChanged) return FALSE;
  item(0).strComment = page.m_strComment;
  return TRUE;
}
