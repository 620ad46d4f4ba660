#include "archive_info.h"

#include <cstdio>

#include "TvoUtil.h"

namespace vwarc {

std::string ListItem(const std::string& list, std::uint32_t index) {
  std::size_t start = 0;
  for (std::uint32_t i = 0; i < index; ++i) {
    const std::size_t bar = list.find('|', start);
    if (bar == std::string::npos) return std::string();
    start = bar + 1;
  }
  const std::size_t end = list.find('|', start);
  return list.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

namespace {
std::string Bytes(std::uint32_t value) {
  char grouped[32] = {};
  TvoFormatGroupedNumber(value, grouped, sizeof grouped);
  return std::string(grouped) + " Bytes";
}
}  // namespace

std::array<std::string, 13> ArchiveValues(const ArchiveInfo& info, const std::string& mainComment,
                                          const ArchiveTexts& texts) {
  char text[64] = {};
  std::array<std::string, 13> v;
  v[0] = ListItem(texts.formats, info.fileFormat2);
  std::snprintf(text, sizeof text, "%lu.%lu", static_cast<unsigned long>(info.majorVersion),
                static_cast<unsigned long>(info.minorVersion));
  v[1] = text;
  v[2] = ListItem(texts.dictionaries, info.dictionarySize);
  v[3] = ListItem(texts.recovery, info.recoveryLevel);
  v[4] = info.encryption == 0 ? texts.no : texts.yes;
  v[5] = ListItem(texts.solid, info.solid);
  v[6] = ListItem(texts.systems, info.hostOs);
  std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(info.totalFiles));
  v[7] = text;
  v[8] = Bytes(info.compressedSize);
  v[9] = Bytes(info.uncompressedSize);
  // No saving is told as 0 (an unknown ratio, or an archive larger than its files).
  const std::uint32_t saving = info.ratio == 0xFFFFFFFFu || info.ratio > 100 ? 0 : 100 - info.ratio;
  std::snprintf(text, sizeof text, "%lu %%", static_cast<unsigned long>(saving));
  v[10] = text;
  v[11] = (info.comment & 2) ? texts.yes : texts.no;
  v[12] = (info.comment & 1) && !mainComment.empty() ? mainComment : texts.no;
  return v;
}

}  // namespace vwarc
