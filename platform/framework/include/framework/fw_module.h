// Module state, extension libraries and resource switching; the per-thread state.
#pragma once
#include "framework/fw_coll.h"
#include "framework/fw_object.h"

class CWinApp;
class CWinThread;
class CWnd;
class CDynLinkLibrary;

// The framework's state of the program: the application, its instance, the current resource
// handle that every resource load without a module uses, and the chain of extension
// libraries. One for the process; extension libraries share it with the program.
struct FW_API AFX_MODULE_STATE {
  CWinApp* m_pCurrentWinApp;
  HINSTANCE m_hCurrentInstanceHandle;
  HINSTANCE m_hCurrentResourceHandle;
  LPCSTR m_lpszCurrentAppName;
  DWORD m_fRegisteredClasses;  // window classes registered once (bits of the callers)
  CDynLinkLibrary* m_pFirstDLL;
};

// The record of an extension library.
struct AFX_EXTENSION_MODULE {
  BOOL bInitialized;
  HMODULE hModule;
  HMODULE hResource;
  CRuntimeClass* pFirstSharedClass;
  void* pFirstSharedFactory;
};

// The state of one thread: the message being handled and the pending window-creation hook.
struct FW_API AFX_THREAD_STATE {
  MSG m_lastSentMsg;
  HHOOK m_hHookOldCbtFilter;
  CWnd* m_pWndInit;
  CWinThread* m_pCurrentWinThread;
  int m_nModalDepth;
  // A common dialog's object, given the dialog's hook window when the system creates it.
  CWnd* m_pAlternateWndInit;
};

FW_API AFX_MODULE_STATE* AfxGetModuleState();
FW_API AFX_THREAD_STATE* AfxGetThreadState();
FW_API HINSTANCE AfxGetInstanceHandle();
FW_API HINSTANCE AfxGetResourceHandle();
FW_API void AfxSetResourceHandle(HINSTANCE resource);
// The module that holds a resource: the current resource module first, then the extension
// libraries in the order they joined, then the framework's own resources; the current
// resource module when none has it.
FW_API HINSTANCE AfxFindResourceHandle(LPCSTR name, LPCSTR type);
FW_API CWinApp* AfxGetApp();
FW_API LPCSTR AfxGetAppName();
FW_API CWnd* AfxGetMainWnd();
// The framework's own module (its strings and dialogs).
FW_API HINSTANCE AfxGetFrameworkHandle();

FW_API BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE module);
FW_API void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL all = FALSE);

// Process-wide locks by number (the framework's global locks).
FW_API void AfxLockGlobals(int lock);
FW_API void AfxUnlockGlobals(int lock);

class FW_API CDynLinkLibrary : public CObject {
  DECLARE_DYNAMIC(CDynLinkLibrary)
 public:
  // Joins the chain; the library's resources are then found by AfxFindResourceHandle.
  explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL system = FALSE);
  ~CDynLinkLibrary() override;

  HMODULE m_hModule;
  HMODULE m_hResource;
  BOOL m_bSystem;
  CDynLinkLibrary* m_pNextDLL;
};
