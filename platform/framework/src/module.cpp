// Module state, thread state, resource search and extension libraries.
#include <mutex>

#include "framework/fw_except.h"
#include "framework/fw_module.h"
#include "framework/fw_string.h"
#include "framework/fw_wnd.h"

IMPLEMENT_DYNAMIC(CDynLinkLibrary, CObject)

namespace {

AFX_MODULE_STATE g_moduleState = {nullptr, nullptr, nullptr, nullptr, 0, nullptr};
HINSTANCE g_frameworkModule = nullptr;
std::recursive_mutex g_globalLocks[16];

void EnsureModuleState() {
  if (!g_moduleState.m_hCurrentInstanceHandle) {
    g_moduleState.m_hCurrentInstanceHandle = ::GetModuleHandleA(nullptr);
    if (!g_moduleState.m_hCurrentResourceHandle)
      g_moduleState.m_hCurrentResourceHandle = g_moduleState.m_hCurrentInstanceHandle;
  }
}

bool HasResource(HINSTANCE module, LPCSTR name, LPCSTR type) {
  return module && ::FindResourceA(module, name, type) != nullptr;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_frameworkModule = instance;
  return TRUE;
}

AFX_MODULE_STATE* AfxGetModuleState() {
  EnsureModuleState();
  return &g_moduleState;
}

AFX_THREAD_STATE* AfxGetThreadState() {
  static thread_local AFX_THREAD_STATE state = {};
  return &state;
}

HINSTANCE AfxGetInstanceHandle() { return AfxGetModuleState()->m_hCurrentInstanceHandle; }
HINSTANCE AfxGetResourceHandle() { return AfxGetModuleState()->m_hCurrentResourceHandle; }
void AfxSetResourceHandle(HINSTANCE resource) {
  AfxGetModuleState()->m_hCurrentResourceHandle = resource;
}
HINSTANCE AfxGetFrameworkHandle() { return g_frameworkModule; }

HINSTANCE AfxFindResourceHandle(LPCSTR name, LPCSTR type) {
  AFX_MODULE_STATE* state = AfxGetModuleState();
  if (HasResource(state->m_hCurrentResourceHandle, name, type)) return state->m_hCurrentResourceHandle;
  AfxLockGlobals(0);
  HINSTANCE found = nullptr;
  for (int pass = 0; pass < 2 && !found; ++pass) {
    for (CDynLinkLibrary* dll = state->m_pFirstDLL; dll && !found; dll = dll->m_pNextDLL) {
      if ((pass == 0) != (dll->m_bSystem == FALSE)) continue;  // libraries first, system last
      if (HasResource(dll->m_hResource, name, type)) found = dll->m_hResource;
    }
  }
  AfxUnlockGlobals(0);
  if (found) return found;
  if (HasResource(g_frameworkModule, name, type)) return g_frameworkModule;
  return state->m_hCurrentResourceHandle;
}

CWinApp* AfxGetApp() { return AfxGetModuleState()->m_pCurrentWinApp; }
LPCSTR AfxGetAppName() { return AfxGetModuleState()->m_lpszCurrentAppName; }

BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE module) {
  if (!module) return FALSE;
  if (state.bInitialized) return TRUE;
  state.hModule = module;
  state.hResource = module;
  state.pFirstSharedClass = nullptr;
  state.pFirstSharedFactory = nullptr;
  state.bInitialized = TRUE;
  return TRUE;
}

void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL all) {
  if (!state.bInitialized && !all) return;
  AFX_MODULE_STATE* ms = AfxGetModuleState();
  AfxLockGlobals(0);
  for (CDynLinkLibrary** link = &ms->m_pFirstDLL; *link;) {
    CDynLinkLibrary* dll = *link;
    if (all || dll->m_hModule == state.hModule) {
      *link = dll->m_pNextDLL;
      dll->m_pNextDLL = nullptr;
      dll->m_hModule = nullptr;  // the destructor finds it out of the chain
      delete dll;
    } else {
      link = &dll->m_pNextDLL;
    }
  }
  AfxUnlockGlobals(0);
  state.bInitialized = FALSE;
}

CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL system)
    : m_hModule(state.hModule), m_hResource(state.hResource), m_bSystem(system),
      m_pNextDLL(nullptr) {
  AFX_MODULE_STATE* ms = AfxGetModuleState();
  AfxLockGlobals(0);
  CDynLinkLibrary** link = &ms->m_pFirstDLL;
  while (*link) link = &(*link)->m_pNextDLL;  // joins at the end: first come, first asked
  *link = this;
  AfxUnlockGlobals(0);
}

