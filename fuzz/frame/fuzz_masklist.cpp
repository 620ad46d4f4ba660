// Mask lists: building from arbitrary masks and matching arbitrary names in every family.
// Input: family byte, then masks and names as lines; an empty line separates the two.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  frame::UseEngineDef(&kDefs[data[0] % 3]);
  frame::ResetEngineState();
  std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  std::vector<std::string> masks, names;
  bool inNames = false;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    line = line.c_str();  // up to an embedded NUL
    if (line.empty() && !inNames)
      inNames = true;
    else
      (inNames ? names : masks).push_back(line);
    start = end + 1;
  }
  // Relative and input path from the second byte's choice of the first names.
  if ((data[1] & 1) && !names.empty()) ::SetRelativePath(names[0].c_str());
  if ((data[1] & 2) && names.size() > 1) ::SetInputPath(names[1].c_str());

  FileMaskList list{};
  for (const std::string& m : masks) frame::AddFileMaskNode(m.c_str(), &list);
  for (const std::string& n : names) {
    frame::MatchFileMaskList(n.c_str(), &list);
    char arc[frame::kPathSize], src[frame::kPathSize], mask[frame::kPathSize];
    if (frame::FindMaskPathsForEntry(n.c_str(), &list, arc, src)) {
      if (std::strlen(arc) > frame::kMaxPath || std::strlen(src) > frame::kMaxPath) __builtin_trap();
    }
    frame::FindMaskForEntry(n.c_str(), &list, mask);
  }
  frame::AddList add{};
  frame::MaskListToNameList(&list, &add, names.empty() ? "" : names[0].c_str());
  frame::SortAddList(&add);
  frame::FreeAddList(&add);
  frame::FreeMaskList(&list);
  return 0;
}
