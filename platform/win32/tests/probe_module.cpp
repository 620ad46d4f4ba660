// A module with its own copy of the layer: its own rand state, the process's settings.
#include "platform/win_crt.h"
#include "platform/win_files.h"
#include "platform/win_types.h"

ZK_EXPORT int ProbeNext() { return win::rand(); }
ZK_EXPORT void ProbeSeed(unsigned seed) { win::srand(seed); }

// 0 when the file opens, else the error code.
ZK_EXPORT win::DWORD ProbeOpen(const char* path) {
  win::HANDLE h = win::CreateFileA(path, win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                                   win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == win::INVALID_HANDLE_VALUE) return win::GetLastError();
  win::CloseHandle(h);
  return 0;
}
