// The print job: printer choice, print-to-file prompt, status dialog, page loop and abort.
#include "KvxPrintJob.h"

#include <docobj.h>

#include "KvxDialogs.h"
#include "framework/fw_resource.h"

namespace {

// Cleared when a status dialog is made, set by its Cancel button (or a quit message).
BOOL g_userAbort = FALSE;

class CPrintStatusDlg : public CDialog {
 public:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SetWindowText(AfxGetAppName());
    CenterWindow();
    return TRUE;
  }
  void OnCancel() override {
    g_userAbort = TRUE;
    DestroyWindow();
  }
};

// Runs the waiting messages while printing; FALSE once the user cancelled. A quit message
// stays in the queue for the program's own loop and ends the job.
BOOL CALLBACK AbortProc(HDC, int) {
  MSG msg;
  while (!g_userAbort && ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
    if (msg.message == WM_QUIT) {
      g_userAbort = TRUE;
      break;
    }
    ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    CWinThread* thread = AfxGetThread();
    if (thread && thread->PreTranslateMessage(&msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  return !g_userAbort;
}

CString LoadFrameworkString(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

void EnableMainWindow(BOOL enable) {
  if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd) main->EnableWindow(enable);
}

}  // namespace

CKvxPrintJob::CKvxPrintJob(CWnd* owner) : m_pOwner(owner) {}
CKvxPrintJob::~CKvxPrintJob() = default;

void CKvxPrintJob::OnPrepareDC(CDC*, CPrintInfo* info) {
  if (info) info->m_bContinuePrinting = info->GetMaxPage() != 0xFFFF || info->m_nCurPage == 1;
}

BOOL CKvxPrintJob::OnPreparePrinting(CPrintInfo*) { return TRUE; }
void CKvxPrintJob::OnBeginPrinting(CDC*, CPrintInfo*) {}
void CKvxPrintJob::OnEndPrinting(CDC*, CPrintInfo*) {}
void CKvxPrintJob::OnPrint(CDC*, CPrintInfo*) {}

BOOL CKvxPrintJob::DoPreparePrinting(CPrintInfo* info) {
  CWinApp* app = AfxGetApp();
  if (!app) return FALSE;
  PRINTDLGA& pd = info->m_pPD->m_pd;
  if (pd.nMinPage > pd.nMaxPage) pd.nMaxPage = pd.nMinPage;
  const bool noPrompt = info->m_bPreview || info->m_bDirect || (info->m_bDocObject && !(info->m_dwFlags & PRINTFLAG_PROMPTUSER));
  if (noPrompt) {
    if (!pd.hDC) {
      if (!app->GetPrinterDeviceDefaults(&pd)) {
        // No printer yet: the user may choose one (unless a document object forbids asking).
        if (info->m_bDocObject && !(info->m_dwFlags & PRINTFLAG_MAYBOTHERUSER)) return FALSE;
        if (app->DoPrintDialog(info->m_pPD) != IDOK) return FALSE;
      }
      if (!pd.hDC && !info->m_pPD->CreatePrinterDC()) return FALSE;
    }
    pd.nFromPage = pd.nMinPage;
    pd.nToPage = pd.nMaxPage;
  } else {
    pd.nFromPage = pd.nMinPage;
    pd.nToPage = pd.nMaxPage;
    if (app->DoPrintDialog(info->m_pPD) != IDOK) return FALSE;
  }
  if (!pd.hDC) return FALSE;
  info->m_nNumPreviewPages = app->m_nNumPreviewPages;
  info->m_strPageDesc.LoadString(FW_IDS_PREVIEW_PAGE_DESC);
  return TRUE;
}

BOOL CKvxPrintJob::Print(LPCSTR documentName, BOOL direct) {
  CPrintInfo info;
  if (direct) {
    CWinApp* app = AfxGetApp();
    const CCommandLineInfo* command = app ? app->m_pCmdInfo : nullptr;
    if (command && command->m_nShellCommand == CCommandLineInfo::FilePrintTo) {
      CDC printer;
      if (!printer.CreateDC(command->m_strDriverName, command->m_strPrinterName, command->m_strPortName, nullptr)) {
        AfxMessageBox(FW_IDP_FAILED_TO_START_PRINT, MB_OK);
        return FALSE;
      }
      info.m_pPD->m_pd.hDC = printer.Detach();
    }
    info.m_bDirect = TRUE;
  }
  if (!OnPreparePrinting(&info)) return TRUE;

  CString outputFile;
  if (info.m_pPD->PrintToFile() && !info.m_bPreview) {
    const CString extension = LoadFrameworkString(FW_IDS_PRINT_DEF_EXT);
    const CString name = LoadFrameworkString(FW_IDS_PRINT_DEF_FILE);
    const CString filter = LoadFrameworkString(FW_IDS_PRINT_FILE_FILTER);
    const CString title = LoadFrameworkString(FW_IDS_PRINT_CAPTION);
    CKvxFileDialog dialog(FALSE, extension, name, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter);
    dialog.m_ofn.lpstrTitle = title;
    if (dialog.DoModal() != IDOK) return FALSE;
    outputFile = dialog.GetPathName();
  }

  // The spooler and the status dialog take at most 31 characters of the name.
  CString title(documentName ? documentName : "");
  if (title.GetLength() > 31) title = title.Left(31);
  DOCINFOA docInfo = {};
  docInfo.cbSize = sizeof docInfo;
  docInfo.lpszDocName = title;
  docInfo.lpszOutput = outputFile.IsEmpty() ? nullptr : static_cast<LPCSTR>(outputFile);
  CString port;
  if (!outputFile.IsEmpty()) {
    const int slash = outputFile.ReverseFind('\\');
    AfxFormatString1(port, FW_IDS_PRINT_TO_FILE, outputFile.Mid(slash + 1));
  } else {
    AfxFormatString1(port, FW_IDS_PRINT_ON_PORT, info.m_pPD->GetPortName());
  }

  CDC dc;
  if (!info.m_bPreview) dc.Attach(info.m_pPD->GetPrinterDC());
  OnBeginPrinting(&dc, &info);
  if (!info.m_bPreview) ::SetAbortProc(dc.m_hDC, &AbortProc);

  EnableMainWindow(FALSE);
  g_userAbort = FALSE;
  CPrintStatusDlg status;
  status.Create(FW_IDD_PRINT_STATUS, m_pOwner);
  status.SetDlgItemText(FW_IDC_PRINT_DOCNAME, title);
  status.SetDlgItemText(FW_IDC_PRINT_PRINTERNAME, info.m_pPD->GetDeviceName());
  status.SetDlgItemText(FW_IDC_PRINT_PORTNAME, port);
  status.ShowWindow(SW_SHOW);
  status.UpdateWindow();

  auto finish = [&]() {
    EnableMainWindow(TRUE);
    OnEndPrinting(&dc, &info);
    if (status.m_hWnd) status.DestroyWindow();
    dc.Detach();
  };
  if (!info.m_bPreview && ::StartDocA(dc.m_hDC, &docInfo) <= 0) {
    finish();
    AfxMessageBox(FW_IDP_FAILED_TO_START_PRINT, MB_OK);
    return FALSE;
  }

  const UINT minPage = info.GetMinPage(), maxPage = info.GetMaxPage();
  auto clamp = [&](UINT page) { return page < minPage ? minPage : page > maxPage ? maxPage : page; };
  const UINT to = clamp(info.GetToPage());
  const UINT from = clamp(info.GetFromPage());
  const UINT step = to < from ? static_cast<UINT>(-1) : 1;
  const UINT end = to == 0xFFFF ? 0xFFFF : to + step;
  const CString pageFormat = LoadFrameworkString(FW_IDS_PRINT_PAGE_NUM);

  bool aborted = false, failed = false;
  if (info.m_bPreview) {
    OnPrepareDC(&dc, &info);
    OnPrint(&dc, &info);
  } else {
    for (info.m_nCurPage = from; info.m_nCurPage != end; info.m_nCurPage += step) {
      OnPrepareDC(&dc, &info);
      if (!info.m_bContinuePrinting) break;
      CString caption;
      caption.Format(pageFormat, info.m_nCurPage);
      if (status.m_hWnd) status.SetDlgItemText(FW_IDC_PRINT_PAGENUM, caption);
      info.m_rectDraw.SetRect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
      dc.DPtoLP(reinterpret_cast<LPPOINT>(&info.m_rectDraw), 2);
      if (::StartPage(dc.m_hDC) <= 0) {
        aborted = failed = true;
        break;
      }
      // StartPage resets the DC.
      OnPrepareDC(&dc, &info);
      OnPrint(&dc, &info);
      if (::EndPage(dc.m_hDC) <= 0) {
        aborted = failed = true;
        break;
      }
      if (!AbortProc(dc.m_hDC, 0)) {
        aborted = true;
        break;
      }
    }
  }
  if (!info.m_bPreview) {
    if (aborted)
      ::AbortDoc(dc.m_hDC);
    else
      ::EndDoc(dc.m_hDC);
  }
  finish();
  // A page the printer did not take is no printed document.
  return failed ? FALSE : TRUE;
}
