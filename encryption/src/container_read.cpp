// Run state, the container's headers and searches, the open step and the listing.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "custra_core.h"
#include "platform/win_codepage.h"
#include "platform/win_files.h"

namespace custra {

namespace {

RunState g_run;
CipherState g_keys;
PackedIo g_io(g_keys);

}  // namespace

RunState& Run() { return g_run; }
CipherState& Keys() { return g_keys; }
PackedIo& Io() { return g_io; }

void CopyPassword(char* buffer, const char* text) {
  WipeBytes(buffer, 256);
  if (!text) return;
  std::size_t n = strnlen(text, 255);
  std::memcpy(buffer, text, n);
}

void WipePasswords() {
  RunState& r = g_run;
  WipeBytes(r.dataPassword, sizeof r.dataPassword);
  WipeBytes(r.headWritePassword, sizeof r.headWritePassword);
  WipeBytes(r.headReadPassword, sizeof r.headReadPassword);
  WipeBytes(&r.settings, sizeof r.settings);
  CipherWipe(g_keys);
}

void ResetRun(const HidSettings* settings) {
  RunState& r = g_run;
  WipePasswords();
  SetContainerPath("");
  r.newContainer = false;
  r.selfExtractorMode = false;
  r.headerEncryption = false;
  r.cipherKind = kCipherDes;
  r.markerOffset = 0;
  r.firstEntryOffset = 0;
  frame::Settings().relativePath[0] = '\0';
  if (!settings) return;
  r.headerEncryption = settings->headerEncryption == 1;
  r.cipherKind = static_cast<std::int32_t>(settings->cipherKind);
  CopyPassword(r.dataPassword, settings->password);
  if (strnlen(settings->headPassword, sizeof settings->headPassword) > 0) {
    CopyPassword(r.headWritePassword, settings->headPassword);
    CopyPassword(r.headReadPassword, settings->headPassword);
  }
}

// ---------------------------------------------------------------------------------------------
// Files

bool SeekTo(win::HANDLE h, std::uint64_t offset) {
  win::LARGE_INTEGER d;
  d.QuadPart = static_cast<std::int64_t>(offset);
  return win::SetFilePointerEx(h, d, nullptr, win::FILE_BEGIN) != 0;
}

bool TellPos(win::HANDLE h, std::uint64_t* offset) {
  win::LARGE_INTEGER d, now;
  d.QuadPart = 0;
  if (!win::SetFilePointerEx(h, d, &now, win::FILE_CURRENT)) return false;
  *offset = static_cast<std::uint64_t>(now.QuadPart);
  return true;
}

bool FileSize64(win::HANDLE h, std::uint64_t* size) {
  win::LARGE_INTEGER s;
  if (!win::GetFileSizeEx(h, &s) || s.QuadPart < 0) return false;
  *size = static_cast<std::uint64_t>(s.QuadPart);
  return true;
}

bool ReadExact(win::HANDLE h, void* buffer, std::uint32_t count) {
  return frame::ArcReadFile(buffer, count, h) == static_cast<std::int32_t>(count);
}

bool WriteExact(win::HANDLE h, const void* buffer, std::uint32_t count) {
  return frame::ArcWriteFile(buffer, count, h) == static_cast<std::int32_t>(count);
}

bool CopyBytes(win::HANDLE from, win::HANDLE to, std::uint64_t count, std::uint32_t piece) {
  std::vector<std::uint8_t> buffer(piece);
  while (count > 0) {
    std::uint32_t n = count < piece ? static_cast<std::uint32_t>(count) : piece;
    if (!ReadExact(from, buffer.data(), n)) {
      frame::SetStatus(frame::kStatusAccessDenied);
      return false;
    }
    if (!WriteExact(to, buffer.data(), n)) {
      frame::SetStatus(frame::kStatusDiskFull);
      return false;
    }
    count -= n;
  }
  return true;
}

bool CreateWorkFile(const char* besidePath, char* workPath, win::HANDLE* h) {
  *h = win::INVALID_HANDLE_VALUE;
  workPath[0] = '\0';
  if (!frame::MakeUniqueTempName(besidePath, workPath, true, kWorkExtension)) {
    frame::SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  *h = frame::ArcOpenFile(workPath, "b");
  if (*h == win::INVALID_HANDLE_VALUE) {
    win::DeleteFileA(workPath);
    workPath[0] = '\0';
    frame::SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  return true;
}

void DropWorkFile(win::HANDLE* h, const char* workPath) {
  if (frame::IsOpenHandle(*h)) win::CloseHandle(*h);
  *h = win::INVALID_HANDLE_VALUE;
  if (workPath && *workPath) win::DeleteFileA(workPath);
}

void SetContainerPath(const char* path) {
  std::strcpy(g_run.containerPath, path ? path : "");
  std::strcpy(frame::Arc().archivePath, g_run.containerPath);
}

// ---------------------------------------------------------------------------------------------
// Headers

std::uint32_t EntryHeaderCheck(const VeilorEntryHeader& h) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&h);
  return ~HeaderCrc32(0xFFFFFFFFu, bytes + 8, kEntryHeaderSize - 8);
}

void EncipherHeader(VeilorEntryHeader& h, const char* headPassword) {
  CipherSetEncryptKey(g_keys, headPassword, kCipherDes);
  CipherEncryptBuffer(g_keys, reinterpret_cast<std::uint8_t*>(&h), kEntryHeaderSize, kCipherDes);
}

bool DecipherHeader(const unsigned char* stored, VeilorEntryHeader& plain) {
  RunState& r = g_run;
  for (;;) {
    std::memcpy(&plain, stored, kEntryHeaderSize);
    CipherSetDecryptKey(g_keys, r.headReadPassword, kCipherDes);
    CipherDecryptBuffer(g_keys, reinterpret_cast<std::uint8_t*>(&plain), kEntryHeaderSize, kCipherDes);
    if (EntryHeaderCheck(plain) == plain.check) return true;
    if (!r.headKey) return false;
    WipeBytes(r.headReadPassword, sizeof r.headReadPassword);
    int answer = r.headKey(r.headKeyUser, r.headReadPassword, r.containerPath);
    r.headReadPassword[sizeof r.headReadPassword - 1] = '\0';
    if (answer == 0) {
      frame::SetStatus(frame::kStatusBadPassword);
      return false;
    }
  }
}

bool FindMainHeader(win::HANDLE h) {
  RunState& r = g_run;
  std::uint64_t length = 0;
  if (!SeekTo(h, 0)) {
    frame::SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  if (!FileSize64(h, &length)) {
    frame::SetStatus(kStatusBadLength);
    return false;
  }
  std::uint32_t n = length < kSearchSpan ? static_cast<std::uint32_t>(length) : kSearchSpan;
  std::vector<unsigned char> buffer(n);
  if (n > 0 && !ReadExact(h, buffer.data(), n)) {
    frame::SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  for (std::uint32_t i = 0; i + 24 < n; ++i) {
    if (std::memcmp(buffer.data() + i, kMarker, sizeof kMarker) != 0) continue;
    VeilorMainHeader m{};
    std::memcpy(&m, buffer.data() + i, std::min<std::uint32_t>(kMainHeaderSize, n - i));
    if (m.magic != kMagic || m.version != kFormatVersion) continue;
    r.markerOffset = i;
    if (m.flags & 1) r.headerEncryption = true;
    return true;
  }
  // A self-extracting container: behind one of the heads of the head container.
  for (std::uint64_t at : kSelfExtractorContainers) {
    VeilorMainHeader m{};
    if (at + kMainHeaderSize > length || !SeekTo(h, at) || !ReadExact(h, &m, kMainHeaderSize)) continue;
    if (std::memcmp(m.marker, kMarker, sizeof kMarker) != 0 || m.magic != kMagic ||
        m.version != kFormatVersion)
      continue;
    r.markerOffset = at;
    if (m.flags & 1) r.headerEncryption = true;
    return true;
  }
  return false;
}

bool FindFirstEntryHeader(win::HANDLE h) {
  RunState& r = g_run;
  std::uint64_t start = r.markerOffset + kMainHeaderSize, length = 0;
  if (!SeekTo(h, start) || !FileSize64(h, &length)) {
    frame::SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  std::uint64_t left = length > start ? length - start : 0;
  std::uint32_t n = left < kSearchSpan ? static_cast<std::uint32_t>(left) : kSearchSpan;
  std::vector<unsigned char> buffer(n);
  if (n > 0 && !ReadExact(h, buffer.data(), n)) {
    frame::SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  if (n < kEntryHeaderSize) return false;
  if (r.headerEncryption) {
    VeilorEntryHeader plain;
    if (!DecipherHeader(buffer.data(), plain)) return false;
    r.firstEntryOffset = start;
    return true;
  }
  for (std::uint32_t j = 0; j + kEntryHeaderSize <= n; ++j) {
    std::uint32_t check;
    std::memcpy(&check, buffer.data() + j + 4, 4);
    if (check != ~HeaderCrc32(0xFFFFFFFFu, buffer.data() + j + 8, kEntryHeaderSize - 8)) continue;
    // Bytes in front of the first header that could have held an entry are a header that
    // fails its check: the container is damaged, not one entry shorter.
    if (j >= kEntryHeaderSize) {
      frame::SetStatus(kStatusBadVersion);
      return false;
    }
    r.firstEntryOffset = start + j;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Open and list

void OpenContainer(const char* path, const HidSettings* settings) {
  RunState& r = g_run;
  frame::SetStatus(frame::kStatusOk);
  ResetRun(settings);
  if (!path || std::strlen(path) > frame::kMaxPath || !frame::FileExists(path)) {
    frame::SetStatus(frame::kStatusNotFound);
    r.newContainer = true;
    return;
  }
  SetContainerPath(path);
  win::HANDLE h = frame::ArcOpenFile(path, "r");
  if (h == win::INVALID_HANDLE_VALUE) {
    frame::SetStatus(frame::kStatusAccessDenied);
    return;
  }
  // Reading follows the container's flag; the settings' flag decides for new containers. A
  // container whose headers were enciphered without the flag opens when the settings ask.
  const bool asked = r.headerEncryption;
  r.headerEncryption = false;
  if (!FindMainHeader(h)) {
    win::CloseHandle(h);
    if (frame::Status() == frame::kStatusOk) frame::SetStatus(kStatusNoMainHeader);
    return;
  }
  bool found = FindFirstEntryHeader(h);
  if (!found && asked && !r.headerEncryption && frame::Status() == frame::kStatusOk) {
    r.headerEncryption = true;
    found = FindFirstEntryHeader(h);
  }
  if (!found) {
    win::CloseHandle(h);
    if (frame::Status() == frame::kStatusOk) frame::SetStatus(frame::kStatusBadPassword);
    return;
  }
  win::CloseHandle(h);
  frame::ResetCallbacks();
  frame::SetStatus(frame::kStatusOk);
}

namespace {

enum class HeaderRead { kEntry, kEnd, kFailed };

// Reads the entry header at offset. The listing ends cleanly only at the end of the file; a
// read error (5), a header cut short, failing its check or naming data past the end (9964)
// and a refused head password (9961) end it with a status.
HeaderRead ReadEntryHeader(win::HANDLE h, std::uint64_t offset, std::uint64_t fileSize,
                           VeilorEntryHeader& header) {
  if (offset == fileSize) return HeaderRead::kEnd;
  if (offset > fileSize || fileSize - offset < kEntryHeaderSize) {
    frame::SetStatus(kStatusBadVersion);
    return HeaderRead::kFailed;
  }
  unsigned char stored[kEntryHeaderSize];
  if (!SeekTo(h, offset) || !ReadExact(h, stored, kEntryHeaderSize)) {
    frame::SetStatus(frame::kStatusAccessDenied);
    return HeaderRead::kFailed;
  }
  if (g_run.headerEncryption) {
    if (!DecipherHeader(stored, header)) {
      if (frame::Status() == frame::kStatusOk) frame::SetStatus(kStatusBadVersion);
      return HeaderRead::kFailed;
    }
  } else {
    std::memcpy(&header, stored, kEntryHeaderSize);
    if (EntryHeaderCheck(header) != header.check) {
      frame::SetStatus(kStatusBadVersion);
      return HeaderRead::kFailed;
    }
  }
  // Another version, a cipher kind no reader knows, data beyond the end of the file.
  if (header.version != kFormatVersion || header.cipherKind < kCipherNone ||
      header.cipherKind > kCipherIdea ||
      offset + kEntryHeaderSize + header.packedSize > fileSize) {
    frame::SetStatus(kStatusBadVersion);
    return HeaderRead::kFailed;
  }
  header.name[sizeof header.name - 1] = '\0';
  return HeaderRead::kEntry;
}

}  // namespace

void BuildEntryList(ArcFileList* list, FileMaskList* masks) {
  if (!list) return;
  list->count = 0;
  list->first = list->last = nullptr;
  RunState& r = g_run;
  win::HANDLE h = r.containerPath[0] ? frame::ArcOpenFile(r.containerPath, "r")
                                     : win::INVALID_HANDLE_VALUE;
  std::uint64_t fileSize = 0;
  if (h == win::INVALID_HANDLE_VALUE || !FileSize64(h, &fileSize)) {
    if (h != win::INVALID_HANDLE_VALUE) win::CloseHandle(h);
    frame::SetStatus(frame::kStatusAccessDenied);
    return;
  }
  std::uint64_t cursor = r.firstEntryOffset;
  VeilorEntryHeader header;
  bool failed = false;
  while (cursor >= kMainHeaderSize) {
    HeaderRead got = ReadEntryHeader(h, cursor, fileSize, header);
    if (got != HeaderRead::kEntry) {
      failed = got == HeaderRead::kFailed;
      break;
    }
    char ansi[256];
    win::OemToCharBuffA(header.name, ansi, sizeof ansi);
    ansi[sizeof ansi - 1] = '\0';
    if (frame::MatchFileMaskList(ansi, masks)) {
      auto* copy = static_cast<char*>(std::malloc(sizeof header));
      ArcEntryRecord* rec = copy ? frame::AppendEntryRecord(list) : nullptr;
      if (!rec) {
        std::free(copy);
        frame::SetStatus(frame::kStatusNoMemory);
        failed = true;
        break;
      }
      std::memcpy(copy, &header, sizeof header);
      rec->isEntry = 1;
      std::strcpy(rec->name, ansi);
      rec->packedSize = header.packedSize;
      rec->size = header.size;
      rec->dosStamp = header.dosStamp;
      rec->attributes = header.attributes;
      rec->encrypted = header.cipherKind != kCipherNone ? 1 : 0;
      rec->version = static_cast<std::int32_t>(header.versionNeeded);
      rec->headerOffset = static_cast<std::uint32_t>(cursor);
      rec->method = header.cipherKind;
      rec->headerSize = static_cast<std::int32_t>(kEntryHeaderSize);
      rec->crc32 = header.crc32;
      rec->hostOs = static_cast<std::int32_t>(header.hostOs);
      rec->nameLength = static_cast<std::int32_t>(std::strlen(header.name));
      rec->reserved324 = static_cast<std::int32_t>(header.version);
      // The whole deciphered header, for callers that want more than the record holds.
      rec->extra = copy;
      rec->extraLength = static_cast<std::int32_t>(kEntryHeaderSize);
    }
    cursor += kEntryHeaderSize + static_cast<std::uint64_t>(header.packedSize);
    // Header offsets are 32-bit fields: entries beyond them cannot be listed.
    if (cursor > 0xFFFFFFFFu && cursor != fileSize) {
      frame::SetStatus(frame::kStatusTooLarge);
      failed = true;
      break;
    }
  }
  win::CloseHandle(h);
  // A listing that failed keeps its status: a change must not take it for the end.
  if (list->count == 0 && !failed) frame::SetStatus(kStatusNoMatch);
}

void FreeEntryList(ArcFileList* list) { frame::FreeEntryList(list); }

}  // namespace custra
