// ZKZip32 writing: new archives, update, delete, comments and folders. An existing archive is
// never changed in place: a new one is written to a temporary file beside it and swapped in.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/win_codepage.h"
#include "platform/win_crt.h"
#include "platform/win_files.h"
#include "platform/win_time.h"
#include "zip_deflate.h"
#include "frame/sfx_box.h"
#include "zip_engine.h"

namespace zkzip {

namespace {

using frame::Arc;
using frame::SetStatus;
using frame::Status;

constexpr std::uint32_t kCopyStep = 65536;
constexpr std::uint16_t kStatusCommentTooLong = 9955;
constexpr std::uint16_t kStatusMainCommentTooLong = 9957;
constexpr std::uint16_t kStatusFolderExists = 8904;
constexpr std::uint16_t kStatusBadFolderName = 8906;
constexpr std::uint16_t kStatusNoFiles = 9967;
constexpr std::uint16_t kStatusNoRepairData = 9900;
constexpr std::size_t kMaxMainComment = 4096;
constexpr std::size_t kMaxEntryComment = 59;
constexpr std::size_t kMaxStoredName = 255;

struct CentralNode {
  ZipCentralHeader header;
  std::string name;  // stored form: OEM, '/' separators
};
using CentralNodeList = std::vector<CentralNode>;

// Handles of the running write.
struct WriteIo {
  win::HANDLE out = nullptr;
  win::HANDLE source = nullptr;
  win::HANDLE archive = nullptr;
  std::unique_ptr<ZipDeflater> z;
};
WriteIo g_w;

void CloseHandle(win::HANDLE& h) {
  if (frame::IsOpenHandle(h)) frame::ArcCloseFile(h);
  h = nullptr;
}

// 64-bit positions, so that archives up to 4 GiB keep their offsets.
// The write position; false (status 9977) where 32-bit offsets no longer reach: an archive of
// 4 GiB and more needs zip64 records.
bool Tell(win::HANDLE h, std::uint32_t& pos) {
  win::LARGE_INTEGER zero{}, now{};
  if (!win::SetFilePointerEx(h, zero, &now, win::FILE_CURRENT) || now.QuadPart < 0) return false;
  if (now.QuadPart > 0xFFFFFFFFll) {
    SetStatus(frame::kStatusTooLarge);
    return false;
  }
  pos = static_cast<std::uint32_t>(now.QuadPart);
  return true;
}

bool SeekEnd(win::HANDLE h) {
  win::LARGE_INTEGER zero{};
  return win::SetFilePointerEx(h, zero, nullptr, win::FILE_END) != 0;
}

// A write of exactly count bytes; a short one is an error (101, or 5 when failed outright).
bool WriteAll(win::HANDLE h, const void* data, std::uint32_t count, bool failIsAccess = false) {
  if (count == 0) return true;
  std::int32_t n = frame::ArcWriteFile(data, count, h);
  if (n == static_cast<std::int32_t>(count)) return true;
  SetStatus(n < 0 && failIsAccess ? frame::kStatusAccessDenied : frame::kStatusDiskFull);
  return false;
}

bool ReadAll(win::HANDLE h, void* data, std::uint32_t count) {
  if (count == 0) return true;
  if (frame::ArcReadFile(data, count, h) == static_cast<std::int32_t>(count)) return true;
  SetStatus(frame::kStatusAccessDenied);
  return false;
}

// Deflater I/O over the source and output handles and the frame's progress callback.
int DeflateRead(void*, void* buffer, std::uint32_t count) {
  return frame::ArcReadFile(buffer, count, g_w.source);
}
int DeflateWrite(void*, const void* buffer, std::uint32_t count) {
  return frame::ArcWriteFile(buffer, count, g_w.out);
}
int DeflateProgress(void*, int percent, int bytes) {
  const frame::CallbackSet& cb = frame::State().callbacks;
  return cb.progress ? cb.progress(cb.progressUser, percent, bytes) : 1;
}

// ---------------------------------------------------------------------------------------------
// Names

// The stored form of an entry name and the name's flag bits (bit 11 for a UTF-8 name); false
// (status 9963) when it does not fit 255 characters.
bool StoredName(const char* entryName, std::string& stored, std::uint16_t& flags) {
  std::string name = entryName ? entryName : "";
  bool unc = false;
  if (name.size() >= 2 && name[0] == '\\' && name[1] == '\\') {
    std::vector<char> buf(name.size() + 1);
    frame::StripUncRoot(name.c_str(), buf.data());
    name = buf.data();
    if (!name.empty() && name[0] == '\\') name.erase(0, 1);
    unc = true;
  }
  if (!unc) {
    if (!name.empty() && name[0] == '\\') name.erase(0, 1);
    if (name.size() >= 2 && name[1] == ':') name.erase(0, std::min<std::size_t>(3, name.size()));
    if (name.size() >= 2 && name[0] == '.' && name[1] == '.')
      name.erase(0, std::min<std::size_t>(3, name.size()));
  }
  const char* rel = frame::Settings().relativePath;
  if (rel[0]) name = std::string(rel) + "\\" + name;
  if (frame::OptionOn(arOptNoInputPath)) {
    bool folder = !name.empty() && name.back() == '\\';
    if (folder) name.pop_back();
    std::size_t slash = name.find_last_of('\\');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    if (!name.empty() && name.back() == '.') name.pop_back();
    if (folder) name += '\\';
  }
  if (name.size() > kMaxStoredName) {
    SetStatus(frame::kStatusCannotCreate);
    return false;
  }
  bool utf8 = false;
  stored = AnsiToStored(name, utf8);
  flags = utf8 ? kFlagUtf8Name : 0;
  for (char& c : stored)
    if (c == '\\') c = '/';
  return true;
}

// Listed (ANSI, '\') name to its stored form for a carried-over entry: UTF-8 again where its
// flags say so.
std::string StoredFromListed(const char* listed, std::uint32_t headerFlags) {
  bool utf8 = (headerFlags & kFlagUtf8Name) != 0;
  std::string stored = AnsiToStored(listed, utf8);
  for (char& c : stored)
    if (c == '\\') c = '/';
  return stored;
}

// ---------------------------------------------------------------------------------------------
// Headers and directories

// Version 2.3 made on FAT; an entry with a UTF-8 name as made on NTFS (same attributes), since
// readers take the names of FAT entries for OEM text whatever the flag says.
std::uint16_t MadeBy(std::uint16_t flags) { return (flags & kFlagUtf8Name) ? 0x0B17 : 23; }

bool WriteLocalHeader(ZipLocalHeader& h, const std::string& stored, std::uint16_t date,
                      std::uint16_t time) {
  const PackCounters& c = g_w.z->counters;
  h.signature = kLocalSignature;
  h.versionNeeded = 20;
  h.time = time;
  h.date = date;
  h.crc32 = ~c.crc;
  h.packedSize = c.packedCount;
  h.size = c.bytesTotal;
  h.nameLength = static_cast<std::uint16_t>(stored.size());
  h.extraLength = 0;
  std::vector<std::uint8_t> buf(sizeof h + stored.size());
  std::memcpy(buf.data(), &h, sizeof h);
  std::memcpy(buf.data() + sizeof h, stored.data(), stored.size());
  return WriteAll(g_w.out, buf.data(), static_cast<std::uint32_t>(buf.size()));
}

bool AddCentralNode(CentralNodeList& nodes, const ZipLocalHeader& l, const std::string& stored,
                    std::uint32_t offset, std::uint32_t attributes) {
  try {
    CentralNode n{};
    ZipCentralHeader& c = n.header;
    c.signature = kCentralSignature;
    c.versionMadeBy = MadeBy(l.flags);
    c.versionNeeded = l.versionNeeded;
    c.flags = l.flags;
    c.method = l.method;
    c.time = l.time;
    c.date = l.date;
    c.crc32 = l.crc32;
    c.packedSize = l.packedSize;
    c.size = l.size;
    c.nameLength = l.nameLength;
    c.extraLength = l.extraLength;
    c.externalAttributes = attributes;
    c.headerOffset = offset;
    n.name = stored;
    nodes.push_back(std::move(n));
  } catch (const std::bad_alloc&) {
    SetStatus(frame::kStatusNoMemory);
    return false;
  }
  return true;
}

// The central records of the entries a rewrite carries over, as the archive holds them: their
// name bytes, flags, extra fields and comments go into the new directory unchanged, only the
// local-header offset is set anew (and a comment that the operation replaces).
struct RawRecord {
  std::string head;     // central header, name and extra field
  std::string comment;  // as stored, or the replacement
};
struct RawRecords {
  std::map<const ArcEntryRecord*, RawRecord> byEntry;

