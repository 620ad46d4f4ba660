// CKvxDropSource: the library's drop source. It draws a drag image from an image list over the
// window where a drag starts and moves it with the cursor; the system's drag cursors stay.
#pragma once
#include "framework/framework.h"

class CKvxDropSource : public COleDropSource {
  DECLARE_DYNAMIC(CKvxDropSource)
 public:
  CKvxDropSource();
  // Deletes the image list when it owns it.
  ~CKvxDropSource() override;

  // Starts the drag image over the window: the given list is taken over (deleted when the drag
  // ends); without one the library's drag picture with its hot spot at (8, 8).
  BOOL BeginDragImage(CWnd* window, CImageList* imageList, POINT* hotSpot);
  void EndDragImage();
  void HideDragImage();
  BOOL ShowDragImageAgain();
  BOOL ShowDragImage(BOOL show);

  SCODE GiveFeedback(DROPEFFECT dropEffect) override;

  CImageList* m_pImageList;
  CWnd* m_pWnd;
  RECT m_rcWindow;
  BOOL m_bOwnImageList;

 private:
  // The cursor position relative to the window's rectangle.
  POINT CursorInWindow() const;
};

extern CKvxDropSource g_kvxDropSource;
