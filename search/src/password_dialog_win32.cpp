// The password dialogs from the library's own resources (Windows build).
#include <algorithm>
#include <cstring>

#include "password.h"
#include "password_ids.h"
#include "platform/win_module.h"
#include "platform/win_dialog.h"

namespace search::detail {

namespace {

// The request of the dialog on screen; one at a time, modal on the caller's thread.
struct Request {
  bool header = false;
  win::HWND owner = nullptr;
  const char* archivePath = nullptr;
  const char* entryName = nullptr;
  char password[272] = {};
};
Request* g_request = nullptr;

// Centred over the owner (the screen without one), kept on the screen.
void Centre(win::HWND dialog, win::HWND owner) {
  win::RECT d{}, o{};
  win::GetWindowRect(dialog, &d);
  const int screenWidth = win::GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = win::GetSystemMetrics(SM_CYSCREEN);
  if (owner == nullptr || !win::GetWindowRect(owner, &o)) o = win::RECT{0, 0, screenWidth, screenHeight};
  const int width = d.right - d.left, height = d.bottom - d.top;
  int x = o.left + ((o.right - o.left) - width) / 2;
  int y = o.top + ((o.bottom - o.top) - height) / 2;
  x = std::max(std::min(x, screenWidth - width), 0);
  y = std::max(std::min(y, screenHeight - height), 0);
  win::SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Puts the file name and extension of the path into the control's "%s".
void FormatLine(win::HWND dialog, int id, const char* path) {
  char format[289] = {};
  win::GetDlgItemTextA(dialog, id, format, sizeof format);
  char text[1025] = {};  // the most that wsprintfA writes
  win::wsprintfA(text, format, FileNamePart(path).c_str());
  win::SetDlgItemTextA(dialog, id, text);
}

win::INT_PTR CALLBACK DialogProc(win::HWND dialog, UINT message, win::WPARAM wParam, win::LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      Centre(dialog, g_request->owner);
      FormatLine(dialog, IDC_PASSWORD_LINE1, g_request->archivePath);
      if (!g_request->header) FormatLine(dialog, IDC_PASSWORD_LINE2, g_request->entryName);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        win::GetDlgItemTextA(dialog, IDC_PASSWORD_EDIT, g_request->password, 271);
        win::EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        win::EndDialog(dialog, 2);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

int ShowPasswordDialog(bool header, void* owner, const char* archivePath, const char* entryName,
                       char* typed, std::size_t typedSize) {
  win::HMODULE module = nullptr;
  // The system's header names the flags.
  if (!win::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                   GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               reinterpret_cast<const char*>(&ShowPasswordDialog), &module))
    return -1;
  Request request;
  request.header = header;
  request.owner = static_cast<win::HWND>(owner);
  request.archivePath = archivePath ? archivePath : "";
  request.entryName = entryName ? entryName : "";
  Request* outer = g_request;
  g_request = &request;
  const win::INT_PTR result = win::DialogBoxParamA(
      static_cast<HINSTANCE>(module),
      MAKEINTRESOURCEA(header ? IDD_HEADER_PASSWORD : IDD_ARCHIVE_PASSWORD), request.owner,
      DialogProc, 0);
  g_request = outer;
  if (result == 1 && typed != nullptr && typedSize > 0) {
    const std::size_t n = std::min(strnlen(request.password, sizeof request.password), typedSize - 1);
    std::memcpy(typed, request.password, n);
    typed[n] = '\0';
  }
  // The typed password does not stay in the dialog's buffer.
  volatile char* p = request.password;
  for (std::size_t i = 0; i < sizeof request.password; ++i) p[i] = 0;
  return static_cast<int>(result);
}

}  // namespace search::detail
