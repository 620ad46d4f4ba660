// The library's drop source: a drag image over the window where the drag started.
#include "kvx_dropsource.h"

#include "KvxResourceGuard.h"
#include "kvx_dragdrop_ids.h"

IMPLEMENT_DYNAMIC(CKvxDropSource, COleDropSource)

CKvxDropSource::CKvxDropSource() : m_pImageList(nullptr), m_pWnd(nullptr), m_rcWindow{}, m_bOwnImageList(FALSE) {}

CKvxDropSource::~CKvxDropSource() {
  if (m_bOwnImageList) delete m_pImageList;
}

POINT CKvxDropSource::CursorInWindow() const {
  POINT at = {0, 0};
  ::GetCursorPos(&at);
  at.x -= m_rcWindow.left;
  at.y -= m_rcWindow.top;
  return at;
}

BOOL CKvxDropSource::BeginDragImage(CWnd* window, CImageList* imageList, POINT* hotSpot) {
  if (m_pImageList) EndDragImage();
  m_pWnd = window;
  if (window && window->GetSafeHwnd()) window->GetWindowRect(&m_rcWindow);
  POINT spot = hotSpot ? *hotSpot : POINT{0, 0};
  if (imageList) {
    m_pImageList = imageList;
  } else {
    CKvxResourceGuard guard;
    m_pImageList = new CImageList;
    m_pImageList->Create(IDB_KVX_DRAG_IMAGE, 17, 0, RGB(255, 0, 255));
    m_pImageList->SetBkColor(CLR_NONE);
    spot = POINT{8, 8};
    if (hotSpot) *hotSpot = spot;
  }
  m_bOwnImageList = TRUE;
  ::ImageList_BeginDrag(m_pImageList->GetSafeHandle(), 0, spot.x, spot.y);
  const POINT at = CursorInWindow();
  return ::ImageList_DragEnter(m_pWnd ? m_pWnd->GetSafeHwnd() : nullptr, at.x, at.y);
}

void CKvxDropSource::EndDragImage() {
  if (m_pWnd) ::ImageList_DragLeave(m_pWnd->GetSafeHwnd());
  ::ImageList_EndDrag();
  if (m_bOwnImageList) delete m_pImageList;
  m_pImageList = nullptr;
  m_pWnd = nullptr;
  m_rcWindow = RECT{};
  m_bOwnImageList = FALSE;
}

void CKvxDropSource::HideDragImage() {
  if (m_pWnd) ::ImageList_DragLeave(m_pWnd->GetSafeHwnd());
}

BOOL CKvxDropSource::ShowDragImageAgain() {
  if (!m_pWnd) return FALSE;
  const POINT at = CursorInWindow();
  return ::ImageList_DragEnter(m_pWnd->GetSafeHwnd(), at.x, at.y);
}

BOOL CKvxDropSource::ShowDragImage(BOOL show) {
  if (!m_pWnd) return FALSE;
  return ::ImageList_DragShowNolock(show);
}

SCODE CKvxDropSource::GiveFeedback(DROPEFFECT) {
  if (m_pWnd) {
    const POINT at = CursorInWindow();
    ::ImageList_DragMove(at.x, at.y);
  }
  return m_bDragStarted ? DRAGDROP_S_USEDEFAULTCURSORS : S_OK;
}

CKvxDropSource g_kvxDropSource;
