// Threads, the application object and the synchronisation objects.
#pragma once
#include "framework/fw_wnd.h"

#include <commdlg.h>

using AFX_THREADPROC = UINT (*)(LPVOID);
class CCommandLineInfo;
class CPrintDialog;

class FW_API CWinThread : public CCmdTarget {
  DECLARE_DYNAMIC(CWinThread)
 public:
  CWinThread();
  // A worker thread running proc(param).
  CWinThread(AFX_THREADPROC proc, LPVOID param);
  ~CWinThread() override;

  // Starts the thread (suspended with CREATE_SUSPENDED).
  BOOL CreateThread(DWORD flags = 0, UINT stackSize = 0, LPSECURITY_ATTRIBUTES security = nullptr);
  DWORD ResumeThread() { return ::ResumeThread(m_hThread); }
  DWORD SuspendThread() { return ::SuspendThread(m_hThread); }
  int GetThreadPriority() const { return ::GetThreadPriority(m_hThread); }
  BOOL SetThreadPriority(int priority) { return ::SetThreadPriority(m_hThread, priority); }
  BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostThreadMessageA(m_nThreadID, message, wParam, lParam);
  }
  operator HANDLE() const { return m_hThread; }

  // A user-interface thread: InitInstance, then the message loop (Run), then ExitInstance.
  virtual BOOL InitInstance() { return FALSE; }
  virtual int ExitInstance();
  virtual int Run();
  virtual BOOL PreTranslateMessage(MSG* msg);
  virtual BOOL PumpMessage();
  // Idle work between messages; TRUE asks for more.
  virtual BOOL OnIdle(LONG count);
  virtual CWnd* GetMainWnd() { return m_pMainWnd; }
  virtual void Delete();

  HANDLE m_hThread;
  DWORD m_nThreadID;
  BOOL m_bAutoDelete;
  CWnd* m_pMainWnd;
  CWnd* m_pActiveWnd;
  MSG m_msgCur;

 protected:
  static DWORD WINAPI ThreadEntry(LPVOID self);
  AFX_THREADPROC m_pfnThreadProc;
  LPVOID m_pThreadParams;
};

FW_API CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param,
                                  int priority = THREAD_PRIORITY_NORMAL, UINT stackSize = 0,
                                  DWORD flags = 0, LPSECURITY_ATTRIBUTES security = nullptr);
FW_API CWinThread* AfxBeginThread(CRuntimeClass* threadClass, int priority = THREAD_PRIORITY_NORMAL,
                                  UINT stackSize = 0, DWORD flags = 0,
                                  LPSECURITY_ATTRIBUTES security = nullptr);
FW_API void AfxEndThread(UINT exitCode, BOOL deleteThread = TRUE);
FW_API CWinThread* AfxGetThread();
// Runs messages waiting for this thread; FALSE after WM_QUIT (which is posted again).
FW_API BOOL AfxPumpMessages();

class FW_API CWinApp : public CWinThread {
  DECLARE_DYNAMIC(CWinApp)
 public:
  explicit CWinApp(LPCSTR appName = nullptr);
  ~CWinApp() override;

  BOOL InitInstance() override { return TRUE; }
  int Run() override;
  virtual int DoMessageBox(LPCSTR text, UINT type, UINT helpId);
  // Modeless windows of the application are disabled while a modal window of the library
  // runs; the application has none unless it overrides this.
  virtual void EnableModeless(BOOL) {}

  HICON LoadIcon(UINT id) const;
  HICON LoadStandardIcon(LPCSTR name) const { return ::LoadIconA(nullptr, name); }
  HCURSOR LoadCursor(UINT id) const;
  HCURSOR LoadStandardCursor(LPCSTR name) const { return ::LoadCursorA(nullptr, name); }

