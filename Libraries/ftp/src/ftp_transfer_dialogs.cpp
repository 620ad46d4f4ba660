// The FTP front end's copy/move dialog before a transfer and the properties sheet of server
// entries with their Unix permissions.
#include "FtpDialogs.h"

#include <shellapi.h>

#include "FtpResources.h"
#include "KvxFrontDialogs.h"
#include "KvxPath.h"
#include "KvxResourceGuard.h"
#include "KvxSysInfo.h"
#include "TvoUtil.h"

namespace {

constexpr UINT kCopyIcon = 19150;
constexpr UINT kMoveIcon = 19151;
constexpr UINT kSeveralIcon = 19153;

}  // namespace

// The transfer dialog.

BEGIN_MESSAGE_MAP(CFtpDlgTransfer, CFtpDialog)
  ON_BN_CLICKED(IDC_FTP_TR_BROWSE, OnBrowse)
END_MESSAGE_MAP()

CFtpDlgTransfer::CFtpDlgTransfer(CWnd* parent)
    : CFtpDialog(IDD_FTP_TRANSFER, parent),
      m_targetCombo(FALSE, 0),
      m_nDataType(g_ftpSettings.m_nDataType),
      m_bLowerCase(g_ftpSettings.m_bConvertToLowerCase),
      m_bFileTime(g_ftpSettings.m_bSetFileTime),
      m_bAutoDataType(FALSE),
      m_bMove(FALSE),
      m_nCount(0),
      m_nDirection(kNone) {}

void CFtpDlgTransfer::DoDataExchange(CDataExchange* dx) {
  CFtpDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_FTP_TR_TARGET, m_targetCombo);
  DDX_Control(dx, IDC_FTP_TR_WHAT, m_whatText);
  DDX_Control(dx, IDC_FTP_TR_FROM, m_fromText);
  DDX_CBIndex(dx, IDC_FTP_TR_TYPE, m_nDataType);
  DDX_Check(dx, IDC_FTP_TR_LOWER, m_bLowerCase);
  DDX_Check(dx, IDC_FTP_TR_FILETIME, m_bFileTime);
  DDX_Check(dx, IDC_FTP_TR_AUTO, m_bAutoDataType);
  if (dx->m_bSaveAndValidate && m_nDirection == kDownload) {
    dx->PrepareEditCtrl(IDC_FTP_TR_TARGET);
    CString target;
    m_targetCombo.GetWindowText(target);
    if (target.IsEmpty() || !CKvxPath(target).DirectoryExists()) {
      {
        CKvxResourceGuard guard;
        AfxMessageBox(IDS_FTP_NO_FOLDER, MB_OK | MB_ICONWARNING, 0);
      }
      m_targetCombo.SetEditSel(0, -1);
      dx->Fail();
    }
    m_strTarget = target;
  }
}

BOOL CFtpDlgTransfer::OnInitDialog() {
  if (m_nDirection == kDownload) {
    // The combo is attached by the first exchange: the history is named before it.
    m_targetCombo.SetHistoryKey(CFtpSettings::kHistoryKey, "Download");
  }
  CComboBox types;
  types.Attach(::GetDlgItem(m_hWnd, IDC_FTP_TR_TYPE));
  for (LPCSTR name : {"Ascii", "EBDIC", "Binary"}) types.AddString(name);
  types.Detach();
  CFtpDialog::OnInitDialog();

  ::ShowWindow(::GetDlgItem(m_hWnd, IDC_FTP_TR_FILETIME), m_nDirection == kDownload ? SW_SHOW : SW_HIDE);
  ::ShowWindow(::GetDlgItem(m_hWnd, IDC_FTP_TR_LOWER), m_nDirection == kUpload ? SW_SHOW : SW_HIDE);
  SetWindowText(KvxLibraryString(m_bMove ? IDS_FTP_MOVE : IDS_FTP_COPY));

  CString what = KvxLibraryString(m_bMove ? IDS_FTP_MOVE_FROM : IDS_FTP_COPY_FROM);
  if (m_nCount == 1) {
    what += "'" + m_strName + "'";
  } else {
    CString count;
    count.FormatMessage(static_cast<LPCSTR>(KvxLibraryString(IDS_FTP_OBJECTS)), m_nCount);
    what += count;
  }
  m_whatText.SetWindowText(what);
  {
    CKvxResourceGuard guard;
    if (HICON icon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_bMove ? kMoveIcon : kCopyIcon)))
      ::SendDlgItemMessageA(m_hWnd, IDC_FTP_TR_ICON, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  }
  const BOOL download = m_nDirection == kDownload;
  m_targetCombo.EnableWindow(download);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FTP_TR_BROWSE), download);

  CString from;
  m_fromText.GetWindowText(from);
  from += m_strFrom;
  TvoSetDlgItemCompactPath(m_hWnd, IDC_FTP_TR_FROM, from);

  int item = m_targetCombo.FindStringExact(-1, m_strTarget);
  if (item < 0) item = m_targetCombo.InsertString(0, m_strTarget);
  m_targetCombo.SetCurSel(item);
  return TRUE;
}

