// The class library's text helpers over arbitrary texts: paths in 260-byte buffers, addresses,
// wildcards, extension lists and the tokenizer. Input: a selector byte, then the text (and a
// second text behind a NUL where one is taken).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "KvxTokenizer.h"
#include "TvoUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string all(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t nul = all.find('\0');
  const std::string first = all.substr(0, nul);
  const std::string second = nul == std::string::npos ? std::string() : all.substr(nul + 1);
  char path[kTvoMaxPath] = {};
  std::strncpy(path, first.c_str(), kTvoMaxPath - 1);
  switch (data[0] % 6) {
    case 0:
      TvoPathFindExtension(path);
      TvoPathFindFileName(path);
      TvoPathIsRoot(path);
      TvoPathSkipRoot(path);
      TvoPathIsUNCServerShare(path);
      TvoPathAppend(path, second.substr(0, kTvoMaxPath - 1).c_str());
      TvoPathAddExtension(path, ".loc");
      TvoPathQuoteSpaces(path);
      TvoPathStripToRoot(path);
      break;
    case 1: {
      char host[kTvoUrlBuffer];
      char rest[kTvoUrlBuffer];
      WORD scheme = 0;
      TvoSplitUrl(first.c_str(), &scheme, host, rest);
      TvoPathIsURL(first.c_str());
      break;
    }
    case 2:
      TvoMatchWildcard(first.substr(0, 300).c_str(), second.substr(0, 300).c_str(), data[0] & 8);
      break;
    case 3:
      TvoMatchExtensionList(first.c_str(), second.c_str());
      break;
    case 4: {
      CKvxTokenizer t(first.c_str(), second.substr(0, 1).c_str());
      for (int i = 0; i < 100000 && t.HasMoreTokens(); ++i) t.NextToken();
      break;
    }
    default: {
      char text[kTvoUrlBuffer] = {};
      std::strncpy(text, first.c_str(), kTvoUrlBuffer - 1);
      TvoUrlUnescape(text, 0);
      TvoParseHex(first.c_str(), 0);
      break;
    }
  }
  return 0;
}
