// The framework's COM test object as an in-process server.
#include "framework/fw_com.h"
#include "fwcomtest.h"

namespace {

CFwComModule g_module;

class CFwTestObject : public CFwComObjectRoot,
                      public CFwDispatchImpl<IFwTestObject, &IID_IFwTestObject>,
                      public CFwConnectionPointContainerImpl,
                      public CFwSupportErrorInfoImpl<&IID_IFwTestObject> {
 public:
  explicit CFwTestObject(CFwComModule& module)
      : CFwComObjectRoot(module), CFwDispatchImpl(module.GetInstance()), m_events(this, DIID__IFwTestEvents) {
    AddConnectionPoint(&m_events);
  }
  ~CFwTestObject() override { ::SysFreeString(m_name); }

  void* GetInterface(REFIID iid) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IFwTestObject)
      return static_cast<IFwTestObject*>(this);
    if (iid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer*>(this);
    if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
    return nullptr;
  }
  FW_COM_UNKNOWN()

  STDMETHODIMP Add(LONG a, LONG b, LONG* sum) override {
    if (!sum) return E_POINTER;
    *sum = a + b;
    return S_OK;
  }
  STDMETHODIMP get_Name(BSTR* name) override {
    if (!name) return E_POINTER;
    *name = ::SysAllocString(m_name ? m_name : L"");
    return *name ? S_OK : E_OUTOFMEMORY;
  }
  STDMETHODIMP put_Name(BSTR name) override {
    BSTR copy = ::SysAllocString(name ? name : L"");
    if (!copy) return E_OUTOFMEMORY;
    ::SysFreeString(m_name);
    m_name = copy;
    return S_OK;
  }
  STDMETHODIMP Refuse(BSTR why) override {
    return FwReportError(IID_IFwTestObject, L"Tarvoni.FrameworkTest", why, static_cast<HRESULT>(0x80040000 + 1001));
  }
  STDMETHODIMP Announce(BSTR text, LONG* sinks) override {
    if (!sinks) return E_POINTER;
    VARIANT arg;
    ::VariantInit(&arg);
    arg.vt = VT_BSTR;
    arg.bstrVal = text;
    DISPPARAMS params = {&arg, nullptr, 1, 0};
    *sinks = m_events.FireDispatch(1, &params);
    return S_OK;
  }

 private:
  BSTR m_name = nullptr;
  CFwConnectionPoint m_events;
};

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_module.Init(instance);
  return TRUE;
}

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  return FwGetClassObject<CFwTestObject>(g_module, clsid, CLSID_FwTestObject, iid, out);
}

extern "C" HRESULT WINAPI DllCanUnloadNow() { return g_module.CanUnloadNow(); }

extern "C" HRESULT WINAPI DllRegisterServer() {
  HRESULT hr = FwRunRegistrationScript(g_module.GetInstance(), 1, TRUE);
  if (SUCCEEDED(hr)) hr = FwRegisterTypeLib(g_module.GetInstance());
  return hr;
}

extern "C" HRESULT WINAPI DllUnregisterServer() {
  FwUnregisterTypeLib(g_module.GetInstance());
  return FwRunRegistrationScript(g_module.GetInstance(), 1, FALSE);
}
