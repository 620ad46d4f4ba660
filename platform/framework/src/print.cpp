// The print dialog, the print information and the application's printer; the command line.
#include "framework/fw_print.h"

#include "framework/fw_thread.h"

IMPLEMENT_DYNAMIC(CPrintDialog, CDialog)

CPrintDialog::CPrintDialog(BOOL printSetupOnly, DWORD flags, CWnd* parent) : m_pd() {
  m_pParentWnd = parent;
  m_pd.lStructSize = sizeof m_pd;
  m_pd.Flags = flags | PD_RETURNDC;
  if (printSetupOnly) m_pd.Flags |= PD_PRINTSETUP;
  m_pd.nCopies = 1;
}

CPrintDialog::~CPrintDialog() {
  if (m_pd.hDC) ::DeleteDC(m_pd.hDC);
}

INT_PTR CPrintDialog::DoModal() {
  m_pd.hwndOwner = PreModal();
  const BOOL ok = ::PrintDlgA(&m_pd);
  PostModal();
  return ok ? IDOK : IDCANCEL;
}

namespace {

CString DevName(HGLOBAL names, int which) {
  CString text;
  if (!names) return text;
  const auto* dn = static_cast<const DEVNAMES*>(::GlobalLock(names));
  if (!dn) return text;
  const WORD offset = which == 0 ? dn->wDeviceOffset : which == 1 ? dn->wDriverOffset : dn->wOutputOffset;
  // The names lie in the block behind the offsets; a damaged offset gives nothing.
  const SIZE_T size = ::GlobalSize(names);
  if (offset >= sizeof(DEVNAMES) && offset < size) {
    const char* p = reinterpret_cast<const char*>(dn) + offset;
    text = CString(p, static_cast<int>(strnlen(p, size - offset)));
  }
  ::GlobalUnlock(names);
  return text;
}

}  // namespace

CString CPrintDialog::GetDeviceName() const { return DevName(m_pd.hDevNames, 0); }
CString CPrintDialog::GetDriverName() const { return DevName(m_pd.hDevNames, 1); }
CString CPrintDialog::GetPortName() const { return DevName(m_pd.hDevNames, 2); }

HDC CPrintDialog::CreatePrinterDC() {
  if (m_pd.hDC) return m_pd.hDC;
  if (!m_pd.hDevNames) return nullptr;
  const auto* mode = m_pd.hDevMode ? static_cast<const DEVMODEA*>(::GlobalLock(m_pd.hDevMode)) : nullptr;
  m_pd.hDC = ::CreateDCA(GetDriverName(), GetDeviceName(), GetPortName(), mode);
  if (mode) ::GlobalUnlock(m_pd.hDevMode);
  return m_pd.hDC;
}

CPrintInfo::CPrintInfo()
    : m_pPD(new CPrintDialog(FALSE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOSELECTION)),
      m_bDocObject(FALSE), m_dwFlags(0), m_bPreview(FALSE), m_bDirect(FALSE), m_bContinuePrinting(TRUE),
      m_nCurPage(1), m_nNumPreviewPages(0), m_rectDraw(0, 0, 0, 0) {
  SetMinPage(1);
  SetMaxPage(0xFFFF);
  m_pPD->m_pd.nFromPage = 1;
  m_pPD->m_pd.nToPage = 0xFFFF;
}

CPrintInfo::~CPrintInfo() {
  // The device names and mode belong to the application.
  delete m_pPD;
}

// The application's printer.

BOOL CWinApp::GetPrinterDeviceDefaults(PRINTDLGA* pd) {
  if (!m_hDevNames) {
    PRINTDLGA query = {};
    query.lStructSize = sizeof query;
    query.Flags = PD_RETURNDEFAULT;
    if (!::PrintDlgA(&query)) return FALSE;
    m_hDevMode = query.hDevMode;
    m_hDevNames = query.hDevNames;
  }
  pd->hDevMode = m_hDevMode;
  pd->hDevNames = m_hDevNames;
  return m_hDevNames != nullptr;
}

INT_PTR CWinApp::DoPrintDialog(CPrintDialog* dialog) {
  GetPrinterDeviceDefaults(&dialog->m_pd);
  const INT_PTR result = dialog->DoModal();
  // The dialog may have made new blocks for another printer: they become the application's.
  if (dialog->m_pd.hDevMode != m_hDevMode && m_hDevMode) ::GlobalFree(m_hDevMode);
  if (dialog->m_pd.hDevNames != m_hDevNames && m_hDevNames) ::GlobalFree(m_hDevNames);
  m_hDevMode = dialog->m_pd.hDevMode;
  m_hDevNames = dialog->m_pd.hDevNames;
  return result;
}

// The command line.

CCommandLineInfo::CCommandLineInfo() : m_nShellCommand(FileNew), m_bShowSplash(TRUE) {}

void CCommandLineInfo::ParseParam(LPCSTR param, BOOL flag, BOOL) {
  if (flag) {
    m_nFilesToCome = 0;
    if (lstrcmpiA(param, "pt") == 0) {
      m_nShellCommand = FilePrintTo;
      m_nFilesToCome = 4;
    } else if (lstrcmpiA(param, "p") == 0) {
      m_nShellCommand = FilePrint;
    } else if (lstrcmpiA(param, "nologo") == 0) {
      m_bShowSplash = FALSE;
    }
    return;
  }
  switch (m_nFilesToCome) {
    case 4: m_strFileName = param; break;
    case 3: m_strPrinterName = param; break;
    case 2: m_strDriverName = param; break;
    case 1: m_strPortName = param; break;
    default:
      if (m_strFileName.IsEmpty()) m_strFileName = param;
      if (m_nShellCommand == FileNew) m_nShellCommand = FileOpen;
      return;
  }
  --m_nFilesToCome;
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info) {
  // The arguments as the C run time splits them (blanks, double quotes).
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  for (int i = 1; wide && i < count; ++i) {
    char arg[1024] = {};
    ::WideCharToMultiByte(CP_ACP, 0, wide[i], -1, arg, sizeof arg - 1, nullptr, nullptr);
    const BOOL flag = arg[0] == '/' || arg[0] == '-';
    info.ParseParam(flag ? arg + 1 : arg, flag, i == count - 1);
  }
  if (wide) ::LocalFree(wide);
  m_pCmdInfo = &info;
}
