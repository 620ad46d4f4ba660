// The change notification to the host's main window: the path goes into the file-operation
// manager's changed-folder map, the host takes it out by the id.
#include "vlr_notify.h"

#include <cstdlib>

#include "TvoUtil.h"
#include "kvx_fileop.h"
#include "kvx_fileoprecords.h"

void VlrNotifyLocationChanged(UINT kind, LPCSTR path) {
  CWnd* main = AfxGetMainWnd();
  if (!main || !main->GetSafeHwnd()) return;
  char text[kTvoMaxPath + 1] = {};
  if (kind != KVX_LOCATION_FOLDER || !_fullpath(text, path ? path : "", kTvoMaxPath))
    lstrcpynA(text, path ? path : "", kTvoMaxPath + 1);
  const DWORD id = g_kvxFileOperation.AddChangedFolder(text);
  ::PostMessageA(main->GetSafeHwnd(), WM_KVX_LOCATIONCHANGED, kind, static_cast<LPARAM>(id));
}
