// The library's entry point: all start-up happens here and in its global objects.
#include "framework/fw_base.h"

BOOL KvxAttachLibrary(HINSTANCE instance);
void KvxDetachLibrary();

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) return KvxAttachLibrary(instance);
  if (reason == DLL_PROCESS_DETACH) KvxDetachLibrary();
  return TRUE;
}
