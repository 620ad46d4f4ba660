// The real Windows headers for the Windows sources of the layer. Include the layer's own
// headers first: <windows.h> turns TRUE, MAX_PATH, ERROR_* and the like into macros, so
// after it the layer's constants of those names are not spelled out.
#pragma once
#include "platform/win_types.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstring>
#include <type_traits>

namespace platform::detail {

static_assert(sizeof(::DWORD) == sizeof(win::DWORD) && sizeof(::LONG) == sizeof(win::LONG));
static_assert(sizeof(::WCHAR) == sizeof(win::WCHAR));
static_assert(sizeof(::FILETIME) == sizeof(win::FILETIME));
static_assert(sizeof(::SYSTEMTIME) == sizeof(win::SYSTEMTIME));
static_assert(sizeof(::WIN32_FIND_DATAA) == sizeof(win::WIN32_FIND_DATAA));
static_assert(sizeof(::LARGE_INTEGER) == sizeof(win::LARGE_INTEGER));

// Copies between the layer's records and the identical Windows ones.
template <class To, class From>
To Same(const From& from) {
  static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<From>);
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
}

// A DWORD out-parameter: the caller's optional win::DWORD* filled from a ::DWORD.
class DwordOut {
 public:
  explicit DwordOut(win::DWORD* target) : target_(target) {}
  ~DwordOut() {
    if (target_) *target_ = static_cast<win::DWORD>(value_);
  }
  DwordOut(const DwordOut&) = delete;
  DwordOut& operator=(const DwordOut&) = delete;
  ::DWORD* get() { return target_ ? &value_ : nullptr; }

 private:
  win::DWORD* target_;
  ::DWORD value_ = 0;
};

}  // namespace platform::detail
