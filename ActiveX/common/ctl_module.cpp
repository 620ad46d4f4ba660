#include "ctl_module.h"

#include <cstring>
#include <vector>

#include "TvoUtil.h"

std::string CCtlModule::SatelliteNameOf(const char* modulePath) {
  char name[kTvoMaxPath] = {};
  if (!modulePath || std::strlen(modulePath) > 259) return std::string();
  std::strcpy(name, modulePath);
  TvoPathRemoveExtension(name);
  if (!TvoPathAddExtension(name, ".loc")) return std::string();
  return name;
}

void CCtlModule::Attach(HINSTANCE instance) {
  m_instance = m_resources = instance;
  m_com.Init(instance);
  ::DisableThreadLibraryCalls(instance);
  char path[kTvoMaxPath] = {};
  const DWORD n = ::GetModuleFileNameA(instance, path, sizeof path);
  if (n == 0 || n >= sizeof path) return;
  const std::string satellite = SatelliteNameOf(path);
  // A satellite of another release has another file version (a missing one has none).
  if (satellite.empty() || !TvoIsSameFileVersion(path, satellite.c_str())) return;
  // Resources only: none of its code runs.
  m_satellite = ::LoadLibraryExA(satellite.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (m_satellite) m_resources = m_satellite;
}

void CCtlModule::Detach() {
  m_resources = m_instance;
  if (m_satellite) ::FreeLibrary(m_satellite);
  m_satellite = nullptr;
}

std::string CCtlModule::Folder() const {
  char path[kTvoMaxPath] = {};
  const DWORD n = ::GetModuleFileNameA(m_instance, path, sizeof path);
  if (n == 0 || n >= sizeof path) return std::string();
  TvoPathRemoveFileSpec(path);
  if (!TvoPathAddBackslash(path)) return std::string();
  return path;
}

std::string CCtlModule::String(UINT id) const {
  char text[1024] = {};
  const int n = ::LoadStringA(m_resources, id, text, sizeof text);
  return n > 0 ? std::string(text, n) : std::string();
}

HRESULT CCtlModule::Fail(UINT code) const { return Fail(code, String(code)); }

HRESULT CCtlModule::Fail(UINT code, const std::string& text) const {
  std::vector<WCHAR> wide(text.size() + 1);
  ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
  return FwReportError(GUID_NULL, m_progId, wide.data(), CtlResult(code));
}

std::string CtlAnsi(BSTR text) {
  if (!text) return std::string();
  const int n = ::WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(::SysStringLen(text)), nullptr, 0,
                                      nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(::SysStringLen(text)), out.data(), n, nullptr, nullptr);
  // A text ends at its first NUL, as the engines read it.
  out.resize(std::strlen(out.c_str()));
  return out;
}

BSTR CtlBstr(const std::string& text) {
  const int n = ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
  BSTR out = ::SysAllocStringLen(nullptr, static_cast<UINT>(n > 0 ? n : 0));
  if (out && n > 0) ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), out, n);
  return out;
}

HRESULT CtlPutBstr(BSTR* out, const std::string& text) {
  if (!out) return E_POINTER;
  *out = CtlBstr(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}
