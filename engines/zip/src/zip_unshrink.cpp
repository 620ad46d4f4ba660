// Unshrink: the decoder of shrunk entries (method 1), LZW with 9- to 13-bit codes and
// partial clearing.
#include <memory>
#include <new>

#include "zip_codec.h"

namespace zkzip {

namespace {

constexpr unsigned kTableSize = 8192;
constexpr std::uint16_t kFree = 0xFFFF;
constexpr std::uint16_t kMark = 0x8000;
constexpr unsigned kOutSize = 2048;

struct UnshrinkState {
  std::uint16_t prefix[kTableSize];
  std::uint8_t suffix[kTableSize];
  std::uint8_t stack[kTableSize];
  std::uint8_t out[kOutSize];
};

// Codes that no other code names as its prefix become free; returns the lowest free code.
unsigned FreeLeafCodes(UnshrinkState& st) {
  for (unsigned c = 257; c < kTableSize; ++c)
    if (st.prefix[c] != kFree) st.prefix[c] |= kMark;
  for (unsigned c = 257; c < kTableSize; ++c) {
    if (st.prefix[c] == kFree) continue;
    unsigned p = st.prefix[c] & ~kMark;
    if (p > 256 && st.prefix[p] != kFree) st.prefix[p] &= static_cast<std::uint16_t>(~kMark);
  }
  for (unsigned c = 257; c < kTableSize; ++c)
    if (st.prefix[c] != kFree && (st.prefix[c] & kMark)) st.prefix[c] = kFree;
  for (unsigned c = 257; c < kTableSize; ++c)
    if (st.prefix[c] == kFree) return c;
  return kTableSize;
}

}  // namespace

void ZipCodec::UnshrinkEntry() {
  std::unique_ptr<UnshrinkState> st(new (std::nothrow) UnshrinkState);
  if (!st) {
    status = kStatusNoMemory;
    return;
  }
  for (unsigned c = 0; c < 256; ++c) {
    st->prefix[c] = 0;
    st->suffix[c] = static_cast<std::uint8_t>(c);
  }
  for (unsigned c = 256; c < kTableSize; ++c) {
    st->prefix[c] = kFree;
    st->suffix[c] = 0;
  }
  unsigned codeSize = 9;
  unsigned nextFree = 257;
  unsigned outFill = 0;
  std::uint32_t bits = 0;
  int bitCount = 0;
  bool end = false;

  // Next code, or -1 when fewer bits than the code size remain.
  auto readCode = [&]() -> int {
    while (bitCount < static_cast<int>(codeSize)) {
      int c = TakeInputByte();
      if (c < 0) {
        end = true;
        return -1;
      }
      bits |= static_cast<std::uint32_t>(c) << bitCount;
      bitCount += 8;
    }
    int code = static_cast<int>(bits & ((1u << codeSize) - 1));
    bits >>= codeSize;
    bitCount -= static_cast<int>(codeSize);
    return code;
  };
  auto flushOut = [&] {
    if (outFill) WriteDecodedBytes(st->out, outFill);
    outFill = 0;
  };

  int first = readCode();
  if (first < 0 || first > 255) return;  // nothing decodable
  unsigned prev = static_cast<unsigned>(first);
  std::uint8_t firstByte = static_cast<std::uint8_t>(first);
  st->out[outFill++] = firstByte;

  for (;;) {
    if (status != kStatusOk) break;
    int code = readCode();
    if (code < 0) break;
    while (code == 256) {
      int sub = readCode();
      if (sub < 0) break;
      if (sub == 1) {
        if (codeSize == 13) {  // no wider codes exist: damaged data
          end = true;
          break;
        }
        ++codeSize;
      } else if (sub == 2) {
        nextFree = FreeLeafCodes(*st);
      }
      code = readCode();
      if (code < 0) break;
    }
    if (end) break;
    unsigned incoming = static_cast<unsigned>(code);
    unsigned c = incoming;
    unsigned depth = 0;
    bool damaged = false;
    // The string is built backwards on the stack; a chain longer than the table is damaged.
    auto push = [&](std::uint8_t b) {
      if (depth == kTableSize) {
        damaged = true;
        return;
      }
      st->stack[depth++] = b;
    };
    if (c > 256 && st->prefix[c] == kFree) {
      push(firstByte);
      c = prev;
    }
    while (c > 256 && !damaged) {
      if (st->prefix[c] == kFree) {
        push(firstByte);
        c = prev;
        if (st->prefix[c] == kFree) damaged = true;  // the previous string is gone as well
      } else {
        push(st->suffix[c]);
        c = st->prefix[c];
      }
    }
    if (damaged || c == 256) break;
    firstByte = st->suffix[c];
    push(firstByte);
    if (damaged) break;
    while (depth > 0) {
      st->out[outFill++] = st->stack[--depth];
      if (outFill == kOutSize) flushOut();
    }
    if (nextFree < kTableSize) {
      st->prefix[nextFree] = static_cast<std::uint16_t>(prev);
      st->suffix[nextFree] = firstByte;
      unsigned n = nextFree + 1;
      while (n < kTableSize && st->prefix[n] != kFree) ++n;
      nextFree = n;
    }
    prev = incoming;
  }
  flushOut();
}

}  // namespace zkzip
