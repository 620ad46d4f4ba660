// The class library as a framework extension library: start-up, the choice of the resource
// module (the ".loc" satellite beside the library when it has the same file version), and
// the resource guard.
#include <cstring>

#include "Kvx30Resources.h"
#include "KvxResourceGuard.h"
#include "TvoUtil.h"
#include "framework/fw_module.h"

namespace {

AFX_EXTENSION_MODULE g_extension = {FALSE, nullptr, nullptr, nullptr, nullptr};
HMODULE g_satellite = nullptr;

// The satellite's name: the library's file name with ".loc" in place of its extension;
// empty when the name would grow too long.
bool SatelliteName(HINSTANCE library, char* name) {
  const DWORD n = ::GetModuleFileNameA(library, name, kTvoMaxPath);
  if (n == 0 || n >= static_cast<DWORD>(kTvoMaxPath)) return false;
  TvoPathRemoveExtension(name);
  return TvoPathAddExtension(name, ".loc") != FALSE;
}

}  // namespace

// Linked into a program instead of loaded as a library, its resources are the program's (by
// its real handle: controls of a dialog load their icons and bitmaps from the dialog's module).
HINSTANCE KvxGetResourceModule() {
  return g_extension.hResource ? g_extension.hResource : ::GetModuleHandleA(nullptr);
}

// Process attach: the record, the framework's chain of libraries, then the satellite.
BOOL KvxAttachLibrary(HINSTANCE instance) {
  if (!AfxInitExtensionModule(g_extension, instance)) return FALSE;
  new CDynLinkLibrary(g_extension);
  char library[kTvoMaxPath] = {};
  char satellite[kTvoMaxPath] = {};
  if (::GetModuleFileNameA(instance, library, sizeof library) && SatelliteName(instance, satellite) &&
      TvoIsSameFileVersion(library, satellite)) {
    // A resource library: nothing of it runs.
    HMODULE loaded = ::LoadLibraryExA(satellite, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (loaded) {
      g_satellite = loaded;
      g_extension.hResource = loaded;
    }
  }
  return TRUE;
}

void KvxDetachLibrary() {
  if (g_satellite) ::FreeLibrary(g_satellite);
  g_satellite = nullptr;
  AfxTermExtensionModule(g_extension);
}

CKvxResourceGuard::CKvxResourceGuard() : m_hSaved(AfxGetResourceHandle()) {
  AfxSetResourceHandle(KvxGetResourceModule());
}

CKvxResourceGuard::~CKvxResourceGuard() { Restore(); }

void CKvxResourceGuard::Restore() {
  if (!m_hSaved) return;
  AfxSetResourceHandle(m_hSaved);
  m_hSaved = nullptr;
}

CString KvxLibraryString(UINT id) {
  CKvxResourceGuard guard;
  CString text;
  text.LoadString(id);
  return text;
}
