#include "window.h"

#include <algorithm>
#include <cstring>

#include "platform/win_files.h"

namespace search {

Window::Window(win::HANDLE file, std::uint64_t limit, std::vector<unsigned char>& buffer,
               std::size_t step, std::size_t span, const KernelContext& params)
    : ctx(params), atEnd(false), file_(file), limit_(limit), span_(span) {
  capacity_ = step + span + 1;
  if (buffer.size() < capacity_) buffer.resize(capacity_);
  buffer_ = buffer.data();
  ctx.data = buffer_;
  ctx.n = 0;
}

void Window::Load(std::uint64_t from) {
  if (!file_) return;
  const std::uint64_t lo = from ? from - 1 : 0;
  if (lo >= base && (atEnd || End() >= from + span_ + 1)) return;
  std::size_t keep = 0;
  if (lo >= base && lo <= End()) {
    keep = static_cast<std::size_t>(End() - lo);
    std::memmove(buffer_, buffer_ + (lo - base), keep);
  } else {
    // Back to an earlier place, or past what was read: read from there.
    win::LARGE_INTEGER to{};
    to.QuadPart = static_cast<std::int64_t>(std::min<std::uint64_t>(lo, INT64_MAX));
    atEnd = false;
    if (!win::SetFilePointerEx(file_, to, nullptr, win::FILE_BEGIN)) {
      failed = atEnd = true;
    }
  }
  base = lo;
  ctx.n = keep;
  while (!atEnd && ctx.n < capacity_) {
    const std::uint64_t left = limit_ == kNoLimit ? kNoLimit : limit_ > End() ? limit_ - End() : 0;
    const auto want = static_cast<win::DWORD>(std::min<std::uint64_t>(capacity_ - ctx.n, left));
    win::DWORD got = 0;
    if (want == 0) {
      atEnd = true;
    } else if (!win::ReadFile(file_, buffer_ + ctx.n, want, &got, nullptr)) {
      failed = atEnd = true;
    } else {
      ctx.n += got;
      if (got < want) atEnd = true;  // ReadFile stops short only at the end
    }
  }
}

unsigned char Window::At(std::uint64_t pos) {
  if (pos < base || pos >= End()) Load(pos + 1);
  return ctx.data[pos - base];
}

}  // namespace search
