// The encryption control's window-free rules: Custra's statuses, the container marker and the
// choice of a container by its name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "vlr_tables.h"

namespace {

TEST(VlrTables, CustraStatusesAsCodes) {
  const struct {
    ArchiveStatus status;
    UINT code;
  } rows[] = {{0, 0},      {2, 4},      {8, 2},      {106, 8},    {2926, 9},   {9899, 12},  {9952, 26},
              {9953, 27},  {9954, 161}, {9958, 165}, {9959, 19},  {9961, 21},  {9964, 24},  {9999, 166},
              {1, 1},      {9905, 1},   {9965, 1},   {32769, 1}};
  for (const auto& r : rows) EXPECT_EQ(vlr::MapCustraStatus(r.status), r.code) << r.status;
  EXPECT_EQ(vlr::StringOf(vlr::kCodeNotInitialized), 1151u);
}

std::vector<unsigned char> WithMarker(std::size_t size, std::size_t at, std::uint32_t version = 77) {
  std::vector<unsigned char> data(size, 0x20);
  std::memcpy(data.data() + at, "Veilorded!", 10);
  const std::uint32_t words[2] = {0x1541524Eu, version};
  std::memcpy(data.data() + at + 10, words, sizeof words);
  return data;
}

TEST(VlrTables, ContainerMarkerWithinTheScannedBytes) {
  const struct {
    std::size_t size, at;
    std::uint32_t version;
    bool found;
  } rows[] = {
      {25, 0, 77, true},           // the shortest file that can hold it
      {4096, 3000, 77, true},      // a self-extractor's program in front
      {4096, 3000, 78, false},     // another version word
      {vlr::kMarkerScan, vlr::kMarkerScan - 25, 77, true},
      {vlr::kMarkerScan, vlr::kMarkerScan - 24, 77, false},  // the scan ends 24 bytes before the end
  };
  for (const auto& r : rows) {
    const auto data = WithMarker(r.size, r.at, r.version);
    EXPECT_EQ(vlr::HasContainerMarker(data.data(), data.size()), r.found) << r.size << " " << r.at;
  }
  // At 61,430 of a larger file only the first 61,440 bytes are read.
  const auto late = WithMarker(70000, 61430);
  EXPECT_FALSE(vlr::HasContainerMarker(late.data(), vlr::kMarkerScan));
  EXPECT_FALSE(vlr::HasContainerMarker(late.data(), 24));
  EXPECT_FALSE(vlr::HasContainerMarker(nullptr, 100));
  const auto broken = [] {
    auto d = WithMarker(100, 10);
    d[12] = 'X';
    return d;
  }();
  EXPECT_FALSE(vlr::HasContainerMarker(broken.data(), broken.size()));
}

bool Marked(const char* path) { return std::string(path).find("marked") != std::string::npos; }

TEST(VlrTables, ContainerNames) {
  const struct {
    const char* name;
    UINT code;
  } rows[] = {{"", 101},           {"C:\\x\\safe", 102},      {"C:\\x.y\\safe", 102},   {"C:\\x\\safe.vlr", 0},
              {"C:\\x\\SAFE.VLR", 0}, {"C:\\x\\marked.exe", 0}, {"C:\\x\\plain.exe", 103}, {"C:\\x\\x.zip", 103},
              {"C:\\x\\marked.zip", 103}};
  for (const auto& r : rows) EXPECT_EQ(vlr::CheckContainerName(r.name, &Marked), r.code) << r.name;
  EXPECT_EQ(vlr::CheckContainerName(nullptr, &Marked), 101u);
}

}  // namespace
