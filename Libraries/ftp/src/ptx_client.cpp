// The FTP control's client: creation, the event sink, connection with its login thread, close.
#include "PortixClient.h"

#include <oleauto.h>

#include "KvxFunctions.h"
#include "ptx_sink.h"
#include "ptx_transfer.h"

IMPLEMENT_DYNAMIC(CPortixClient, CObject)

namespace {

const char kProgId[] = "Tarvoni.Portix.2";
const char kControlFile[] = "Tarvoni\\Portix\\Portix20.dll";

}  // namespace

// The event sink.

STDMETHODIMP CPortixEventSink::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == DIID__IFtpClientEvents2 || iid == IID_IDispatch || iid == IID_IUnknown) {
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CPortixEventSink::AddRef() { return static_cast<ULONG>(::InterlockedIncrement(&m_refs)); }

STDMETHODIMP_(ULONG) CPortixEventSink::Release() {
  const LONG n = ::InterlockedDecrement(&m_refs);
  if (n == 0) delete this;
  return static_cast<ULONG>(n);
}

STDMETHODIMP CPortixEventSink::GetTypeInfoCount(UINT*) { return E_NOTIMPL; }
STDMETHODIMP CPortixEventSink::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
STDMETHODIMP CPortixEventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

STDMETHODIMP CPortixEventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                      UINT*) {
  // The arguments stand in reverse order.
  auto arg = [&](UINT i) -> VARIANT* { return params && i < params->cArgs ? &params->rgvarg[i] : nullptr; };
  auto number = [&](UINT i) -> long {
    VARIANT n;
    ::VariantInit(&n);
    VARIANT* v = arg(i);
    if (!v || FAILED(::VariantChangeType(&n, v, 0, VT_I4))) return 0;
    return n.lVal;
  };
  auto text = [&](UINT i, CString& out) -> bool {
    VARIANT* v = arg(i);
    if (!v || v->vt != VT_BSTR || !v->bstrVal || !*v->bstrVal) return true;
    out = KvxAnsiFromBstr(v->bstrVal);
    return !out.IsEmpty();
  };
  CString line;
  switch (id) {
    case 1:
    case 2:
      if (!text(0, line)) return E_OUTOFMEMORY;
      return id == 1 ? LogEvent(line) : LogEventPasv(line);
    case 3:
    case 4: {
      if (!text(0, line)) return E_OUTOFMEMORY;
      const auto command = static_cast<FTP_COMMAND>(number(2));
      const long code = number(1);
      return id == 3 ? ReplyEvent(command, code, line) : ReplyEventPasv(command, code, line);
    }
    case 5: {
      VARIANT* retry = arg(0);
      long* answer = retry && retry->vt == (VT_BYREF | VT_I4) ? retry->plVal : nullptr;
      return ConnectionRejected(number(1), answer);
    }
    case 6:
      return WorkingDirChanged();
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

HRESULT CPortixEventSink::LogEvent(const char*) { return S_OK; }
HRESULT CPortixEventSink::LogEventPasv(const char*) { return S_OK; }
HRESULT CPortixEventSink::ReplyEvent(FTP_COMMAND, long, const char*) { return S_OK; }
HRESULT CPortixEventSink::ReplyEventPasv(FTP_COMMAND, long, const char*) { return S_OK; }
HRESULT CPortixEventSink::ConnectionRejected(long, long*) { return S_OK; }
HRESULT CPortixEventSink::WorkingDirChanged() { return S_OK; }

HRESULT CPortixClientSink::LogEvent(const char* line) {
  m_client->OnLogEvent(line);
  return S_OK;
}
HRESULT CPortixClientSink::LogEventPasv(const char* line) {
  m_client->OnLogEventPasv(line);
  return S_OK;
}
HRESULT CPortixClientSink::ReplyEvent(FTP_COMMAND command, long code, const char* text) {
  m_client->OnReplyEvent(command, code, text);
  return S_OK;
}
HRESULT CPortixClientSink::ReplyEventPasv(FTP_COMMAND command, long code, const char* text) {
  m_client->OnReplyEventPasv(command, code, text);
  return S_OK;
}
HRESULT CPortixClientSink::ConnectionRejected(long, long* retry) {
  if (retry) *retry = m_client->m_bAborting ? 0 : 1;
  return S_OK;
}
HRESULT CPortixClientSink::WorkingDirChanged() {
  m_client->OnWorkingDirChanged();
  return S_OK;
}

// The notification base.

CPortixNotify::CPortixNotify() = default;
CPortixNotify::~CPortixNotify() = default;
void CPortixNotify::OnConnected(BOOL) {}
void CPortixNotify::OnLogEvent(const char*) {}
void CPortixNotify::OnLogEventPasv(const char*) {}
void CPortixNotify::OnReplyEvent(FTP_COMMAND, long, const char*) {}
void CPortixNotify::OnReplyEventPasv(FTP_COMMAND, long, const char*) {}
void CPortixNotify::OnWorkingDirChanged() {}

// The client.

CPortixClient::CPortixClient()
    : m_pControl(nullptr),
      m_pConnectionPoint(nullptr),
      m_pSink(nullptr),
      m_dwCookie(0),
      m_bCreated(FALSE),
      m_pNotify(nullptr),
      m_pLoginThread(nullptr),
      m_bLoginRunning(FALSE),
      m_bAborting(FALSE),
      m_bShowLoginErrors(TRUE),
      m_bConnected(FALSE) {}

CPortixClient::~CPortixClient() {
  try {
    Close();
  } catch (const CKvxComError&) {
  }
  if (m_pConnectionPoint) m_pConnectionPoint->Release();
  if (m_pControl) m_pControl->Release();
  delete m_pLoginThread;
}

BOOL CPortixClient::RegisterControl() { return KvxRegisterControlFile(kControlFile); }

BOOL CPortixClient::CreateControl() {
  if (m_bCreated) return TRUE;
  return KvxComGuard([&] {
    if (!m_pControl)
      KvxCreateControl(kProgId, kControlFile, IID_IFtpClient2, reinterpret_cast<void**>(&m_pControl));
    if (!m_pConnectionPoint) {
      CKvxComPtr<IConnectionPointContainer> container;
      container.QueryFrom(m_pControl, IID_IConnectionPointContainer);
      if (container) container->FindConnectionPoint(DIID__IFtpClientEvents2, &m_pConnectionPoint);
      if (!m_pConnectionPoint) KvxThrowComError(E_POINTER);
    }
    if (!m_pSink) {
      m_pSink = new CPortixClientSink(this);
      m_pSink->AddRef();
      m_pConnectionPoint->Advise(m_pSink, &m_dwCookie);
    }
    g_ftpSettings.LoadOnce();
    const CFtpSettings& s = g_ftpSettings;
    KvxCheck(m_pControl->put_ConvertToLowerCase(s.m_bConvertToLowerCase));
    KvxCheck(m_pControl->put_FileTimeFromFtp(s.m_bSetFileTime));
    KvxCheck(m_pControl->put_EnableLogFile(s.m_bEnableLog));
    KvxCheck(m_pControl->put_LogFile(CKvxBstr(s.m_strLogFile)));
    KvxCheck(m_pControl->put_Timeout(s.m_nTimeout));
    KvxCheck(m_pControl->put_EnableAutoDataType(s.m_bEnableAutoDataType));
    KvxCheck(m_pControl->put_AutoDataType(CKvxBstr(s.m_strAutoDataType)));
    m_bCreated = TRUE;
    return TRUE;
  });
}

BOOL CPortixClient::Connect(const CFtpSite& site) {
  g_ftpSettings.LoadOnce();
  m_site = site;
  if (!m_pControl) KvxThrowComError(E_POINTER);
  PtxPutSite(m_pControl, false, m_site);
  KvxCheck(m_pControl->put_Timeout(g_ftpSettings.m_nTimeout));

  // The thread object of an earlier login is kept until then: Close waits on its handle.
  if (m_pLoginThread) {
    if (m_bLoginRunning) KvxWaitWithMessages(m_pLoginThread->m_hThread, TRUE, TRUE);
    delete m_pLoginThread;
    m_pLoginThread = nullptr;
  }
  m_bAborting = FALSE;
  m_bLoginRunning = TRUE;
  m_pLoginThread = AfxBeginThread(&CPortixClient::LoginThread, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  if (!m_pLoginThread) {
    m_bLoginRunning = FALSE;
    KvxThrowComError(HRESULT_FROM_WIN32(::GetLastError()));
  }
  m_pLoginThread->m_bAutoDelete = FALSE;
  m_pLoginThread->ResumeThread();
  return TRUE;
}

// The control is called through the client's own pointer: its events, the retry question and the
// login's outcome reach the sink and the host on this thread.
UINT CPortixClient::LoginThread(LPVOID param) {
  auto* client = static_cast<CPortixClient*>(param);
  const HRESULT init = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  UINT result = 0;
  try {
    KvxCheck(client->m_pControl->LoginHost());
    client->m_bLoginRunning = FALSE;
    client->SetConnected(TRUE);
  } catch (const CKvxComError& error) {
    if (client->m_bShowLoginErrors) KvxShowComError(error);
    client->m_bLoginRunning = FALSE;
    client->SetConnected(FALSE);
    result = static_cast<UINT>(-1);
  }
  if (SUCCEEDED(init)) ::CoUninitialize();
  return result;
}

void CPortixClient::SetConnected(BOOL connected) {
  m_bConnected = connected;
  if (m_pNotify) m_pNotify->OnConnected(connected);
}

BOOL CPortixClient::Logout() {
  if (m_bConnected) {
    if (!m_pControl) KvxThrowComError(E_POINTER);
    KvxCheck(m_pControl->Logout());
  }
  m_bConnected = FALSE;
  return TRUE;
}

BOOL CPortixClient::Close() {
  if (m_pLoginThread && m_bLoginRunning) {
    m_bShowLoginErrors = FALSE;
    m_bAborting = TRUE;
    KvxWaitWithMessages(m_pLoginThread->m_hThread, TRUE, TRUE);
  }
  StopWatches();
  if (m_bConnected) Logout();
  if (m_pConnectionPoint && m_dwCookie) m_pConnectionPoint->Unadvise(m_dwCookie);
  if (m_pSink) m_pSink->Release();
  m_pSink = nullptr;
  m_dwCookie = 0;
  if (m_bCreated && m_pControl) {
    m_pControl->Release();
    m_pControl = nullptr;
  }
  m_bCreated = FALSE;
  return TRUE;
}

BOOL CPortixClient::Abort() {
  m_bAborting = TRUE;
  return TRUE;
}

BOOL CPortixClient::IsConnected() { return m_bConnected; }

BOOL CPortixClient::SetNotify(CPortixNotify* notify) {
  m_pNotify = notify;
  return TRUE;
}

void CPortixClient::OnLogEvent(const char* line) {
  if (m_pNotify) m_pNotify->OnLogEvent(line);
}
void CPortixClient::OnLogEventPasv(const char* line) {
  if (m_pNotify) m_pNotify->OnLogEventPasv(line);
}
void CPortixClient::OnReplyEvent(FTP_COMMAND command, long code, const char* text) {
  if (m_pNotify) m_pNotify->OnReplyEvent(command, code, text);
}
void CPortixClient::OnReplyEventPasv(FTP_COMMAND command, long code, const char* text) {
  if (m_pNotify) m_pNotify->OnReplyEventPasv(command, code, text);
}
void CPortixClient::OnWorkingDirChanged() {
  if (m_pNotify) m_pNotify->OnWorkingDirChanged();
}
