// Helpers of the ACE tests: an in-memory archive file, a walk that extracts with the core
// alone, and a writer of small stored ACE archives for crafted cases.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ace_reader.h"

namespace acetest {

using Bytes = std::vector<std::uint8_t>;

class MemFile : public ace::ArchiveFile {
 public:
  explicit MemFile(Bytes data) : data_(std::move(data)) {}
  bool Seek(std::uint32_t position) override {
    pos_ = position;
    return true;
  }
  int Read(void* buffer, int count) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(data_.size()); }

 private:
  Bytes data_;
  std::size_t pos_ = 0;
};

std::uint32_t ZipCrc(const Bytes& data);  // the usual complemented CRC-32

struct Item {
  std::string name;  // OEM, '\' between folders
  Bytes data;
  bool directory = false;
  std::uint16_t flags = 0x0001;
  std::uint32_t attributes = 0x20;
  std::uint32_t dosStamp = 0x5A8C6B21;
};

// A stored archive with the given main-header flags.
Bytes StoredArchive(const std::vector<Item>& items, std::uint16_t mainFlags = 0);

struct Walked {
  std::string name;
  ace::Block block;
  Bytes data;
  bool crcOk = false;
  std::uint16_t status = 0;
};
// Lists and decodes every entry; maxOut caps each entry's output (fuzzing).
std::vector<Walked> WalkAll(const Bytes& archive, std::uint16_t& status,
                            std::uint32_t maxOut = 0xFFFFFFFFu);

// An entry of the samples' manifest (MANIFEST.md beside the ACE fixtures).
struct Expected {
  std::string name;  // with '\'
  bool dir = false;
  std::uint32_t size = 0;
  std::uint32_t crc = 0;
};
// The manifest's entry tables, by sample name.
std::map<std::string, std::vector<Expected>> Manifest();

}  // namespace acetest