void CFtpDlgTransfer::OnBrowse() {
  char path[MAX_PATH] = {};
  CString current;
  m_targetCombo.GetWindowText(current);
  lstrcpynA(path, current, MAX_PATH);
  if (!TvoBrowseForFolderTitleId(KvxGetResourceModule(), m_hWnd, path, IDS_FTP_BROWSE_TITLE)) return;
  const int item = m_targetCombo.InsertString(0, path);
  m_targetCombo.SetCurSel(item);
  GotoDlgCtrl(&m_targetCombo);
  m_targetCombo.SetEditSel(0, -1);
}

// The properties page and sheet.

namespace {

// The permission boxes in the order of the values: owner, group, all users; read, write, execute.
constexpr int kPermissionIds[9] = {21609, 21610, 21611, 21606, 21607, 21608, 21612, 21613, 21614};

// The shell's type name of a file name taken by attributes alone; "Datei" when it has none.
CString FileTypeName(const CString& name, HICON* icon) {
  SHFILEINFOA info = {};
  const UINT flags = SHGFI_USEFILEATTRIBUTES | SHGFI_TYPENAME | (icon ? SHGFI_ICON : 0);
  ::SHGetFileInfoA(name, FILE_ATTRIBUTE_NORMAL, &info, sizeof info, flags);
  if (icon) *icon = info.hIcon;
  if (!info.szTypeName[0]) return CKvxSysInfo::GetFileTypeName();
  return info.szTypeName;
}

HICON FolderIcon() {
  SHFILEINFOA info = {};
  ::SHGetFileInfoA(CKvxSysInfo::GetWindowsFolder(), FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info,
                   SHGFI_ICON | SHGFI_USEFILEATTRIBUTES);
  return info.hIcon;
}

CString TimeText(const FILETIME& utc) {
  FILETIME local;
  SYSTEMTIME time;
  if (!::FileTimeToLocalFileTime(&utc, &local) || !::FileTimeToSystemTime(&local, &time)) return CString();
  char date[128] = {}, clock[64] = {};
  ::GetDateFormatA(LOCALE_USER_DEFAULT, DATE_LONGDATE, &time, nullptr, date, sizeof date);
  ::GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &time, nullptr, clock, sizeof clock);
  CString text(date);
  text += ' ';
  text += clock;
  return text;
}

}  // namespace

CFtpDlgPropertiesPage::CFtpDlgPropertiesPage(UINT templateId)
    : CFtpPage(templateId), m_hIcon(nullptr), m_bReadOnly(FALSE) {
  m_psp.dwFlags &= ~PSP_HASHELP;
  for (int& value : m_nPermissions) value = -1;
}

void CFtpDlgPropertiesPage::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_FTP_PROP_ICON, m_icon);
  DDX_Text(dx, IDC_FTP_PROP_LOCATION, m_strLocation);
  DDX_Text(dx, IDC_FTP_PROP_NAME, m_strName);
  DDX_Text(dx, IDC_FTP_PROP_SIZE, m_strSize);
  DDX_Text(dx, IDC_FTP_PROP_MODIFIED, m_strModified);
  DDX_Text(dx, IDC_FTP_PROP_TYPE, m_strType);
  for (int i = 0; i < 9; ++i) DDX_Check(dx, kPermissionIds[i], m_nPermissions[i]);
}

BOOL CFtpDlgPropertiesPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  if (m_hIcon) m_icon.SetIcon(m_hIcon);
  for (int id : kPermissionIds) ::EnableWindow(::GetDlgItem(m_hWnd, id), !m_bReadOnly);
  return TRUE;
}

