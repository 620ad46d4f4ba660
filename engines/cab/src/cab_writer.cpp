// Cabinet writer: a folder builder (the encoder, its data blocks and file records in two
// temporary files) and a cabinet builder (data, file records and folder records of the cabinet
// in three more) that writes a cabinet file when it is full or flushed.
#include "cab_writer.h"

#include <cstring>
#include <new>

#include "cab_encoders.h"

namespace cab {

namespace {

constexpr std::uint32_t kDefaultMaxSize = 0x7FFFFFF;
constexpr std::uint32_t kCopyPiece = 32768;
constexpr std::uint32_t kMaxTries = 11;
constexpr std::uint16_t kContinuedFromPrevious = 0xFFFD;
constexpr std::uint16_t kContinuedToNext = 0xFFFE;
constexpr std::uint16_t kContinuedBoth = 0xFFFF;

struct TempFile {
  std::uint32_t size;
  int handle;  // -1: none
  bool reading;  // positioned for reading: the next write seeks back to the end
  char name[256];
};


}  // namespace

struct CabWriter {
  CabinetError* error;
  void* user;
  AllocFn alloc;
  FreeFn free;
  WOpenFn open;
  WReadFn read;
  WWriteFn write;
  WCloseFn close;
  WSeekFn seek;
  WDeleteFn remove;
  WTempNameFn tempName;
  WFilePlacedFn filePlaced;

  // folder builder
  FolderEncoder encoder;
  TempFile folderData, folderFiles;
  std::uint32_t folderBlocks;  // data blocks in the folder's data file
  std::uint32_t folderFileCount;  // records in its file-record file
  std::uint32_t folderBytes;  // uncompressed
  std::uint32_t lastFolderEnd;  // uncompressed size of the cabinet's last folder
  std::uint32_t blockHeaderSize;
  WStatusFn status;  // of the call in progress
  std::uint8_t* buffer;  // one data block with its header

