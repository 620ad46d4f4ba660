// OLE data transfer: data sources, data objects and drop sources.
#include "framework/fw_ole.h"

#include <shlobj.h>

#include <cstring>

IMPLEMENT_DYNAMIC(COleDataSource, CObject)
IMPLEMENT_DYNAMIC(COleDropSource, CObject)

namespace {

HGLOBAL CopyGlobal(HGLOBAL source) {
  const SIZE_T size = ::GlobalSize(source);
  const void* from = ::GlobalLock(source);
  if (!from) return nullptr;
  HGLOBAL copy = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size ? size : 1);
  void* to = copy ? ::GlobalLock(copy) : nullptr;
  if (to) {
    std::memcpy(to, from, size);
    ::GlobalUnlock(copy);
  } else if (copy) {
    ::GlobalFree(copy);
    copy = nullptr;
  }
  ::GlobalUnlock(source);
  return copy;
}

// A copy of a medium for a reader: global blocks are duplicated, interfaces shared.
BOOL CopyMedium(const STGMEDIUM& from, STGMEDIUM* to) {
  *to = from;
  to->pUnkForRelease = nullptr;
  switch (from.tymed) {
    case TYMED_HGLOBAL:
      to->hGlobal = CopyGlobal(from.hGlobal);
      return to->hGlobal != nullptr;
    case TYMED_ISTREAM:
      if (from.pstm) from.pstm->AddRef();
      return TRUE;
    case TYMED_ISTORAGE:
      if (from.pstg) from.pstg->AddRef();
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

// ---- COleDataObject

COleDataObject::COleDataObject() : m_lpDataObject(nullptr), m_bAutoRelease(TRUE) {}

COleDataObject::~COleDataObject() { Release(); }

void COleDataObject::Attach(LPDATAOBJECT data, BOOL autoRelease) {
  Release();
  m_lpDataObject = data;
  m_bAutoRelease = autoRelease;
}

LPDATAOBJECT COleDataObject::Detach() {
  LPDATAOBJECT data = m_lpDataObject;
  m_lpDataObject = nullptr;
  return data;
}

void COleDataObject::Release() {
  if (m_lpDataObject && m_bAutoRelease) m_lpDataObject->Release();
  m_lpDataObject = nullptr;
}

BOOL COleDataObject::AttachClipboard() {
  LPDATAOBJECT data = nullptr;
  if (FAILED(::OleGetClipboard(&data)) || !data) return FALSE;
  Attach(data, TRUE);
  return TRUE;
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT format, LPFORMATETC formatEtc) {
  if (!m_lpDataObject) return FALSE;
  FORMATETC fmt = {format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL | TYMED_ISTREAM | TYMED_ISTORAGE};
  if (formatEtc) {
    fmt = *formatEtc;
    fmt.cfFormat = format;
  }
  return m_lpDataObject->QueryGetData(&fmt) == S_OK;
}

BOOL COleDataObject::GetData(CLIPFORMAT format, LPSTGMEDIUM medium, LPFORMATETC formatEtc) {
  if (!m_lpDataObject || !medium) return FALSE;
  FORMATETC fmt = {format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL | TYMED_ISTREAM | TYMED_ISTORAGE};
  if (formatEtc) {
    fmt = *formatEtc;
    fmt.cfFormat = format;
  }
  std::memset(medium, 0, sizeof *medium);
  return SUCCEEDED(m_lpDataObject->GetData(&fmt, medium));
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT format, LPFORMATETC formatEtc) {
  FORMATETC fmt = {format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  if (formatEtc) {
    fmt = *formatEtc;
    fmt.tymed = TYMED_HGLOBAL;
  }
  STGMEDIUM medium;
  if (!GetData(format, &medium, &fmt)) return nullptr;
  if (medium.tymed != TYMED_HGLOBAL) {
    ::ReleaseStgMedium(&medium);
    return nullptr;
  }
  // A block the reader may not free is copied.
  if (medium.pUnkForRelease) {
    HGLOBAL copy = CopyGlobal(medium.hGlobal);
    ::ReleaseStgMedium(&medium);
    return copy;
  }
  return medium.hGlobal;
}

LPDATAOBJECT COleDataObject::GetIDataObject(BOOL addRef) {
  if (m_lpDataObject && addRef) m_lpDataObject->AddRef();
  return m_lpDataObject;
}

// ---- COleDataSource

COleDataSource::COleDataSource() {
  m_xDataObject.owner = this;
  m_xDataObject.refs = 0;
}

COleDataSource::~COleDataSource() {
  if (::OleIsCurrentClipboard(&m_xDataObject) == S_OK) ::OleSetClipboard(nullptr);
  Empty();
}

void COleDataSource::FillFormat(FORMATETC* out, CLIPFORMAT format, LPFORMATETC given, DWORD tymed) {
  if (given) {
    *out = *given;
    out->cfFormat = format;
  } else {
    *out = FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, tymed};
  }
}

void COleDataSource::Remove(CLIPFORMAT format) {
  for (auto it = m_entries.begin(); it != m_entries.end();) {
    if (it->fmt.cfFormat == format) {
      if (!it->delayed) ::ReleaseStgMedium(&it->medium);
      it = m_entries.erase(it);
    } else {
      ++it;
    }
  }
}

void COleDataSource::CacheGlobalData(CLIPFORMAT format, HGLOBAL global, LPFORMATETC formatEtc) {
  STGMEDIUM medium{};
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = global;
  CacheData(format, &medium, formatEtc);
}

void COleDataSource::CacheData(CLIPFORMAT format, LPSTGMEDIUM medium, LPFORMATETC formatEtc) {
  if (!medium) return;
  Remove(format);
  Entry e{};
  FillFormat(&e.fmt, format, formatEtc, medium->tymed);
  e.fmt.tymed = medium->tymed;
  e.medium = *medium;
  e.delayed = FALSE;
  m_entries.push_back(e);
}

void COleDataSource::DelayRenderData(CLIPFORMAT format, LPFORMATETC formatEtc) {
  Remove(format);
  Entry e{};
  FillFormat(&e.fmt, format, formatEtc, TYMED_HGLOBAL);
  e.medium.tymed = TYMED_NULL;
  e.delayed = TRUE;
  m_entries.push_back(e);
}

void COleDataSource::Empty() {
  for (Entry& e : m_entries)
    if (!e.delayed) ::ReleaseStgMedium(&e.medium);
  m_entries.clear();
}

BOOL COleDataSource::IsFormatOffered(CLIPFORMAT format) const {
  for (const Entry& e : m_entries)
    if (e.fmt.cfFormat == format) return TRUE;
  return FALSE;
}

COleDataSource::Entry* COleDataSource::Find(const FORMATETC* fmt, BOOL forGet) {
  for (Entry& e : m_entries) {
    if (e.fmt.cfFormat != fmt->cfFormat) continue;
    if (!(e.fmt.tymed & fmt->tymed)) continue;
    if (fmt->dwAspect != e.fmt.dwAspect) continue;
    if (forGet && e.fmt.lindex != -1 && e.fmt.lindex != fmt->lindex) continue;
    return &e;
  }
  return nullptr;
}

BOOL COleDataSource::SetClipboard() { return SUCCEEDED(::OleSetClipboard(&m_xDataObject)); }

void COleDataSource::FlushClipboard() {
  if (::OleIsCurrentClipboard(&m_xDataObject) == S_OK) ::OleFlushClipboard();
}

DROPEFFECT COleDataSource::DoDragDrop(DWORD effects, LPCRECT, COleDropSource* dropSource) {
  COleDropSource fallback;
  COleDropSource* source = dropSource ? dropSource : &fallback;
  // The button held now drops the data when it is let go.
  const BOOL right = (::GetKeyState(VK_RBUTTON) < 0) && !(::GetKeyState(VK_LBUTTON) < 0);
  source->m_dwButtonDrop = right ? MK_RBUTTON : MK_LBUTTON;
  source->m_dwButtonCancel = right ? MK_LBUTTON : MK_RBUTTON;
  source->m_bDragStarted = FALSE;
  if (!source->OnBeginDrag(CWnd::GetCapture())) return DROPEFFECT_NONE;
  DWORD effect = DROPEFFECT_NONE;
  const HRESULT hr = ::DoDragDrop(&m_xDataObject, source->GetDropSource(), effects, &effect);
  source->m_bDragStarted = FALSE;
  return hr == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}

LPUNKNOWN COleDataSource::GetInterface(const IID* iid) {
  if (!iid || IsEqualIID(*iid, IID_IUnknown) || IsEqualIID(*iid, IID_IDataObject)) return &m_xDataObject;
  return nullptr;
}

BOOL COleDataSource::OnRenderData(LPFORMATETC formatEtc, LPSTGMEDIUM medium) {
  if (!(formatEtc->tymed & TYMED_HGLOBAL)) return FALSE;
  HGLOBAL global = nullptr;
  if (!OnRenderGlobalData(formatEtc, &global) || !global) return FALSE;
  medium->tymed = TYMED_HGLOBAL;
  medium->hGlobal = global;
  medium->pUnkForRelease = nullptr;
  return TRUE;
}

BOOL COleDataSource::OnRenderGlobalData(LPFORMATETC, HGLOBAL*) { return FALSE; }

BOOL COleDataSource::OnSetData(LPFORMATETC formatEtc, LPSTGMEDIUM medium, BOOL release) {
  if (medium->tymed != TYMED_HGLOBAL) return FALSE;
  // A block that the call hands over is taken as it is; else a copy is kept.
  if (release && !medium->pUnkForRelease) {
    CacheGlobalData(formatEtc->cfFormat, medium->hGlobal, formatEtc);
    return TRUE;
  }
  HGLOBAL block = CopyGlobal(medium->hGlobal);
  if (!block) return FALSE;
  if (release) ::ReleaseStgMedium(medium);
  CacheGlobalData(formatEtc->cfFormat, block, formatEtc);
  return TRUE;
}

// ---- COleDataSource::XDataObject

STDMETHODIMP COleDataSource::XDataObject::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
    *out = static_cast<IDataObject*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

// The owner's lifetime is its creator's: the count only tells who still holds it.
STDMETHODIMP_(ULONG) COleDataSource::XDataObject::AddRef() {
  return static_cast<ULONG>(::InterlockedIncrement(&refs));
}
STDMETHODIMP_(ULONG) COleDataSource::XDataObject::Release() {
  const LONG n = ::InterlockedDecrement(&refs);
  return static_cast<ULONG>(n < 0 ? 0 : n);
}

STDMETHODIMP COleDataSource::XDataObject::GetData(FORMATETC* fmt, STGMEDIUM* medium) {
  if (!fmt || !medium) return E_INVALIDARG;
  std::memset(medium, 0, sizeof *medium);
  Entry* e = owner->Find(fmt, TRUE);
  if (!e) return DV_E_FORMATETC;
  if (e->delayed) {
    FORMATETC asked = *fmt;
    asked.tymed &= e->fmt.tymed;
    return owner->OnRenderData(&asked, medium) ? S_OK : DV_E_FORMATETC;
  }
  return CopyMedium(e->medium, medium) ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP COleDataSource::XDataObject::GetDataHere(FORMATETC*, STGMEDIUM*) { return E_NOTIMPL; }

STDMETHODIMP COleDataSource::XDataObject::QueryGetData(FORMATETC* fmt) {
  if (!fmt) return E_INVALIDARG;
  return owner->Find(fmt, TRUE) ? S_OK : DV_E_FORMATETC;
}

STDMETHODIMP COleDataSource::XDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) {
  if (out) out->ptd = nullptr;
  return DATA_S_SAMEFORMATETC;
}

STDMETHODIMP COleDataSource::XDataObject::SetData(FORMATETC* fmt, STGMEDIUM* medium, BOOL release) {
  if (!fmt || !medium) return E_INVALIDARG;
  return owner->OnSetData(fmt, medium, release) ? S_OK : E_NOTIMPL;
}

STDMETHODIMP COleDataSource::XDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (direction != DATADIR_GET) return E_NOTIMPL;
  std::vector<FORMATETC> formats;
  for (const Entry& e : owner->m_entries) formats.push_back(e.fmt);
  return ::SHCreateStdEnumFmtEtc(static_cast<UINT>(formats.size()), formats.data(), out);
}

STDMETHODIMP COleDataSource::XDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) {
  return OLE_E_ADVISENOTSUPPORTED;
}
STDMETHODIMP COleDataSource::XDataObject::DUnadvise(DWORD) { return OLE_E_ADVISENOTSUPPORTED; }
STDMETHODIMP COleDataSource::XDataObject::EnumDAdvise(IEnumSTATDATA**) { return OLE_E_ADVISENOTSUPPORTED; }

