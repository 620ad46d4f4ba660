// A stand-in viewer plug-in for the quick-view pane's tests. What it does depends on the file's
// first line: "null" returns no window, "msg <text>" returns none with the text; anything else
// makes a frame (titled with the plug-in's file name) holding a view that takes the focus and
// appends typed characters to its title, and an inner window below the view. Every window counts
// the WM_KVX_VIEWERSHOWN messages it gets; the request is kept for the test.
#include <windows.h>

#include <cstring>
#include <string>

#include "FileViewRequest.h"

namespace {

HINSTANCE g_module;
FileViewRequest g_lastRequest;
LONG g_shown;
LONG g_requests;
#ifndef STANDIN_NO_EXPORT
const char* const kFrameClass = "QvStandinFrame";
const char* const kViewClass = "QvStandinView";

LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_KVX_VIEWERSHOWN) {
    ++g_shown;
    return 0;
  }
  char cls[32] = {0};
  ::GetClassNameA(w, cls, sizeof cls);
  if (m == WM_SETFOCUS && std::strcmp(cls, kFrameClass) == 0) {
    if (HWND view = ::FindWindowExA(w, nullptr, kViewClass, nullptr)) ::SetFocus(view);
    return 0;
  }
  if (m == WM_CHAR) {
    char text[256] = {0};
    ::GetWindowTextA(w, text, sizeof text - 1);
    const size_t n = std::strlen(text);
    text[n] = static_cast<char>(wp);
    ::SetWindowTextA(w, text);
    return 0;
  }
  return ::DefWindowProcA(w, m, wp, lp);
}

void Register(const char* name) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.hInstance = g_module;
  wc.lpszClassName = name;
  ::RegisterClassA(&wc);
}
#endif

}  // namespace

extern "C" __declspec(dllexport) const FileViewRequest* StandinLastRequest() { return &g_lastRequest; }
extern "C" __declspec(dllexport) LONG StandinShownCount() { return g_shown; }
extern "C" __declspec(dllexport) LONG StandinRequestCount() { return g_requests; }

#ifndef STANDIN_NO_EXPORT
extern "C" __declspec(dllexport) HWND FileView_DisplayFile(FileViewRequest* request) {
  ++g_requests;
  g_lastRequest = *request;
  if (request->cbSize != kFileViewRequestSize) return nullptr;
  char first[300] = {0};
  HANDLE file = ::CreateFileA(request->path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD got = 0;
    ::ReadFile(file, first, sizeof first - 1, &got, nullptr);
    ::CloseHandle(file);
  }
  std::string line(first);
  line = line.substr(0, line.find_first_of("\r\n"));
  if (line == "null") return nullptr;
  if (line.rfind("msg ", 0) == 0) {
    lstrcpynA(request->msgText, line.c_str() + 4, sizeof request->msgText);
    return nullptr;
  }
  Register(kFrameClass);
  Register(kViewClass);
  char name[MAX_PATH] = {0};
  ::GetModuleFileNameA(g_module, name, MAX_PATH);
  const char* base = std::strrchr(name, '\\');
  HWND frame = ::CreateWindowExA(0, kFrameClass, base ? base + 1 : name, WS_CHILD | WS_VISIBLE, 0, 0, 100, 100,
                                 request->hwndHost, nullptr, g_module, nullptr);
  HWND view = ::CreateWindowExA(0, kViewClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, frame, nullptr, g_module,
                                nullptr);
  ::CreateWindowExA(0, kViewClass, "inner", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, view, nullptr, g_module, nullptr);
  return frame;
}
#endif

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_module = instance;
#ifndef STANDIN_NO_EXPORT
  if (reason == DLL_PROCESS_DETACH) {
    ::UnregisterClassA(kFrameClass, instance);
    ::UnregisterClassA(kViewClass, instance);
  }
#endif
  return TRUE;
}
