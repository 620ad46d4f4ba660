// The COM server helpers: registration scripts, the embedded type library, connection points.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/fw_com.h"

namespace {

struct Root {
  const char* name;
  HKEY key;
};
const Root kRoots[] = {{"HKCR", HKEY_CLASSES_ROOT}, {"HKCU", HKEY_CURRENT_USER}, {"HKLM", HKEY_LOCAL_MACHINE}};

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return std::string();
  const auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

bool SplitKey(const std::string& path, HKEY& root, std::string& subkey) {
  const auto slash = path.find('\\');
  const std::string head = path.substr(0, slash);
  for (const Root& r : kRoots) {
    if (head == r.name && slash != std::string::npos && slash + 1 < path.size()) {
      root = r.key;
      subkey = path.substr(slash + 1);
      return true;
    }
  }
  return false;
}

std::string ModulePath(HINSTANCE module) {
  char path[MAX_PATH] = {};
  const DWORD n = ::GetModuleFileNameA(module, path, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::string(path, n) : std::string();
}

struct Line {
  bool set;
  HKEY root;
  std::string subkey;
  std::string valueName;  // empty: the key's default value
  bool named;
  bool keyOnly;  // "+ key =": the key without a value
  std::string data;
};

HRESULT Parse(LPCSTR script, const std::string& module, std::vector<Line>& lines) {
  std::string text(script);
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = Trim(text.substr(at, end - at));
    at = end + 1;
    if (line.empty() || line[0] == ';') continue;
    const char kind = line[0];
    if (kind != '+' && kind != '-') return E_INVALIDARG;
    line = Trim(line.substr(1));
    Line parsed = {kind == '+', nullptr, {}, {}, false, false, {}};
    std::string keyPart = line;
    if (parsed.set && line.size() > 2 && line.compare(line.size() - 2, 2, " =") == 0) {
      parsed.keyOnly = true;
      keyPart = Trim(line.substr(0, line.size() - 2));
    } else if (parsed.set) {
      const auto eq = line.find(" = ");
      if (eq == std::string::npos) return E_INVALIDARG;
      keyPart = Trim(line.substr(0, eq));
      parsed.data = line.substr(eq + 3);
      for (std::size_t p; (p = parsed.data.find("%MODULE%")) != std::string::npos;)
        parsed.data.replace(p, 8, module);
      const auto colon = keyPart.find(" : ");
      if (colon != std::string::npos) {
        parsed.valueName = Trim(keyPart.substr(colon + 3));
        parsed.named = true;
        keyPart = Trim(keyPart.substr(0, colon));
      }
    }
    if (!SplitKey(keyPart, parsed.root, parsed.subkey)) return E_INVALIDARG;
    lines.push_back(parsed);
  }
  return S_OK;
}

}  // namespace

HRESULT FwRunRegistrationText(HINSTANCE module, LPCSTR script, BOOL registering) {
  std::vector<Line> lines;
  HRESULT hr = Parse(script, ModulePath(module), lines);
  if (FAILED(hr)) return hr;
  // What the server owns goes first, also before a registration (no old values stay behind).
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (it->set) continue;
    const LONG r = ::RegDeleteTreeA(it->root, it->subkey.c_str());
    if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND && !registering) hr = HRESULT_FROM_WIN32(r);
  }
  if (!registering) return hr;
  for (const Line& line : lines) {
    if (!line.set) continue;
    HKEY key = nullptr;
    LONG r = ::RegCreateKeyExA(line.root, line.subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                               KEY_SET_VALUE, nullptr, &key, nullptr);
    if (r == ERROR_SUCCESS && !line.keyOnly) {
      r = ::RegSetValueExA(key, line.named ? line.valueName.c_str() : nullptr, 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(line.data.c_str()),
                           static_cast<DWORD>(line.data.size() + 1));
    }
    if (key) ::RegCloseKey(key);
    if (r != ERROR_SUCCESS) return HRESULT_FROM_WIN32(r);
  }
  return S_OK;
}

HRESULT FwRunRegistrationScript(HINSTANCE module, UINT scriptId, BOOL registering) {
  HRSRC found = ::FindResourceA(module, MAKEINTRESOURCEA(scriptId), "REGISTRY");
  if (!found) return HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND);
  HGLOBAL loaded = ::LoadResource(module, found);
  const DWORD size = ::SizeofResource(module, found);
  const char* bytes = loaded ? static_cast<const char*>(::LockResource(loaded)) : nullptr;
  if (!bytes) return E_FAIL;
  const std::string text(bytes, size);  // the resource has no NUL of its own
  return FwRunRegistrationText(module, text.c_str(), registering);
}

