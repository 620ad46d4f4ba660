// CKvxPrintJob: a complete print job without a document view. Derived classes fill in the
// five steps of the framework's view printing (prepare, begin, prepare each page's DC, print
// each page, end); Print runs the printer choice, the optional print-to-file prompt, a
// modeless status dialog with a Cancel button, the page loop and the abort procedure.
#pragma once
#include "framework/framework.h"

class CKvxPrintJob {
 public:
  explicit CKvxPrintJob(CWnd* owner);

  // The five steps come first in the table: jobs of other modules rely on their places.
  // The default goes on while the last page is known or the first page is printed.
  virtual void OnPrepareDC(CDC* dc, CPrintInfo* info);
  virtual BOOL OnPreparePrinting(CPrintInfo* info);
  virtual void OnBeginPrinting(CDC* dc, CPrintInfo* info);
  virtual void OnEndPrinting(CDC* dc, CPrintInfo* info);
  virtual void OnPrint(CDC* dc, CPrintInfo* info);
  virtual ~CKvxPrintJob();

  // TRUE when the job ran to its end, was cancelled by the user or was not wanted
  // (OnPreparePrinting answered FALSE); FALSE when it could not start, the print-to-file
  // prompt was cancelled or a page failed.
  BOOL Print(LPCSTR documentName, BOOL direct);
  // The printer DC for the job: the print dialog, or the application's printer directly.
  static BOOL DoPreparePrinting(CPrintInfo* info);

  CWnd* m_pOwner;
};