  // Settings below HKCU "Software\<key>\<profile>" once SetRegistryKey was called; the
  // profile is m_pszProfileName when set, else the application's name.
  void SetRegistryKey(LPCSTR key);
  UINT GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue);
  CString GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue = nullptr);
  BOOL WriteProfileInt(LPCSTR section, LPCSTR entry, int value);
  BOOL WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value);
  // A value's bytes of any type, in a block the caller frees with delete[]; FALSE (and no
  // block) when the value is missing.
  BOOL GetProfileBinary(LPCSTR section, LPCSTR entry, BYTE** data, UINT* bytes);
  BOOL WriteProfileBinary(LPCSTR section, LPCSTR entry, const BYTE* data, UINT bytes);

  // The command line, read into the information object that then stays with the application.
  void ParseCommandLine(CCommandLineInfo& info);
  // The application's printer: the system's default until the print dialog chose another.
  // FALSE when there is no printer.
  BOOL GetPrinterDeviceDefaults(PRINTDLGA* pd);
  // The print dialog over the application's printer; its choice becomes the application's.
  INT_PTR DoPrintDialog(CPrintDialog* dialog);

  HINSTANCE m_hInstance;
  LPSTR m_lpCmdLine;
  int m_nCmdShow;
  LPCSTR m_pszAppName;
  LPCSTR m_pszExeName;
  LPCSTR m_pszRegistryKey;
  LPCSTR m_pszProfileName;
  HGLOBAL m_hDevMode;
  HGLOBAL m_hDevNames;
  UINT m_nNumPreviewPages;
  CCommandLineInfo* m_pCmdInfo;

 protected:
  CString m_strAppName;
  CString m_strExeName;
  CString m_strRegistryKey;
};

// The program's entry: the application object's InitInstance and Run.
FW_API int AfxWinMain(HINSTANCE instance, HINSTANCE previous, LPSTR cmdLine, int show);

class FW_API CSyncObject : public CObject {
  DECLARE_DYNAMIC(CSyncObject)
 public:
  ~CSyncObject() override;
  virtual BOOL Lock(DWORD timeout = INFINITE);
  virtual BOOL Unlock() = 0;
  operator HANDLE() const { return m_hObject; }
  HANDLE m_hObject = nullptr;
};

class FW_API CCriticalSection : public CSyncObject {
  DECLARE_DYNAMIC(CCriticalSection)
 public:
  CCriticalSection() { ::InitializeCriticalSection(&m_sect); }
  ~CCriticalSection() override { ::DeleteCriticalSection(&m_sect); }
  BOOL Lock(DWORD = INFINITE) override {
    ::EnterCriticalSection(&m_sect);
    return TRUE;
  }
  BOOL Unlock() override {
    ::LeaveCriticalSection(&m_sect);
    return TRUE;
  }
  operator CRITICAL_SECTION*() { return &m_sect; }
  CRITICAL_SECTION m_sect;
};

class FW_API CEvent : public CSyncObject {
  DECLARE_DYNAMIC(CEvent)
 public:
  explicit CEvent(BOOL initiallyOwn = FALSE, BOOL manualReset = FALSE, LPCSTR name = nullptr,
                  LPSECURITY_ATTRIBUTES security = nullptr);
  BOOL SetEvent() { return ::SetEvent(m_hObject); }
  BOOL ResetEvent() { return ::ResetEvent(m_hObject); }
  BOOL PulseEvent() { return ::PulseEvent(m_hObject); }
  BOOL Unlock() override { return TRUE; }
};

class FW_API CMutex : public CSyncObject {
  DECLARE_DYNAMIC(CMutex)
 public:
  explicit CMutex(BOOL initiallyOwn = FALSE, LPCSTR name = nullptr,
                  LPSECURITY_ATTRIBUTES security = nullptr);
  BOOL Unlock() override { return ::ReleaseMutex(m_hObject); }
};

class FW_API CSingleLock {
 public:
  explicit CSingleLock(CSyncObject* object, BOOL initialLock = FALSE);
  ~CSingleLock() { Unlock(); }
  BOOL Lock(DWORD timeout = INFINITE);
  BOOL Unlock();
  BOOL IsLocked() const { return m_bAcquired; }

 private:
  CSyncObject* m_pObject;
  BOOL m_bAcquired;
};
