// What the window-free code of the controls needs on both systems: the framework's base types
// and text helpers, the path helpers, and the few time and arithmetic calls of Windows.
#pragma once
#include <cstdint>

// The engines' records first: the system headers turn TRUE, MAX_PATH and the like into
// macros, after which the platform's constants of those names cannot be declared.
#include "frame/engine_api.h"

#include "TvoUtil.h"
#include "framework/fw_base.h"

#if !defined(_WIN32)
#include "platform/win_time.h"
using win::DosDateTimeToFileTime;
using win::FileTimeToSystemTime;
using win::LocalFileTimeToFileTime;
#endif

// MulDiv as Windows does it: a * b / c rounded half away from zero in 64 bits, -1 when c is 0
// or the result does not fit 32 bits.
inline int CtlMulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const std::int64_t product = static_cast<std::int64_t>(a) * b;
  const bool negative = (product < 0) != (c < 0);
  const std::uint64_t num = static_cast<std::uint64_t>(product < 0 ? -product : product);
  const std::uint64_t den = static_cast<std::uint64_t>(c < 0 ? -static_cast<std::int64_t>(c) : c);
  const std::uint64_t q = (num + den / 2) / den;
  if (q > 0x7FFFFFFFull) return -1;
  return negative ? -static_cast<int>(q) : static_cast<int>(q);
}

// Copies at most limit characters of a text into a buffer of limit + 1 bytes.
inline void CtlCopyText(char* out, const char* text, int limit) {
  lstrcpynA(out, text ? text : "", limit + 1);
}
