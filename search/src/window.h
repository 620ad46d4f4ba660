// The bytes of one file as the pattern kernels see them, through a window of bounded size.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win_types.h"

namespace search {

struct KernelContext {
  const unsigned char* data = nullptr;
  std::size_t n = 0;
  const unsigned char* fold = nullptr;  // folding table, 256 bytes
  const bool* delimiter = nullptr;      // delimiter table, 256 flags
  bool wholeWords = false;
};

constexpr std::uint64_t kNoLimit = ~std::uint64_t{0};

// ctx.data[0 .. ctx.n) are the bytes of the file from offset base on. A block in memory is one
// window that holds all of it; a file is read through a buffer that Load moves along it,
// carrying over the bytes a pattern that starts in the last window may still need.
class Window {
 public:
  // The whole of a block in memory; the block's context also gives folding, delimiters and
  // the word test.
  explicit Window(const KernelContext& block) : ctx(block) {}
  // A file read from its start, at most limit bytes, in reads of step bytes; span: the length
  // of the longest pattern searched. The buffer is grown to step + span + 1 bytes.
  Window(win::HANDLE file, std::uint64_t limit, std::vector<unsigned char>& buffer,
         std::size_t step, std::size_t span, const KernelContext& params);

  // Moves the window so that it starts at from - 1 or before (at 0 for 0) and holds the
  // span + 1 bytes from from on, unless the file ends first. A read that fails ends the data.
  void Load(std::uint64_t from);
  // The byte at pos, which lies before the end of the file.
  unsigned char At(std::uint64_t pos);

  std::uint64_t End() const { return base + ctx.n; }
  // The length of the data: known once the window reached the end.
  std::uint64_t Size() const { return atEnd || limit_ == kNoLimit ? End() : limit_; }

  KernelContext ctx;
  std::uint64_t base = 0;
  bool atEnd = true;    // the window reaches the end of the data
  bool failed = false;  // a read failed

 private:
  win::HANDLE file_ = nullptr;
  std::uint64_t limit_ = kNoLimit;
  unsigned char* buffer_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t span_ = 0;
};

}  // namespace search
