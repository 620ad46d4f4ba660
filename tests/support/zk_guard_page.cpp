#include "zk_guard_page.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace zktest {

#ifdef _WIN32

GuardedPages::GuardedPages(std::size_t usable) : usable_(usable) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  page_ = info.dwPageSize;
  const std::size_t total = (usable_ + 1) * page_;
  base_ = static_cast<unsigned char*>(VirtualAlloc(nullptr, total, MEM_RESERVE | MEM_COMMIT,
                                                   PAGE_READWRITE));
  if (base_ == nullptr) return;
  DWORD old = 0;
  ok_ = VirtualProtect(End(), page_, PAGE_NOACCESS, &old) != 0;
}

GuardedPages::~GuardedPages() {
  if (base_ != nullptr) VirtualFree(base_, 0, MEM_RELEASE);
}

#else

GuardedPages::GuardedPages(std::size_t usable) : usable_(usable) {
  page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t total = (usable_ + 1) * page_;
  void* p = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return;
  base_ = static_cast<unsigned char*>(p);
  ok_ = mprotect(End(), page_, PROT_NONE) == 0;
}

GuardedPages::~GuardedPages() {
  if (base_ != nullptr) munmap(base_, (usable_ + 1) * page_);
}

#endif

}  // namespace zktest
