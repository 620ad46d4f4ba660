#include "ftp_client.h"

#include <commctrl.h>

#include <cstdlib>
#include <map>

#include "ctl_format.h"

namespace {

constexpr UINT kKeepAliveMs = 180000;

// The keep-alive interval; tests shorten it through ZK_FTP_KEEPALIVE_MS (never past the usual one).
UINT KeepAliveInterval() {
  char text[16] = {};
  const DWORD n = ::GetEnvironmentVariableA("ZK_FTP_KEEPALIVE_MS", text, sizeof text);
  const unsigned long ms = n > 0 && n < sizeof text ? std::strtoul(text, nullptr, 10) : 0;
  return ms > 0 && ms < kKeepAliveMs ? static_cast<UINT>(ms) : kKeepAliveMs;
}

// The keep-alive timers of the module (thread timers carry no context of their own), and the
// flag that keeps their ticks from nesting.
std::mutex g_timerLock;
std::map<UINT_PTR, CFtpClient2*> g_timers;
volatile LONG g_tickBusy = 0;

void CALLBACK KeepAliveProc(HWND, UINT, UINT_PTR id, DWORD) {
  CFtpClient2* control = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_timerLock);
    auto it = g_timers.find(id);
    if (it != g_timers.end()) control = it->second;
  }
  if (control) control->KeepAliveTick();
}

VARIANT Text(const char* text) {
  VARIANT v;
  ::VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = CtlBstr(text ? text : "");
  return v;
}

VARIANT Number(LONG n) {
  VARIANT v;
  ::VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = n;
  return v;
}

std::string Ansi(BSTR text) { return CtlAnsi(text); }

}  // namespace

// Callbacks of the protocol object.

void CFtpClientProtocol::OnLog(const char* text) { m_owner.Log(text, false); }
void CFtpClientProtocol::OnLogPasv(const char* text) { m_owner.Log(text, true); }
void CFtpClientProtocol::OnReply(int, int command, int code, const char* text) { m_owner.Reply(command, code, text, false); }
void CFtpClientProtocol::OnReplyPasv(int, int command, int code, const char* text) {
  m_owner.Reply(command, code, text, true);
}
BOOL CFtpClientProtocol::OnReceiveProgress(int bytes, DWORD total) { return m_owner.Progress(bytes, total, true); }
BOOL CFtpClientProtocol::OnSendProgress(int bytes, DWORD total) { return m_owner.Progress(bytes, total, false); }
void CFtpClientProtocol::OnWorkingDirChanged() { m_owner.WorkingDirChanged(); }

// The object.

CFtpClient2::CFtpClient2(CFwComModule& module)
    : CFwComObjectRoot(module),
      CFwDispatchImpl(module.GetInstance()),
      CCtlControl(module.GetInstance(), CLSID_FtpClient2, "Tarvoni FtpClient", &DIID__IFtpClientEvents2),
      m_ftp(*this),
      m_eventPoint(static_cast<IConnectionPointContainer*>(this), DIID__IFtpClientEvents2),
      m_ui(PtxModule().Resources()),
      m_site(CtlNew<CFtpSiteInfo>(module)),
      m_sitePasv(CtlNew<CFtpSiteInfo>(module)) {
  AddConnectionPoint(&m_eventPoint);
}

CFtpClient2::~CFtpClient2() {
  m_eventsOn = 0;
  StopKeepAlive();
  m_ftp.Close();
  CloseLogFile();
  // Clients may still hold the site objects: they go with their last reference.
  if (m_site) m_site->InternalRelease();
  if (m_sitePasv) m_sitePasv->InternalRelease();
  ::SysFreeString(m_autoDataType);
  ::SysFreeString(m_logFile);
}

void* CFtpClient2::GetInterface(REFIID iid) {
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IFtpClient2) return static_cast<IFtpClient2*>(this);
  if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
  return ControlInterface(iid);
}