// ---- COleDropSource

COleDropSource::COleDropSource()
    : m_bDragStarted(FALSE), m_dwButtonDrop(MK_LBUTTON), m_dwButtonCancel(MK_RBUTTON) {
  m_xDropSource.owner = this;
  m_xDropSource.refs = 0;
}

COleDropSource::~COleDropSource() = default;

SCODE COleDropSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState) {
  if (escapePressed || (keyState & m_dwButtonCancel)) return DRAGDROP_S_CANCEL;
  if (!(keyState & m_dwButtonDrop)) return m_bDragStarted ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
  return S_OK;
}

SCODE COleDropSource::GiveFeedback(DROPEFFECT) { return m_bDragStarted ? DRAGDROP_S_USEDEFAULTCURSORS : S_OK; }

BOOL COleDropSource::OnBeginDrag(CWnd*) {
  m_bDragStarted = TRUE;
  return TRUE;
}

STDMETHODIMP COleDropSource::XDropSource::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropSource)) {
    *out = static_cast<IDropSource*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}
STDMETHODIMP_(ULONG) COleDropSource::XDropSource::AddRef() {
  return static_cast<ULONG>(::InterlockedIncrement(&refs));
}
STDMETHODIMP_(ULONG) COleDropSource::XDropSource::Release() {
  const LONG n = ::InterlockedDecrement(&refs);
  return static_cast<ULONG>(n < 0 ? 0 : n);
}
STDMETHODIMP COleDropSource::XDropSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState) {
  return owner->QueryContinueDrag(escapePressed, keyState);
}
STDMETHODIMP COleDropSource::XDropSource::GiveFeedback(DWORD effect) { return owner->GiveFeedback(effect); }
