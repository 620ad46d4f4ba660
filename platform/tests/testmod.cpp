// A module for the loader tests. It carries its own copy of the layer.
#include "platform/win.h"

ZK_EXPORT int ZkTestAdd(int a, int b) { return a + b; }

// The module's own file, found from an address inside it.
ZK_EXPORT unsigned ZkTestOwnPath(char* buffer, unsigned size) {
  win::HMODULE self = nullptr;
  if (!win::GetModuleHandleExA(win::GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                   win::GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               reinterpret_cast<const char*>(&ZkTestAdd), &self))
    return 0;
  return win::GetModuleFileNameA(self, buffer, size);
}

ZK_EXPORT win::HANDLE ZkTestOpen(const char* path, win::DWORD access, win::DWORD share) {
  return win::CreateFileA(path, access, share, nullptr, win::OPEN_EXISTING, 0, nullptr);
}
