// VeilorX as an in-process server: module start-up with its satellite, the class factory of
// the one class, registration.
#include "VeilorXResources.h"
#include "vlr_archiv.h"

namespace {

CCtlModule g_module(L"Tarvoni.VeilorX.1");

}  // namespace

CCtlModule& VlrModule() { return g_module; }

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) VlrModule().Attach(instance);
  else if (reason == DLL_PROCESS_DETACH) VlrModule().Detach();
  return TRUE;
}

extern "C" HRESULT WINAPI DllCanUnloadNow() { return VlrModule().Com().CanUnloadNow(); }

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  return FwGetClassObject<CVeilorArchiv>(VlrModule().Com(), clsid, CLSID_VeilorArchiv, iid, out);
}

extern "C" HRESULT WINAPI DllRegisterServer() {
  HRESULT hr = FwRunRegistrationScript(VlrModule().Instance(), IDR_VLR_REGISTRY, TRUE);
  if (SUCCEEDED(hr)) hr = FwRegisterTypeLib(VlrModule().Instance());
  return hr;
}

extern "C" HRESULT WINAPI DllUnregisterServer() {
  FwRunRegistrationScript(VlrModule().Instance(), IDR_VLR_REGISTRY, FALSE);
  return S_OK;
}
