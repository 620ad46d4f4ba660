// Threads, the application object and the synchronisation objects.
#include <cstring>

#include "framework/fw_except.h"
#include "framework/fw_thread.h"

void FwEndThreadTemps();

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)
IMPLEMENT_DYNAMIC(CSyncObject, CObject)
IMPLEMENT_DYNAMIC(CCriticalSection, CSyncObject)
IMPLEMENT_DYNAMIC(CEvent, CSyncObject)
IMPLEMENT_DYNAMIC(CMutex, CSyncObject)

CWinThread::CWinThread()
    : m_hThread(nullptr), m_nThreadID(0), m_bAutoDelete(TRUE), m_pMainWnd(nullptr),
      m_pActiveWnd(nullptr), m_msgCur(), m_pfnThreadProc(nullptr), m_pThreadParams(nullptr) {}

CWinThread::CWinThread(AFX_THREADPROC proc, LPVOID param) : CWinThread() {
  m_pfnThreadProc = proc;
  m_pThreadParams = param;
}

CWinThread::~CWinThread() {
  if (m_hThread) ::CloseHandle(m_hThread);
  AFX_THREAD_STATE* ts = AfxGetThreadState();
  if (ts->m_pCurrentWinThread == this) ts->m_pCurrentWinThread = nullptr;
}

DWORD WINAPI CWinThread::ThreadEntry(LPVOID self) {
  auto* thread = static_cast<CWinThread*>(self);
  AfxGetThreadState()->m_pCurrentWinThread = thread;
  DWORD code = 0;
  if (thread->m_pfnThreadProc) {
    code = thread->m_pfnThreadProc(thread->m_pThreadParams);
  } else if (thread->InitInstance()) {
    code = static_cast<DWORD>(thread->Run());
  } else {
    code = static_cast<DWORD>(thread->ExitInstance());
  }
  FwEndThreadTemps();
  AfxGetThreadState()->m_pCurrentWinThread = nullptr;
  thread->Delete();
  return code;
}

BOOL CWinThread::CreateThread(DWORD flags, UINT stackSize, LPSECURITY_ATTRIBUTES security) {
  DWORD id = 0;
  // Always suspended first, so that the handle and id are stored before the thread runs.
  m_hThread = ::CreateThread(security, stackSize, &ThreadEntry, this, CREATE_SUSPENDED, &id);
  if (!m_hThread) return FALSE;
  m_nThreadID = id;
  if (!(flags & CREATE_SUSPENDED)) ::ResumeThread(m_hThread);
  return TRUE;
}

int CWinThread::ExitInstance() {
  const int code = static_cast<int>(m_msgCur.wParam);
  return code;
}

BOOL CWinThread::PreTranslateMessage(MSG* msg) {
  // The window the message is for and its parents may take it (modeless dialogs).
  for (HWND wnd = msg->hwnd; wnd; wnd = ::GetParent(wnd)) {
    if (CWnd* object = CWnd::FromHandlePermanent(wnd))
      if (object->PreTranslateMessage(msg)) return TRUE;
  }
  return FALSE;
}

BOOL CWinThread::PumpMessage() {
  if (!::GetMessageA(&m_msgCur, nullptr, 0, 0)) return FALSE;
  if (!PreTranslateMessage(&m_msgCur)) {
    ::TranslateMessage(&m_msgCur);
    ::DispatchMessageA(&m_msgCur);
  }
  return TRUE;
}

BOOL CWinThread::OnIdle(LONG count) {
  if (count == 0) AfxDeleteTempMaps();
  return FALSE;
}

int CWinThread::Run() {
  LONG idle = 0;
  for (;;) {
    MSG peek;
    while (!::PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!OnIdle(idle++)) break;
    }
    if (!PumpMessage()) return ExitInstance();
    idle = 0;
  }
}

void CWinThread::Delete() {
  if (m_bAutoDelete) delete this;
}

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority, UINT stackSize,
                           DWORD flags, LPSECURITY_ATTRIBUTES security) {
  auto* thread = new CWinThread(proc, param);
  if (!thread->CreateThread(flags | CREATE_SUSPENDED, stackSize, security)) {
    delete thread;
    return nullptr;
  }
  thread->SetThreadPriority(priority);
  if (!(flags & CREATE_SUSPENDED)) thread->ResumeThread();
  return thread;
}

CWinThread* AfxBeginThread(CRuntimeClass* threadClass, int priority, UINT stackSize, DWORD flags,
                           LPSECURITY_ATTRIBUTES security) {
  CObject* made = threadClass->CreateObject();
  auto* thread = made && made->IsKindOf(RUNTIME_CLASS(CWinThread)) ? static_cast<CWinThread*>(made) : nullptr;
  if (!thread) {
    delete made;
    return nullptr;
  }
  if (!thread->CreateThread(flags | CREATE_SUSPENDED, stackSize, security)) {
    delete thread;
    return nullptr;
  }
  thread->SetThreadPriority(priority);
  if (!(flags & CREATE_SUSPENDED)) thread->ResumeThread();
  return thread;
}

