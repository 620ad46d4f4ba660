// Block encoders (MSZIP, LZX) and the assembly of a cabinet from encoded folders.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cab {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kTagMszipEnc = 0x4349434D;  // "MCIC"
constexpr std::uint32_t kTagLzxEnc = 0x4349434C;    // "LCIC"

struct DataBlock {
  Bytes packed;
  std::uint16_t unpacked;
};

struct EncodedFolder {
  std::uint16_t type = 0;
  std::vector<DataBlock> blocks;
};

// Called after each block with the uncompressed bytes done; false stops the encoding.
using BlockProgress = std::function<bool(std::uint64_t done)>;

// Encodes one folder's data: type 0 stored, 1 MSZIP, 3 LZX (window bits 15 to 21 in bits 8-12).
// Returns 0, 5 (unknown type), 7 (stopped by the progress callback) or 8 (encoder failure).
int EncodeFolder(std::uint16_t type, const std::uint8_t* data, std::size_t length,
                 EncodedFolder& out, const BlockProgress& progress);

struct CabFileEntry {
  std::string name;
  std::uint32_t size;
  std::uint32_t offset;
  std::uint16_t folder;
  std::uint16_t date;
  std::uint16_t time;
  std::uint16_t attributes;
};

// A complete single cabinet (no set), checksums on every block. False when it would not fit
// the format (too many folders, files or blocks, or above 2 GB).
bool AssembleCabinet(const std::vector<EncodedFolder>& folders,
                     const std::vector<CabFileEntry>& files, std::uint16_t setId, Bytes& out);

// The encoders on their own (tags checked on every call).
int MszipEncCreate(void** handle);
// One block: "CK" + deflate data; out holds at least length + 12 bytes.
int MszipEncCompress(void* handle, const std::uint8_t* in, std::uint32_t length, std::uint8_t* out,
                     std::uint32_t* outLength);
int MszipEncReset(void* handle);
int MszipEncDestroy(void* handle);

int LzxEncCreate(std::uint32_t windowSize, std::uint32_t translationSize, void** handle);
// One frame of at most 32,768 bytes; out holds at least length + 6,144 bytes.
int LzxEncCompress(void* handle, const std::uint8_t* in, std::uint32_t length, std::uint8_t* out,
                   std::uint32_t* outLength);
int LzxEncReset(void* handle);
int LzxEncDestroy(void* handle);

}  // namespace cab