namespace {

HRESULT LoadModuleTypeLib(HINSTANCE module, ITypeLib** lib) {
  const std::string path = ModulePath(module);
  if (path.empty()) return E_FAIL;
  WCHAR wide[MAX_PATH] = {};
  ::MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
  return ::LoadTypeLibEx(wide, REGKIND_NONE, lib);
}

}  // namespace

HRESULT FwRegisterTypeLib(HINSTANCE module) {
  ITypeLib* lib = nullptr;
  HRESULT hr = LoadModuleTypeLib(module, &lib);
  if (FAILED(hr)) return hr;
  const std::string path = ModulePath(module);
  WCHAR wide[MAX_PATH] = {};
  ::MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
  hr = ::RegisterTypeLib(lib, wide, nullptr);
  lib->Release();
  return hr;
}

HRESULT FwUnregisterTypeLib(HINSTANCE module) {
  ITypeLib* lib = nullptr;
  HRESULT hr = LoadModuleTypeLib(module, &lib);
  if (FAILED(hr)) return hr;
  TLIBATTR* attr = nullptr;
  hr = lib->GetLibAttr(&attr);
  if (SUCCEEDED(hr)) {
    hr = ::UnRegisterTypeLib(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid, attr->syskind);
    lib->ReleaseTLibAttr(attr);
  }
  lib->Release();
  return hr;
}

HRESULT FwLoadTypeInfo(HINSTANCE module, REFGUID guid, ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  ITypeLib* lib = nullptr;
  HRESULT hr = LoadModuleTypeLib(module, &lib);
  if (FAILED(hr)) return hr;
  hr = lib->GetTypeInfoOfGuid(guid, info);
  lib->Release();
  return hr;
}

namespace {

bool IsSimpleType(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_INT: case VT_UINT:
    case VT_I8: case VT_UI8: case VT_R4: case VT_R8: case VT_CY: case VT_DATE: case VT_BOOL: case VT_BSTR:
    case VT_ERROR:
      return true;
    default:
      return false;
  }
}

// The simple type a parameter points to (an enumeration is a long), or VT_EMPTY.
VARTYPE PointedSimpleType(ITypeInfo* info, const TYPEDESC& desc) {
  if (desc.vt != VT_PTR || !desc.lptdesc) return VT_EMPTY;
  const TYPEDESC& pointed = *desc.lptdesc;
  if (IsSimpleType(pointed.vt)) return pointed.vt;
  if (pointed.vt != VT_USERDEFINED) return VT_EMPTY;
  ITypeInfo* ref = nullptr;
  if (FAILED(info->GetRefTypeInfo(pointed.hreftype, &ref))) return VT_EMPTY;
  VARTYPE type = VT_EMPTY;
  TYPEATTR* attr = nullptr;
  if (SUCCEEDED(ref->GetTypeAttr(&attr))) {
    if (attr->typekind == TKIND_ENUM) type = VT_I4;
    if (attr->typekind == TKIND_ALIAS && IsSimpleType(attr->tdescAlias.vt)) type = attr->tdescAlias.vt;
    ref->ReleaseTypeAttr(attr);
  }
  ref->Release();
  return type;
}

// The function description of the member for the kind of call, or null.
FUNCDESC* FindFuncDesc(ITypeInfo* info, DISPID id, WORD flags) {
  TYPEATTR* attr = nullptr;
  if (FAILED(info->GetTypeAttr(&attr))) return nullptr;
  const UINT count = attr->cFuncs;
  info->ReleaseTypeAttr(attr);
  for (UINT i = 0; i < count; ++i) {
    FUNCDESC* desc = nullptr;
    if (FAILED(info->GetFuncDesc(i, &desc))) continue;
    if (desc->memid == id && (desc->invkind & flags)) return desc;
    info->ReleaseFuncDesc(desc);
  }
  return nullptr;
}

// One argument given in place of a pointer to a simple type: the value the call points at
// and the variant by reference that gets it afterwards (null for a value).
struct StandIn {
  UINT arg;
  VARIANT value;
  VARIANT* target;
};

}  // namespace

