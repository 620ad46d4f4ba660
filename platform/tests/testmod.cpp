// A module for the loader tests: finds its own file through the layer.
#include <cstring>

#include "platform/win_module.h"

ZK_EXPORT int ZkTestAdd(int a, int b) { return a + b; }

ZK_EXPORT unsigned ZkTestOwnPath(char* buffer, unsigned size) {
  win::HMODULE self = nullptr;
  if (!win::GetModuleHandleExA(win::GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                   win::GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               reinterpret_cast<const char*>(&ZkTestAdd), &self))
    return 0;
  return win::GetModuleFileNameA(self, buffer, size);
}
