// Helpers of the RAR tests: an in-memory archive file, a walk that extracts entries with the
// core alone, and a small writer of stored RAR 2.0 archives and volume sets.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "rar_reader.h"

namespace rartest {

using Bytes = std::vector<std::uint8_t>;

class MemFile : public rar::RarFile {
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

std::uint32_t Crc32(const Bytes& data);

// One stored file of a test archive.
struct StoredFile {
  std::string name;
  Bytes data;
  std::uint32_t dosStamp = 0x5A8C6B21;  // 2025-04-12 13:25:02
  std::uint32_t attributes = 0x20;
  std::uint8_t hostOs = 2;
  bool directory = false;
};

// A stored RAR 2.0 archive. volumeSize > 0: split into volumes of about that many bytes of
// packed data each; the result holds one byte string per volume.
std::vector<Bytes> WriteStoredArchive(const std::vector<StoredFile>& files,
                                      std::size_t volumeSize = 0);
// Name of volume i (0: .rar, then .r00, .r01 ...) for a base without extension.
std::string VolumeName(const std::string& base, int index);

// A bare file header of a stored entry (for crafted cases); crc fixed over the header.
Bytes FileHeader(const std::string& name, std::uint32_t packedSize, std::uint32_t size,
                 std::uint32_t crc, std::uint16_t flags, std::uint8_t version = 20,
                 std::uint8_t method = 0x30, std::uint8_t hostOs = 2,
                 std::uint32_t attributes = 0x20, std::uint32_t dosStamp = 0x5A8C6B21);
Bytes MarkerAndMain(std::uint16_t mainFlags);

}  // namespace rartest