HRESULT FwInvokeTypeInfo(ITypeInfo* info, void* object, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* exception, UINT* argError) {
  if (!info) return E_UNEXPECTED;
  if (!params || params->cArgs == 0 || !params->rgvarg)
    return info->Invoke(object, id, flags, params, result, exception, argError);
  FUNCDESC* desc = FindFuncDesc(info, id, flags);
  if (!desc) return info->Invoke(object, id, flags, params, result, exception, argError);

  std::vector<StandIn> standIns;
  HRESULT hr = S_OK;
  for (UINT k = 0; k < params->cArgs && SUCCEEDED(hr); ++k) {
    // Named arguments come first; the positional ones follow in reverse order.
    LONG index = k < params->cNamedArgs ? params->rgdispidNamedArgs[k] : static_cast<LONG>(params->cArgs - 1 - k);
    if (index < 0 || index >= desc->cParams) continue;
    const ELEMDESC& param = desc->lprgelemdescParam[index];
    const USHORT paramFlags = param.paramdesc.wParamFlags;
    if (paramFlags & PARAMFLAG_FRETVAL) continue;
    const VARTYPE type = PointedSimpleType(info, param.tdesc);
    if (type == VT_EMPTY) continue;
    VARIANT& arg = params->rgvarg[k];
    const bool byVariant = arg.vt == (VT_BYREF | VT_VARIANT) && arg.pvarVal;
    if (!byVariant && (arg.vt & VT_BYREF)) continue;  // a typed reference goes through as it is
    StandIn s = {k, {}, byVariant ? arg.pvarVal : nullptr};
    ::VariantInit(&s.value);
    VARIANT& given = byVariant ? *arg.pvarVal : arg;
    if ((paramFlags & PARAMFLAG_FIN) && given.vt != VT_EMPTY) {
      hr = ::VariantChangeType(&s.value, &given, 0, type);
      if (FAILED(hr)) {
        if (argError) *argError = k;
        hr = DISP_E_TYPEMISMATCH;
        break;
      }
    } else {
      s.value.vt = type;
    }
    standIns.push_back(s);
  }
  info->ReleaseFuncDesc(desc);
  if (FAILED(hr)) {
    for (StandIn& s : standIns) ::VariantClear(&s.value);
    return hr;
  }
  if (standIns.empty()) return info->Invoke(object, id, flags, params, result, exception, argError);

  std::vector<VARIANT> args(params->rgvarg, params->rgvarg + params->cArgs);
  for (StandIn& s : standIns) {
    args[s.arg].vt = static_cast<VARTYPE>(VT_BYREF | s.value.vt);
    args[s.arg].byref = &s.value.lVal;  // the value's storage starts where its union does
  }
  DISPPARAMS call = *params;
  call.rgvarg = args.data();
  hr = info->Invoke(object, id, flags, &call, result, exception, argError);
  for (StandIn& s : standIns) {
    if (SUCCEEDED(hr) && s.target) {
      ::VariantClear(s.target);
      *s.target = s.value;  // the target owns the value now
    } else {
      ::VariantClear(&s.value);
    }
  }
  return hr;
}

// Connection points.

namespace {

template <class Enum, class Item, const IID* piid>
class CEnumerator : public Enum {
 public:
  explicit CEnumerator(std::vector<Item> items) : m_items(std::move(items)) {}
  virtual ~CEnumerator() {
    for (Item& i : m_items) Drop(i);
  }
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == *piid) {
      *out = static_cast<Enum*>(this);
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
  STDMETHODIMP Next(ULONG count, Item* out, ULONG* fetched) override {
    if (!out || (count > 1 && !fetched)) return E_POINTER;
    ULONG n = 0;
    for (; n < count && m_at < m_items.size(); ++n, ++m_at) {
      out[n] = m_items[m_at];
      Keep(out[n]);
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG count) override {
    m_at = std::min<std::size_t>(m_items.size(), m_at + count);
    return m_at < m_items.size() ? S_OK : S_FALSE;
  }
  STDMETHODIMP Reset() override {
    m_at = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(Enum** out) override {
    if (!out) return E_POINTER;
    std::vector<Item> copy = m_items;
    for (Item& i : copy) Keep(i);
    auto* e = new (std::nothrow) CEnumerator(copy);
    if (!e) return E_OUTOFMEMORY;
    e->m_at = m_at;
    e->AddRef();
    *out = e;
    return S_OK;
  }

 private:
  static void Keep(CONNECTDATA& d) { d.pUnk->AddRef(); }
  static void Drop(CONNECTDATA& d) { d.pUnk->Release(); }
  static void Keep(IConnectionPoint*& p) { p->AddRef(); }
  static void Drop(IConnectionPoint*& p) { p->Release(); }
  std::vector<Item> m_items;
  std::size_t m_at = 0;
  volatile LONG m_nRefs = 0;
};

using CEnumConnections = CEnumerator<IEnumConnections, CONNECTDATA, &IID_IEnumConnections>;
using CEnumConnectionPoints = CEnumerator<IEnumConnectionPoints, IConnectionPoint*, &IID_IEnumConnectionPoints>;

}  // namespace

CFwConnectionPoint::CFwConnectionPoint(IConnectionPointContainer* container, REFIID events)
    : m_pContainer(container), m_iid(events) {}

CFwConnectionPoint::~CFwConnectionPoint() {
  for (Sink& s : m_sinks) s.unknown->Release();
}

STDMETHODIMP CFwConnectionPoint::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IConnectionPoint) {
    *out = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CFwConnectionPoint::AddRef() { return m_pContainer->AddRef(); }
STDMETHODIMP_(ULONG) CFwConnectionPoint::Release() { return m_pContainer->Release(); }

STDMETHODIMP CFwConnectionPoint::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = m_iid;
  return S_OK;
}

STDMETHODIMP CFwConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (!container) return E_POINTER;
  m_pContainer->AddRef();
  *container = m_pContainer;
  return S_OK;
}