CDynLinkLibrary::~CDynLinkLibrary() {
  AFX_MODULE_STATE* ms = AfxGetModuleState();
  AfxLockGlobals(0);
  for (CDynLinkLibrary** link = &ms->m_pFirstDLL; *link; link = &(*link)->m_pNextDLL) {
    if (*link == this) {
      *link = m_pNextDLL;
      break;
    }
  }
  AfxUnlockGlobals(0);
}

void AfxLockGlobals(int lock) { g_globalLocks[static_cast<unsigned>(lock) % 16].lock(); }
void AfxUnlockGlobals(int lock) { g_globalLocks[static_cast<unsigned>(lock) % 16].unlock(); }

// CString's resource and system forms.

BOOL CString::LoadString(UINT id) {
  // String resources live in blocks of 16: the block's name is id / 16 + 1.
  const LPCSTR block = MAKEINTRESOURCEA(id / 16 + 1);
  HINSTANCE module = AfxFindResourceHandle(block, MAKEINTRESOURCEA(6));  // RT_STRING
  char buffer[256];
  int n = ::LoadStringA(module, id, buffer, sizeof buffer);
  if (n >= static_cast<int>(sizeof buffer) - 1) {
    // Longer texts: read until the text fits.
    for (int size = 512; size <= 65536; size *= 2) {
      LPSTR p = GetBuffer(size);
      n = ::LoadStringA(module, id, p, size);
      ReleaseBuffer(n > 0 ? n : 0);
      if (n < size - 1) return n > 0;
    }
    return TRUE;
  }
  if (n <= 0) {
    Empty();
    return FALSE;
  }
  *this = CString(buffer, n);
  return TRUE;
}

void CString::Format(UINT formatId, ...) {
  CString format;
  format.LoadString(formatId);
  va_list args;
  va_start(args, formatId);
  FormatV(format, args);
  va_end(args);
}

namespace {

void FormatMessageInto(CString& out, LPCSTR format, va_list* args) {
  LPSTR text = nullptr;
  const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                   format, 0, 0, reinterpret_cast<LPSTR>(&text), 0, args);
  if (n && text) out = CString(text, static_cast<int>(n));
  else out.Empty();
  if (text) ::LocalFree(text);
}

}  // namespace

void CString::FormatMessage(LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  const CString copy(format);
  FormatMessageInto(*this, copy, &args);
  va_end(args);
}

void CString::FormatMessage(UINT formatId, ...) {
  CString format;
  format.LoadString(formatId);
  va_list args;
  va_start(args, formatId);
  FormatMessageInto(*this, format, &args);
  va_end(args);
}

BSTR CString::AllocSysString() const {
  const int n = ::MultiByteToWideChar(CP_ACP, 0, m_pchData, GetLength(), nullptr, 0);
  BSTR s = ::SysAllocStringLen(nullptr, n);
  if (!s) AfxThrowMemoryException();
  if (n) ::MultiByteToWideChar(CP_ACP, 0, m_pchData, GetLength(), s, n);
  return s;
}

BSTR CString::SetSysString(BSTR* target) const {
  ::SysFreeString(*target);
  *target = AllocSysString();
  return *target;
}

void CString::AnsiToOem() {
  CopyBeforeWrite();
  if (GetLength()) ::CharToOemBuffA(m_pchData, m_pchData, GetLength());
}

void CString::OemToAnsi() {
  CopyBeforeWrite();
  if (GetLength()) ::OemToCharBuffA(m_pchData, m_pchData, GetLength());
}

void AfxFormatString1(CString& out, UINT id, LPCSTR insert1) {
  out.LoadString(id);
  out.Replace("%1", insert1 ? insert1 : "");
}

void AfxFormatString2(CString& out, UINT id, LPCSTR insert1, LPCSTR insert2) {
  out.LoadString(id);
  out.Replace("%1", insert1 ? insert1 : "");
  out.Replace("%2", insert2 ? insert2 : "");
}

int CException::ReportError(UINT type, UINT messageId) {
  char text[512];
  if (GetErrorMessage(text, sizeof text)) return AfxMessageBox(text, type);
  if (messageId) return AfxMessageBox(messageId, type);
  return AfxMessageBox("Unbekannter Fehler.", type);
}
