// The COM server side: objects with reference counts and interface tables, class factories,
// dual interfaces whose IDispatch is served from the type library, connection points for
// events, and registration scripts run by DllRegisterServer / DllUnregisterServer.
#pragma once
#include "framework/fw_base.h"

#include <ocidl.h>
#include <olectl.h>
#include <oleauto.h>

#include <new>
#include <vector>

// The state of one COM server module: its live objects and server locks (DllCanUnloadNow),
// and its instance (where its type library and registration script are).
class CFwComModule {
 public:
  explicit CFwComModule(HINSTANCE instance = nullptr) : m_hInstance(instance) {}
  void Init(HINSTANCE instance) { m_hInstance = instance; }
  void Lock() { ::InterlockedIncrement(&m_nLocks); }
  void Unlock() { ::InterlockedDecrement(&m_nLocks); }
  LONG GetLockCount() const { return m_nLocks; }
  HRESULT CanUnloadNow() const { return m_nLocks == 0 ? S_OK : S_FALSE; }
  HINSTANCE GetInstance() const { return m_hInstance; }

 private:
  HINSTANCE m_hInstance;
  volatile LONG m_nLocks = 0;
};

// Registration scripts: one line a setting, "+" to write a key's default value or a named
// value, "-" to name a key tree that unregistration removes (and registration removes first):
//   + HKCR\Maker.Thing.1 = Thing object
//   + HKCR\CLSID\{...}\InprocServer32 = %MODULE%
//   + HKCR\CLSID\{...}\InprocServer32 : ThreadingModel = Apartment
//   + HKCR\CLSID\{...}\Programmable =
//   - HKCR\Maker.Thing.1
// A line ending in " =" makes the key without a value. "%MODULE%" stands for the module's
// file name. Blank lines and lines from ";" are comments.
// The script is a resource of type "REGISTRY" (8-bit text) in the module.
FW_API HRESULT FwRunRegistrationScript(HINSTANCE module, UINT scriptId, BOOL registering);
// The script given as text.
FW_API HRESULT FwRunRegistrationText(HINSTANCE module, LPCSTR script, BOOL registering);
// The type library embedded in the module as resource TYPELIB 1.
FW_API HRESULT FwRegisterTypeLib(HINSTANCE module);
FW_API HRESULT FwUnregisterTypeLib(HINSTANCE module);
FW_API HRESULT FwLoadTypeInfo(HINSTANCE module, REFGUID guid, ITypeInfo** info);
// ITypeInfo::Invoke for script clients too: where a parameter is a pointer to a simple type
// ([out] long* and the like) and the argument is a variant by reference (VT_BYREF|VT_VARIANT)
// or a value, the call gets a pointer to a value of the parameter's type; after a successful
// call a referenced variant holds that value.
FW_API HRESULT FwInvokeTypeInfo(ITypeInfo* info, void* object, DISPID id, WORD flags, DISPPARAMS* params,
                                VARIANT* result, EXCEPINFO* exception, UINT* argError);

// The reference count and interface table of a COM object. The object's class declares its
// interfaces with GetInterface and puts FW_COM_UNKNOWN() in its body.
class CFwComObjectRoot {
 public:
  explicit CFwComObjectRoot(CFwComModule& module) : m_module(module) { m_module.Lock(); }
  virtual ~CFwComObjectRoot() { m_module.Unlock(); }
  CFwComObjectRoot(const CFwComObjectRoot&) = delete;
  CFwComObjectRoot& operator=(const CFwComObjectRoot&) = delete;

  // The interface pointer for the id, or null.
  virtual void* GetInterface(REFIID iid) = 0;

  HRESULT InternalQueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = GetInterface(iid);
    if (!*out) return E_NOINTERFACE;
    InternalAddRef();
    return S_OK;
  }
  ULONG InternalAddRef() { return static_cast<ULONG>(::InterlockedIncrement(&m_nRefs)); }
  ULONG InternalRelease() {
    const LONG n = ::InterlockedDecrement(&m_nRefs);
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }
  CFwComModule& GetModule() const { return m_module; }

 private:
  CFwComModule& m_module;
  volatile LONG m_nRefs = 0;
};

#define FW_COM_UNKNOWN()                                                                           \
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override { return InternalQueryInterface(iid, out); } \
  STDMETHODIMP_(ULONG) AddRef() override { return InternalAddRef(); }                            \
  STDMETHODIMP_(ULONG) Release() override { return InternalRelease(); }