  // Matches the listed records to the directory by their local-header offsets, in order.
  bool Load(const ArcFileList& list) {
    byEntry.clear();
    win::HANDLE h = frame::ArcOpenFile(Arc().archivePath, "r");
    if (!frame::IsOpenHandle(h)) return false;
    ZipSource src;
    std::multimap<std::uint32_t, RawRecord> found;
    bool ok = HandleSource(&h, src);
    if (ok) {
      ZipDirectory d;
      d.ReadCentralDirectory(src, [&](const CentralEntry& e) {
        const ZipCentralHeader& c = e.header;
        std::uint32_t at = e.extraPosition - c.nameLength - static_cast<std::uint32_t>(sizeof c);
        RawRecord r;
        r.head.resize(sizeof c + c.nameLength + c.extraLength);
        r.comment.resize(c.commentLength);
        if (!SeekTo(h, at) ||
            frame::ArcReadFile(r.head.data(), static_cast<std::uint32_t>(r.head.size()), h) !=
                static_cast<std::int32_t>(r.head.size()) ||
            (c.commentLength &&
             frame::ArcReadFile(r.comment.data(), c.commentLength, h) != c.commentLength)) {
          ok = false;
          return false;
        }
        found.emplace(e.headerOffset, std::move(r));
        return true;
      });
      ok = ok && d.status == 0;
    }
    frame::ArcCloseFile(h);
    if (!ok) return false;
    for (const ArcEntryRecord* r = list.first; r; r = r->next) {
      auto it = found.find(r->headerOffset);
      if (it == found.end()) continue;
      byEntry[r] = std::move(it->second);
      found.erase(it);
    }
    return true;
  }
  RawRecord* Find(const ArcEntryRecord* r) {
    auto it = byEntry.find(r);
    return it == byEntry.end() ? nullptr : &it->second;
  }
};

CentralNode MakeCentralNode(const ArcEntryRecord& r) {
  CentralNode n{};
  n.name = StoredFromListed(r.name, r.headerFlags);
  ZipCentralHeader& c = n.header;
  c.signature = kCentralSignature;
  c.versionMadeBy = MadeBy(static_cast<std::uint16_t>(r.headerFlags));
  c.versionNeeded = static_cast<std::uint16_t>(r.version);
  c.flags = static_cast<std::uint16_t>(r.headerFlags);
  c.method = static_cast<std::uint16_t>(r.method);
  c.time = static_cast<std::uint16_t>(r.dosStamp & 0xFFFF);
  c.date = static_cast<std::uint16_t>(r.dosStamp >> 16);
  c.crc32 = r.crc32;
  c.packedSize = r.packedSize;
  c.size = r.size;
  c.nameLength = static_cast<std::uint16_t>(n.name.size());
  c.extraLength = r.extra ? static_cast<std::uint16_t>(r.extraLength) : 0;
  c.commentLength = r.comment ? static_cast<std::uint16_t>(r.commentLength) : 0;
  c.externalAttributes = r.attributes;
  c.headerOffset = r.headerOffset;
  return n;
}

bool WriteNode(const CentralNode& n, std::uint32_t& bytes) {
  if (!WriteAll(g_w.out, &n.header, sizeof n.header) ||
      !WriteAll(g_w.out, n.name.data(), static_cast<std::uint32_t>(n.name.size())))
    return false;
  bytes += static_cast<std::uint32_t>(sizeof n.header + n.name.size());
  return true;
}

// Carried-over records (isEntry set) in list order, byte for byte where raw holds them, then the
// new nodes, then the end record with the main comment of the listing (none when withComment
// is false). More entries than the end record counts are refused with 9978.
bool WriteCentralDirectory(const ArcFileList* list, const CentralNodeList& nodes, bool withComment,
                           RawRecords* raw = nullptr) {
  std::uint32_t start = 0;
  if (!Tell(g_w.out, start)) {
    if (Status() == 0) SetStatus(frame::kStatusDiskFull);
    return false;
  }
  std::uint32_t total = static_cast<std::uint32_t>(nodes.size());
  for (const ArcEntryRecord* r = list ? list->first : nullptr; r; r = r->next)
    if (r->isEntry) ++total;
  if (total > 0xFFFF) {
    SetStatus(frame::kStatusTooManyEntries);
    return false;
  }
  std::uint32_t bytes = 0;
  std::uint32_t count = 0;
  for (const ArcEntryRecord* r = list ? list->first : nullptr; r; r = r->next) {
    if (!r->isEntry) continue;
    if (RawRecord* rr = raw ? raw->Find(r) : nullptr) {
      ZipCentralHeader c;
      std::memcpy(&c, rr->head.data(), sizeof c);
      c.headerOffset = r->headerOffset;
      c.commentLength = static_cast<std::uint16_t>(rr->comment.size());
      std::memcpy(rr->head.data(), &c, sizeof c);
      if (!WriteAll(g_w.out, rr->head.data(), static_cast<std::uint32_t>(rr->head.size())) ||
          (!rr->comment.empty() &&
           !WriteAll(g_w.out, rr->comment.data(), static_cast<std::uint32_t>(rr->comment.size()))))
        return false;
      bytes += static_cast<std::uint32_t>(rr->head.size() + rr->comment.size());
      ++count;
      continue;
    }
    CentralNode n = MakeCentralNode(*r);
    if (!WriteNode(n, bytes)) return false;
    if (n.header.extraLength && !WriteAll(g_w.out, r->extra, n.header.extraLength)) return false;
    if (n.header.commentLength && !WriteAll(g_w.out, r->comment, n.header.commentLength)) return false;
    bytes += n.header.extraLength + n.header.commentLength;
    ++count;
  }
  for (const CentralNode& n : nodes) {
    if (!WriteNode(n, bytes)) return false;
    ++count;
  }
  const std::vector<char>& comment = Zip().dir.mainComment;
  ZipEndRecord e{};
  e.signature = kEndSignature;
  e.entriesOnDisk = e.entriesTotal = static_cast<std::uint16_t>(count);
  e.centralSize = bytes;
  e.centralOffset = start;
  e.commentLength = withComment ? static_cast<std::uint16_t>(comment.size()) : 0;
  if (!WriteAll(g_w.out, &e, sizeof e)) return false;
  return !e.commentLength || WriteAll(g_w.out, comment.data(), e.commentLength);
}

// ---------------------------------------------------------------------------------------------
// Traditional encryption of written entries

void MakeCryptHeader(std::uint32_t checkValue, std::uint8_t header[12]) {
  win::FILETIME now;
  win::GetSystemTimeAsFileTime(&now);
  std::uint64_t t = (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  auto seconds = static_cast<std::uint32_t>(t / 10000000ull);
  win::srand(seconds ^ 0x5A3C96E1u);
  CipherKeys& k = g_w.z->keys;
  const char* password = Arc().password;
  SeedCipherKeys(k, password);
  for (int n = 0; n < 10; ++n) {
    auto c = static_cast<std::uint8_t>((win::rand() >> 7) & 255);
    std::uint8_t s = CipherStreamByte(k);
    StepCipherKeys(k, c);
    header[n] = c ^ s;
  }
  SeedCipherKeys(k, password);
  for (int n = 0; n < 10; ++n) {
    std::uint8_t s = CipherStreamByte(k);
    StepCipherKeys(k, header[n]);
    header[n] ^= s;
  }
  for (int n = 10; n < 12; ++n) {
    std::uint8_t s = CipherStreamByte(k);
    auto c = static_cast<std::uint8_t>(checkValue >> (n == 10 ? 16 : 24));
    StepCipherKeys(k, c);
    header[n] = c ^ s;
  }
}

bool RewindSource() { return SeekTo(g_w.source, 0); }

bool WriteCipherHeader(std::uint32_t& checkValue) {
  std::vector<std::uint8_t> buf(kCopyStep);
  std::uint32_t crc = 0xFFFFFFFFu;
  for (;;) {
    std::int32_t n = frame::ArcReadFile(buf.data(), kCopyStep, g_w.source);
    if (n < 0) {
      SetStatus(frame::kStatusAccessDenied);
      return false;
    }
    if (n == 0) break;
    crc = Crc32Update(crc, buf.data(), static_cast<std::uint32_t>(n));
  }
  if (!RewindSource()) {
    SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  checkValue = ~crc;
  std::uint8_t header[12];
  MakeCryptHeader(checkValue, header);
  return WriteAll(g_w.out, header, 12);
}

bool CopyFileStored() {
  ZipDeflater& z = *g_w.z;
  std::unique_ptr<std::uint8_t[]> buf(new (std::nothrow) std::uint8_t[kCopyStep]);
  if (!buf) {
    SetStatus(frame::kStatusNoMemory);
    return false;
  }
  if (!RewindSource()) {
    SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  z.counters.crc = 0xFFFFFFFFu;
  z.counters.bytesDone = 0;
  for (;;) {
    std::int32_t n = frame::ArcReadFile(buf.get(), kCopyStep, g_w.source);
    if (n < 0) {
      SetStatus(frame::kStatusAccessDenied);
      return false;
    }
    if (n == 0) return true;
    auto got = static_cast<std::uint32_t>(n);
    z.counters.crc = Crc32Update(z.counters.crc, buf.get(), got);
    z.counters.bytesDone += got;
    z.lastStep = got;
    if (z.encryptionOn) EncryptBuffer(z.keys, buf.get(), got);
    if (!WriteAll(g_w.out, buf.get(), got, true)) return false;
  }
}

// ---------------------------------------------------------------------------------------------
// Entries

bool CompressOneFile(const char* sourcePath, const char* entryName, std::uint32_t attributes,
                     CentralNodeList& nodes) {
  ZipDeflater& z = *g_w.z;
  std::string stored;
  std::uint16_t nameFlags = 0;
  if (!StoredName(entryName, stored, nameFlags)) return false;
  g_w.source = frame::ArcOpenFile(sourcePath, "r");
  if (!frame::IsOpenHandle(g_w.source)) {
    g_w.source = nullptr;
    // The skip question is for a file that is gone; one that is there but cannot be read
    // fails the run, as with the other writers.
    if (frame::FileExists(sourcePath)) {
      SetStatus(frame::kStatusAccessDenied);
      return false;
    }
    return frame::AskSkipFile(sourcePath);
  }
  auto fail = [&] {
    CloseHandle(g_w.source);
    return false;
  };
  win::WORD date = 0, time = 0;
  frame::ArcGetFileDosTime(g_w.source, &date, &time);
  // Sizes of 4 GiB and more need zip64 records, which this writer does not make.
  win::LARGE_INTEGER size{};
  if (!frame::SourceSize32(g_w.source, nullptr)) return fail();
  win::GetFileSizeEx(g_w.source, &size);
  z.ResetPackCounters();
  z.status = 0;
  z.counters.crc = 0xFFFFFFFFu;
  z.counters.bytesTotal = static_cast<std::uint32_t>(size.QuadPart);
  ZipLocalHeader h{};
  h.flags = nameFlags;
  h.method = 8;
  std::uint32_t headerPos = 0;
  if (!Tell(g_w.out, headerPos)) {
    if (Status() == 0) SetStatus(frame::kStatusDiskFull);
    return fail();
  }
  if (z.counters.bytesTotal == 0) {
    h.method = 0;
    z.counters.packedCount = 0;
    bool ok = WriteLocalHeader(h, stored, date, time);
    CloseHandle(g_w.source);
    return ok && AddCentralNode(nodes, h, stored, headerPos, attributes);
  }
  if (!WriteLocalHeader(h, stored, date, time)) return fail();
  const bool encrypt = Arc().encryptOn && Arc().password[0];
  std::uint32_t checkValue = 0;
  z.encryptionOn = false;
  if (encrypt) {
    if (!WriteCipherHeader(checkValue)) return fail();
    h.flags |= 1;
    z.encryptionOn = true;
  }
  std::uint32_t dataPos = 0;
  if (!Tell(g_w.out, dataPos)) {
    if (Status() == 0) SetStatus(frame::kStatusDiskFull);
    return fail();
  }
  std::int32_t& rate = frame::State().arcerSettings[0].word[9];
  z.CompressFile(rate);
  if (z.status != 0) {
    SetStatus(z.status);
    return fail();
  }
  if (z.counters.outputExceedsInput) {
    std::uint32_t at = encrypt ? dataPos - 12 : dataPos;
    if (!SeekTo(g_w.out, at)) {
      SetStatus(frame::kStatusAccessDenied);
      return fail();
    }
    if (encrypt) {
      std::uint8_t header[12];
      MakeCryptHeader(checkValue, header);
      if (!WriteAll(g_w.out, header, 12)) return fail();
    }
    if (!CopyFileStored()) return fail();
    h.method = 0;
    z.counters.packedCount = z.counters.bytesTotal;
    if (!win::SetEndOfFile(g_w.out)) {
      SetStatus(frame::kStatusAccessDenied);
      return fail();
    }
  }
  CloseHandle(g_w.source);
  // A source that changed size while it was read would leave wrong sizes behind.
  if (z.counters.bytesDone != z.counters.bytesTotal) {
    SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  if (encrypt) z.counters.packedCount += 12;
  if (!SeekTo(g_w.out, headerPos)) {
    SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  if (!WriteLocalHeader(h, stored, date, time)) return false;
  if (!SeekEnd(g_w.out)) {
    SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  return AddCentralNode(nodes, h, stored, headerPos, attributes);
}

bool WriteFolderEntry(const char* entryName, std::uint32_t attributes, std::uint16_t date,
                      std::uint16_t time, CentralNodeList& nodes) {
  std::string stored;
  std::uint16_t nameFlags = 0;
  if (!StoredName(entryName, stored, nameFlags)) return false;
  ZipDeflater& z = *g_w.z;
  z.ResetPackCounters();
  z.counters.crc = 0xFFFFFFFFu;
  ZipLocalHeader h{};
  h.flags = nameFlags;
  std::uint32_t pos = 0;
  if (!Tell(g_w.out, pos)) {
    if (Status() == 0) SetStatus(frame::kStatusDiskFull);
    return false;
  }
  return WriteLocalHeader(h, stored, date, time) && AddCentralNode(nodes, h, stored, pos, attributes);
}

bool AddFolderFromDisk(const char* path, const char* entryName, std::uint32_t attributes,
                       CentralNodeList& nodes) {
  char plain[frame::kPathSize];
  frame::StripTrailingBackslash(path, plain);
  win::WIN32_FIND_DATAA fd{};
  win::HANDLE f = win::FindFirstFileA(plain, &fd);
  if (f == win::INVALID_HANDLE_VALUE) return frame::AskSkipFile(path);
  win::FindClose(f);
  win::FILETIME local;
  win::WORD date = 0, time = 0;
  if (win::FileTimeToLocalFileTime(&fd.ftLastWriteTime, &local))
    win::FileTimeToDosDateTime(&local, &date, &time);
  // Readers take an entry as a folder only by its closing '/'.
  std::string folderName = entryName;
  if (folderName.empty() || folderName.back() != '\\') folderName += '\\';
  return WriteFolderEntry(folderName.c_str(), attributes, date, time, nodes);
}

bool AddFolderEntry(const char* entryName, std::uint32_t attributes, CentralNodeList& nodes) {
  win::SYSTEMTIME st;
  win::GetLocalTime(&st);
  win::FILETIME ft;
  win::WORD date = 0, time = 0;
  if (win::SystemTimeToFileTime(&st, &ft)) win::FileTimeToDosDateTime(&ft, &date, &time);
  return WriteFolderEntry(entryName, attributes, date, time, nodes);
}

bool AllocCompressBuffers() {
  g_w.z.reset(new (std::nothrow) ZipDeflater);
  if (!g_w.z || !g_w.z->AllocDeflateBuffers() || !g_w.z->AllocOutputBuffer()) {
    g_w.z.reset();
    SetStatus(frame::kStatusNoMemory);
    return false;
  }
  g_w.z->io.read = DeflateRead;
  g_w.z->io.write = DeflateWrite;
  g_w.z->io.progress = frame::State().callbacks.progress ? DeflateProgress : nullptr;
  return true;
}

void FreeCompressBuffers() { g_w.z.reset(); }

// Source path and entry name of a mask node; false when too long (status 9963).
bool NodePaths(const FileMaskNode* node, std::string& source, std::string& entry) {
  char path[frame::kPathSize];
  if (!frame::MaskNodePath(node, path)) {
    SetStatus(frame::kStatusCannotCreate);
    return false;
  }
  entry = path;
  const char* input = frame::Settings().inputPath;
  source = (input[0] && !frame::OptionOn(arOptNoInputPath)) ? std::string(input) + entry : entry;
  if (source.size() > frame::kMaxPath) {
    SetStatus(frame::kStatusCannotCreate);
    return false;
  }
  return true;
}

void ReportName(const std::string& source, const std::string& entry) {
  const frame::CallbackSet& cb = frame::State().callbacks;
  if (cb.fileName) cb.fileName(cb.fileNameUser, source.c_str(), ("\\" + entry).c_str());
}

// Adds the files of the masks; kept names are left out. False ends the run (status set).
// added counts the nodes taken as added: every node but a missing file that the skip question
// passed over with 1.
bool AddMaskFiles(FileMaskList* masks, const FileMaskList* kept, CentralNodeList& nodes,
                  std::int32_t* added = nullptr) {
  for (const FileMaskNode* node = masks->first; node; node = node->next) {
    std::string source, entry;
    if (!NodePaths(node, source, entry)) return false;
    ReportName(source, entry);
    if (kept && frame::FindMaskForEntry(entry.c_str(), kept, nullptr)) continue;
    win::DWORD a = win::GetFileAttributesA(source.c_str());
    if (a == win::INVALID_FILE_ATTRIBUTES) {
      const frame::CallbackSet& cb = frame::State().callbacks;
      int answer = cb.skip ? cb.skip(cb.skipUser, source.c_str()) : 0;
      if (answer == 2) {
        SetStatus(frame::kStatusCancelled);
        return false;
      }
      if (answer != 1 && added) ++*added;
      ++frame::Arc().skippedSources;
      continue;
    }
    bool ok = (a & win::FILE_ATTRIBUTE_DIRECTORY)
                  ? AddFolderFromDisk(source.c_str(), entry.c_str(), a, nodes)
                  : CompressOneFile(source.c_str(), entry.c_str(), a, nodes);
    if (!ok) return false;
    if (added) ++*added;
  }
  return true;
}

void AddRecoveryRecords();

// Damage-protection records again after a successful change, when the archive had them or
// they are asked for.
void AfterRewrite(bool wasProtected);

// Damage protection goes onto a changed archive when it had it or it is asked for.
bool NeedsProtection(bool wasProtected) { return wasProtected || Arc().features.word[0] >= 1; }

// Adds the damage-protection records to a finished new archive before it goes in place, so
// that the archive changes in one step: the records are written into a second file beside the
// first, which then takes the first one's place. False (status set) when that failed.
bool ProtectBeforeCommit(frame::FileReplacement& file) {
  file.Close();
  char saved[frame::kPathSize];
  std::strcpy(saved, Arc().archivePath);
  std::strcpy(Arc().archivePath, file.TempPath());
  Zip().dir.Reset();
  AddRecoveryRecords();
  std::strcpy(Arc().archivePath, saved);
  Zip().dir.Reset();
  return Status() == 0;
}

void CreateNewArchive(FileMaskList* masks) {
  if (!masks || !masks->first) {
    SetStatus(kStatusNoFiles);
    return;
  }
  // Written beside the target and moved into place: a failure leaves nothing behind, and a
  // file that appeared meanwhile is never replaced. A self-extractor: the head in front, and
  // no damage-protection records behind a stamped head.
  const bool sfx = frame::SfxHeadPending();
  const bool stamped = frame::SfxStampPending();
  frame::FileReplacement archive;
  if (!archive.Begin(Arc().archivePath, frame::ReplaceKind::NewArchive)) return;
  g_w.out = archive.Handle();
  auto discard = [&] {
    FreeCompressBuffers();
    g_w.out = nullptr;
    archive.Discard();
  };
  if (!frame::WriteSfxHead(g_w.out)) return discard();
  if (!AllocCompressBuffers()) return discard();
  CentralNodeList nodes;
  std::int32_t added = 0;
  if (!AddMaskFiles(masks, nullptr, nodes, &added)) return discard();
  // A new archive of nothing but left-out files is not made.
  if (nodes.empty() && frame::EverySourceLeftOut(masks)) return discard();
  FreeCompressBuffers();
  Zip().dir.mainComment.clear();
  if (!WriteCentralDirectory(nullptr, nodes, false)) return discard();
  g_w.out = nullptr;
  if (!stamped && NeedsProtection(false) && !ProtectBeforeCommit(archive)) return;
  if (!archive.Commit()) return;
  Arc().newArchive = false;
  if (sfx) frame::SetSfxEntryCount(added);
}

// ---------------------------------------------------------------------------------------------
// Rewrites of an existing archive

struct Rewrite {
  frame::FileReplacement file;
  ArcFileList list{};
  bool haveList = false;
  RawRecords raw;  // the carried-over entries' central records as stored

  ~Rewrite() { Abort(); }

  bool CreateTemp() {
    if (!file.Begin(Arc().archivePath, frame::ReplaceKind::Archive)) return false;
    g_w.out = file.Handle();
    return true;
  }
  bool OpenArchive() {
    g_w.archive = frame::ArcOpenFile(Arc().archivePath, "r");
    if (!frame::IsOpenHandle(g_w.archive)) {
      g_w.archive = nullptr;
      SetStatus(frame::kStatusAccessDenied);
      return false;
    }
    return true;
  }
  bool wasProtected = false;
  // checked: the listing of BuildArcFileList, which also refuses records that no longer match.
  bool List(bool loadExtras, bool checked = true) {
    bool saved = Arc().loadEntryComments;
    Arc().loadEntryComments = loadExtras;
    FileMaskList all{};
    frame::AddFileMaskNode("*.*", &all, 0);
    if (checked) {
      ListZipChecked(&list, &all);
      wasProtected = Zip().protectedArchive;
    } else {
      ReadZipCentralDirectory(&list, &all);
      win::HANDLE h = frame::ArcOpenFile(Arc().archivePath, "r");
      std::uint32_t info = 0;
      wasProtected = frame::IsOpenHandle(h) && FindRecoveryInfo(h, info);
      CloseHandle(h);
    }
    frame::FreeMaskList(&all);
    Arc().loadEntryComments = saved;
    haveList = true;
    if (Status() != 0 && Status() != 9906) return false;
    if (!raw.Load(list)) {
      if (Status() == 0 || Status() == 9906) SetStatus(frame::kStatusAccessDenied);
      return false;
    }
    return true;
  }
  // Everything in front of the first entry, such as a self-extractor head, without old
  // damage-protection records.
  bool CopyArchivePrefix() {
    std::uint32_t first = Zip().dir.end.centralOffset + Zip().dir.prefixCorrection;
    for (const ArcEntryRecord* r = list.first; r; r = r->next)
      if (r->headerOffset < first) first = r->headerOffset;
    std::uint32_t info = 0;
    if (first > 0 && FindRecoveryInfo(g_w.archive, info) && info < first) first = info;
    return CopyBytes(0, first);
  }
  bool CopyBytes(std::uint32_t from, std::uint32_t count) {
    if (count == 0) return true;
    if (!SeekTo(g_w.archive, from)) {
      SetStatus(frame::kStatusAccessDenied);
      return false;
    }
    std::vector<std::uint8_t> buf(kCopyStep);
    while (count > 0) {
      std::uint32_t step = count < kCopyStep ? count : kCopyStep;
      std::int32_t n = frame::ArcReadFile(buf.data(), step, g_w.archive);
      if (n <= 0) {
        SetStatus(frame::kStatusAccessDenied);
        return false;
      }
      if (!WriteAll(g_w.out, buf.data(), static_cast<std::uint32_t>(n), true)) return false;
      count -= static_cast<std::uint32_t>(n);
    }
    return true;
  }
  bool CopyEntry(ArcEntryRecord* r) {
    std::uint32_t newOffset = 0;
    if (!Tell(g_w.out, newOffset)) {
      if (Status() == 0) SetStatus(frame::kStatusDiskFull);
      return false;
    }
    if (!SeekTo(g_w.archive, r->headerOffset)) {
      SetStatus(frame::kStatusAccessDenied);
      return false;
    }
    ZipLocalHeader h{};
    if (!ReadAll(g_w.archive, &h, sizeof h)) return false;
    if (h.signature != kLocalSignature) {
      SetStatus(kStatusBadData);
      return false;
    }
    if (!WriteAll(g_w.out, &h, sizeof h)) return false;
    std::uint32_t rest = static_cast<std::uint32_t>(h.nameLength) + h.extraLength;
    std::vector<std::uint8_t> names(rest);
    if (!ReadAll(g_w.archive, names.data(), rest) || !WriteAll(g_w.out, names.data(), rest)) return false;
    std::uint32_t left = r->packedSize;
    std::vector<std::uint8_t> buf(kCopyStep);
    while (left > 0) {
      std::uint32_t step = left < kCopyStep ? left : kCopyStep;
      std::int32_t n = frame::ArcReadFile(buf.data(), step, g_w.archive);
      if (n <= 0) {
        SetStatus(frame::kStatusAccessDenied);
        return false;
      }
      if (!WriteAll(g_w.out, buf.data(), static_cast<std::uint32_t>(n), true)) return false;
      left -= static_cast<std::uint32_t>(n);
    }
    r->headerOffset = newOffset;
    return true;
  }
  void Abort() {
    if (g_w.out == file.Handle()) g_w.out = nullptr;
    CloseHandle(g_w.out);
    CloseHandle(g_w.archive);
    CloseHandle(g_w.source);
    FreeCompressBuffers();
    file.Discard();
    if (haveList) frame::FreeEntryList(&list);
    haveList = false;
  }
  // The new file takes the archive's place (with damage protection added first when asked);
  // on failure the archive stays as it was.
  void Swap(bool protect = false) {
    g_w.out = nullptr;
    CloseHandle(g_w.archive);
    if (haveList) frame::FreeEntryList(&list);
    haveList = false;
    if (protect && !ProtectBeforeCommit(file)) return;
    if (file.Commit()) Zip().dir.Reset();
  }
};

void UpdateArchive(FileMaskList* masks) {
  Rewrite rw;
  if (!rw.CreateTemp()) return;
  if (!rw.List(true)) return;
  SetStatus(0);
  // An archive that holds more entries than the end record counts takes none.
  std::uint32_t entries = 0;
  for (const ArcEntryRecord* r = rw.list.first; r; r = r->next) entries += r->isEntry ? 1 : 0;
  if (entries > 0xFFFF) {
    SetStatus(frame::kStatusTooManyEntries);
    return;
  }
  if (!rw.OpenArchive() || !rw.CopyArchivePrefix()) return;
  FileMaskList kept{};
  struct KeptGuard {
    FileMaskList* l;
    ~KeptGuard() { frame::FreeMaskList(l); }
  } guard{&kept};
  for (ArcEntryRecord* r = rw.list.first; r && Status() == 0; r = r->next) {
    if (frame::FindMaskPathsForEntry(r->name, masks, nullptr, nullptr)) {
      char source[frame::kPathSize];
      if (frame::SourcePathForEntry(r->name, source) && frame::FileExists(source)) {
        int answer = frame::ConfirmReplaceEntry(r, r->name);
        if (answer == 2) {
          SetStatus(frame::kStatusCancelled);
          return;
        }
        if (answer == 1) {
          if (!rw.CopyEntry(r)) return;
          frame::AddFileMaskNode(r->name, &kept, 0);
          if (Status() != 0) return;
        } else {
          // Replaced: the new file is added behind the others.
          r->isEntry = 0;
        }
        continue;
      }
    }
    if (!rw.CopyEntry(r)) return;
  }
  if (Status() != 0) return;
  CloseHandle(g_w.archive);
  if (!AllocCompressBuffers()) return;
  CentralNodeList nodes;
  if (!AddMaskFiles(masks, &kept, nodes)) return;
  FreeCompressBuffers();
  if (!WriteCentralDirectory(&rw.list, nodes, true, &rw.raw)) return;
  rw.Swap(NeedsProtection(rw.wasProtected));
}

// CreateExeArc: the head, then the entries of the source rewritten behind it with their new
// offsets and the source's comment; damage-protection records again when the source had them
// or they are asked for (inside the range a stamp covers).
void WriteZipExe(const char* source, const char* work) {
  Rewrite rw;
  if (!rw.List(true)) return;
  SetStatus(0);
  if (!rw.OpenArchive()) return;
  g_w.out = frame::ArcOpenFile(work, "w");
  if (!frame::IsOpenHandle(g_w.out)) {
    g_w.out = nullptr;
    SetStatus(frame::kStatusAccessDenied);
    return;
  }
  if (!frame::WriteSfxHead(g_w.out)) return;
  for (ArcEntryRecord* r = rw.list.first; r; r = r->next)
    if (!rw.CopyEntry(r)) return;
  if (!WriteCentralDirectory(&rw.list, {}, true, &rw.raw)) return;
  rw.Abort();
  const bool wasProtected = rw.wasProtected;
  Zip().dir.Reset();
  char kept[frame::kPathSize];
  std::strcpy(kept, source);
  std::strcpy(Arc().archivePath, work);
  AfterRewrite(wasProtected);
  std::strcpy(Arc().archivePath, kept);
  Zip().dir.Reset();
}

void CompressZip(FileMaskList* masks) {
  SetStatus(0);
  if (Arc().newArchive)
    CreateNewArchive(masks);
  else
    UpdateArchive(masks);
}

void DeleteZip(FileMaskList* masks) {
  SetStatus(0);
  Rewrite rw;
  if (!rw.List(true)) return;
  SetStatus(0);
  if (!rw.CreateTemp() || !rw.OpenArchive() || !rw.CopyArchivePrefix()) return;
  const frame::CallbackSet& cb = frame::State().callbacks;
  for (ArcEntryRecord* r = rw.list.first; r; r = r->next) {
    if (frame::MatchFileMaskList(r->name, masks)) {
      std::string shown = std::string("\\") + r->name;
      if (cb.fileName) cb.fileName(cb.fileNameUser, shown.c_str(), shown.c_str());
      if (cb.progress && cb.progress(cb.progressUser, 100, 100) == 0) {
        SetStatus(frame::kStatusCancelled);
        return;
      }
      r->isEntry = 0;
    } else if (!rw.CopyEntry(r)) {
      return;
    }
  }
  if (!WriteCentralDirectory(&rw.list, {}, true, &rw.raw)) return;
  rw.Swap(NeedsProtection(rw.wasProtected));
}

void SetZipMainComment(const ArcComment* comment) {
  SetStatus(0);
  std::size_t length = comment && comment->text && comment->length > 0
                           ? static_cast<std::size_t>(comment->length)
                           : 0;
  if (length > kMaxMainComment) {
    SetStatus(kStatusMainCommentTooLong);
    return;
  }
  Rewrite rw;
  if (!rw.List(false)) return;
  SetStatus(0);
  std::vector<char> oem(length);
  if (length) win::CharToOemBuffA(comment->text, oem.data(), static_cast<win::DWORD>(length));
  if (!rw.CreateTemp() || !rw.OpenArchive()) return;
  // The whole archive up to its end record, then the new end record and comment.
  std::int64_t endPos = Zip().dir.endRecordPosition - 4;
  if (endPos < 0 || !rw.CopyBytes(0, static_cast<std::uint32_t>(endPos))) {
    if (Status() == 0) SetStatus(frame::kStatusAccessDenied);
    return;
  }
  ZipEndRecord e = Zip().dir.end;
  e.signature = kEndSignature;
  e.commentLength = static_cast<std::uint16_t>(length);
  if (!WriteAll(g_w.out, &e, sizeof e, true)) return;
  if (length && !WriteAll(g_w.out, oem.data(), static_cast<std::uint32_t>(length))) return;
  Zip().dir.mainComment = std::move(oem);
  rw.Swap(NeedsProtection(rw.wasProtected));
}

void SetZipFileComments(FileMaskList* masks, const ArcComment* comment) {
  SetStatus(0);
  std::size_t length = comment && comment->text && comment->length > 0
                           ? static_cast<std::size_t>(comment->length)
                           : 0;
  if (length > kMaxEntryComment) {
    SetStatus(kStatusCommentTooLong);
    return;
  }
  Rewrite rw;
  if (!rw.List(true) || Status() != 0) return;
  for (ArcEntryRecord* r = rw.list.first; r; r = r->next) {
    if (!frame::MatchFileMaskList(r->name, masks)) continue;
    std::free(r->comment);
    r->comment = nullptr;
    r->commentLength = 0;
    if (length) {
      r->comment = static_cast<char*>(std::malloc(length));
      if (!r->comment) {
        SetStatus(frame::kStatusNoMemory);
        return;
      }
      std::memcpy(r->comment, comment->text, length);
      r->commentLength = static_cast<std::int32_t>(length);
    }
    if (RawRecord* rr = rw.raw.Find(r)) rr->comment.assign(r->comment ? r->comment : "", length);
  }
  if (!rw.CreateTemp() || !rw.OpenArchive()) return;
  for (ArcEntryRecord* r = rw.list.first; r; r = r->next)
    if (!rw.CopyEntry(r)) return;
  if (!WriteCentralDirectory(&rw.list, {}, true, &rw.raw)) return;
  rw.Swap(NeedsProtection(rw.wasProtected));
}

bool IsValidFolderName(const char* name) {
  std::size_t n = std::strlen(name);
  if (n == 0 || n > frame::kMaxPath) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = name[i];
    if (c == '"') return false;
    if (i > 0 && std::strchr("*/:<>?\\|", c)) return false;
  }
  std::string base = name;
  std::size_t dot = base.find('.');
  if (dot != std::string::npos) base.erase(dot);
  char upper[frame::kPathSize];
  frame::StrUpperCopy(base.c_str(), upper);
  return std::strcmp(upper, "AUX") != 0 && std::strcmp(upper, "CON") != 0 &&
         std::strcmp(upper, "PRN") != 0;
}

void CreateZipDirectory(const char* folder) {
  SetStatus(0);
  if (!folder || !IsValidFolderName(folder)) {
    SetStatus(kStatusBadFolderName);
    return;
  }
  char name[frame::kPathSize + 1];
  if (!frame::AddBackslash(folder, name)) {
    SetStatus(kStatusBadFolderName);
    return;
  }
  Rewrite rw;
  if (!rw.CreateTemp()) return;
  if (!rw.List(true)) return;
  SetStatus(0);
  if (!rw.OpenArchive() || !rw.CopyArchivePrefix()) return;
  const char* rel = frame::Settings().relativePath;
  char wanted[2 * frame::kPathSize + 2];
  std::string full = rel[0] ? std::string(rel) + "\\" + name : std::string(name);
  frame::StrUpperCopy(full.c_str(), wanted);
  bool exists = false;
  for (const ArcEntryRecord* r = rw.list.first; r; r = r->next) {
    if (!(r->attributes & win::FILE_ATTRIBUTE_DIRECTORY)) continue;
    char upper[sizeof r->name];
    frame::StrUpperCopy(r->name, upper);
    if (std::strcmp(upper, wanted) == 0) exists = true;
  }
  if (exists) {
    SetStatus(kStatusFolderExists);
    return;
  }
  for (ArcEntryRecord* r = rw.list.first; r; r = r->next)
    if (!rw.CopyEntry(r)) return;
  CloseHandle(g_w.archive);
  if (!AllocCompressBuffers()) return;
  CentralNodeList nodes;
  bool ok = AddFolderEntry(name, win::FILE_ATTRIBUTE_DIRECTORY, nodes);
  FreeCompressBuffers();
  if (!ok || !WriteCentralDirectory(&rw.list, nodes, true, &rw.raw)) return;
  rw.Swap(NeedsProtection(rw.wasProtected));
}


// ---------------------------------------------------------------------------------------------
// Damage-protection records

void PutField(std::uint8_t* h, int o, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) h[o + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// One block of an entry, zero-padded to 512 bytes.
bool ReadEntryBlock(win::HANDLE h, std::uint32_t entry, std::uint32_t length, std::uint32_t k,
                    std::uint8_t* block) {
  std::memset(block, 0, kRecoveryBlock);
  std::uint64_t at = std::uint64_t{kRecoveryBlock} * k;
  std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(kRecoveryBlock, length - at));
  if (!SeekTo(h, static_cast<std::uint32_t>(entry + at)) ||
      frame::ArcReadFile(block, n, h) != static_cast<std::int32_t>(n)) {
    SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  return true;
}

bool ComputeRecoveryRecord(const ArcEntryRecord& r, std::uint32_t level, std::vector<RecoveryNode>& nodes) {
  RecoveryNode node{};
  if (!Tell(g_w.out, node.position)) {
    if (Status() == 0) SetStatus(frame::kStatusDiskFull);
    return false;
  }
  if (!WriteAll(g_w.out, node.header, kRecoveryHeaderSize)) return false;
  ZipLocalHeader lh{};
  if (!SeekTo(g_w.archive, r.headerOffset) || !ReadAll(g_w.archive, &lh, sizeof lh)) {
    SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  std::uint64_t length64 = std::uint64_t{30} + lh.nameLength + lh.extraLength + lh.packedSize;
  if (length64 > 0xFFFFFFFFull - r.headerOffset) {
    SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  const auto length = static_cast<std::uint32_t>(length64);
  std::uint64_t v = std::max<std::uint64_t>(1, length64 * level / 100);
  const auto parity = static_cast<std::uint32_t>((v + kRecoveryBlock - 1) / kRecoveryBlock);
  const std::uint32_t blocks = static_cast<std::uint32_t>((length64 + kRecoveryBlock - 1) / kRecoveryBlock);
  const std::uint32_t groups = blocks / parity;
  std::uint32_t crc = 0xFFFFFFFFu;
  std::vector<std::uint8_t> checks;
  checks.reserve(512);
  std::uint8_t block[kRecoveryBlock];
  auto flushChecks = [&] {
    crc = Crc32Update(crc, checks.data(), checks.size());
    bool ok = WriteAll(g_w.out, checks.data(), static_cast<std::uint32_t>(checks.size()));
    checks.clear();
    return ok;
  };
  for (std::uint32_t k = 0; k < blocks; ++k) {
    if (!ReadEntryBlock(g_w.archive, r.headerOffset, length, k, block)) return false;
    std::uint16_t c = RecoveryCheck(block, kRecoveryBlock);
    checks.push_back(static_cast<std::uint8_t>(c));
    checks.push_back(static_cast<std::uint8_t>(c >> 8));
    if (checks.size() == 512 && !flushChecks()) return false;
  }
  if (!checks.empty() && !flushChecks()) return false;
  std::uint8_t sum[kRecoveryBlock];
  for (std::uint32_t j = 0; j < parity; ++j) {
    std::memset(sum, 0, sizeof sum);
    auto add = [&](std::uint32_t k) {
      if (!ReadEntryBlock(g_w.archive, r.headerOffset, length, k, block)) return false;
      for (std::uint32_t i = 0; i < kRecoveryBlock; ++i) sum[i] ^= block[i];
      return true;
    };
    for (std::uint32_t i = 0; i < groups; ++i)
      if (!add(i * parity + j)) return false;
    if (blocks % parity > j && !add(groups * parity + j)) return false;
    crc = Crc32Update(crc, sum, sizeof sum);
    if (!WriteAll(g_w.out, sum, sizeof sum)) return false;
  }
  std::memcpy(node.header + 2, "ZK3RD", 5);
  PutField(node.header, 7, level);
  PutField(node.header, 11, blocks);
  PutField(node.header, 15, parity);
  PutField(node.header, 19, kRecoveryBlock);
  PutField(node.header, 23, r.headerOffset);
  PutField(node.header, 27, length);
  PutField(node.header, 31, r.attributes);
  PutField(node.header, 35, crc);
  nodes.push_back(node);
  return true;
}

void AddRecoveryRecords() {
  Rewrite rw;
  if (!rw.List(true, false) || Status() != 0) return;
  if (!rw.OpenArchive() || !rw.CreateTemp() || !rw.CopyArchivePrefix()) return;
  std::uint8_t info[kRecoveryHeaderSize] = {};
  std::memcpy(info + 2, "PK\x03\x03", 4);
  std::memcpy(info + 6, "Kompra 3 Damage Shieldrix", 25);
  PutField(info, 31, 30);
  std::uint16_t check = RecoveryCheck(info + 2, 37);
  info[0] = static_cast<std::uint8_t>(check);
  info[1] = static_cast<std::uint8_t>(check >> 8);
  if (!WriteAll(g_w.out, info, sizeof info)) return;
  std::int32_t& level = Arc().features.word[0];
  if (level < 1 || level > 5) level = 5;
  std::vector<RecoveryNode> nodes;
  for (const ArcEntryRecord* r = rw.list.first; r; r = r->next)
    if (!ComputeRecoveryRecord(*r, static_cast<std::uint32_t>(level), nodes)) return;
  std::size_t i = 0;
  for (ArcEntryRecord* r = rw.list.first; r; r = r->next, ++i) {
    if (!rw.CopyEntry(r)) return;
    PutField(nodes[i].header, 23, r->headerOffset);
  }
  if (!WriteCentralDirectory(&rw.list, {}, true, &rw.raw)) return;
  for (RecoveryNode& n : nodes) {
    std::uint16_t c = RecoveryCheck(n.header + 2, 37);
    n.header[0] = static_cast<std::uint8_t>(c);
    n.header[1] = static_cast<std::uint8_t>(c >> 8);
    if (!SeekTo(g_w.out, n.position)) {
      SetStatus(frame::kStatusAccessDenied);
      return;
    }
    if (!WriteAll(g_w.out, n.header, kRecoveryHeaderSize)) return;
  }
  rw.Swap();
}

void AfterRewrite(bool wasProtected) {
  if (Status() != 0) return;
  if (!NeedsProtection(wasProtected)) return;
  Zip().dir.endRecordPosition = -1;
  Zip().dir.endLoaded = false;
  AddRecoveryRecords();
}

void AddZipDamageShield() {
  SetStatus(0);
  AddRecoveryRecords();
}

void StripZipDamageShield() {
  SetStatus(0);
  Rewrite rw;
  if (!rw.List(true, false) || Status() != 0) return;
  if (!rw.OpenArchive()) return;
  std::uint32_t info = 0;
  if (!FindRecoveryInfo(g_w.archive, info)) {
    SetStatus(kStatusNoRepairData);
    return;
  }
  if (!rw.CreateTemp() || !rw.CopyBytes(0, info)) return;
  for (ArcEntryRecord* r = rw.list.first; r; r = r->next)
    if (!rw.CopyEntry(r)) return;
  if (!WriteCentralDirectory(&rw.list, {}, true, &rw.raw)) return;
  rw.Swap();
}


// ---------------------------------------------------------------------------------------------
// Repair from the damage-protection records

constexpr std::uint16_t kStatusRepairNewer = 9898;
constexpr std::uint16_t kStatusRepairDataBad = 9897;
constexpr std::uint16_t kStatusRepairImpossible = 9896;

struct RecordView {
  const RecoveryNode& n;
  std::uint32_t level() const { return RecoveryField(n.header, 7); }
  std::uint32_t blocks() const { return RecoveryField(n.header, 11); }
  std::uint32_t parity() const { return RecoveryField(n.header, 15); }
  std::uint32_t entry() const { return RecoveryField(n.header, 23); }
  std::uint32_t length() const { return RecoveryField(n.header, 27); }
  std::uint32_t attributes() const { return RecoveryField(n.header, 31); }
  std::uint32_t crc() const { return RecoveryField(n.header, 35); }
  std::uint64_t checksAt() const { return std::uint64_t{n.position} + kRecoveryHeaderSize; }
  std::uint64_t parityAt(std::uint32_t j) const {
    return checksAt() + 2ull * blocks() + std::uint64_t{kRecoveryBlock} * j;
  }
  // Fields that fit each other and the 32-bit file: otherwise the record is unusable.
  bool Sane() const {
    std::uint64_t need = (std::uint64_t{length()} + kRecoveryBlock - 1) / kRecoveryBlock;
    return RecoveryField(n.header, 19) == kRecoveryBlock && parity() >= 1 && parity() <= blocks() &&
           blocks() == need && parityAt(parity()) <= 0xFFFFFFFFull &&
           std::uint64_t{entry()} + length() <= 0xFFFFFFFFull;
  }
};

bool SeekTo64(win::HANDLE h, std::uint64_t at) {
  return at <= 0xFFFFFFFFull && SeekTo(h, static_cast<std::uint32_t>(at));
}

bool VerifyRecoveryData(const RecordView& v) {
  std::uint16_t stored = static_cast<std::uint16_t>(v.n.header[0] | v.n.header[1] << 8);
  if (stored != RecoveryCheck(v.n.header + 2, 37) || !v.Sane()) {
    SetStatus(kStatusRepairDataBad);
    return false;
  }
  if (!SeekTo64(g_w.archive, v.checksAt())) {
    SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  std::uint64_t left = 2ull * v.blocks() + std::uint64_t{kRecoveryBlock} * v.parity();
  std::vector<std::uint8_t> buf(16384);
  std::uint32_t crc = 0xFFFFFFFFu;
  while (left > 0) {
    auto step = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, buf.size()));
    std::int32_t n = frame::ArcReadFile(buf.data(), step, g_w.archive);
    if (n < 0) {
      SetStatus(frame::kStatusAccessDenied);
      return false;
    }
    if (n == 0) break;
    crc = Crc32Update(crc, buf.data(), static_cast<std::uint32_t>(n));
    left -= static_cast<std::uint32_t>(n);
  }
  if (crc != v.crc()) {
    SetStatus(kStatusRepairDataBad);
    return false;
  }
  return true;
}

// Stored checks and the damage map of an entry; false on a read failure.
bool MapDamagedBlocks(const RecordView& v, std::vector<std::uint16_t>& checks,
                      std::vector<std::uint8_t>& damaged) {
  const std::uint32_t n = v.blocks();
  std::vector<std::uint8_t> raw(2ull * n);
  if (!SeekTo64(g_w.archive, v.checksAt()) || !ReadAll(g_w.archive, raw.data(), 2 * n)) {
    SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  checks.assign(n, 0);
  damaged.assign(n, 0);
  std::uint8_t block[kRecoveryBlock];
  for (std::uint32_t k = 0; k < n; ++k) {
    checks[k] = static_cast<std::uint16_t>(raw[2 * k] | raw[2 * k + 1] << 8);
    if (!ReadEntryBlock(g_w.archive, v.entry(), v.length(), k, block)) return false;
    damaged[k] = RecoveryCheck(block, kRecoveryBlock) != checks[k];
  }
  return true;
}

bool RepairEntry(const RecordView& v, const std::vector<std::uint16_t>& checks,
                 const std::vector<std::uint8_t>& damaged) {
  const std::uint32_t n = v.blocks(), r = v.parity(), groups = n / r;
  std::vector<std::int64_t> slot(r, -1);
  for (std::uint32_t k = 0; k < n; ++k) {
    if (!damaged[k]) continue;
    if (slot[k % r] >= 0) {
      SetStatus(kStatusRepairImpossible);
      return false;
    }
    slot[k % r] = k;
  }
  if (!SeekEnd(g_w.out)) {
    SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  std::uint8_t block[kRecoveryBlock], sum[kRecoveryBlock];
  std::uint32_t remaining = v.length();
  for (std::uint32_t k = 0; k < n; ++k) {
    std::uint32_t c = std::min(remaining, kRecoveryBlock);
    if (damaged[k]) {
      std::uint32_t j = k % r;
      if (!SeekTo64(g_w.archive, v.parityAt(j)) || !ReadAll(g_w.archive, sum, kRecoveryBlock)) {
        SetStatus(frame::kStatusAccessDenied);
        return false;
      }
      auto fold = [&](std::uint32_t m) {
        if (m == k) return true;
        if (!ReadEntryBlock(g_w.archive, v.entry(), v.length(), m, block)) return false;
        for (std::uint32_t i = 0; i < kRecoveryBlock; ++i) sum[i] ^= block[i];
        return true;
      };
      for (std::uint32_t i = 0; i < groups; ++i)
        if (!fold(r * i + j)) return false;
      if (n % r > j && !fold(r * groups + j)) return false;
      if (RecoveryCheck(sum, kRecoveryBlock) != checks[k]) {
        SetStatus(kStatusRepairImpossible);
        return false;
      }
      if (!WriteAll(g_w.out, sum, c)) return false;
    } else {
      if (!ReadEntryBlock(g_w.archive, v.entry(), v.length(), k, block)) return false;
      if (!WriteAll(g_w.out, block, c)) return false;
    }
    remaining -= c;
  }
  return true;
}

bool CopyIntactEntry(const RecordView& v) {
  if (!SeekTo(g_w.archive, v.entry())) {
    SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  std::vector<std::uint8_t> buf(16384);
  std::uint32_t left = v.length();
  while (left > 0) {
    std::uint32_t step = std::min<std::uint32_t>(left, 16384);
    std::int32_t n = frame::ArcReadFile(buf.data(), step, g_w.archive);
    if (n < 0) {
      SetStatus(frame::kStatusAccessDenied);
      return false;
    }
    if (n == 0) break;
    if (!WriteAll(g_w.out, buf.data(), static_cast<std::uint32_t>(n))) return false;
    left -= static_cast<std::uint32_t>(n);
  }
  return true;
}

int RestoreEntry(const RecordView& v) {
  if (!VerifyRecoveryData(v)) return 0;
  std::vector<std::uint16_t> checks;
  std::vector<std::uint8_t> damaged;
  if (!MapDamagedBlocks(v, checks, damaged)) return 0;
  bool any = std::find(damaged.begin(), damaged.end(), 1) != damaged.end();
  if (!any) return CopyIntactEntry(v) ? 1 : 0;
  return RepairEntry(v, checks, damaged) ? 1 : 0;
}

bool ListRestoredEntry(ArcFileList* kept, ArcFileList* lost, const RecordView& v, std::uint32_t q,
                       int written) {
  win::HANDLE h = written ? g_w.out : g_w.archive;
  std::uint32_t at = written ? q : v.entry();
  ArchiveStatus entryStatus = Status();
  ZipLocalHeader lh{};
  if (!SeekTo(h, at)) return false;
  if (frame::ArcReadFile(&lh, sizeof lh, h) != static_cast<std::int32_t>(sizeof lh)) {
    SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  char name[frame::kMaxName + 1] = {};
  std::uint32_t n = std::min<std::uint32_t>(lh.nameLength, frame::kMaxName);
  if (frame::ArcReadFile(name, n, h) != static_cast<std::int32_t>(n)) {
    SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  ArcFileList* list = written ? kept : lost;
  ArcEntryRecord* r = frame::AppendEntryRecord(list);
  if (!r) {
    SetStatus(frame::kStatusNoMemory);
    return false;
  }
  r->isEntry = 1;
  std::memcpy(r->name, name, n + 1);
  r->packedSize = lh.packedSize;
  r->size = lh.size;
  r->dosStamp = static_cast<std::uint32_t>(lh.date) << 16 | lh.time;
  r->attributes = v.attributes();
  r->encrypted = lh.flags & 1;
  r->version = lh.versionNeeded;
  r->headerOffset = written ? q : v.entry();
  r->headerFlags = lh.flags;
  r->method = lh.method;
  r->crc32 = lh.crc32;
  r->nameLength = lh.nameLength;
  r->reserved324 = entryStatus;
  return true;
}

void NamesToAnsi(ArcFileList* list) {
  for (ArcEntryRecord* r = list ? list->first : nullptr; r; r = r->next) {
    std::string ansi;
    StoredToAnsi(r->name, (r->headerFlags & kFlagUtf8Name) != 0, ansi);
    ansi.resize(std::min<std::size_t>(ansi.size(), frame::kMaxName));
    std::memcpy(r->name, ansi.c_str(), ansi.size() + 1);
  }
}

void RebuildDamagedArchive(const char* target, ArcFileList* kept, ArcFileList* lost) {
  g_w.archive = frame::ArcOpenFile(Arc().archivePath, "r");
  if (!frame::IsOpenHandle(g_w.archive)) {
    g_w.archive = nullptr;
    SetStatus(frame::kStatusAccessDenied);
    return;
  }
  std::uint32_t infoPos = 0;
  std::uint8_t info[kRecoveryHeaderSize];
  if (!FindRecoveryInfo(g_w.archive, infoPos)) {
    CloseHandle(g_w.archive);
    SetStatus(kStatusNoRepairData);
    return;
  }
  if (!SeekTo(g_w.archive, infoPos) || !ReadAll(g_w.archive, info, sizeof info)) {
    CloseHandle(g_w.archive);
    SetStatus(frame::kStatusAccessDenied);
    return;
  }
  if (static_cast<std::uint16_t>(info[0] | info[1] << 8) != RecoveryCheck(info + 2, 37)) {
    CloseHandle(g_w.archive);
    SetStatus(kStatusNoRepairData);
    return;
  }
  if (RecoveryField(info, 31) != 30) {
    CloseHandle(g_w.archive);
    SetStatus(kStatusRepairNewer);
    return;
  }
  std::vector<RecoveryNode> nodes;
  ScanRecoveryRecords(g_w.archive, infoPos, nodes);
  // Written beside the target and moved into place at the end, so that a failure leaves a
  // file of that name (even the damaged archive itself) as it was.
  frame::FileReplacement repaired;
  if (!repaired.Begin(target, frame::PathExists(target) ? frame::ReplaceKind::Archive
                                                        : frame::ReplaceKind::NewArchive)) {
    CloseHandle(g_w.archive);
    return;
  }
  g_w.out = repaired.Handle();
  auto end = [&] {
    g_w.out = nullptr;
    CloseHandle(g_w.archive);
    repaired.Discard();
  };
  const frame::CallbackSet& cb = frame::State().callbacks;
  std::size_t i = 0;
  for (const RecoveryNode& node : nodes) {
    ++i;
    SetStatus(0);
    std::uint32_t q = 0;
    if (!SeekEnd(g_w.out) || !Tell(g_w.out, q)) {
      SetStatus(frame::kStatusAccessDenied);
      return end();
    }
    RecordView v{node};
    int r = RestoreEntry(v);
    if (Status() == frame::kStatusNoMemory) return end();
    if (!ListRestoredEntry(kept, lost, v, q, r)) return end();
    if (cb.progress) {
      int percent = static_cast<int>(100 * i / nodes.size());
      if (cb.progress(cb.progressUser, percent, percent) == 0) {
        SetStatus(frame::kStatusCancelled);
        return end();
      }
    }
  }
  SetStatus(0);
  NamesToAnsi(kept);
  if (!SeekEnd(g_w.out)) {
    SetStatus(frame::kStatusAccessDenied);
    return end();
  }
  Zip().dir.mainComment.clear();
  if (!WriteCentralDirectory(kept, {}, false)) return end();
  g_w.out = nullptr;
  CloseHandle(g_w.archive);
  NamesToAnsi(lost);
  // The repaired archive, with damage protection, takes the target's place.
  if (!ProtectBeforeCommit(repaired) || !repaired.Commit()) return;
  Zip().dir.Reset();
}

void BuildZipUnDamaged(const char* path, ArcFileList* kept, ArcFileList* lost) {
  SetStatus(0);
  if (!path || !kept || !lost) {
    SetStatus(frame::kStatusAccessDenied);
    return;
  }
  std::string t = path;
  std::size_t slash = t.find_last_of("\\:/");
  std::size_t dot = t.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) t.erase(dot);
  t += ".zip";
  if (t.size() > frame::kMaxPath) {
    SetStatus(frame::kStatusCannotCreate);
    return;
  }
  RebuildDamagedArchive(t.c_str(), kept, lost);
}

}  // namespace

void InstallWriter(frame::EngineDef& d) {
  d.compress = CompressZip;
  d.sfxKind = kSfxKindZip;
  d.writeSfxArchive = CreateNewArchive;
  d.writeExeArchive = WriteZipExe;
  d.deleteFiles = DeleteZip;
  d.createDirectory = CreateZipDirectory;
  d.setMainComment = SetZipMainComment;
  d.setFileComments = SetZipFileComments;
  d.addDamageShield = AddZipDamageShield;
  d.stripDamageShield = StripZipDamageShield;
  d.buildUnDamaged = BuildZipUnDamaged;
}

}  // namespace zkzip