HRESULT CFtpClient2::CopyText(BSTR* out, BSTR value) {
  if (!out) return E_POINTER;
  *out = value ? ::SysAllocStringLen(value, ::SysStringLen(value)) : nullptr;
  return !value || *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CFtpClient2::Finish(int code) {
  if (code == 0) {
    StartKeepAlive();
    return S_OK;
  }
  return PtxModule().Fail(1000 + static_cast<UINT>(code));
}

// Events and the log file.

void CFtpClient2::Fire(DISPID id, std::vector<VARIANT>& reversed) {
  DISPPARAMS params = {reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  {
    std::lock_guard<std::mutex> hold(m_sinkLock);
    m_eventPoint.FireDispatch(id, &params);
  }
  for (VARIANT& v : reversed) ::VariantClear(&v);
}

void CFtpClient2::Log(const char* text, bool second) {
  if (!m_eventsOn) return;
  std::vector<VARIANT> args = {Text(text)};
  Fire(second ? 2 : 1, args);
  WriteLog(text);
}

void CFtpClient2::Reply(int command, int code, const char* text, bool second) {
  if (!m_eventsOn) return;
  std::vector<VARIANT> args = {Text(text), Number(code), Number(command)};
  Fire(second ? 4 : 3, args);
  WriteLog(text);
}

void CFtpClient2::WorkingDirChanged() {
  if (!m_eventsOn) return;
  std::vector<VARIANT> none;
  Fire(6, none);
}

void CFtpClient2::OpenLogFile() {
  if (m_log == INVALID_HANDLE_VALUE) {
    const std::string name = Ansi(m_logFile);
    if (name.empty()) return;
    m_log = ::CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                          nullptr);
    if (m_log == INVALID_HANDLE_VALUE) return;
  }
  ::SetFilePointer(m_log, 0, nullptr, FILE_END);
  char date[128] = {}, time[64] = {};
  ::GetDateFormatA(LOCALE_USER_DEFAULT, DATE_LONGDATE, nullptr, nullptr, date, sizeof date);
  ::GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, time, sizeof time);
  const std::string stars(68, '*');
  const std::string header = "\r\n\r\n" + stars + "\r\n******* Ftp-Session " + date + " " + time + "\r\n" + stars +
                             "\r\n\r\n";
  DWORD written = 0;
  ::WriteFile(m_log, header.data(), static_cast<DWORD>(header.size()), &written, nullptr);
}

void CFtpClient2::CloseLogFile() {
  if (m_log != INVALID_HANDLE_VALUE) ::CloseHandle(m_log);
  m_log = INVALID_HANDLE_VALUE;
}

