// Cabinet reader core.
#include "cab_reader.h"

#include <cstring>

namespace cab {

namespace {
constexpr std::uint16_t kNoType = 15;
constexpr std::uint16_t kNoFolder = 0xFFFF;
constexpr std::uint32_t kUnknown = 0xFFFF;
constexpr std::uint32_t kOutputSize = 32768;

}  // namespace

struct CabinetReader {
  CabinetError* error;
  FreeFn free;
  AllocFn alloc;
  OpenFn open;
  ReadFn read;
  WriteFn write;
  CloseFn close;
  SeekFn seek;
  int cpu;
  NotifyFn notify;
  void* user;
  void* hook;
  std::int32_t folderStart;
  std::uint32_t blockOffset;  // uncompressed offset of the current block in its folder
  std::uint32_t blockSize;    // uncompressed bytes of the current block
  std::uint8_t* in;
  std::uint32_t inSize;
  std::uint8_t* out;
  std::uint32_t outSize;
  void* decoder;
  std::uint16_t type;
  std::uint8_t* headerReserve;
  std::uint32_t headerReserveSize;
  std::uint8_t* folderRecord;
  std::uint32_t folderRecordSize;
  std::uint8_t* blockHeader;
  std::uint32_t blockHeaderSize;
  std::uint8_t header[sizeof(CabinetHeader)];
  std::uint32_t fileSize, fileOffset;
  std::uint16_t fileFolder, fileDate, fileTime, fileAttributes;
  char fileName[256];
  char prevCabinet[256], prevDisk[256], nextCabinet[256], nextDisk[256];
  char path[257];
  char fullPath[256];
  int headerHandle, dataHandle, outHandle;
  std::uint16_t folder;
  std::uint32_t blocksLeft;
  std::int32_t filesLeft;
  std::int32_t skippedContinued;
  bool resume;
  CabNotification n;
};

namespace {

bool Fail(CabinetReader* r, int code, int extra = 0) {
  r->error->code = code;
  r->error->extra = extra;
  r->error->flag = 1;
  return false;
}

bool ReadAll(CabinetReader* r, int h, void* buffer, std::uint32_t count) {
  return r->read(h, buffer, count) == static_cast<int>(count);
}

void CloseCabinet(CabinetReader* r) {
  if (r->headerHandle != -1) r->close(r->headerHandle);
  if (r->dataHandle != -1) r->close(r->dataHandle);
  r->headerHandle = r->dataHandle = -1;
}

void CloseOutput(CabinetReader* r) {
  if (r->outHandle != -1) r->close(r->outHandle);
  r->outHandle = -1;
}

// ---- decoders by method

int Method(std::uint16_t type) { return type & 0x0F; }
int WindowBits(std::uint16_t type) { return (type >> 8) & 0x1F; }

void DropDecoder(CabinetReader* r) {
  if (r->decoder) {
    switch (Method(r->type)) {
      case 1: MszipDestroy(r->decoder); break;
      case 2: QuantumDestroy(r->decoder); break;
      case 3: LzxDestroy(r->decoder); break;
      default: break;
    }
  }
  r->decoder = nullptr;
  if (r->in) r->free(r->in);
  if (r->out) r->free(r->out);
  r->in = r->out = nullptr;
  r->type = kNoType;
}

bool SetDecoder(CabinetReader* r, std::uint16_t type) {
  if (type == r->type && r->type != kNoType) return true;
  DropDecoder(r);
  int method = Method(type);
  std::uint32_t maxOut = kOutputSize, inSize = 0;
  int rc = 0;
  switch (method) {
    case 0: inSize = kOutputSize; break;
    case 1: rc = MszipCreate(&maxOut, r->alloc, r->free, &inSize, nullptr); break;
    case 2: rc = QuantumCreate(&maxOut, WindowBits(type), r->alloc, r->free, &inSize, nullptr); break;
    case 3:
      if (WindowBits(type) < 15 || WindowBits(type) > 21) return Fail(r, kErrDecoder);
      rc = LzxCreate(&maxOut, 1u << WindowBits(type), r->alloc, r->free, &inSize, nullptr);
      break;
    default: return Fail(r, kErrCompressionType);
  }
  if (rc != 0) return Fail(r, kErrDecoder);
  r->in = static_cast<std::uint8_t*>(r->alloc(inSize));
  r->out = static_cast<std::uint8_t*>(r->alloc(kOutputSize));
  if (!r->in || !r->out) {
    if (r->in) r->free(r->in);
    if (r->out) r->free(r->out);
    r->in = r->out = nullptr;
    return Fail(r, kErrNoMemory);
  }
  std::memset(r->out, 0, kOutputSize);
  r->inSize = inSize;
  r->outSize = kOutputSize;
  void* h = nullptr;
  switch (method) {
    case 1: rc = MszipCreate(&maxOut, r->alloc, r->free, &inSize, &h); break;
    case 2: rc = QuantumCreate(&maxOut, WindowBits(type), r->alloc, r->free, &inSize, &h); break;
    case 3: rc = LzxCreate(&maxOut, 1u << WindowBits(type), r->alloc, r->free, &inSize, &h); break;
    default: break;
  }
  if (rc != 0) {
    r->free(r->in);
    r->free(r->out);
    r->in = r->out = nullptr;
    return Fail(r, rc == kCodecNoMemory ? kErrNoMemory : kErrDecoder);
  }
  r->decoder = h;
  r->type = type;
  return true;
}

bool ResetDecoder(CabinetReader* r) {
  int rc = 0;
  switch (Method(r->type)) {
    case 1: rc = MszipReset(r->decoder); break;
    case 2: rc = QuantumReset(r->decoder); break;
    case 3: rc = LzxReset(r->decoder); break;
    default: break;
  }
  return rc == 0 ? true : Fail(r, kErrDecoder);
}

// ---- cabinet headers

bool ReadName(CabinetReader* r, int h, char* out) {
  std::int32_t pos = r->seek(h, 0, 1);
  if (pos < 0) return Fail(r, kErrCorrupt);
  char buf[256];
  int got = r->read(h, buf, 256);
  if (got <= 0) return Fail(r, kErrCorrupt);
  int len = 0;
  while (len < got && buf[len]) ++len;
  if (len >= got || len > 255) return Fail(r, kErrCorrupt);
  std::memcpy(out, buf, static_cast<std::size_t>(len) + 1);
  if (r->seek(h, pos + len + 1, 0) < 0) return Fail(r, kErrCorrupt);
  return true;
}

bool OpenCabinetFiles(CabinetReader* r, const char* name, int setId, int index) {
  std::size_t pl = std::strlen(r->path), nl = std::strlen(name);
  if (pl + nl > 255) return Fail(r, kErrOpen);
  std::memcpy(r->fullPath, r->path, pl);
  std::memcpy(r->fullPath + pl, name, nl + 1);
  r->headerHandle = r->open(r->fullPath, kOpenReadBinary, kPermission);
  if (r->headerHandle == -1) return Fail(r, kErrOpen);
  r->dataHandle = r->open(r->fullPath, kOpenReadBinary, kPermission);
  if (r->dataHandle == -1) return Fail(r, kErrOpen);
  std::uint8_t h[sizeof(CabinetHeader)];
  if (!ReadAll(r, r->headerHandle, h, sizeof h) || GetLe32(h) != 0x4643534D) return Fail(r, kErrNotCabinet);
  if (GetLe16(h + 24) != 0x0103) return Fail(r, kErrVersion, GetLe16(h + 24));
  if (index != -1 && (GetLe16(h + 32) != setId || GetLe16(h + 34) != index))
    return Fail(r, kErrWrongCabinet);
  std::memcpy(r->header, h, 36);
  std::uint16_t flags = GetLe16(h + 30);
  std::uint32_t folderReserve = 0, dataReserve = 0;
  if (flags & 4) {
    std::uint8_t sizes[4];
    if (!ReadAll(r, r->headerHandle, sizes, 4)) return Fail(r, kErrNotCabinet);
    folderReserve = sizes[2];
    dataReserve = sizes[3];
    if (r->headerReserveSize == kUnknown) {
      r->headerReserveSize = GetLe16(sizes);
      if (r->headerReserveSize) {
        r->headerReserve = static_cast<std::uint8_t*>(r->alloc(r->headerReserveSize));
        if (!r->headerReserve) return Fail(r, kErrNoMemory);
      }
    }
    if (r->headerReserveSize &&
        !ReadAll(r, r->headerHandle, r->headerReserve, r->headerReserveSize))
      return Fail(r, kErrNotCabinet);
  }
  if (r->folderRecordSize == kUnknown) {
    r->folderRecordSize = folderReserve + sizeof(FolderRecord);
    r->blockHeaderSize = dataReserve + sizeof(DataBlockHeader);
    r->folderRecord = static_cast<std::uint8_t*>(r->alloc(r->folderRecordSize));
    r->blockHeader = static_cast<std::uint8_t*>(r->alloc(r->blockHeaderSize));
    if (!r->folderRecord || !r->blockHeader) return Fail(r, kErrNoMemory);
  } else if (r->folderRecordSize != folderReserve + 8 || r->blockHeaderSize != dataReserve + 8) {
    return Fail(r, kErrReserveMismatch);
  }
  r->prevCabinet[0] = r->prevDisk[0] = r->nextCabinet[0] = r->nextDisk[0] = 0;
  if ((flags & 1) && (!ReadName(r, r->headerHandle, r->prevCabinet) ||
                      !ReadName(r, r->headerHandle, r->prevDisk)))
    return false;
  if ((flags & 2) && (!ReadName(r, r->headerHandle, r->nextCabinet) ||
                      !ReadName(r, r->headerHandle, r->nextDisk)))
    return false;
  r->folderStart = r->seek(r->headerHandle, 0, 1);
  if (r->folderStart < 0 || r->seek(r->headerHandle, static_cast<std::int32_t>(GetLe32(h + 16)), 0) < 0)
    return Fail(r, kErrCorrupt);
  r->filesLeft = GetLe16(h + 28);
  CabNotification& n = r->n;
  std::memset(&n, 0, sizeof n);
  n.text1 = r->nextCabinet;
  n.text2 = r->nextDisk;
  n.text3 = r->path;
  n.setId = GetLe16(h + 32);
  n.index = GetLe16(h + 34);
  n.user = r->user;
  if (r->notify(cabNotifyCabinetInfo, &n) == -1) return Fail(r, kErrAborted);
  return true;
}

bool OpenCabinet(CabinetReader* r, const char* name, int setId, int index) {
  if (OpenCabinetFiles(r, name, setId, index)) return true;
  CloseCabinet(r);
  return false;
}

bool ReadFileRecord(CabinetReader* r) {
  std::uint8_t rec[sizeof(FileRecord)];
  if (!ReadAll(r, r->headerHandle, rec, sizeof rec)) return Fail(r, kErrCorrupt);
  if (!ReadName(r, r->headerHandle, r->fileName)) return false;
  r->fileSize = GetLe32(rec);
  r->fileOffset = GetLe32(rec + 4);
  r->fileFolder = GetLe16(rec + 8);
  r->fileDate = GetLe16(rec + 10);
  r->fileTime = GetLe16(rec + 12);
  r->fileAttributes = GetLe16(rec + 14);
  return true;
}

bool SeekFolder(CabinetReader* r, std::uint32_t index) {
  if (index >= GetLe16(r->header + 26)) return Fail(r, kErrCorrupt);
  std::int64_t at = static_cast<std::int64_t>(r->folderStart) +
                    static_cast<std::int64_t>(index) * r->folderRecordSize;
  if (at > 0x7FFFFFFF || r->seek(r->dataHandle, static_cast<std::int32_t>(at), 0) < 0 ||
      !ReadAll(r, r->dataHandle, r->folderRecord, r->folderRecordSize))
    return Fail(r, kErrCorrupt);
  std::uint32_t first = GetLe32(r->folderRecord);
  if (first > 0x7FFFFFFF || r->seek(r->dataHandle, static_cast<std::int32_t>(first), 0) < 0)
    return Fail(r, kErrCorrupt);
  r->blocksLeft = GetLe16(r->folderRecord + 4);
  return SetDecoder(r, GetLe16(r->folderRecord + 6));
}

bool OpenNextCabinet(CabinetReader* r) {
  char name[256];
  CabNotification& n = r->n;
  std::memset(&n, 0, sizeof n);
  n.text1 = r->nextCabinet;
  n.text2 = r->nextDisk;
  n.text3 = r->path;
  n.setId = GetLe16(r->header + 32);
  n.index = static_cast<std::uint16_t>(GetLe16(r->header + 34) + 1);
  n.user = r->user;
  n.error = 0;
  int setId = n.setId, index = n.index;
  for (;;) {
    bool closeFailed = false;
    if (r->headerHandle != -1 && r->close(r->headerHandle) != 0) closeFailed = true;
    if (r->dataHandle != -1 && r->close(r->dataHandle) != 0) closeFailed = true;
    r->headerHandle = r->dataHandle = -1;
    if (closeFailed) return Fail(r, kErrCorrupt);
    n.text1 = r->nextCabinet;
    n.text2 = r->nextDisk;
    n.text3 = r->path;
    if (r->notify(cabNotifyNextCabinet, &n) == -1) return Fail(r, kErrAborted);
    r->nextCabinet[255] = 0;
    r->path[256] = 0;
    std::strcpy(name, r->nextCabinet);
    std::uint8_t keep[36];
    std::memcpy(keep, r->header, 36);
    if (OpenCabinet(r, name, setId, index) && SeekFolder(r, 0)) break;
    if (r->error->code == kErrAborted) return false;
    std::memcpy(r->header, keep, 36);
    n.error = r->error->code;
    n.setId = static_cast<std::uint16_t>(setId);
    n.index = static_cast<std::uint16_t>(index);
    n.user = r->user;
  }
  std::int32_t skip = r->skippedContinued + 1;
  r->skippedContinued = 0;
  while (skip-- > 0) {
    if (r->filesLeft <= 0) return Fail(r, kErrCorrupt);
    r->filesLeft--;
    if (!ReadFileRecord(r)) return false;
  }
  r->resume = true;
  return true;
}

bool ReadDataBlock(CabinetReader* r, std::uint32_t offset, std::uint32_t* packed,
                   std::uint32_t* unpacked) {
  if (!ReadAll(r, r->dataHandle, r->blockHeader, r->blockHeaderSize)) return Fail(r, kErrCorrupt);
  std::uint32_t csize = GetLe16(r->blockHeader + 4);
  if (offset + csize > r->inSize) return Fail(r, kErrCorrupt);
  if (csize && !ReadAll(r, r->dataHandle, r->in + offset, csize)) return Fail(r, kErrCorrupt);
  std::uint32_t stored = GetLe32(r->blockHeader);
  if (stored != 0) {
    std::uint32_t sum = CabinetChecksum(r->blockHeader + 4, r->blockHeaderSize - 4,
                                        CabinetChecksum(r->in + offset, csize, 0));
    if (sum != stored) return Fail(r, kErrCorrupt);
  }
  *packed = offset + csize;
  *unpacked = GetLe16(r->blockHeader + 6);
  return true;
}

bool NextDataBlock(CabinetReader* r) {
  r->blockOffset += r->blockSize;
  r->blockSize = 0;
  if (r->blocksLeft == 0 && !OpenNextCabinet(r)) return false;
  if (r->blocksLeft == 0) return Fail(r, kErrCorrupt);
  r->blocksLeft--;
  std::uint32_t packed = 0, unpacked = 0;
  if (!ReadDataBlock(r, 0, &packed, &unpacked)) return false;
  // A block cut at the end of a cabinet goes on in the next one (a cabinet smaller than a
  // block holds only a piece of it); the pieces must fit the input buffer together.
  while (unpacked == 0) {
    if (!OpenNextCabinet(r)) return false;
    if (r->blocksLeft == 0) return Fail(r, kErrCorrupt);
    r->blocksLeft--;
    if (!ReadDataBlock(r, packed, &packed, &unpacked)) return false;
  }
  if (unpacked > r->outSize) return Fail(r, kErrDecoder);
  std::uint32_t produced = unpacked;
  int rc = 0;
  switch (Method(r->type)) {
    case 0:
      if (packed != unpacked) return Fail(r, kErrDecoder);
      std::memcpy(r->out, r->in, packed);
      break;
    case 1:
      produced = r->outSize;
      rc = MszipDecode(r->decoder, r->in, packed, r->out, &produced);
      break;
    case 2: rc = QuantumDecode(r->decoder, r->in, packed, r->out, &produced); break;
    case 3: rc = LzxDecode(r->decoder, r->in, packed, r->out, &produced); break;
    default: return Fail(r, kErrCompressionType);
  }
  if (rc != 0 || produced != unpacked) return Fail(r, kErrDecoder);
  r->blockSize = unpacked;
  return true;
}

bool SelectFolder(CabinetReader* r, std::uint16_t index) {
  if (r->resume) return true;
  std::uint32_t folders = GetLe16(r->header + 26);
  std::uint32_t i = index;
  if (index == 0xFFFE || index == 0xFFFF) {
    if (folders == 0) return Fail(r, kErrCorrupt);
    i = folders - 1;
  }
  if (i >= folders) return Fail(r, kErrCorrupt);
  if (r->folder == i) return true;
  r->folder = kNoFolder;
  if (r->type != kNoType && !ResetDecoder(r)) return false;
  if (!SeekFolder(r, i)) return false;
  r->blockSize = 0;
  if (!NextDataBlock(r)) return false;
  r->blockOffset = 0;
  r->folder = static_cast<std::uint16_t>(i);
  return true;
}

bool ExtractFile(CabinetReader* r, int handle) {
  r->outHandle = handle;
  std::uint32_t left = r->fileSize, o = r->fileOffset;
  if (left != 0) {
    if (r->folder != kNoFolder && o < r->blockOffset) r->folder = kNoFolder;
    if (!SelectFolder(r, r->fileFolder)) {
      r->folder = kNoFolder;
      CloseOutput(r);
      return false;
    }
    while (static_cast<std::uint64_t>(o) >= static_cast<std::uint64_t>(r->blockOffset) + r->blockSize) {
      if (!NextDataBlock(r)) {
        r->folder = kNoFolder;
        CloseOutput(r);
        return false;
      }
    }
    if (o < r->blockOffset) {  // a continued record that points back before the data in hand
      CloseOutput(r);
      return Fail(r, kErrCorrupt);
    }
    while (left) {
      std::uint32_t at = o - r->blockOffset;
      std::uint32_t w = r->blockSize - at;
      if (w > left) w = left;
      if (w && r->write(r->outHandle, r->out + at, w) != static_cast<int>(w)) {
        CloseOutput(r);
        return Fail(r, kErrWrite);
      }
      o += w;
      left -= w;
      if (left && !NextDataBlock(r)) {
        r->folder = kNoFolder;
        CloseOutput(r);
        return false;
      }
    }
  }
  CabNotification& n = r->n;
  std::memset(&n, 0, sizeof n);
  n.text1 = r->fileName;
  n.handle = r->outHandle;
  n.date = r->fileDate;
  n.time = r->fileTime;
  n.attributes = static_cast<std::uint16_t>(r->fileAttributes & ~0x40);
  n.size = (r->fileAttributes & 0x40) ? 1 : 0;
  n.folder = r->fileFolder;
  n.user = r->user;
  r->outHandle = -1;  // the callback owns the handle now
  int answer = r->notify(cabNotifyCloseFileInfo, &n);
  if (answer == -1) return Fail(r, kErrAborted);
  if (answer == 0) return Fail(r, kErrWrite);
  return true;
}

bool Enumerate(CabinetReader* r) {
  CabNotification& n = r->n;
  std::memset(&n, 0, sizeof n);
  std::int32_t pos = r->seek(r->headerHandle, 0, 1);
  n.size = static_cast<std::uint32_t>(pos);
  n.folder = static_cast<std::uint16_t>(r->filesLeft);
  n.setId = GetLe16(r->header + 32);
  n.user = r->user;
  if (r->notify(cabNotifyEnumerate, &n) == -1) return Fail(r, kErrAborted);
  r->filesLeft = n.folder;
  if (n.size != static_cast<std::uint32_t>(pos) &&
      r->seek(r->headerHandle, static_cast<std::int32_t>(n.size), 0) < 0)
    return Fail(r, kErrCorrupt);
  return true;
}

bool Walk(CabinetReader* r) {
  if (!Enumerate(r)) return false;
  for (;;) {
    if (r->filesLeft <= 0) return true;
    r->filesLeft--;
    if (!ReadFileRecord(r)) return false;
    CabNotification& n = r->n;
    std::memset(&n, 0, sizeof n);
    n.size = r->fileSize;
    n.text1 = r->fileName;
    n.text2 = r->prevCabinet;
    n.text3 = r->prevDisk;
    n.date = r->fileDate;
    n.time = r->fileTime;
    n.attributes = r->fileAttributes;
    n.folder = r->fileFolder;
    n.user = r->user;
    std::uint16_t fi = r->fileFolder;
    bool copy = false;
    if (fi == 0xFFFD || fi == 0xFFFF) {
      if (r->resume) {
        copy = true;
      } else if (r->notify(cabNotifyPartialFile, &n) == -1) {
        return Fail(r, kErrAborted);
      }
    } else if (r->resume) {
      r->filesLeft = 0;
    } else {
      copy = true;
    }
    if (copy) {
      int answer = r->notify(cabNotifyCopyFile, &n);
      if (answer == -1) return Fail(r, kErrAborted);
      if (answer > 0) {
        if (!ExtractFile(r, answer)) return false;
      } else if (fi == 0xFFFE || fi == 0xFFFF) {
        r->skippedContinued++;
      }
    }
    if (r->filesLeft == 0 && !Enumerate(r)) return false;
  }
}

}  // namespace

std::uint32_t CabinetChecksum(const std::uint8_t* data, std::uint32_t length, std::uint32_t seed) {
  std::uint32_t sum = seed;
  std::uint32_t words = length / 4;
  for (std::uint32_t i = 0; i < words; ++i) sum ^= GetLe32(data + 4 * i);
  const std::uint8_t* p = data + 4 * words;
  std::uint32_t v = 0;
  switch (length & 3) {
    case 3: v = (static_cast<std::uint32_t>(p[0]) << 16) | (p[1] << 8) | p[2]; break;
    case 2: v = (static_cast<std::uint32_t>(p[0]) << 8) | p[1]; break;
    case 1: v = p[0]; break;
    default: break;
  }
  return sum ^ v;
}

CabinetReader* CabReaderCreate(AllocFn alloc, FreeFn free, OpenFn open, ReadFn read,
                               WriteFn write, CloseFn close, SeekFn seek, int cpu,
                               CabinetError* error) {
  auto* r = static_cast<CabinetReader*>(alloc(sizeof(CabinetReader)));
  if (!r) {
    error->code = kErrNoMemory;
    error->extra = 0;
    error->flag = 1;
    return nullptr;
  }
  std::memset(r, 0, sizeof *r);
  r->error = error;
  r->alloc = alloc;
  r->free = free;
  r->open = open;
  r->read = read;
  r->write = write;
  r->close = close;
  r->seek = seek;
  r->cpu = cpu;
  r->headerReserveSize = r->folderRecordSize = r->blockHeaderSize = kUnknown;
  r->headerHandle = r->dataHandle = r->outHandle = -1;
  r->type = kNoType;
  r->folder = kNoFolder;
  return r;
}

bool CabReaderIsCabinet(CabinetReader* r, int handle, CabinetInfo* info) {
  std::uint8_t h[36];
  if (!ReadAll(r, handle, h, 36) || GetLe32(h) != 0x4643534D) return false;
  if (GetLe16(h + 24) != 0x0103) return Fail(r, kErrVersion, GetLe16(h + 24));
  if (info) {
    info->size = GetLe32(h + 8);
    info->folders = GetLe16(h + 26);
    info->files = GetLe16(h + 28);
    info->setId = GetLe16(h + 32);
    info->index = GetLe16(h + 34);
    std::uint16_t flags = GetLe16(h + 30);
    info->reservePresent = (flags & 4) ? 1 : 0;
    info->hasPrevious = flags & 1;
    info->hasNext = flags & 2;
  }
  return true;
}

bool CabReaderCopy(CabinetReader* r, const char* name, const char* path, int, NotifyFn notify,
                   void* hook, void* user) {
  r->notify = notify;
  r->hook = hook;
  r->user = user;
  r->skippedContinued = 0;
  if (std::strlen(path) > 256) return Fail(r, kErrOpen);
  std::strcpy(r->path, path);
  if (!OpenCabinet(r, name, 0, -1)) return false;
  r->resume = false;
  r->folder = kNoFolder;
  r->blockOffset = r->blockSize = 0;
  bool ok = Walk(r);
  CloseOutput(r);
  CloseCabinet(r);
  return ok;
}

bool CabReaderDestroy(CabinetReader* r) {
  if (!r) return true;
  DropDecoder(r);
  if (r->headerReserve) r->free(r->headerReserve);
  if (r->folderRecord) r->free(r->folderRecord);
  if (r->blockHeader) r->free(r->blockHeader);
  CloseCabinet(r);
  FreeFn free = r->free;
  free(r);
  return true;
}

}  // namespace cab
