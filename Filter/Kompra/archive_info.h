// The archive viewer's table values from the control's archive information, without windows.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace vwarc {

// The 13 words the control reports, in this order.
struct ArchiveInfo {
  std::uint32_t fileFormat2, majorVersion, minorVersion, dictionarySize, comment, recoveryLevel, encryption, solid,
      hostOs, totalFiles, compressedSize, uncompressedSize, ratio;
};

// The texts the values are taken from (string resources of the plug-in).
struct ArchiveTexts {
  std::string formats, dictionaries, systems, recovery, solid, yes, no;
};

// The n-th "|"-separated part of a list (from 0); empty outside the list.
std::string ListItem(const std::string& list, std::uint32_t index);
// The value column, row by row.
std::array<std::string, 13> ArchiveValues(const ArchiveInfo& info, const std::string& mainComment,
                                          const ArchiveTexts& texts);

}  // namespace vwarc