void CFtpClient2::WriteLog(const char* text) {
  if (!m_enableLogFile || m_log == INVALID_HANDLE_VALUE) return;
  const std::string line = std::string(text ? text : "") + "\r\n";
  DWORD written = 0;
  ::WriteFile(m_log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// The keep-alive timer.

void CFtpClient2::StartKeepAlive() {
  StopKeepAlive();
  m_timer = ::SetTimer(nullptr, 0, KeepAliveInterval(), &KeepAliveProc);
  if (!m_timer) return;
  std::lock_guard<std::mutex> hold(g_timerLock);
  g_timers[m_timer] = this;
}

void CFtpClient2::StopKeepAlive() {
  if (!m_timer) return;
  ::KillTimer(nullptr, m_timer);
  {
    std::lock_guard<std::mutex> hold(g_timerLock);
    g_timers.erase(m_timer);
  }
  // Its ticks already queued go; those of other timers are queued again in their order.
  std::vector<MSG> others;
  MSG msg;
  while (::PeekMessageA(&msg, reinterpret_cast<HWND>(-1), WM_TIMER, WM_TIMER, PM_REMOVE))
    if (msg.wParam != m_timer) others.push_back(msg);
  for (const MSG& m : others) ::PostThreadMessageA(::GetCurrentThreadId(), m.message, m.wParam, m.lParam);
  m_timer = 0;
}

void CFtpClient2::KeepAliveTick() {
  if (::InterlockedExchange(&g_tickBusy, 1)) return;
  m_eventsOn = 0;
  m_ftp.KeepAlive();
  m_eventsOn = 1;
  ::InterlockedExchange(&g_tickBusy, 0);
}

// Methods.

STDMETHODIMP CFtpClient2::LoginHost() {
  StopKeepAlive();
  if (m_enableLogFile) OpenLogFile();
  const short retries = m_site->Retries(), pause = m_site->Pause();
  const std::string wait = CtlFormatPrintf(PtxModule().String(101), {std::to_string(pause)});
  if (retries < 1) return Finish(1);
  // The anonymous login's password is a setting.
  HKEY key = nullptr;
  const bool haveKey =
      ::RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tarvoni\\SharedData\\Ftp\\Default", 0, KEY_READ, &key) == ERROR_SUCCESS;
  if (haveKey) {
    char text[256] = {};
    DWORD size = sizeof text - 1, type = 0;
    if (::RegQueryValueExA(key, "AnonymousPassword", nullptr, &type, reinterpret_cast<BYTE*>(text), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ && text[0])
      m_ftp.m_anonymousPassword = text;
  }
  FtpSite site = m_site->Site();
  int result = 0;
  for (int attempt = 0; attempt < retries; ++attempt) {
    result = m_ftp.RunLoginSequence(site);
    if (result != 104 || attempt + 1 >= retries) break;
    LONG retry = 1;
    VARIANT byRef;
    ::VariantInit(&byRef);
    byRef.vt = VT_I4 | VT_BYREF;
    byRef.plVal = &retry;
    std::vector<VARIANT> args = {byRef, Number(attempt)};
    if (m_eventsOn) Fire(5, args);
    if (!retry) break;
    Log(wait.c_str(), false);
    ::Sleep(static_cast<DWORD>(pause) * 1000);
  }
  ::SecureZeroMemory(site.password.data(), site.password.size());
  ::SecureZeroMemory(site.firewallPassword.data(), site.firewallPassword.size());
  if (result == 0) {
    DWORD hidden = 0, size = sizeof hidden, type = 0;
    if (haveKey && ::RegQueryValueExA(key, "ShowHiddenFiles", nullptr, &type, reinterpret_cast<BYTE*>(&hidden), &size) ==
                       ERROR_SUCCESS &&
        size == sizeof hidden)
      m_ftp.m_showHidden = hidden != 0;
  }
  if (haveKey) ::RegCloseKey(key);
  return Finish(result);
}

STDMETHODIMP CFtpClient2::Logout() {
  m_ftp.Close();
  CloseLogFile();
  StopKeepAlive();
  return S_OK;
}

STDMETHODIMP CFtpClient2::List(BSTR path, VARIANT* result) {
  if (!result) return E_POINTER;
  ::VariantInit(result);
  StopKeepAlive();
  const std::string text = Ansi(path);
  const int r = m_ftp.ListDir(path ? text.c_str() : nullptr);
  if (r != 0) return Finish(r);
  CFtpFindDataCollection* collection = FillFindDataCollection(GetModule(), m_ftp);
  if (!collection) return E_OUTOFMEMORY;
  result->vt = VT_DISPATCH;
  result->pdispVal = static_cast<IFtpFindDataCollection2*>(collection);
  return Finish(0);
}

STDMETHODIMP CFtpClient2::GetWorkingDirectory(BSTR* folder) {
  if (!folder) return E_POINTER;
  *folder = nullptr;
  StopKeepAlive();
  char path[260] = {};
  const int r = m_ftp.GetCurrentDir(path, sizeof path);
  if (r != 0) return Finish(r);
  *folder = CtlBstr(path);
  return Finish(0);
}

STDMETHODIMP CFtpClient2::SetWorkingDirectory(BSTR folder) {
  StopKeepAlive();
  return Finish(m_ftp.ChangeDir(Ansi(folder).c_str()));
}

STDMETHODIMP CFtpClient2::CreateDirectory(BSTR folder) {
  StopKeepAlive();
  return Finish(m_ftp.MakeDir(Ansi(folder).c_str()));
}

STDMETHODIMP CFtpClient2::RenameFile(BSTR existing, BSTR name) {
  StopKeepAlive();
  return Finish(m_ftp.RenameFile(Ansi(existing).c_str(), Ansi(name).c_str()));
}

STDMETHODIMP CFtpClient2::Quote(BSTR command) {
  StopKeepAlive();
  return Finish(m_ftp.QuoteCommand(Ansi(command).c_str()));
}

STDMETHODIMP CFtpClient2::SetFileAttributes(BSTR file, LONG attributes) {
  StopKeepAlive();
  return Finish(m_ftp.ChangeMode(Ansi(file).c_str(), static_cast<DWORD>(attributes)));
}

STDMETHODIMP CFtpClient2::InitFileNameCollection(LONG* reserved, VARIANT* collection) {
  if (!reserved || !collection) return E_POINTER;
  ::VariantInit(collection);
  *reserved = 0;
  auto* names = CtlNew<CFtpFileNameCollection>(GetModule());
  if (!names) return E_OUTOFMEMORY;
  *reserved = names->Handle();
  collection->vt = VT_DISPATCH;
  collection->pdispVal = static_cast<IFtpFileNameCollection2*>(names);
  return S_OK;
}

STDMETHODIMP CFtpClient2::get_DataType(FTP_DATATYPE* v) { return Get(v, m_ftp.m_dataType); }
STDMETHODIMP CFtpClient2::get_TransferMode(FTP_TRANSFERMODE* v) { return Get(v, m_ftp.m_transferMode); }
STDMETHODIMP CFtpClient2::get_FileStruct(FTP_FILESTRUCT* v) { return Get(v, m_ftp.m_fileStruct); }

STDMETHODIMP CFtpClient2::put_DataType(FTP_DATATYPE v) {
  if (v < 0 || v > 2) return E_INVALIDARG;
  StopKeepAlive();
  return Finish(m_ftp.SetType(v));
}

STDMETHODIMP CFtpClient2::put_TransferMode(FTP_TRANSFERMODE v) {
  if (v < 0 || v > 2) return E_INVALIDARG;
  StopKeepAlive();
  return Finish(m_ftp.SetMode(v));
}

STDMETHODIMP CFtpClient2::put_FileStruct(FTP_FILESTRUCT v) {
  if (v < 0 || v > 2) return E_INVALIDARG;
  StopKeepAlive();
  return Finish(m_ftp.SetStructure(v));
}

STDMETHODIMP CFtpClient2::put_LogFile(BSTR v) {
  BSTR copy = v ? ::SysAllocStringLen(v, ::SysStringLen(v)) : nullptr;
  if (v && !copy) return E_OUTOFMEMORY;
  ::SysFreeString(m_logFile);
  m_logFile = copy;
  return S_OK;
}

STDMETHODIMP CFtpClient2::put_AutoDataType(BSTR v) {
  BSTR copy = v ? ::SysAllocStringLen(v, ::SysStringLen(v)) : nullptr;
  if (v && !copy) return E_OUTOFMEMORY;
  ::SysFreeString(m_autoDataType);
  m_autoDataType = copy;
  m_autoDataTypeAnsi = Ansi(copy).substr(0, 2047);
  return S_OK;
}

STDMETHODIMP CFtpClient2::get_FtpSiteInfo(IDispatch** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return m_site ? m_site->InternalQueryInterface(IID_IDispatch, reinterpret_cast<void**>(out)) : E_OUTOFMEMORY;
}

STDMETHODIMP CFtpClient2::get_FtpSiteInfoPasv(IDispatch** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return m_sitePasv ? m_sitePasv->InternalQueryInterface(IID_IDispatch, reinterpret_cast<void**>(out)) : E_OUTOFMEMORY;
}

STDMETHODIMP CFtpClient2::ReceiveOneFile(BSTR sourceDir, BSTR fileName, BSTR localFile, UINT hwndProgress,
                                         ULONG fileSize) {
  const std::string folder = Ansi(sourceDir), name = Ansi(fileName), local = Ansi(localFile);
  if (folder.empty() || name.empty() || local.empty()) return E_INVALIDARG;
  StopKeepAlive();
  m_callerProgress = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(hwndProgress));
  m_expectedSize = fileSize;
  int r = m_ftp.ChangeDir(folder.c_str());
  if (r == 0) r = m_ftp.RetrieveFile(name.c_str(), local.c_str(), 0);
  m_callerProgress = nullptr;
  return Finish(r);
}
