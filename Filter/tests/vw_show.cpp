// Shows one file in one viewer plug-in inside a window of its own, for a person to look at
// (and for screenshots):  vwshow.exe <plug-in dll> <file> [flags]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FileViewRequest.h"

namespace {

HWND g_viewer = nullptr;

LRESULT CALLBACK HostProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_SIZE:
      if (g_viewer) ::MoveWindow(g_viewer, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
      return 0;
    case WM_KVX_VIEWERSELECT:
      std::printf("viewer chosen: %s\n", reinterpret_cast<const char*>(lp));
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcA(w, m, wp, lp);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: vwshow <plug-in dll> <file> [flags]\n");
    return 2;
  }
  ::OleInitialize(nullptr);
  HMODULE plugin = ::LoadLibraryA(argv[1]);
  auto display = plugin ? reinterpret_cast<FileViewDisplayFileProc>(
                              reinterpret_cast<void*>(::GetProcAddress(plugin, "FileView_DisplayFile")))
                        : nullptr;
  if (!display) {
    std::fprintf(stderr, "vwshow: %s cannot be loaded (%lu)\n", argv[1], ::GetLastError());
    return 1;
  }
  WNDCLASSA wc = {};
  wc.lpfnWndProc = HostProc;
  wc.hInstance = ::GetModuleHandleA(nullptr);
  wc.lpszClassName = "VwShowHost";
  wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  ::RegisterClassA(&wc);
  const std::string title = std::string("Schnellansicht - ") + argv[1];
  HWND host = ::CreateWindowExA(0, wc.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 640,
                                480, nullptr, nullptr, wc.hInstance, nullptr);
  FileViewRequest request = {};
  request.cbSize = kFileViewRequestSize;
  request.flags = argc > 3 ? static_cast<DWORD>(std::strtoul(argv[3], nullptr, 0)) : FV_COLORS;
  request.hwndHost = host;
  std::strncpy(request.path, argv[2], sizeof request.path - 1);
  request.clrBackground = ::GetSysColor(COLOR_WINDOW);
  request.clrText = ::GetSysColor(COLOR_WINDOWTEXT);
  g_viewer = display(&request);
  if (!g_viewer) std::printf("no viewer: %s\n", request.msgText);
  MSG msg;
  while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  if (g_viewer && ::IsWindow(g_viewer)) ::DestroyWindow(g_viewer);
  ::FreeLibrary(plugin);
  return 0;
}
