#include "vlr_tables.h"

#include <cstring>

#include "ctl_sfx.h"

namespace vlr {

namespace {

struct StatusRow {
  ArchiveStatus status;
  UINT code;
};

const StatusRow kStatusTable[] = {
    {0, 0},      {2, 4},      {5, 5},      {8, 2},      {101, 7},    {106, 8},    {2926, 9},   {8902, 10},
    {8903, 11},  {9899, 12},  {9900, 13},  {9901, 14},  {9902, 15},  {9903, 16},  {9904, 17},  {9906, 18},
    {9952, 26},  {9953, 27},  {9954, 161}, {9955, 162}, {9956, 163}, {9957, 164}, {9958, 165}, {9959, 19},
    {9960, 20},  {9961, 21},  {9962, 22},  {9963, 23},  {9964, 24},  {9999, 166}};

std::uint32_t Word(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

UINT MapCustraStatus(ArchiveStatus status) {
  for (const StatusRow& row : kStatusTable)
    if (row.status == status) return row.code;
  return kCodeUnknown;
}

bool HasContainerMarker(const unsigned char* data, std::size_t size) {
  if (!data || size < 25) return false;
  for (std::size_t i = 0; i < size - 24; ++i) {
    if (std::memcmp(data + i, "Veilorded!", 10) == 0 && Word(data + i + 10) == 0x1541524Eu && Word(data + i + 14) == 77)
      return true;
  }
  return false;
}

UINT CheckContainerName(const char* name, bool (*isMarked)(const char* path)) {
  if (!name || !*name) return kCodeBadName;
  const std::string extension = CtlExtensionOf(name);
  if (extension.empty()) return kCodeNoExtension;
  if (lstrcmpiA(extension.c_str(), ".vlr") == 0) return 0;
  if (lstrcmpiA(extension.c_str(), ".exe") == 0 && isMarked && isMarked(name)) return 0;
  return kCodeNotSupported;
}

}  // namespace vlr
