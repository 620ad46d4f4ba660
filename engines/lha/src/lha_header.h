// LHA headers of levels 0, 1 and 2 as read, and the level-1 header as written.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zklha {

constexpr std::uint32_t kHeaderSearchSize = 68608;

struct LhaSource {
  void* user = nullptr;
  std::int32_t (*read)(void* user, void* buffer, std::uint32_t count) = nullptr;
  bool (*seek)(void* user, std::uint32_t position) = nullptr;
};

struct LhaHeader {
  std::uint32_t offset = 0;
  std::uint32_t headerSize = 0;  // level 0/1: S + 2; level 2: the total header size
  std::uint32_t extTotal = 0;    // level 1: the extended headers inside the packed size
  char method[6] = {};
  int methodValue = 0;  // the digit's value ('d' and others: beyond 6)
  std::uint32_t packedSize = 0;
  std::uint32_t size = 0;
  std::uint32_t stamp = 0;
  std::uint8_t attributes = 0;
  std::uint8_t level = 0;
  std::uint16_t crc = 0;
  std::uint8_t os = 0;
  std::string name;  // OEM, '\' between folders, no leading '\'
  std::uint32_t nameLength = 0;  // level 0/1: the length byte of the base header
  bool folderEntry = false;  // -lhd-
  std::uint32_t DataOffset() const { return offset + headerSize + extTotal; }
  std::uint32_t DataSize() const { return packedSize > extTotal ? packedSize - extTotal : 0; }
  std::uint32_t NextOffset() const { return offset + headerSize + packedSize; }
};

// Offset of the first header in the first bytes of a file, or -1.
std::int64_t FindLhaHeader(const std::uint8_t* data, std::uint32_t count);

enum class HeaderRead { Header, End, Error };

// Reads the header at `position`; End for the end byte, the end of the file or a header whose
// checksum fails; Error (status 5) for a read or seek failure inside a header.
HeaderRead ReadLhaHeader(const LhaSource& source, std::uint32_t position, LhaHeader& out);

// Level-1 header bytes: the name is OEM, at most 230 characters.
std::vector<std::uint8_t> BuildLhaHeader(const char* method, std::uint32_t packed,
                                         std::uint32_t size, std::uint32_t dosStamp,
                                         std::uint8_t attributes, const std::string& name,
                                         std::uint16_t crc);

// A Unix time as the DOS stamp of local time (date high, time low).
std::uint32_t UnixTimeToDosStamp(std::uint32_t t);

}  // namespace zklha
