// Texts that need the system's keyboard names and controls.
#include <cstring>

#include "TvoUtil.h"

namespace {

// The key's name as the keyboard driver gives it, lowered, its first letter raised.
void AppendKeyName(UINT key, LPSTR text, int size) {
  LONG code = static_cast<LONG>(::MapVirtualKeyExA(key, 0, ::GetKeyboardLayout(0))) << 16;
  code |= 1;
  if (key >= 33 && key <= 47) code |= 0x1000000;  // extended keys: pages, arrows, insert, delete ...
  char name[50] = {};
  ::GetKeyNameTextA(code, name, 49);
  ::CharLowerA(name);
  for (char* p = name; *p; ++p) {
    if (::IsCharLowerA(*p)) {
      char one[2] = {*p, 0};
      ::CharUpperA(one);
      *p = one[0];
      break;
    }
  }
  const int used = static_cast<int>(std::strlen(text));
  lstrcpynA(text + used, name, size - used);
}

}  // namespace

BOOL TvoGetAccelText(const ACCEL* entry, LPSTR buffer, int bufferSize) {
  if (!buffer || bufferSize <= 0 || IsBadWritePtr(buffer, bufferSize)) return FALSE;
  char text[256] = {};
  const int size = sizeof text;
  auto plus = [&] {
    const int used = static_cast<int>(std::strlen(text));
    if (used + 1 < size) std::strcat(text, "+");
  };
  if (entry->fVirt & FCONTROL) {
    AppendKeyName(VK_CONTROL, text, size);
    plus();
  }
  if (entry->fVirt & FSHIFT) {
    AppendKeyName(VK_SHIFT, text, size);
    plus();
  }
  if (entry->fVirt & FALT) {
    AppendKeyName(VK_MENU, text, size);
    plus();
  }
  if (entry->fVirt & FVIRTKEY) {
    AppendKeyName(entry->key, text, size);
  } else {
    const int used = static_cast<int>(std::strlen(text));
    if (used + 1 < size) {
      text[used] = static_cast<char>(entry->key);
      text[used + 1] = '\0';
    }
  }
  lstrcpynA(buffer, text, bufferSize);
  return TRUE;
}

BOOL TvoFillComboFromResource(HINSTANCE module, HWND combo, UINT stringId, int select) {
  char text[2049] = {};
  ::LoadStringA(module, stringId, text, 2048);
  for (char* part = text; part;) {
    char* next = std::strchr(part, '|');
    if (next) *next++ = '\0';
    ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(part));
    part = next;
  }
  if (select != -1) ::SendMessageA(combo, CB_SETCURSEL, select, 0);
  return TRUE;
}
