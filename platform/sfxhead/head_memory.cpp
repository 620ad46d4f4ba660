// Allocation and the few language-support routines the head programs need without the C++
// library: memory runs out only by ending the program with a message.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <new>

namespace {

[[noreturn]] void OutOfMemory() {
  MessageBoxA(nullptr, "Zu wenig Speicher.", nullptr, MB_OK | MB_ICONERROR);
  ExitProcess(1);
}

void* Allocate(size_t n) {
  void* p = HeapAlloc(GetProcessHeap(), 0, n ? n : 1);
  if (!p) OutOfMemory();
  return p;
}

void Release(void* p) {
  if (p) HeapFree(GetProcessHeap(), 0, p);
}

}  // namespace

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return HeapAlloc(GetProcessHeap(), 0, n ? n : 1); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return HeapAlloc(GetProcessHeap(), 0, n ? n : 1); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }

namespace std {
const nothrow_t nothrow{};
[[noreturn]] void __throw_bad_alloc() { OutOfMemory(); }
[[noreturn]] void __throw_bad_array_new_length() { OutOfMemory(); }
[[noreturn]] void __throw_length_error(const char*) { OutOfMemory(); }
[[noreturn]] void __throw_bad_function_call() { ExitProcess(1); }
[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) { ExitProcess(1); }
[[noreturn]] void __throw_logic_error(const char*) { ExitProcess(1); }
}  // namespace std

extern "C" void __cxa_pure_virtual() { ExitProcess(1); }
