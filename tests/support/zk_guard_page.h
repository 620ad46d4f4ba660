// Memory that ends at a page that cannot be read or written, for reads that must stop at the
// end of their data.
#pragma once
#include <cstddef>

namespace zktest {

class GuardedPages {
 public:
  // `usable` read-write pages, then the guard page.
  explicit GuardedPages(std::size_t usable);
  ~GuardedPages();
  GuardedPages(const GuardedPages&) = delete;
  GuardedPages& operator=(const GuardedPages&) = delete;

  bool ok() const { return ok_; }
  std::size_t PageSize() const { return page_; }
  // The first byte of the guard page; the usable bytes lie before it.
  unsigned char* End() const { return base_ + usable_ * page_; }

 private:
  std::size_t page_ = 0;
  std::size_t usable_ = 0;
  unsigned char* base_ = nullptr;
  bool ok_ = false;
};

}  // namespace zktest
