// Printing: the print dialog, the print information of a job, and the command line's
// print requests.
#pragma once
#include "framework/fw_dialog.h"

#include <commdlg.h>

class FW_API CPrintDialog : public CDialog {
  DECLARE_DYNAMIC(CPrintDialog)
 public:
  explicit CPrintDialog(BOOL printSetupOnly,
                        DWORD flags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE |
                                      PD_NOSELECTION,
                        CWnd* parent = nullptr);
  ~CPrintDialog() override;
  // The system's dialog (PrintDlg); on OK its printer DC is in m_pd.hDC.
  INT_PTR DoModal() override;
  // The DC of the chosen printer (made from the device names and mode when missing).
  HDC GetPrinterDC() const { return m_pd.hDC; }
  HDC CreatePrinterDC();
  CString GetDeviceName() const;
  CString GetDriverName() const;
  CString GetPortName() const;
  BOOL PrintToFile() const { return (m_pd.Flags & PD_PRINTTOFILE) != 0; }
  int GetFromPage() const { return m_pd.nFromPage; }
  int GetToPage() const { return m_pd.nToPage; }

  PRINTDLGA m_pd;
};

// One run of a print job: the dialog with its page range, the page being printed and the
// area to draw it in.
class FW_API CPrintInfo {
 public:
  CPrintInfo();
  ~CPrintInfo();
  CPrintInfo(const CPrintInfo&) = delete;
  CPrintInfo& operator=(const CPrintInfo&) = delete;

  void SetMinPage(UINT page) { m_pPD->m_pd.nMinPage = static_cast<WORD>(page); }
  void SetMaxPage(UINT page) { m_pPD->m_pd.nMaxPage = static_cast<WORD>(page); }
  UINT GetMinPage() const { return m_pPD->m_pd.nMinPage; }
  UINT GetMaxPage() const { return m_pPD->m_pd.nMaxPage; }
  UINT GetFromPage() const { return m_pPD->m_pd.nFromPage; }
  UINT GetToPage() const { return m_pPD->m_pd.nToPage; }

  CPrintDialog* m_pPD;
  BOOL m_bDocObject;
  DWORD m_dwFlags;
  BOOL m_bPreview;
  BOOL m_bDirect;
  BOOL m_bContinuePrinting;
  UINT m_nCurPage;
  UINT m_nNumPreviewPages;
  CString m_strPageDesc;
  CRect m_rectDraw;
};

// What the program's command line asks for.
class FW_API CCommandLineInfo : public CObject {
 public:
  enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppUnregister, FileNothing = -1 };
  CCommandLineInfo();
  // One argument; a flag is one that began with '/' or '-' (without it here).
  virtual void ParseParam(LPCSTR param, BOOL flag, BOOL last);

  int m_nShellCommand;
  BOOL m_bShowSplash;
  CString m_strFileName;
  CString m_strPrinterName;
  CString m_strDriverName;
  CString m_strPortName;

 private:
  int m_nFilesToCome = 0;  // after /pt: file, printer, driver, port
};
