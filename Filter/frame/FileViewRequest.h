// The request of the quick-view pane to a viewer plug-in, its private messages and the
// plug-in's one export, shared by the pane and every plug-in.
#pragma once
#include <windows.h>

#include <cstddef>

// The pane sends FV_PROGRESSWND | FV_COLORS.
enum : DWORD { FV_PROGRESSWND = 1, FV_COLORS = 2, FV_NOTOOLBAR = 4 };

// Built zeroed by the pane, valid during the call only. 800 bytes in the 32-bit build; the
// 64-bit build keeps the order with its wider window handles.
struct FileViewRequest {
  DWORD cbSize;
  DWORD flags;
  HWND hwndHost;
  HWND hwndProgress;
  char path[260];
  DWORD reserved;
  COLORREF clrBackground;
  COLORREF clrText;
  char msgText[512];
};
#ifndef _WIN64
static_assert(sizeof(FileViewRequest) == 800, "request of 800 bytes");
static_assert(offsetof(FileViewRequest, path) == 16 && offsetof(FileViewRequest, msgText) == 288,
              "request field offsets");
#endif
// The size a plug-in accepts in cbSize.
constexpr DWORD kFileViewRequestSize = sizeof(FileViewRequest);

// The plug-in's export (C calling convention, exported by its plain name).
extern "C" typedef HWND (*FileViewDisplayFileProc)(FileViewRequest* request);

// Private messages of the pane and the plug-ins.
enum : UINT {
  WM_KVX_SETPROGRESS = WM_USER + 2,
  WM_KVX_FONTCHANGED = 0x876E,
  WM_KVX_VIEWERSHOWN = 0x87D1,
  WM_KVX_VIEWERSELECT = 0x8833,
  WM_KVX_VIEWERRELOAD = 0x8834
};
