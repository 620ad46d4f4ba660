// KompraX3 as an in-process server: module start-up with its satellite, the class factory of
// the one class, registration.
#include "KompraXResources.h"
#include "kmp_archiv.h"

namespace {

CCtlModule g_module(L"Tarvoni.KompraX.3");

}  // namespace

CCtlModule& KmpModule() { return g_module; }

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) KmpModule().Attach(instance);
  else if (reason == DLL_PROCESS_DETACH) KmpModule().Detach();
  return TRUE;
}

extern "C" HRESULT WINAPI DllCanUnloadNow() { return KmpModule().Com().CanUnloadNow(); }

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  return FwGetClassObject<CKompraArchiv>(KmpModule().Com(), clsid, CLSID_KompraArchiv, iid, out);
}

extern "C" HRESULT WINAPI DllRegisterServer() {
  HRESULT hr = FwRunRegistrationScript(KmpModule().Instance(), IDR_KMP_REGISTRY, TRUE);
  if (SUCCEEDED(hr)) hr = FwRegisterTypeLib(KmpModule().Instance());
  return hr;
}

extern "C" HRESULT WINAPI DllUnregisterServer() {
  FwRunRegistrationScript(KmpModule().Instance(), IDR_KMP_REGISTRY, FALSE);
  return S_OK;
}