void AfxEndThread(UINT exitCode, BOOL deleteThread) {
  AFX_THREAD_STATE* ts = AfxGetThreadState();
  CWinThread* thread = ts->m_pCurrentWinThread;
  FwEndThreadTemps();
  ts->m_pCurrentWinThread = nullptr;
  if (thread && deleteThread) thread->Delete();
  ::ExitThread(exitCode);
}

CWinThread* AfxGetThread() {
  CWinThread* thread = AfxGetThreadState()->m_pCurrentWinThread;
  return thread ? thread : AfxGetApp();
}

BOOL AfxPumpMessages() {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      return FALSE;
    }
    CWinThread* thread = AfxGetThread();
    if (!thread || !thread->PreTranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
  }
  return TRUE;
}

CWnd* AfxGetMainWnd() {
  CWinThread* thread = AfxGetThread();
  return thread ? thread->GetMainWnd() : nullptr;
}

// The application.

CWinApp::CWinApp(LPCSTR appName)
    : m_hInstance(::GetModuleHandleA(nullptr)), m_lpCmdLine(nullptr), m_nCmdShow(SW_SHOWNORMAL),
      m_pszAppName(nullptr), m_pszExeName(nullptr), m_pszRegistryKey(nullptr),
      m_pszProfileName(nullptr), m_hDevMode(nullptr), m_hDevNames(nullptr), m_nNumPreviewPages(0),
      m_pCmdInfo(nullptr) {
  m_bAutoDelete = FALSE;
  char path[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  m_strExeName = path;
  const int slash = m_strExeName.ReverseFind('\\');
  if (slash >= 0) m_strExeName = m_strExeName.Mid(slash + 1);
  const int dot = m_strExeName.ReverseFind('.');
  if (dot > 0) m_strExeName = m_strExeName.Left(dot);
  m_strAppName = appName ? CString(appName) : m_strExeName;
  m_pszAppName = m_strAppName;
  m_pszExeName = m_strExeName;
  AFX_MODULE_STATE* state = AfxGetModuleState();
  state->m_pCurrentWinApp = this;
  state->m_hCurrentInstanceHandle = m_hInstance;
  state->m_hCurrentResourceHandle = m_hInstance;
  state->m_lpszCurrentAppName = m_pszAppName;
  m_nThreadID = ::GetCurrentThreadId();
}

CWinApp::~CWinApp() {
  if (m_hDevMode) ::GlobalFree(m_hDevMode);
  if (m_hDevNames) ::GlobalFree(m_hDevNames);
  AFX_MODULE_STATE* state = AfxGetModuleState();
  if (state->m_pCurrentWinApp == this) {
    state->m_pCurrentWinApp = nullptr;
    state->m_lpszCurrentAppName = nullptr;
  }
}

int CWinApp::Run() { return CWinThread::Run(); }

int CWinApp::DoMessageBox(LPCSTR text, UINT type, UINT) {
  HWND owner = ::GetActiveWindow();
  if (owner) owner = ::GetLastActivePopup(owner);
  else if (m_pMainWnd) owner = m_pMainWnd->m_hWnd;
  return ::MessageBoxA(owner, text, m_pszAppName, type);
}

HICON CWinApp::LoadIcon(UINT id) const {
  const LPCSTR name = MAKEINTRESOURCEA(id);
  return ::LoadIconA(AfxFindResourceHandle(name, reinterpret_cast<LPCSTR>(RT_GROUP_ICON)), name);
}

HCURSOR CWinApp::LoadCursor(UINT id) const {
  const LPCSTR name = MAKEINTRESOURCEA(id);
  return ::LoadCursorA(AfxFindResourceHandle(name, reinterpret_cast<LPCSTR>(RT_GROUP_CURSOR)), name);
}

void CWinApp::SetRegistryKey(LPCSTR key) {
  m_strRegistryKey = key;
  m_pszRegistryKey = m_strRegistryKey;
}

namespace {

HKEY OpenSection(const CString& company, const CString& app, LPCSTR section, bool create) {
  const CString path = "Software\\" + company + "\\" + app + "\\" + section;
  HKEY key = nullptr;
  const LONG r = create ? ::RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS,
                                            nullptr, &key, nullptr)
                        : ::RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_QUERY_VALUE, &key);
  return r == ERROR_SUCCESS ? key : nullptr;
}

// The key below the registry key: the profile name when the program set one, else the
// application's name.
CString ProfileOf(const CWinApp& app) {
  return CString(app.m_pszProfileName ? app.m_pszProfileName : app.m_pszAppName);
}

}  // namespace