// A dual interface whose IDispatch half comes from the type library of the module:
// GetIDsOfNames and Invoke go through the interface's ITypeInfo.
template <class Interface, const IID* piid>
class CFwDispatchImpl : public Interface {
 public:
  explicit CFwDispatchImpl(HINSTANCE module) : m_hModule(module) {}
  virtual ~CFwDispatchImpl() {
    if (m_pTypeInfo) m_pTypeInfo->Release();
  }
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    const HRESULT hr = TypeInfo();
    if (FAILED(hr)) return hr;
    m_pTypeInfo->AddRef();
    *info = m_pTypeInfo;
    return S_OK;
  }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    const HRESULT hr = TypeInfo();
    if (FAILED(hr)) return hr;
    return ::DispGetIDsOfNames(m_pTypeInfo, names, count, ids);
  }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT* argError) override {
    const HRESULT hr = TypeInfo();
    if (FAILED(hr)) return hr;
    return FwInvokeTypeInfo(m_pTypeInfo, static_cast<Interface*>(this), id, flags, params, result, exception,
                            argError);
  }

 private:
  HRESULT TypeInfo() {
    if (m_pTypeInfo) return S_OK;
    return FwLoadTypeInfo(m_hModule, *piid, &m_pTypeInfo);
  }
  HINSTANCE m_hModule;
  ITypeInfo* m_pTypeInfo = nullptr;
};

// One connection point of an object: the sinks advised to it. Its references are the
// container's (it lives inside the object).
class FW_API CFwConnectionPoint : public IConnectionPoint {
 public:
  CFwConnectionPoint(IConnectionPointContainer* container, REFIID events);
  virtual ~CFwConnectionPoint();
  CFwConnectionPoint(const CFwConnectionPoint&) = delete;
  CFwConnectionPoint& operator=(const CFwConnectionPoint&) = delete;

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetConnectionInterface(IID* iid) override;
  STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** container) override;
  STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override;
  STDMETHODIMP Unadvise(DWORD cookie) override;
  STDMETHODIMP EnumConnections(IEnumConnections** connections) override;

  // Calls the event on every sink through its IDispatch; answers how many took it.
  int FireDispatch(DISPID id, DISPPARAMS* params);
  int GetSinkCount() const;
  const IID& GetEventsId() const { return m_iid; }

 private:
  struct Sink {
    DWORD cookie;
    IUnknown* unknown;
  };
  IConnectionPointContainer* m_pContainer;
  IID m_iid;
  std::vector<Sink> m_sinks;
  DWORD m_nextCookie = 1;
};

// The container half: the object's connection points found by their event interface.
class FW_API CFwConnectionPointContainerImpl : public IConnectionPointContainer {
 public:
  CFwConnectionPointContainerImpl() = default;
  virtual ~CFwConnectionPointContainerImpl() = default;
  STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** points) override;
  STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

 protected:
  void AddConnectionPoint(CFwConnectionPoint* point) { m_points.push_back(point); }

 private:
  std::vector<CFwConnectionPoint*> m_points;
};

// A failure with its text for the caller's error object (IErrorInfo): answers hr.
inline HRESULT FwReportError(REFIID iid, LPCOLESTR source, LPCOLESTR description, HRESULT hr) {
  ICreateErrorInfo* create = nullptr;
  if (SUCCEEDED(::CreateErrorInfo(&create))) {
    create->SetGUID(iid);
    if (source) create->SetSource(const_cast<LPOLESTR>(source));
    if (description) create->SetDescription(const_cast<LPOLESTR>(description));
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
      ::SetErrorInfo(0, info);
      info->Release();
    }
    create->Release();
  }
  return hr;
}

// ISupportErrorInfo for the object's interfaces that report errors.
template <const IID* piid>
class CFwSupportErrorInfoImpl : public ISupportErrorInfo {
 public:
  STDMETHODIMP InterfaceSupportsErrorInfo(REFIID iid) override { return iid == *piid ? S_OK : S_FALSE; }
};

// The class factory of one object class T, made with T(CFwComModule&).
template <class T>
class CFwClassFactory : public IClassFactory {
 public:
  explicit CFwClassFactory(CFwComModule& module) : m_module(module) { m_module.Lock(); }
  virtual ~CFwClassFactory() { m_module.Unlock(); }
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&m_nRefs)); }
  STDMETHODIMP_(ULONG) Release() override {
    const LONG n = ::InterlockedDecrement(&m_nRefs);
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    T* object = new (std::nothrow) T(m_module);
    if (!object) return E_OUTOFMEMORY;
    object->InternalAddRef();
    const HRESULT hr = object->InternalQueryInterface(iid, out);
    object->InternalRelease();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL lock) override {
    if (lock) m_module.Lock();
    else m_module.Unlock();
    return S_OK;
  }

 private:
  CFwComModule& m_module;
  volatile LONG m_nRefs = 0;
};

// DllGetClassObject for a server with one class.
template <class T>
HRESULT FwGetClassObject(CFwComModule& module, REFCLSID wanted, REFCLSID served, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (wanted != served) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new (std::nothrow) CFwClassFactory<T>(module);
  if (!factory) return E_OUTOFMEMORY;
  factory->AddRef();
  const HRESULT hr = factory->QueryInterface(iid, out);
  factory->Release();
  return hr;
}
