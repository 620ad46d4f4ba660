// Compiles a search text with fuzzed flags and runs its terms over fuzzed data.
// Input: 3 flag bytes, the text up to the first NUL, then the data.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "content.h"
#include "search_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* in, std::size_t size) {
  if (size < 3) return 0;
  const std::uint32_t bits = in[0] | (in[1] << 8) | (in[2] << 16);
  in += 3;
  size -= 3;
  const auto* nul = static_cast<const std::uint8_t*>(std::memchr(in, 0, size));
  const std::size_t textLength = nul ? static_cast<std::size_t>(nul - in) : size;
  std::string text(reinterpret_cast<const char*>(in), textLength);
  const std::uint8_t* data = nul ? nul + 1 : in + size;
  const std::size_t dataLength = static_cast<std::size_t>(in + size - data);

  auto& st = search::State();
  st.compiled.Clear();
  search::ClearRunState();
  SearchOptions o{};
  o.flags = (bits & 0x1F) | ((bits & 0x20) ? SO_COUNTALL : 0);
  const char* delimiters = (bits & 0x40) ? " .,\n" : nullptr;
  o.delimiters = delimiters;
  search::DecodeOptions(o);
  search::CompileForRun(st, text.c_str());
  if (st.status != 0) return 0;

  // An exact-size copy, so that a read past the end is seen.
  std::uint8_t* copy = static_cast<std::uint8_t*>(std::malloc(dataLength ? dataLength : 1));
  if (dataLength) std::memcpy(copy, data, dataLength);
  SearchHitList hits{};
  if (bits & 0x80) {
    st.singleRun = true;
    st.countAll = true;
    st.hitList = &hits;
  }
  search::SearchData(st, copy, dataLength);
  std::free(hits.hits);
  st.hitList = nullptr;
  std::free(copy);
  return 0;
}
