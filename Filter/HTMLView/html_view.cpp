// vwHtml: an HTML file in the system's web browser control, hosted in the view window.
#include <exdisp.h>
#include <ole2.h>

#include <string>

#include "vw_frame.h"

const VwTraits g_vwTraits = {nullptr, VwTraits::kNoFont, false, false, false, VwTraits::kPaintNothing, 23, true};

namespace {

// The site of the browser control in the view: the least a container offers for in-place
// activation.
class CBrowserSite : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame {
 public:
  explicit CBrowserSite(HWND window) : m_window(window) {}
  virtual ~CBrowserSite() = default;

  // IUnknown (the site lives as long as the view; the counts are kept for the control).
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IOleClientSite) *out = static_cast<IOleClientSite*>(this);
    else if (iid == IID_IOleInPlaceSite || iid == IID_IOleWindow) *out = static_cast<IOleInPlaceSite*>(this);
    else if (iid == IID_IOleInPlaceFrame || iid == IID_IOleInPlaceUIWindow) *out = static_cast<IOleInPlaceFrame*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
  STDMETHODIMP_(ULONG) Release() override { return --m_refs; }

  // IOleClientSite
  STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP GetContainer(IOleContainer** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow (both the site and the frame)
  STDMETHODIMP GetWindow(HWND* out) override {
    *out = m_window;
    return S_OK;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnUIActivate() override { return S_OK; }
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                LPRECT clip, LPOLEINPLACEFRAMEINFO info) override {
    *frame = static_cast<IOleInPlaceFrame*>(this);
    AddRef();
    *document = nullptr;
    ::GetClientRect(m_window, position);
    ::GetClientRect(m_window, clip);
    info->fMDIApp = FALSE;
    info->hwndFrame = m_window;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
  }
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
  STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
  STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
  STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

  // IOleInPlaceUIWindow and IOleInPlaceFrame: no menus, tool space or status of their own.
  STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
  STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  STDMETHODIMP RemoveMenus(HMENU) override { return E_NOTIMPL; }
  STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

 private:
  HWND m_window;
  ULONG m_refs = 1;
};

class CHtmlView : public CWnd {
 public:
  ~CHtmlView() override { Close(); }

  // Creates the browser control in the view and navigates it to the file.
  void Navigate(const char* path) {
    if (m_object) return;
    m_site = new CBrowserSite(m_hWnd);
    if (FAILED(::CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                  reinterpret_cast<void**>(&m_object))) ||
        !m_object)
      return;
    m_object->SetClientSite(static_cast<IOleClientSite*>(m_site));
    ::OleSetContainedObject(m_object, TRUE);
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    m_object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(m_site), 0, m_hWnd, &client);
    if (FAILED(m_object->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&m_browser))) || !m_browser) return;
    const int n = ::MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 1), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), n);
    BSTR url = ::SysAllocString(wide.c_str());
    VARIANT empty;
    ::VariantInit(&empty);
    m_browser->Navigate(url, &empty, &empty, &empty, &empty);
    ::SysFreeString(url);
  }

  void Close() {
    if (m_browser) m_browser->Release();
    m_browser = nullptr;
    if (m_object) {
      m_object->Close(OLECLOSE_NOSAVE);
      m_object->SetClientSite(nullptr);
      m_object->Release();
    }
    m_object = nullptr;
    delete m_site;
    m_site = nullptr;
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    CVwModuleGuard guard;
    return CWnd::WindowProc(message, wParam, lParam);
  }
  void OnSize(UINT, int cx, int cy) {
    Default();
    IOleInPlaceObject* inPlace = nullptr;
    if (m_object && SUCCEEDED(m_object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)))) {
      RECT r = {0, 0, cx, cy};
      inPlace->SetObjectRects(&r, &r);
      inPlace->Release();
    }
  }
  void OnDestroy() {
    Close();
    Default();
  }
  DECLARE_MESSAGE_MAP()

 private:
  CBrowserSite* m_site = nullptr;
  IOleObject* m_object = nullptr;
  IWebBrowser2* m_browser = nullptr;
};

BEGIN_MESSAGE_MAP(CHtmlView, CWnd)
  ON_WM_SIZE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

class CHtmlFrame : public CFileViewFrame {
 protected:
  BOOL CreateView() override {
    return m_view.CreateEx(0, "KvxChild", "FileView_View", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, RECT{}, this,
                           IDC_VW_VIEW);
  }
  CWnd* View() override { return &m_view; }
  void OnViewCreated() override { m_view.Navigate(VwSettings().path); }

 private:
  CHtmlView m_view;
};

CFileViewFrame* NewFrame() { return new CHtmlFrame; }

}  // namespace

VW_PLUGIN_ENTRY(NewFrame)
