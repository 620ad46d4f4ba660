// Output paths from arbitrary entry names: the result stays below the output path and
// within 260 characters. Input: option byte, then output path, relative path and entry name
// separated by NUL bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "frame/frame.h"

const frame::EngineDef frame::kEngine = {.name = "fuzz", .family = frame::Family::A};

namespace {
frame::EngineDef Family(frame::Family f) {
  frame::EngineDef d;
  d.family = f;
  return d;
}
const frame::EngineDef kDefs[3] = {Family(frame::Family::A), Family(frame::Family::B),
                                   Family(frame::Family::C)};

void Check(bool ok) {
  if (!ok) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  frame::UseEngineDef(&kDefs[(data[0] >> 1) % 3]);
  frame::ResetEngineState();
  std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string parts[3];
  std::size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    std::size_t end = rest.find('\0', pos);
    if (end == std::string::npos) end = rest.size();
    if (pos < rest.size()) parts[i] = rest.substr(pos, end - pos);
    pos = end + 1;
  }
  ::SetOutputPath(parts[0].c_str());
  ::SetRelativePath(parts[1].c_str());
  if (data[0] & 1) ::arOptionsOn(arOptKeepPaths);

  char out[frame::kPathSize];
  std::memset(out, 0x7F, sizeof out);
  const char* r = frame::BuildOutputPath(parts[2].c_str(), out);
  if (!r) return 0;
  std::string result = r;
  std::string base = frame::Settings().outputPath;
  Check(result.size() <= frame::kMaxPath);
  Check(result.compare(0, base.size(), base) == 0);
  std::string below = result.substr(base.size());
  // Nothing of the entry name leads out of the output folder.
  Check(below.empty() || below[0] != '\\');
  Check(below.size() < 2 || below[1] != ':');
  std::size_t start = 0;
  while (start <= below.size()) {
    std::size_t end = below.find('\\', start);
    if (end == std::string::npos) end = below.size();
    std::string part = below.substr(start, end - start);
    Check(part.empty() || part.find_first_not_of(". ") != std::string::npos);
    start = end + 1;
  }
  return 0;
}
