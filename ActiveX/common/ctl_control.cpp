#include "ctl_control.h"

#include <cstring>

CCtlControl::CCtlControl(HINSTANCE module, REFCLSID clsid, LPCSTR caption, const IID* events)
    : m_module(module), m_clsid(clsid), m_caption(caption), m_events(events) {}

CCtlControl::~CCtlControl() {
  if (m_site) m_site->Release();
  if (m_adviseHolder) m_adviseHolder->Release();
  if (m_viewSink) m_viewSink->Release();
}

void* CCtlControl::ControlInterface(REFIID iid) {
  if (iid == IID_IOleObject) return static_cast<IOleObject*>(this);
  if (iid == IID_IOleControl) return static_cast<IOleControl*>(this);
  if (iid == IID_IViewObject || iid == IID_IViewObject2) return static_cast<IViewObject2*>(this);
  if (iid == IID_IPersist || iid == IID_IPersistStreamInit) return static_cast<IPersistStreamInit*>(this);
  if (iid == IID_IPersistStorage) return static_cast<IPersistStorage*>(this);
  if (iid == IID_IQuickActivate) return static_cast<IQuickActivate*>(this);
  if (iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2) return static_cast<IProvideClassInfo2*>(this);
  if (iid == IID_ISpecifyPropertyPages) return static_cast<ISpecifyPropertyPages*>(this);
  if (iid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer*>(this);
  return nullptr;
}

STDMETHODIMP CCtlControl::SetClientSite(IOleClientSite* site) {
  if (site) site->AddRef();
  if (m_site) m_site->Release();
  m_site = site;
  return S_OK;
}

STDMETHODIMP CCtlControl::GetClientSite(IOleClientSite** site) {
  if (!site) return E_POINTER;
  *site = m_site;
  if (m_site) m_site->AddRef();
  return S_OK;
}

STDMETHODIMP CCtlControl::DoVerb(LONG verb, LPMSG, IOleClientSite*, LONG, HWND, LPCRECT) {
  // Without a window of its own every showing verb is done once the container draws it.
  switch (verb) {
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_INPLACEACTIVATE:
    case OLEIVERB_UIACTIVATE:
    case OLEIVERB_HIDE:
      return S_OK;
    default:
      return OLEOBJ_S_INVALIDVERB;
  }
}

STDMETHODIMP CCtlControl::EnumVerbs(IEnumOLEVERB** verbs) {
  if (!verbs) return E_POINTER;
  return ::OleRegEnumVerbs(m_clsid, verbs);
}

STDMETHODIMP CCtlControl::GetUserClassID(CLSID* clsid) { return GetClassID(clsid); }

STDMETHODIMP CCtlControl::GetUserType(DWORD form, LPOLESTR* type) {
  if (!type) return E_POINTER;
  return ::OleRegGetUserType(m_clsid, form, type);
}

STDMETHODIMP CCtlControl::SetExtent(DWORD aspect, SIZEL* size) {
  if (!size) return E_POINTER;
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  m_extent = *size;
  return S_OK;
}

STDMETHODIMP CCtlControl::GetExtent(DWORD aspect, SIZEL* size) {
  if (!size) return E_POINTER;
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  *size = m_extent;
  return S_OK;
}

STDMETHODIMP CCtlControl::Advise(IAdviseSink* sink, DWORD* cookie) {
  if (!cookie) return E_POINTER;
  if (!m_adviseHolder) {
    const HRESULT hr = ::CreateOleAdviseHolder(&m_adviseHolder);
    if (FAILED(hr)) return hr;
  }
  return m_adviseHolder->Advise(sink, cookie);
}

STDMETHODIMP CCtlControl::Unadvise(DWORD cookie) {
  return m_adviseHolder ? m_adviseHolder->Unadvise(cookie) : OLE_E_NOCONNECTION;
}

STDMETHODIMP CCtlControl::EnumAdvise(IEnumSTATDATA** advise) {
  if (!advise) return E_POINTER;
  *advise = nullptr;
  return m_adviseHolder ? m_adviseHolder->EnumAdvise(advise) : E_FAIL;
}

STDMETHODIMP CCtlControl::GetMiscStatus(DWORD aspect, DWORD* status) {
  if (!status) return E_POINTER;
  *status = aspect == DVASPECT_CONTENT ? kMiscStatus : 0;
  return S_OK;
}

STDMETHODIMP CCtlControl::GetControlInfo(CONTROLINFO* info) {
  if (!info) return E_POINTER;
  info->hAccel = nullptr;
  info->cAccel = 0;
  info->dwFlags = 0;
  return S_OK;
}

STDMETHODIMP CCtlControl::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc, LPCRECTL bounds, LPCRECTL,
                               BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!dc || !bounds) return E_INVALIDARG;
  RECT r = {bounds->left, bounds->top, bounds->right, bounds->bottom};
  // The frame with the DC's own pen and brush, the caption on one line in its middle.
  ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
  const int mode = ::SetBkMode(dc, TRANSPARENT);
  ::DrawTextA(dc, m_caption, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  ::SetBkMode(dc, mode);
  return S_OK;
}

STDMETHODIMP CCtlControl::SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) {
  if (sink) sink->AddRef();
  if (m_viewSink) m_viewSink->Release();
  m_viewSink = sink;
  m_viewAspects = aspects;
  m_viewFlags = flags;
  return S_OK;
}

STDMETHODIMP CCtlControl::GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) {
  if (aspects) *aspects = m_viewAspects;
  if (flags) *flags = m_viewFlags;
  if (sink) {
    *sink = m_viewSink;
    if (m_viewSink) m_viewSink->AddRef();
  }
  return S_OK;
}

STDMETHODIMP CCtlControl::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) {
  return GetExtent(aspect, size);
}

STDMETHODIMP CCtlControl::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = m_clsid;
  return S_OK;
}

STDMETHODIMP CCtlControl::GetSizeMax(ULARGE_INTEGER* size) {
  if (!size) return E_POINTER;
  size->QuadPart = 0;
  return S_OK;
}

STDMETHODIMP CCtlControl::QuickActivate(QACONTAINER* container, QACONTROL* control) {
  if (!container || !control) return E_POINTER;
  if (container->cbSize < sizeof(QACONTAINER) || control->cbSize < sizeof(QACONTROL)) return E_INVALIDARG;
  SetClientSite(container->pClientSite);
  if (container->pAdviseSink) SetAdvise(DVASPECT_CONTENT, 0, container->pAdviseSink);
  const ULONG size = control->cbSize;
  std::memset(control, 0, size);
  control->cbSize = size;
  control->dwMiscStatus = kMiscStatus;
  control->dwViewStatus = 0;
  return S_OK;
}

STDMETHODIMP CCtlControl::GetClassInfo(ITypeInfo** info) {
  if (!info) return E_POINTER;
  return FwLoadTypeInfo(m_module, m_clsid, info);
}

STDMETHODIMP CCtlControl::GetGUID(DWORD kind, GUID* guid) {
  if (!guid) return E_POINTER;
  *guid = GUID_NULL;
  if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
  if (!m_events) return E_FAIL;
  *guid = *m_events;
  return S_OK;
}

STDMETHODIMP CCtlControl::GetPages(CAUUID* pages) {
  if (!pages) return E_POINTER;
  pages->cElems = 0;
  pages->pElems = nullptr;
  return S_OK;
}