STDMETHODIMP CFwConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!sink || !cookie) return E_POINTER;
  *cookie = 0;
  // The sink must speak the event interface (or IDispatch, which the events go through).
  IUnknown* events = nullptr;
  if (FAILED(sink->QueryInterface(m_iid, reinterpret_cast<void**>(&events))) &&
      FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&events))))
    return CONNECT_E_CANNOTCONNECT;
  m_sinks.push_back({m_nextCookie, events});
  *cookie = m_nextCookie++;
  return S_OK;
}

STDMETHODIMP CFwConnectionPoint::Unadvise(DWORD cookie) {
  for (auto it = m_sinks.begin(); it != m_sinks.end(); ++it) {
    if (it->cookie == cookie) {
      IUnknown* unknown = it->unknown;
      m_sinks.erase(it);
      unknown->Release();
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

STDMETHODIMP CFwConnectionPoint::EnumConnections(IEnumConnections** connections) {
  if (!connections) return E_POINTER;
  std::vector<CONNECTDATA> items;
  for (const Sink& s : m_sinks) {
    s.unknown->AddRef();
    items.push_back({s.unknown, s.cookie});
  }
  auto* e = new (std::nothrow) CEnumConnections(items);
  if (!e) return E_OUTOFMEMORY;
  e->AddRef();
  *connections = e;
  return S_OK;
}

int CFwConnectionPoint::FireDispatch(DISPID id, DISPPARAMS* params) {
  int delivered = 0;
  // A copy: a sink may unadvise while it is called.
  std::vector<IUnknown*> sinks;
  for (const Sink& s : m_sinks) {
    s.unknown->AddRef();
    sinks.push_back(s.unknown);
  }
  for (IUnknown* sink : sinks) {
    IDispatch* dispatch = nullptr;
    if (SUCCEEDED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) {
      DISPPARAMS empty = {nullptr, nullptr, 0, 0};
      if (SUCCEEDED(dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                                     params ? params : &empty, nullptr, nullptr, nullptr)))
        ++delivered;
      dispatch->Release();
    }
    sink->Release();
  }
  return delivered;
}

int CFwConnectionPoint::GetSinkCount() const { return static_cast<int>(m_sinks.size()); }

STDMETHODIMP CFwConnectionPointContainerImpl::EnumConnectionPoints(IEnumConnectionPoints** points) {
  if (!points) return E_POINTER;
  std::vector<IConnectionPoint*> items;
  for (CFwConnectionPoint* p : m_points) {
    p->AddRef();
    items.push_back(p);
  }
  auto* e = new (std::nothrow) CEnumConnectionPoints(items);
  if (!e) return E_OUTOFMEMORY;
  e->AddRef();
  *points = e;
  return S_OK;
}

STDMETHODIMP CFwConnectionPointContainerImpl::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
  if (!point) return E_POINTER;
  *point = nullptr;
  for (CFwConnectionPoint* p : m_points) {
    if (p->GetEventsId() == iid) {
      p->AddRef();
      *point = p;
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}