UINT CWinApp::GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue) {
  HKEY key = m_pszRegistryKey ? OpenSection(m_strRegistryKey, ProfileOf(*this), section, false) : nullptr;
  if (!key) return static_cast<UINT>(defaultValue);
  DWORD value = 0, size = sizeof value, type = 0;
  const LONG r = ::RegQueryValueExA(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  ::RegCloseKey(key);
  return r == ERROR_SUCCESS && type == REG_DWORD ? value : static_cast<UINT>(defaultValue);
}

CString CWinApp::GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue) {
  HKEY key = m_pszRegistryKey ? OpenSection(m_strRegistryKey, ProfileOf(*this), section, false) : nullptr;
  if (!key) return CString(defaultValue);
  DWORD size = 0, type = 0;
  CString value(defaultValue);
  if (::RegQueryValueExA(key, entry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ &&
      size < 0x100000) {
    CString read;
    LPSTR p = read.GetBuffer(static_cast<int>(size));
    if (::RegQueryValueExA(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(p), &size) == ERROR_SUCCESS) {
      p[size ? size - 1 : 0] = '\0';
      read.ReleaseBuffer();
      value = read;
    }
  }
  ::RegCloseKey(key);
  return value;
}

BOOL CWinApp::WriteProfileInt(LPCSTR section, LPCSTR entry, int value) {
  HKEY key = m_pszRegistryKey ? OpenSection(m_strRegistryKey, ProfileOf(*this), section, true) : nullptr;
  if (!key) return FALSE;
  const DWORD v = static_cast<DWORD>(value);
  const LONG r = ::RegSetValueExA(key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  ::RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

BOOL CWinApp::WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value) {
  HKEY key = m_pszRegistryKey ? OpenSection(m_strRegistryKey, ProfileOf(*this), section, true) : nullptr;
  if (!key) return FALSE;
  LONG r;
  if (value) {
    r = ::RegSetValueExA(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                         static_cast<DWORD>(std::strlen(value) + 1));
  } else {
    r = ::RegDeleteValueA(key, entry);
  }
  ::RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

BOOL CWinApp::GetProfileBinary(LPCSTR section, LPCSTR entry, BYTE** data, UINT* bytes) {
  *data = nullptr;
  *bytes = 0;
  HKEY key = m_pszRegistryKey ? OpenSection(m_strRegistryKey, ProfileOf(*this), section, false) : nullptr;
  if (!key) return FALSE;
  DWORD size = 0, type = 0;
  BOOL ok = FALSE;
  if (::RegQueryValueExA(key, entry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size < 0x100000) {
    BYTE* block = new BYTE[size ? size : 1];
    if (::RegQueryValueExA(key, entry, nullptr, &type, block, &size) == ERROR_SUCCESS) {
      *data = block;
      *bytes = size;
      ok = TRUE;
    } else {
      delete[] block;
    }
  }
  ::RegCloseKey(key);
  return ok;
}

BOOL CWinApp::WriteProfileBinary(LPCSTR section, LPCSTR entry, const BYTE* data, UINT bytes) {
  HKEY key = m_pszRegistryKey ? OpenSection(m_strRegistryKey, ProfileOf(*this), section, true) : nullptr;
  if (!key) return FALSE;
  const LONG r = ::RegSetValueExA(key, entry, 0, REG_BINARY, data, bytes);
  ::RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

int AfxWinMain(HINSTANCE, HINSTANCE, LPSTR cmdLine, int show) {
  CWinApp* app = AfxGetApp();
  if (!app) return -1;
  app->m_lpCmdLine = cmdLine;
  app->m_nCmdShow = show;
  AfxGetThreadState()->m_pCurrentWinThread = app;
  if (!app->InitInstance()) {
    if (app->m_pMainWnd) app->m_pMainWnd->DestroyWindow();
    return app->ExitInstance();
  }
  return app->Run();
}

// Synchronisation objects.

CSyncObject::~CSyncObject() {
  if (m_hObject) ::CloseHandle(m_hObject);
}

BOOL CSyncObject::Lock(DWORD timeout) { return ::WaitForSingleObject(m_hObject, timeout) == WAIT_OBJECT_0; }

CEvent::CEvent(BOOL initiallyOwn, BOOL manualReset, LPCSTR name, LPSECURITY_ATTRIBUTES security) {
  m_hObject = ::CreateEventA(security, manualReset, initiallyOwn, name);
  if (!m_hObject) AfxThrowResourceException();
}

CMutex::CMutex(BOOL initiallyOwn, LPCSTR name, LPSECURITY_ATTRIBUTES security) {
  m_hObject = ::CreateMutexA(security, initiallyOwn, name);
  if (!m_hObject) AfxThrowResourceException();
}

CSingleLock::CSingleLock(CSyncObject* object, BOOL initialLock) : m_pObject(object), m_bAcquired(FALSE) {
  if (initialLock) Lock();
}

BOOL CSingleLock::Lock(DWORD timeout) {
  m_bAcquired = m_pObject->Lock(timeout);
  return m_bAcquired;
}

BOOL CSingleLock::Unlock() {
  if (m_bAcquired) m_bAcquired = !m_pObject->Unlock();
  return !m_bAcquired;
}