  // cabinet builder
  CabinetParams current, next;
  std::uint32_t headerExtra, headerSize, folderRecordSize;
  std::uint32_t folders, files;
  std::uint16_t index;  // of the next cabinet written
  std::uint16_t folderIndex;
  TempFile cabData, cabFiles, cabFolders;
  char prevCabinet[257], prevDisk[257], nextCabinet[257], nextDisk[257];
  bool hasPrevious, hasNext;
  std::uint32_t estimated;
};

namespace {

bool Fail(CabWriter* w, int code, int extra = 0) {
  if (!w->error->flag) {
    w->error->code = code;
    w->error->extra = extra;
    w->error->flag = 1;
  }
  return false;
}

bool OpenTemp(CabWriter* w, TempFile& t) {
  t.size = 0;
  t.handle = -1;
  t.reading = false;
  for (std::uint32_t tries = 0; tries < kMaxTries; ++tries) {
    if (!w->tempName(t.name, sizeof t.name, w->user)) continue;
    t.name[sizeof t.name - 1] = 0;
    int err = 0;
    int h = w->open(t.name, kTempOpenFlags, 0x180, &err, w->user);
    if (h != -1) {
      t.handle = h;
      return true;
    }
  }
  return Fail(w, kWErrTempFile);
}

bool CloseTemp(CabWriter* w, TempFile& t) {
  if (t.handle == -1) return true;
  int err = 0;
  bool ok = w->close(t.handle, &err, w->user) == 0;
  ok = w->remove(t.name, &err, w->user) == 0 && ok;
  t.handle = -1;
  t.size = 0;
  return ok ? true : Fail(w, kWErrTempFile, err);
}

bool WriteTemp(CabWriter* w, TempFile& t, const void* data, std::uint32_t n) {
  if (n == 0) return true;
  int err = 0;
  if (t.reading) {
    if (w->seek(t.handle, static_cast<std::int32_t>(t.size), 0, &err, w->user) < 0)
      return Fail(w, kWErrTempFile, err);
    t.reading = false;
  }
  if (w->write(t.handle, data, n, &err, w->user) != static_cast<int>(n))
    return Fail(w, kWErrTempFile, err);
  t.size += n;
  return true;
}

bool ReadTemp(CabWriter* w, TempFile& t, void* data, std::uint32_t n) {
  if (n == 0) return true;
  int err = 0;
  if (w->read(t.handle, data, n, &err, w->user) != static_cast<int>(n))
    return Fail(w, kWErrTempFile, err);
  return true;
}

bool RewindTemp(CabWriter* w, TempFile& t) {
  int err = 0;
  t.reading = true;
  return w->seek(t.handle, 0, 0, &err, w->user) == 0 ? true : Fail(w, kWErrTempFile, err);
}

// Empties a temporary file for reuse (what lies beyond its size is never read).
bool ResetTemp(CabWriter* w, TempFile& t) {
  int err = 0;
  t.size = 0;
  t.reading = false;
  return w->seek(t.handle, 0, 0, &err, w->user) == 0 ? true : Fail(w, kWErrTempFile, err);
}

bool Report(CabWriter* w, int kind, std::uint32_t a, std::uint32_t b, std::int32_t* answer = nullptr) {
  std::int32_t r = w->status ? w->status(kind, a, b, w->user) : 0;
  if (answer) *answer = r;
  return r == -1 ? Fail(w, kWErrAborted) : true;
}

// The folder builder's block sink: header (checksum 0) and bytes into the folder's data file.
int StoreBlock(void* user, const std::uint8_t* data, std::uint32_t compressed,
               std::uint32_t uncompressed) {
  auto* w = static_cast<CabWriter*>(user);
  std::uint8_t header[8 + 255] = {};
  PutLe16(header + 4, compressed);
  PutLe16(header + 6, uncompressed);
  if (!WriteTemp(w, w->folderData, header, w->blockHeaderSize) ||
      !WriteTemp(w, w->folderData, data, compressed))
    return kWErrTempFile;
  w->folderBlocks++;
  bool lzx = (w->encoder.Type() & 0x0F) == 3;
  if (!Report(w, 0, compressed, lzx ? 0 : uncompressed)) return kWErrAborted;
  return 0;
}

// A non-zero result of the folder encoder as a writer error.
bool EncoderFailed(CabWriter* w, int rc) {
  if (w->error->flag) return false;
  return Fail(w, rc == kWErrAborted || rc == kWErrTempFile || rc == kWErrNoMemory ? rc : kWErrCompressor);
}

// The next cabinet's and disk's names with their NULs take at most this much.
constexpr std::int64_t kMostNextNameBytes = 255 + 1 + 255 + 1;

std::uint32_t NameBytes(const CabWriter* w) {
  std::uint32_t n = 0;
  if (w->hasPrevious)
    n += static_cast<std::uint32_t>(std::strlen(w->prevCabinet) + std::strlen(w->prevDisk) + 2);
  if (w->hasNext)
    n += static_cast<std::uint32_t>(std::strlen(w->nextCabinet) + std::strlen(w->nextDisk) + 2);
  return n;
}

bool WriteAll(CabWriter* w, int h, const void* data, std::uint32_t n) {
  int err = 0;
  return n == 0 || w->write(h, data, n, &err, w->user) == static_cast<int>(n);
}

// Copies a temporary file into the cabinet file.
bool CopyTemp(CabWriter* w, TempFile& t, int h, std::uint32_t& copied, std::uint32_t total) {
  if (t.size == 0) return true;
  if (!RewindTemp(w, t)) return false;
  for (std::uint32_t at = 0; at < t.size;) {
    std::uint32_t n = t.size - at < kCopyPiece ? t.size - at : kCopyPiece;
    if (!ReadTemp(w, t, w->buffer, n)) return false;
    if (!WriteAll(w, h, w->buffer, n)) return Fail(w, kWErrCabinetFile);
    at += n;
    copied += n;
    if (!Report(w, 1, copied, total)) return false;
  }
  return true;
}

bool FreshCabinetFiles(CabWriter* w) {
  return ResetTemp(w, w->cabData) && ResetTemp(w, w->cabFiles) && ResetTemp(w, w->cabFolders);
}

bool WriteCabinet(CabWriter* w) {
  char path[512];
  std::size_t pl = std::strlen(w->current.cabinetPath), nl = std::strlen(w->current.cabinetName);
  if (pl + nl >= 256) return Fail(w, kWErrCabinetFile);
  std::memcpy(path, w->current.cabinetPath, pl);
  std::memcpy(path + pl, w->current.cabinetName, nl + 1);
  int err = 0;
  int h = w->open(path, kCabinetOpenFlags, 0x180, &err, w->user);
  if (h == -1) return Fail(w, kWErrCabinetFile, err);
  std::uint32_t fileOffset = w->headerSize + NameBytes(w) + w->cabFolders.size;
  std::uint32_t dataOffset = fileOffset + w->cabFiles.size;
  std::uint32_t size = dataOffset + w->cabData.size;
  bool ok = true;
  std::uint8_t header[36] = {};
  std::memcpy(header, "!CAB", 4);
  PutLe32(header + 8, size);
  PutLe32(header + 16, fileOffset);
  PutLe16(header + 24, 0x0103);
  PutLe16(header + 26, w->folders);
  PutLe16(header + 28, w->files);
  PutLe16(header + 30, (w->hasPrevious ? 1u : 0u) | (w->hasNext ? 2u : 0u) | (w->headerExtra ? 4u : 0u));
  PutLe16(header + 32, w->current.setId);
  PutLe16(header + 34, w->index);
  ok = WriteAll(w, h, header, 36);
  if (ok && w->headerExtra) {
    std::uint8_t sizes[4];
    PutLe16(sizes, w->current.headerReserve);
    sizes[2] = static_cast<std::uint8_t>(w->current.folderReserve);
    sizes[3] = static_cast<std::uint8_t>(w->current.dataReserve);
    ok = WriteAll(w, h, sizes, 4);
    std::uint8_t zeros[256] = {};
    for (std::uint32_t left = w->current.headerReserve; ok && left > 0;) {
      std::uint32_t n = left < 256 ? left : 256;
      ok = WriteAll(w, h, zeros, n);
      left -= n;
    }
  }
  auto name = [&](const char* s) { return WriteAll(w, h, s, static_cast<std::uint32_t>(std::strlen(s) + 1)); };
  if (ok && w->hasPrevious) ok = name(w->prevCabinet) && name(w->prevDisk);
  if (ok && w->hasNext) ok = name(w->nextCabinet) && name(w->nextDisk);
  // Folder records with their first-block offsets made absolute.
  if (ok && w->cabFolders.size) {
    ok = RewindTemp(w, w->cabFolders);
    for (std::uint32_t i = 0; ok && i < w->folders; ++i) {
      ok = ReadTemp(w, w->cabFolders, w->buffer, w->folderRecordSize);
      if (ok) {
        PutLe32(w->buffer, GetLe32(w->buffer) + dataOffset);
        ok = WriteAll(w, h, w->buffer, w->folderRecordSize);
      }
    }
  }
  std::uint32_t copied = 0;
  if (ok) ok = CopyTemp(w, w->cabFiles, h, copied, size) && CopyTemp(w, w->cabData, h, copied, size);
  std::int32_t real = ok ? w->seek(h, 0, 2, &err, w->user) : -1;
  ok = ok && real >= 0 && w->seek(h, 0, 0, &err, w->user) == 0 && WriteAll(w, h, "MSCF", 4);
  ok = w->close(h, &err, w->user) == 0 && ok;
  if (!ok) {
    w->remove(path, &err, w->user);
    return Fail(w, kWErrCabinetFile, err);
  }
  w->index++;
  std::strcpy(w->prevCabinet, w->current.cabinetName);
  std::strcpy(w->prevDisk, w->current.diskName);
  w->hasPrevious = true;
  w->hasNext = false;
  w->nextCabinet[0] = w->nextDisk[0] = 0;
  w->folders = w->files = 0;
  if (!FreshCabinetFiles(w)) return false;
  std::int32_t answer = 0;
  if (!Report(w, 2, w->estimated, static_cast<std::uint32_t>(real), &answer)) return false;
  w->current.maxCabinetSize -= static_cast<std::uint32_t>(answer);
  return true;
}

// Asks for the next cabinet: this one ends, the names move on.
bool BeginNextCabinet(CabWriter* w, WNextCabinetFn nextCabinet, std::uint32_t& sum) {
  if (w->hasNext)
    sum -= static_cast<std::uint32_t>(std::strlen(w->nextCabinet) + std::strlen(w->nextDisk) + 2);
  w->next = w->current;
  w->next.cabinetNumber++;
  if (!nextCabinet || nextCabinet(&w->next, sum, w->user) == -1) return Fail(w, kWErrAborted);
  w->next.cabinetName[255] = w->next.cabinetPath[255] = w->next.diskName[255] = 0;
  std::strcpy(w->nextCabinet, w->next.cabinetName);
  std::strcpy(w->nextDisk, w->next.diskName);
  w->hasNext = true;
  if (w->next.maxCabinetSize == 0) w->next.maxCabinetSize = kDefaultMaxSize;
  return true;
}

void MoveToNextCabinet(CabWriter* w) {
  std::uint32_t reduced = w->current.maxCabinetSize;
  if (reduced != 0 && w->next.diskNumber == w->current.diskNumber) w->next.maxCabinetSize = reduced;
  w->current = w->next;
  w->folderIndex = 0;
}

// Sum of everything the cabinet would hold with this folder in it.
std::uint32_t CabinetSum(const CabWriter* w) {
  return w->folderFiles.size + w->headerSize + w->cabFiles.size + w->folderRecordSize +
         w->folderData.size + w->cabFolders.size + w->cabData.size + NameBytes(w);
}

// Records of empty files only: they join the cabinet's last folder (a folder without data
// blocks is refused by some readers).
bool PlaceEmptyFiles(CabWriter* w) {
  bool ok = RewindTemp(w, w->folderFiles);
  for (std::uint32_t at = 0; ok && at < w->folderFiles.size;) {
    std::uint8_t* rec = w->buffer;
    ok = ReadTemp(w, w->folderFiles, rec, 16);
    std::uint32_t nameLen = 0;
    while (ok && (ok = ReadTemp(w, w->folderFiles, rec + 16 + nameLen, 1)) && rec[16 + nameLen] != 0)
      if (++nameLen > 255) ok = Fail(w, kWErrTempFile);
    if (!ok) break;
    at += 16 + nameLen + 1;
    if (w->filePlaced &&
        w->filePlaced(&w->current, reinterpret_cast<char*>(rec + 16), 0, false, w->user) == -1)
      return Fail(w, kWErrAborted);
    PutLe32(rec + 4, w->lastFolderEnd);  // behind the last file of that folder
    PutLe16(rec + 8, w->folderIndex - 1);
    ok = WriteTemp(w, w->cabFiles, rec, 16 + nameLen + 1);
    w->files++;
  }
  if (!ok) return false;
  w->folderFileCount = 0;
  return ResetTemp(w, w->folderFiles);
}

// Whether the records of a folder of empty files fit beside the cabinet's folders (the last
// cabinet names no next one). When they would leave it nearly full, the next cabinet's names are
// asked for first and counted, as a later folder that does not fit makes this cabinet name them.
bool EmptyFilesFit(CabWriter* w, WNextCabinetFn nextCabinet, bool last, bool& fit) {
  auto room = [w, last] {
    std::int64_t names = last && w->hasNext ? std::strlen(w->nextCabinet) + std::strlen(w->nextDisk) + 2 : 0;
    return static_cast<std::int64_t>(w->current.maxCabinetSize) - (CabinetSum(w) - w->folderRecordSize) + names;
  };
  std::int64_t left = room();
  if (!last && !w->hasNext && left >= 0 && left <= kMostNextNameBytes) {
    std::uint32_t sum = CabinetSum(w);
    if (!BeginNextCabinet(w, nextCabinet, sum)) return false;
    left = room();
  }
  fit = left >= 0;
  return true;
}

// Places the folder into the cabinet (and, when it does not fit, the rest into the next ones).
// A folder that holds only empty files joins the cabinet's last folder, or stays open for the
// next file unless the cabinet is being finished.
bool CloseFolder(CabWriter* w, WNextCabinetFn nextCabinet, WStatusFn status, bool askNext,
                 bool last = false) {
  w->status = status;
  if (w->encoder.Active()) {
    int rc = w->encoder.Finish();
    if (rc != 0) return EncoderFailed(w, rc);
  }
  if (w->folderData.size == 0 && w->folderFiles.size > 0) {
    if (w->folders > 0 && !askNext) {
      bool fit = false;
      if (!EmptyFilesFit(w, nextCabinet, last, fit)) return false;
      if (fit) return PlaceEmptyFiles(w);
    }
    if (!last && !askNext) return true;
  }
  const std::uint32_t folderEnd = w->folderBytes;
  w->folderBytes = 0;
  std::uint32_t uncPlaced = 0;
  bool continued = false;  // the folder began in an earlier cabinet
  for (;;) {
    if (w->folderData.size == 0 && w->folderFiles.size == 0) return true;
    if (w->folderFileCount > 0xFFFF) return Fail(w, kWErrCabinetFile);
    std::uint32_t sum = CabinetSum(w);
    if (!Report(w, 1, 0, sum)) return false;
    std::int64_t room = static_cast<std::int64_t>(w->current.maxCabinetSize) - sum;
    // A cabinet that this folder leaves nearly full may still have to name a next cabinet when
    // a later folder does not fit: the names are asked for now, so that they are counted.
    if (!last && !askNext && !w->hasNext && room > 0 && room <= kMostNextNameBytes) {
      if (!BeginNextCabinet(w, nextCabinet, sum)) return false;
      sum = CabinetSum(w);
      room = static_cast<std::int64_t>(w->current.maxCabinetSize) - sum;
    }
    // Blocks are placed while they end strictly below the room, so without room to spare the
    // last one would not fit: the cabinet ends then too.
    bool ends = room <= 0 || askNext || w->folderBlocks > 0xFFFF ||
                w->files + w->folderFileCount > 0xFFFF;
    // What does not fit goes to two more temporary files, the rest of the folder.
    TempFile overData, overFiles;
    overData.handle = overFiles.handle = -1;
    auto dropOver = [&] {
      CloseTemp(w, overData);
      CloseTemp(w, overFiles);
    };
    if (ends) {
      if (!OpenTemp(w, overData) || !OpenTemp(w, overFiles) ||
          !BeginNextCabinet(w, nextCabinet, sum)) {
        dropOver();
        return false;
      }
      w->estimated = sum;
      room = static_cast<std::int64_t>(w->current.maxCabinetSize) - sum -
             static_cast<std::int64_t>(std::strlen(w->nextCabinet) + std::strlen(w->nextDisk) + 2);
    }
    if (w->folderData.size == 0 && room < 0) {
      // Records of empty files only, and they do not fit: the cabinet ends without them.
      dropOver();
      if (continued || w->folders == 0) return Fail(w, kWErrCabinetFile);
      if (!WriteCabinet(w)) return false;
      MoveToNextCabinet(w);
      continue;
    }

    // Data blocks: whole while they end below the room, then one split, the rest left over.
    std::uint32_t firstBlock = w->cabData.size;
    std::uint32_t blocksHere = 0, placed = 0, copied = 0, overBlocks = 0, overFileCount = 0;
    const std::int64_t space = static_cast<std::int64_t>(w->folderData.size) + room;
    const std::uint32_t hs = w->blockHeaderSize;
    bool over = false;
    bool ok = RewindTemp(w, w->folderData);
    for (std::uint32_t at = 0; ok && at < w->folderData.size;) {
      ok = ReadTemp(w, w->folderData, w->buffer, hs);
      std::uint32_t csize = ok ? GetLe16(w->buffer + 4) : 0;
      std::uint32_t usize = ok ? GetLe16(w->buffer + 6) : 0;
      ok = ok && ReadTemp(w, w->folderData, w->buffer + hs, csize);
      if (!ok) break;
      at += hs + csize;
      std::uint8_t* data = w->buffer + hs;
      bool mayPlace = !over && blocksHere < 0xFFFF;
      if (!ends && !(mayPlace && placed + hs + csize < space)) {
        ok = Fail(w, kWErrCabinetFile);  // without an end of the cabinet everything fits
        break;
      }
      if (mayPlace && placed + hs + csize < space) {
        PutLe32(w->buffer, CabinetChecksum(w->buffer + 4, hs - 4, CabinetChecksum(data, csize, 0)));
        ok = WriteTemp(w, w->cabData, w->buffer, hs + csize);
        blocksHere++;
        placed += hs + csize;
        uncPlaced += usize;
      } else if (mayPlace && placed + hs + 1 < space && csize > 1) {
        std::uint32_t part = static_cast<std::uint32_t>(space - placed - hs - 1);
        if (part >= csize) part = csize - 1;
        std::uint8_t head[8 + 255] = {};
        PutLe16(head + 4, part);
        PutLe16(head + 6, 0);
        PutLe32(head, CabinetChecksum(head + 4, hs - 4, CabinetChecksum(data, part, 0)));
        ok = WriteTemp(w, w->cabData, head, hs) && WriteTemp(w, w->cabData, data, part);
        blocksHere++;
        placed += hs + part;
        std::memset(head, 0, sizeof head);
        PutLe16(head + 4, csize - part);
        PutLe16(head + 6, usize);
        ok = ok && WriteTemp(w, overData, head, hs) && WriteTemp(w, overData, data + part, csize - part);
        overBlocks++;
        over = true;
      } else {
        PutLe32(w->buffer, 0);
        ok = WriteTemp(w, overData, w->buffer, hs + csize);
        overBlocks++;
        over = true;
      }
      copied += hs + csize;
      if (ok) ok = Report(w, 1, copied, sum);
    }
    if (!ok) {
      dropOver();
      return false;
    }
    if (blocksHere == 0 && w->folderData.size > 0) {
      // Not one byte of it fits: only a cabinet that holds other folders can end without it.
      dropOver();
      if (continued || w->folders == 0 || !ends) return Fail(w, kWErrCabinetFile);
      if (!WriteCabinet(w)) return false;
      MoveToNextCabinet(w);
      continue;
    }
    std::uint8_t record[8 + 255] = {};
    PutLe32(record, firstBlock);
    PutLe16(record + 4, blocksHere);
    PutLe16(record + 6, w->encoder.Type());
    if (!WriteTemp(w, w->cabFolders, record, w->folderRecordSize)) {
      dropOver();
      return false;
    }
    w->folders++;

    // File records: a file that ends beyond the placed bytes continues in the next cabinet.
    ok = RewindTemp(w, w->folderFiles);
    for (std::uint32_t at = 0; ok && at < w->folderFiles.size;) {
      std::uint8_t* rec = w->buffer;
      ok = ReadTemp(w, w->folderFiles, rec, 16);
      std::uint32_t nameLen = 0;
      while (ok) {
        ok = ReadTemp(w, w->folderFiles, rec + 16 + nameLen, 1);
        if (!ok || rec[16 + nameLen] == 0) break;
        if (++nameLen > 255) ok = Fail(w, kWErrTempFile);
      }
      if (!ok) break;
      std::uint32_t recLen = 16 + nameLen + 1;
      at += recLen;
      std::uint32_t fsize = GetLe32(rec), offset = GetLe32(rec + 4);
      std::uint16_t idx = GetLe16(rec + 8);
      bool fromPrevious = idx == kContinuedFromPrevious || idx == kContinuedBoth;
      if (w->filePlaced &&
          w->filePlaced(&w->current, reinterpret_cast<char*>(rec + 16),
                        static_cast<std::int32_t>(fsize), fromPrevious, w->user) == -1) {
        ok = Fail(w, kWErrAborted);
        break;
      }
      if (!fromPrevious) idx = w->folderIndex;
      if (static_cast<std::uint64_t>(offset) + fsize > uncPlaced)
        idx = fromPrevious ? kContinuedBoth : kContinuedToNext;
      PutLe16(rec + 8, idx);
      ok = WriteTemp(w, w->cabFiles, rec, recLen);
      w->files++;
      if (ok && !ends && idx >= kContinuedToNext) ok = Fail(w, kWErrCabinetFile);
      if (ok && (idx == kContinuedToNext || idx == kContinuedBoth)) {
        PutLe16(rec + 8, kContinuedFromPrevious);
        ok = WriteTemp(w, overFiles, rec, recLen);
        overFileCount++;
      }
    }
    if (!ok) {
      dropOver();
      return false;
    }
    if (!ends) {
      w->folderIndex++;
      w->lastFolderEnd = folderEnd;
      w->folderBlocks = w->folderFileCount = 0;
      return ResetTemp(w, w->folderData) && ResetTemp(w, w->folderFiles);
    }
    // The cabinet ends here: what was left over is the folder's rest.
    bool swapped = CloseTemp(w, w->folderData) && CloseTemp(w, w->folderFiles);
    w->folderData = overData;
    w->folderFiles = overFiles;
    if (!swapped) return false;
    w->folderBlocks = overBlocks;
    w->folderFileCount = overFileCount;
    if (!WriteCabinet(w)) return false;
    MoveToNextCabinet(w);
    continued = true;
    askNext = false;
  }
}

}  // namespace

CabWriter* CabWriterCreate(CabinetError* error, WFilePlacedFn filePlaced, AllocFn alloc,
                           FreeFn free, WOpenFn open, WReadFn read, WWriteFn write,
                           WCloseFn close, WSeekFn seek, WDeleteFn remove, WTempNameFn tempName,
                           const CabinetParams* params, void* user) {
  void* mem = alloc(sizeof(CabWriter));
  if (!mem) {
    error->code = kWErrNoMemory;
    error->extra = 0;
    error->flag = 1;
    return nullptr;
  }
  std::memset(mem, 0, sizeof(CabWriter));
  auto* w = new (mem) CabWriter;
  w->error = error;
  w->user = user;
  w->alloc = alloc;
  w->free = free;
  w->open = open;
  w->read = read;
  w->write = write;
  w->close = close;
  w->seek = seek;
  w->remove = remove;
  w->tempName = tempName;
  w->filePlaced = filePlaced;
  w->folderData.handle = w->folderFiles.handle = -1;
  w->cabData.handle = w->cabFiles.handle = w->cabFolders.handle = -1;
  w->current = *params;
  w->current.diskName[255] = w->current.cabinetName[255] = w->current.cabinetPath[255] = 0;
  if (w->current.maxCabinetSize == 0) w->current.maxCabinetSize = kDefaultMaxSize;
  w->current.headerReserve &= 0xFFFF;
  w->current.folderReserve &= 0xFF;
  w->current.dataReserve &= 0xFF;
  bool reserves = w->current.headerReserve || w->current.folderReserve || w->current.dataReserve;
  w->headerExtra = reserves ? w->current.headerReserve + 4 : 0;
  w->headerSize = w->headerExtra + 36;
  w->folderRecordSize = w->current.folderReserve + 8;
  w->blockHeaderSize = w->current.dataReserve + 8;
  w->buffer = static_cast<std::uint8_t*>(alloc(8 + 255 + 65536));
  if (!w->buffer) {
    Fail(w, kWErrNoMemory);
    CabWriterDestroy(w);
    return nullptr;
  }
  if (!OpenTemp(w, w->folderData) || !OpenTemp(w, w->folderFiles) || !OpenTemp(w, w->cabData) ||
      !OpenTemp(w, w->cabFiles) || !OpenTemp(w, w->cabFolders)) {
    CabWriterDestroy(w);
    return nullptr;
  }
  return w;
}

bool CabWriterAddFile(CabWriter* w, const char* source, const char* storedName, bool execute,
                      WNextCabinetFn nextCabinet, WStatusFn status, WOpenInfoFn openInfo,
                      std::uint16_t type) {
  w->status = status;
  if (!w->encoder.Active() || type != w->encoder.Type()) {
    if (!CloseFolder(w, nextCabinet, status, false)) return false;
    int rc = w->encoder.Start(type, w->alloc, w->free, StoreBlock, w);
    if (rc != 0) return Fail(w, rc == 5 ? kWErrCompressionType : rc == 3 ? kWErrNoMemory : kWErrCompressor);
  }
  std::size_t nameLen = std::strlen(storedName);
  if (nameLen == 0 || nameLen > 255) return Fail(w, kWErrOpenSource);
  std::uint16_t date = 0, time = 0, attributes = 0;
  int err = 0;
  int h = openInfo(source, &date, &time, &attributes, &err, w->user);
  if (h == -1) return Fail(w, kWErrOpenSource, err);
  if (execute) attributes |= 0x40;
  std::uint32_t offset = w->folderBytes;
  std::uint64_t size = 0;
  bool ok = true;
  for (;;) {
    std::uint32_t room = 0;
    std::uint8_t* at = w->encoder.InputRoom(&room);
    int n = w->read(h, at, room, &err, w->user);
    if (n < 0) {
      ok = Fail(w, kWErrReadSource, err);
      break;
    }
    if (n == 0) break;
    size += static_cast<std::uint32_t>(n);
    if (size + offset > 0xFFFFFFFFull) {
      ok = Fail(w, kWErrReadSource);
      break;
    }
    int rc = w->encoder.Commit(static_cast<std::uint32_t>(n));
    if (rc != 0) {
      ok = EncoderFailed(w, rc);
      break;
    }
    if (w->encoder.LastChunk() && (type & 0x0F) == 3 && !Report(w, 0, 0, w->encoder.LastChunk())) {
      ok = false;
      break;
    }
  }
  w->close(h, &err, w->user);
  if (!ok) return false;
  w->folderBytes = static_cast<std::uint32_t>(offset + size);
  std::uint8_t rec[16 + 256] = {};
  PutLe32(rec, static_cast<std::uint32_t>(size));
  PutLe32(rec + 4, offset);
  PutLe16(rec + 8, 0);
  PutLe16(rec + 10, date);
  PutLe16(rec + 12, time);
  PutLe16(rec + 14, attributes);
  std::memcpy(rec + 16, storedName, nameLen + 1);
  if (!WriteTemp(w, w->folderFiles, rec, static_cast<std::uint32_t>(16 + nameLen + 1))) return false;
  w->folderFileCount++;
  std::uint64_t compressed = static_cast<std::uint64_t>(w->folderData.size) + w->encoder.Pending();
  std::uint64_t total = static_cast<std::uint64_t>(w->folderFiles.size) + w->headerSize +
                        w->cabFiles.size + w->folderRecordSize + w->cabFolders.size +
                        w->cabData.size + compressed;
  if (compressed > w->current.folderThreshold || total > w->current.maxCabinetSize)
    return CloseFolder(w, nextCabinet, status, false);
  return true;
}

bool CabWriterFlushFolder(CabWriter* w, WNextCabinetFn nextCabinet, WStatusFn status) {
  return CloseFolder(w, nextCabinet, status, false);
}

bool CabWriterFlushCabinet(CabWriter* w, bool getNext, WNextCabinetFn nextCabinet,
                           WStatusFn status) {
  bool folderOpen = w->folderData.size || w->folderFiles.size || w->encoder.Buffered() ||
                    w->encoder.Pending();
  if (!CloseFolder(w, nextCabinet, status, getNext && folderOpen, true)) return false;
  if (getNext) {
    if (folderOpen) return true;  // written while the folder was closed
    std::uint32_t sum = CabinetSum(w);
    if (!BeginNextCabinet(w, nextCabinet, sum)) return false;
    w->estimated = sum;
    if (!WriteCabinet(w)) return false;
    MoveToNextCabinet(w);
    return true;
  }
  // The last cabinet names no next one, even when its names were asked for early.
  w->hasNext = false;
  w->nextCabinet[0] = w->nextDisk[0] = 0;
  w->estimated = CabinetSum(w);
  return WriteCabinet(w);
}

bool CabWriterDestroy(CabWriter* w) {
  if (!w) return true;
  bool ok = !w->error->flag;
  w->encoder.Stop();
  for (TempFile* t : {&w->folderData, &w->folderFiles, &w->cabData, &w->cabFiles, &w->cabFolders})
    if (!CloseTemp(w, *t)) ok = false;
  FreeFn free = w->free;
  if (w->buffer) free(w->buffer);
  w->~CabWriter();
  free(w);
  return ok;
}

}  // namespace cab
