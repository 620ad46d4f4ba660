// Portix20 as an in-process server: module start-up with its satellite, the class factory of
// the one class, registration.
#include "PortixResources.h"
#include "ftp_client.h"

namespace {

CCtlModule g_module(L"Tarvoni.Portix.2");

}  // namespace

CCtlModule& PtxModule() { return g_module; }

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) PtxModule().Attach(instance);
  else if (reason == DLL_PROCESS_DETACH) PtxModule().Detach();
  return TRUE;
}

extern "C" HRESULT WINAPI DllCanUnloadNow() { return PtxModule().Com().CanUnloadNow(); }

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  return FwGetClassObject<CFtpClient2>(PtxModule().Com(), clsid, CLSID_FtpClient2, iid, out);
}

extern "C" HRESULT WINAPI DllRegisterServer() {
  HRESULT hr = FwRunRegistrationScript(PtxModule().Instance(), IDR_PTX_REGISTRY, TRUE);
  if (SUCCEEDED(hr)) hr = FwRegisterTypeLib(PtxModule().Instance());
  return hr;
}

extern "C" HRESULT WINAPI DllUnregisterServer() {
  FwRunRegistrationScript(PtxModule().Instance(), IDR_PTX_REGISTRY, FALSE);
  return S_OK;
}
