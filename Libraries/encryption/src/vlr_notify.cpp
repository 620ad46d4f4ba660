// The change notification to the host's main window. The host takes the path out by the id.
#include "vlr_notify.h"

#include <cstdlib>

#include "TvoUtil.h"
#include "VlrArchivClient.h"

namespace {
constexpr UINT kWmLocationChanged = 0x876D;
}

void VlrNotifyLocationChanged(UINT kind, LPCSTR path) {
  CWnd* main = AfxGetMainWnd();
  if (!main || !main->GetSafeHwnd()) return;
  char text[kTvoMaxPath + 1] = {};
  if (kind == kVlrLocationFolder) {
    if (!_fullpath(text, path ? path : "", kTvoMaxPath)) lstrcpynA(text, path ? path : "", kTvoMaxPath + 1);
  } else {
    lstrcpynA(text, path ? path : "", kTvoMaxPath + 1);
  }
  // The file-operation manager's changed-folder map hands out the id; until it is part of the
  // library, the notification carries none.
  const LPARAM id = 0;
  ::PostMessageA(main->GetSafeHwnd(), kWmLocationChanged, kind, id);
}
