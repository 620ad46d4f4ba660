// What the client's operations and its drag source share: the control's name collections, the
// copy/move question before a transfer, the puts of a site record into a site object.
#pragma once
#include "PortixClient.h"

struct PtxTransferAsk {
  enum { kUpload = 0, kDownload = 1, kServerToServer = 2 };
  int direction = kUpload;
  int count = 0;
  CString single;  // the first name's file part
  CString from;
  CString target;  // in download direction replaced by the folder chosen
  BOOL move = FALSE;
  int dataType = 0;
  BOOL lowerCase = FALSE;
  BOOL fileTime = FALSE;
  BOOL autoType = FALSE;
};

// A collection of names made by the control, held for one transfer.
class PtxNames {
 public:
  explicit PtxNames(IFtpClient2* control) {
    ::VariantInit(&m_var);
    KvxCheck(control->InitFileNameCollection(&m_handle, &m_var));
    if (m_var.vt != VT_DISPATCH || !m_var.pdispVal) KvxThrowComError(E_POINTER);
    m_names.QueryFrom(m_var.pdispVal, IID_IFtpFileNameCollection2);
  }
  ~PtxNames() {
    m_names.Release();
    ::VariantClear(&m_var);
  }
  PtxNames(const PtxNames&) = delete;
  PtxNames& operator=(const PtxNames&) = delete;
  void Add(LPCSTR name) { KvxCheck(m_names->AddFileName(CKvxBstr(name))); }
  void Add(LPCSTR name, BOOL folder) { KvxCheck(m_names->AddFileName2(CKvxBstr(name), folder ? 1 : 0)); }
  LONG Handle() const { return m_handle; }

 private:
  VARIANT m_var;
  LONG m_handle = 0;
  CKvxComPtr<IFtpFileNameCollection2> m_names;
};

// The transfer dialog over the host's main window; FALSE unless confirmed with OK.
BOOL PtxAskTransfer(PtxTransferAsk& ask);

// Puts the site into the control's site object (second: the one of the server-to-server copy).
void PtxPutSite(IFtpClient2* control, bool second, const CFtpSite& site);

// The host's main window, which owns the control's dialogs and receives the notifications.
HWND PtxMainWindow();
