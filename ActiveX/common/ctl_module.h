// The state of one control module: its instance, the resources it shows (its own or the
// ".loc" satellite of the same file version), the lock count of its live objects and server
// locks, and the error convention of its methods.
#pragma once
#include "ctl_base.h"
#include <string>

#include "framework/fw_com.h"

class CCtlModule {
 public:
  // progId: the source of the module's error objects.
  explicit CCtlModule(LPCWSTR progId) : m_progId(progId) {}
  CCtlModule(const CCtlModule&) = delete;
  CCtlModule& operator=(const CCtlModule&) = delete;

  // Process attach: the server module, the satellite. Process detach: the reverse.
  void Attach(HINSTANCE instance);
  void Detach();

  HINSTANCE Instance() const { return m_instance; }
  // Every string, dialog and icon of the control comes from here.
  HINSTANCE Resources() const { return m_resources; }
  bool HasSatellite() const { return m_satellite != nullptr; }
  CFwComModule& Com() { return m_com; }
  LPCWSTR ProgId() const { return m_progId; }

  // The module's folder with a trailing backslash (empty when it cannot be read).
  std::string Folder() const;
  // A string resource of at most 1023 characters; empty when missing.
  std::string String(UINT id) const;
  // A failure of the control's own: the error object with the text of string `code` and the
  // HRESULT 0x80040000 | code.
  HRESULT Fail(UINT code) const;
  // The same with a text of the caller's.
  HRESULT Fail(UINT code, const std::string& text) const;

  // The satellite's name for a module file: ".loc" in place of its extension; empty when the
  // name would pass 258 characters.
  static std::string SatelliteNameOf(const char* modulePath);

 private:
  LPCWSTR m_progId;
  HINSTANCE m_instance = nullptr;
  HINSTANCE m_resources = nullptr;
  HMODULE m_satellite = nullptr;
  CFwComModule m_com;
};

// The HRESULT of a control code.
constexpr HRESULT CtlResult(UINT code) { return static_cast<HRESULT>(0x80040000u | code); }

// Text between BSTR and ANSI in the system code page.
std::string CtlAnsi(BSTR text);
// A new BSTR (never null for a text; null only when out of memory).
BSTR CtlBstr(const std::string& text);
// Stores a copy of the text in *out; E_POINTER for a null out pointer.
HRESULT CtlPutBstr(BSTR* out, const std::string& text);

// The accessors of a property kept in a field: a get stores the value in *out (E_POINTER for a
// null out pointer), a put stores it in the field; a text put stores it in ANSI.
template <class T, class U>
HRESULT CtlGet(T* out, U value) {
  if (!out) return E_POINTER;
  *out = static_cast<T>(value);
  return S_OK;
}
template <class T, class U>
HRESULT CtlSet(T& field, U value) {
  field = static_cast<T>(value);
  return S_OK;
}
// A put of an enumeration or a number with a range: a value outside low to high is refused.
template <class T, class U>
HRESULT CtlSetInRange(T& field, U value, long low, long high) {
  const long n = static_cast<long>(value);
  if (n < low || n > high) return E_INVALIDARG;
  field = static_cast<T>(value);
  return S_OK;
}
inline HRESULT CtlSetText(std::string& field, BSTR value) {
  field = CtlAnsi(value);
  return S_OK;
}

// The entry points of a control's in-process server: DllMain starts and ends the module,
// the class factory makes the one class, registration runs the module's script and registers
// its type library. Used once in each control's module source.
#define CTL_SERVER_ENTRY_POINTS(moduleOf, Class, clsid, registryScript)                           \
  extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {                     \
    if (reason == DLL_PROCESS_ATTACH) moduleOf().Attach(instance);                               \
    else if (reason == DLL_PROCESS_DETACH) moduleOf().Detach();                                  \
    return TRUE;                                                                                 \
  }                                                                                              \
  extern "C" HRESULT WINAPI DllCanUnloadNow() { return moduleOf().Com().CanUnloadNow(); }        \
  extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID id, REFIID iid, void** out) {             \
    return FwGetClassObject<Class>(moduleOf().Com(), id, clsid, iid, out);                       \
  }                                                                                              \
  extern "C" HRESULT WINAPI DllRegisterServer() {                                                \
    HRESULT hr = FwRunRegistrationScript(moduleOf().Instance(), registryScript, TRUE);           \
    if (SUCCEEDED(hr)) hr = FwRegisterTypeLib(moduleOf().Instance());                            \
    return hr;                                                                                   \
  }                                                                                              \
  extern "C" HRESULT WINAPI DllUnregisterServer() {                                              \
    FwRunRegistrationScript(moduleOf().Instance(), registryScript, FALSE);                       \
    return S_OK;                                                                                 \
  }