CFtpDlgPropertiesSheet::CFtpDlgPropertiesSheet(LPCSTR caption, CWnd* parent, UINT templateId)
    : CPropertySheet(caption, parent, 0), m_page(templateId) {
  m_psh.dwFlags |= PSH_NOAPPLYNOW;
  m_psh.dwFlags &= ~PSH_HASHELP;
  AddPage(&m_page);
}

int FtpPropertiesDialog(CPtrArray* entries, DWORD* setBits, DWORD* decidedBits) {
  if (setBits) *setBits = 0;
  if (decidedBits) *decidedBits = 0;
  if (!entries || entries->GetSize() == 0) return 0;
  CKvxResourceGuard guard;
  const INT_PTR count = entries->GetSize();
  auto entry = [&](INT_PTR i) { return static_cast<const FtpEntry*>(entries->GetAt(i)); };
  const FtpEntry& first = *entry(0);
  HICON ownIcon = nullptr;  // one the shell made, destroyed afterwards

  CString names;
  for (INT_PTR i = 0; i < count; ++i) {
    if (i) names += ", ";
    names += entry(i)->strName;
  }
  CString caption;
  AfxFormatString1(caption, IDS_FTP_PROPERTIES_OF, names);
  CFtpDlgPropertiesSheet sheet(caption, nullptr, count == 1 ? IDD_FTP_PROPERTIES : IDD_FTP_PROPERTIES_MULTI);
  CFtpDlgPropertiesPage& page = sheet.m_page;
  page.m_strLocation = first.strLocation;

  ULONGLONG size = 0;  // the sum of several entries passes 4 GB
  if (count == 1) {
    const bool folder = (first.dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (folder) {
      ownIcon = FolderIcon();
      page.m_strType = CKvxSysInfo::GetFolderTypeName();
    } else {
      page.m_strType = FileTypeName(first.strTypeName, &ownIcon);
    }
    page.m_hIcon = ownIcon;
    page.m_strName = first.strName;
    page.m_strModified = TimeText(first.ftLastWrite);
    size = first.dwSize;
    for (int i = 0; i < 9; ++i) page.m_nPermissions[i] = (first.dwAttributes >> (30 - i)) & 1;
    page.m_bReadOnly = (first.dwAttributes & kFtpAttributeFtp) == 0;
  } else {
    long files = 0, folders = 0;
    bool mixed = false, seenFile = false, seenFolder = false;
    CString lastType;
    for (INT_PTR i = 0; i < count; ++i) {
      const FtpEntry& e = *entry(i);
      size += e.dwSize;
      if (e.dwAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        ++folders;
        if (seenFile) mixed = true;
        seenFolder = true;
      } else {
        ++files;
        if (seenFolder) mixed = true;
        const CString type = FileTypeName(e.strTypeName, nullptr);
        if (seenFile && type != lastType) mixed = true;
        lastType = type;
        seenFile = true;
      }
    }
    if (mixed) {
      page.m_strType.LoadString(IDS_FTP_MIXED_TYPES);
    } else {
      AfxFormatString1(page.m_strType, IDS_FTP_ALL_OF_TYPE,
                       seenFile ? static_cast<LPCSTR>(lastType) : static_cast<LPCSTR>(CKvxSysInfo::GetFolderTypeName()));
    }
    CString format;
    format.LoadString(IDS_FTP_FILES_FOLDERS);
    page.m_strName.FormatMessage(static_cast<LPCSTR>(format), files, folders);
    page.m_hIcon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kSeveralIcon));
    for (int i = 0; i < 9; ++i) {
      const DWORD bit = kFtpOwnerRead >> i;
      const bool set = (first.dwAttributes & bit) != 0;
      int value = set ? 1 : 0;
      for (INT_PTR j = 1; j < count; ++j)
        if (((entry(j)->dwAttributes & bit) != 0) != set) value = 2;
      page.m_nPermissions[i] = value;
    }
  }
  page.m_strSize = KvxSizeWithBytes(size, TRUE);

  const INT_PTR answer = sheet.DoModal();
  if (ownIcon) ::DestroyIcon(ownIcon);
  if (answer != IDOK) return 0;
  if (count == 1 && page.m_bReadOnly) return 0;
  DWORD set = 0, decided = 0;
  for (int i = 0; i < 9; ++i) {
    const DWORD bit = kFtpOwnerRead >> i;
    if (page.m_nPermissions[i] == 2) continue;
    decided |= bit;
    if (page.m_nPermissions[i] == 1) set |= bit;
  }
  if (setBits) *setBits = set;
  if (decidedBits) *decidedBits = decided;
  return 1;
}
