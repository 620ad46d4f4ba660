// ZKLha32: opening, listing, summary, extraction and test, new archives, update and delete.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "frame/sfx_box.h"
#include "lha_codec.h"
#include "lha_header.h"
#include "platform/win_codepage.h"
#include "platform/win_files.h"

namespace zklha {

namespace {

constexpr ArchiveStatus kStatusNotLha = 9965;
constexpr ArchiveStatus kStatusEmptyList = 9967;
constexpr ArchiveStatus kStatusLastDeleted = 9953;
constexpr ArchiveStatus kStatusNameTooLong = 9963;

struct LhaEngineState {
  std::uint32_t firstHeader = 0;
};
LhaEngineState g_lha;

void ResetLhaState() { g_lha = LhaEngineState{}; }

void Close(win::HANDLE& h) {
  if (frame::IsOpenHandle(h)) frame::ArcCloseFile(h);
  h = win::INVALID_HANDLE_VALUE;
}

bool SeekTo(win::HANDLE h, std::uint32_t position) {
  win::LARGE_INTEGER d;
  d.QuadPart = position;
  return win::SetFilePointerEx(h, d, nullptr, win::FILE_BEGIN) != 0;
}

std::int32_t HandleRead(void* user, void* buffer, std::uint32_t count) {
  return frame::ArcReadFile(buffer, count, *static_cast<win::HANDLE*>(user));
}
bool HandleSeek(void* user, std::uint32_t position) {
  return SeekTo(*static_cast<win::HANDLE*>(user), position);
}

// Codec I/O between two handles with the frame's progress report.
struct CodecIo {
  win::HANDLE in = win::INVALID_HANDLE_VALUE;
  win::HANDLE out = win::INVALID_HANDLE_VALUE;
};
std::int32_t IoRead(void* user, void* buffer, std::uint32_t count) {
  return frame::ArcReadFile(buffer, count, static_cast<CodecIo*>(user)->in);
}
std::int32_t IoWrite(void* user, const void* buffer, std::uint32_t count) {
  return frame::ArcWriteFile(buffer, count, static_cast<CodecIo*>(user)->out);
}
bool IoProgress(void*, std::uint32_t done, std::uint32_t total, std::uint32_t) {
  return frame::ReportProgress(done, total);
}
LhaIo MakeIo(CodecIo& c) {
  LhaIo io;
  io.user = &c;
  io.read = IoRead;
  io.write = IoWrite;
  io.progress = IoProgress;
  return io;
}

std::string AnsiToOem(const std::string& ansi) {
  std::string oem(ansi.size(), '\0');
  if (!ansi.empty()) win::CharToOemBuffA(ansi.c_str(), oem.data(), static_cast<win::DWORD>(ansi.size()));
  oem.resize(std::strlen(oem.c_str()));
  return oem;
}

std::string Upper(const std::string& s) {
  std::string u = s;
  if (!u.empty()) frame::StrUpperCopy(u.c_str(), u.data());
  return u;
}

// Sets an existing file (not a folder) to archive only: clears read-only, hidden and system.
void MakeLhaFileWritable(const char* path, const frame::TargetLook& look) {
  if (look.Exists() && !(look.attributes & win::FILE_ATTRIBUTE_DIRECTORY))
    win::SetFileAttributesA(path, win::FILE_ATTRIBUTE_ARCHIVE);
}

void MakeLhaFileWritable(const char* path) { MakeLhaFileWritable(path, frame::LookAtTarget(path)); }

void OpenLha(const char* path) {
  win::HANDLE h = frame::ArcOpenFile(path, "r");
  if (!frame::IsOpenHandle(h)) {
    frame::SetStatus(frame::kStatusAccessDenied);
    return;
  }
  std::int32_t size = frame::ArcGetFileSize(h);
  if (size < 0) {
    Close(h);
    frame::SetStatus(frame::kStatusBadHandle);
    return;
  }
  std::uint32_t count = std::min<std::uint32_t>(static_cast<std::uint32_t>(size), kHeaderSearchSize);
  std::vector<std::uint8_t> head(count);
  std::uint32_t got = 0;
  while (got < count) {
    std::int32_t n = frame::ArcReadFile(head.data() + got, count - got, h);
    if (n <= 0) break;
    got += static_cast<std::uint32_t>(n);
  }
  Close(h);
  if (got < count) {
    frame::SetStatus(frame::kStatusAccessDenied);
    return;
  }
  std::int64_t at = FindLhaHeader(head.data(), count);
  if (at < 0) {
    frame::SetStatus(kStatusNotLha);
    return;
  }
  g_lha.firstHeader = static_cast<std::uint32_t>(at);
  frame::Arc().firstFileHeaderOffset = static_cast<std::int32_t>(at);
  frame::Arc().sfxHeadSize = static_cast<std::int32_t>(at);
  frame::StoreArchivePath(path);
}

int VersionOf(const LhaHeader& h) {
  if (h.methodValue == 6) return 26;
  if (h.methodValue == 1 && h.level <= 1) return 13;
  return 21;
}

void FillRecord(ArcEntryRecord* r, const LhaHeader& h, const std::string& ansi) {
  r->isEntry = ansi.empty() ? 0 : 1;
  frame::SetEntryName(r, ansi.data(), ansi.size());
  r->packedSize = h.packedSize;
  r->size = h.size;
  r->dosStamp = h.stamp;
  r->attributes = h.attributes;
  if (h.folderEntry) r->attributes |= win::FILE_ATTRIBUTE_DIRECTORY;
  r->encrypted = 0;
  r->version = VersionOf(h);
  r->headerOffset = h.offset;
  r->method = h.methodValue;
  r->headerSize = static_cast<std::int32_t>(h.headerSize);
  r->crc32 = h.crc;
  r->hostOs = h.os;
  r->reserved316 = static_cast<std::int32_t>(h.extTotal);
  r->nameLength = static_cast<std::int32_t>(h.level <= 1 ? h.nameLength : ansi.size());
}

// Every header from the first one whose name matches the masks (null: all) into the list.
void ListLhaEntries(ArcFileList* list, const FileMaskList* masks) {
  list->count = 0;
  list->first = list->last = nullptr;
  win::HANDLE h = frame::ArcOpenFile(frame::Arc().archivePath, "r");
  if (!frame::IsOpenHandle(h)) {
    frame::SetStatus(frame::kStatusAccessDenied);
    return;
  }
  LhaSource src{&h, HandleRead, HandleSeek};
  std::uint32_t position = g_lha.firstHeader;
  for (;;) {
    LhaHeader hd;
    HeaderRead res = ReadLhaHeader(src, position, hd);
    if (res == HeaderRead::Error) {
      frame::SetStatus(frame::kStatusAccessDenied);
      break;
    }
    if (res == HeaderRead::End) break;
    std::string ansi = frame::OemNameToAnsi(hd.name.data(), hd.name.size());
    if (!masks || frame::MatchFileMaskList(ansi.c_str(), masks)) {
      ArcEntryRecord* r = frame::AppendEntryRecord(list);
      if (!r) {
        frame::SetStatus(frame::kStatusNoMemory);
        break;
      }
      FillRecord(r, hd, ansi);
    }
    std::uint64_t next = static_cast<std::uint64_t>(hd.offset) + hd.headerSize + hd.packedSize;
    if (next <= position || next > 0xFFFFFFFFu) break;
    position = static_cast<std::uint32_t>(next);
  }
  Close(h);
}

std::int32_t HostCode(std::int32_t os) {
  switch (os) {
    case 7: return 8;
    case '2': return 2;
    case 'M': return 1;
    case 'U': return 5;
    case 'm': return 6;
    case 'w': return 3;
    default: return 0;
  }
}

void BuildLhaSummary(ArcFileList* list) {
  ArcExtraInfo& s = frame::Arc().summary;
  std::memset(&s, 0, sizeof s);
  s.word[0] = 3;
  s.word[3] = 8;
  std::uint32_t packed = 0, unpacked = 0;
  for (ArcEntryRecord* r = list ? list->first : nullptr; r; r = r->next) {
    if (r->method == 6) s.word[3] = 32;
    if (r->version > 0) {
      s.word[1] = r->version / 10;
      s.word[2] = r->version % 10;
    }
    r->hostOs = HostCode(r->hostOs);
    s.word[8] = r->hostOs;
    packed += r->packedSize;
    unpacked += r->size;
    s.word[9]++;
  }
  s.word[10] = static_cast<std::int32_t>(packed);
  s.word[11] = static_cast<std::int32_t>(unpacked);
  s.word[12] = frame::ExtraInfoRatio(packed, unpacked);
}

void BuildLhaList(ArcFileList* list, FileMaskList* masks) { ListLhaEntries(list, masks); }

void GetLhaExtraInfo(ArcExtraInfo* out) {
  ArcFileList list{};
  FileMaskList masks{};
  if (!frame::AddFileMaskNode("*.*", &masks, 0)) return;
  frame::Arc().summaryRequest = true;
  frame::FrameBuildArcFileList(&list, &masks);
  frame::Arc().summaryRequest = false;
  frame::FreeEntryList(&list);
  frame::FreeMaskList(&masks);
  if (frame::Status() != frame::kStatusOk) return;
  if (out) std::memcpy(out, &frame::Arc().summary, sizeof(ArcExtraInfo));
}

// ---------------------------------------------------------------------------------------------
// Extraction and test

void ExtractLhaEntry(const ArcEntryRecord* r, CodecIo& io, std::uint16_t& crc) {
  frame::StartProgressItem();
  crc = 0;
  std::uint32_t ext = static_cast<std::uint32_t>(r->reserved316);
  std::uint32_t data = r->headerOffset + static_cast<std::uint32_t>(r->headerSize) + ext;
  std::uint32_t packed = r->packedSize > ext ? r->packedSize - ext : 0;
  if (r->method != 0 && r->method != 1 && r->method != 4 && r->method != 5 && r->method != 6) {
    frame::SetStatus(kStatusMethod);
    return;
  }
  if (!SeekTo(io.in, data)) {
    frame::SetStatus(frame::kStatusAccessDenied);
    return;
  }
  LhaIo lio = MakeIo(io);
  DecodeResult res = DecodeLhaEntry(r->method, lio, packed, r->size, frame::Arc().testMode);
  crc = res.crc;
  if (res.status != kStatusOk) {
    if (res.status == kStatusCancelled) frame::Arc().cancelRequested = true;
    frame::SetStatus(res.status);
  }
}

void ExtractLhaEntries(ArcFileList* list) {
  CodecIo io;
  io.in = frame::ArcOpenFile(frame::Arc().archivePath, "r");
  if (!frame::IsOpenHandle(io.in)) {
    frame::SetStatus(frame::kStatusAccessDenied);
    return;
  }
  const bool test = frame::Arc().testMode;
  ArchiveStatus unmade = frame::kStatusOk;  // a name that cannot be made (9963)
  for (ArcEntryRecord* r = list->first; r; r = r->next) {
    if (!r->isEntry) continue;
    char path[frame::kPathSize];
    if (!frame::BuildEntryOutputPath(r, path)) {
      // That entry alone is not made; a test reads its data all the same.
      if (!test) unmade = frame::Status();
      frame::SetStatus(frame::kStatusOk);
      if (!test) continue;
    }
    frame::ReportFileName(r->name, path);
    const bool folder = (r->attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Mostly nothing stands at the target: the file is made there at once, with nothing to ask.
    frame::FileReplacement output;
    const bool made = !test && !folder && output.BeginNew(path);
    frame::TargetLook look;
    if (!test && !made) {
      look = frame::LookAtTarget(path);
      int answer = frame::ConfirmReplaceFile(r, path, &look);
      if (answer == 1) continue;
      if (answer == 2) {
        frame::SetStatus(frame::kStatusCancelled);
        break;
      }
      MakeLhaFileWritable(path, look);
    }
    if (folder) continue;
    // Over an existing target the data go into a fresh file beside it, which takes the
    // target's place only when they are complete and their CRC fits.
    if (!test) {
      if (!output.Active() && !output.Begin(path, frame::ReplaceKind::File, look)) break;
      io.out = output.Handle();
    }
    std::uint16_t crc = 0;
    ExtractLhaEntry(r, io, crc);
    if (frame::Status() == frame::kStatusOk && crc == static_cast<std::uint16_t>(r->crc32)) {
      if (!test) {
        frame::ArcSetOutputStamp(io.out, r->dosStamp, r->attributes & 0xFF);
        io.out = win::INVALID_HANDLE_VALUE;
        if (!output.Commit()) break;
      }
      continue;
    }
    io.out = win::INVALID_HANDLE_VALUE;
    if (frame::Status() == frame::kStatusOk) frame::SetStatus(kStatusCrc);
    break;
  }
  Close(io.in);
  if (frame::Status() == frame::kStatusOk) frame::SetStatus(unmade);
}

void ExtractLha(FileMaskList* masks) {
  frame::SetStatus(frame::kStatusOk);
  ArcFileList list{};
  ListLhaEntries(&list, masks);
  if (frame::Status() == frame::kStatusOk) ExtractLhaEntries(&list);
  frame::FreeEntryList(&list);
}

void TestLha() {
  ArcFileList list{};
  ListLhaEntries(&list, nullptr);
  frame::Arc().testMode = true;
  if (frame::Status() == frame::kStatusOk) ExtractLhaEntries(&list);
  frame::Arc().testMode = false;
  frame::FreeEntryList(&list);
}

// ---------------------------------------------------------------------------------------------
// Writing

// The name as it goes into the header (ANSI, before the OEM conversion).
std::string HeaderName(const char* stored) {
  std::string name = stored;
  for (char& c : name)
    if (c == '/') c = '\\';
  if (name.size() >= 2 && name[0] == '\\' && name[1] == '\\') {
    std::vector<char> rest(name.size() + frame::kPathSize, '\0');
    if (name.size() <= frame::kMaxPath) frame::StripUncRoot(name.c_str(), rest.data());
    name = rest.data();
    if (!name.empty() && name[0] == '\\') name.erase(0, 1);
  } else {
    if (!name.empty() && name[0] == '\\') name.erase(0, 1);
    if (name.size() >= 2 && name[1] == ':') name.erase(0, std::min<std::size_t>(3, name.size()));
    // Parent-folder steps never go into an archive.
    while (name.compare(0, 2, "..") == 0) name.erase(0, std::min<std::size_t>(3, name.size()));
  }
  const char* rel = frame::Settings().relativePath;
  if (rel[0]) name = std::string(rel) + "\\" + name;
  if (frame::OptionOn(arOptNoInputPath)) {
    std::size_t sep = name.find_last_of('\\');
    if (sep != std::string::npos) name.erase(0, sep + 1);
    if (!name.empty() && name.back() == '.') name.pop_back();
  }
  return name;
}

bool WriteAll(win::HANDLE h, const void* data, std::uint32_t count) {
  return frame::ArcWriteFile(data, count, h) == static_cast<std::int32_t>(count);
}

bool WriteLhaHeader(win::HANDLE out, const char* method, std::uint32_t packed, std::uint32_t size,
                    std::uint32_t stamp, std::uint8_t attributes, const std::string& oemName,
                    std::uint16_t crc) {
  std::vector<std::uint8_t> b = BuildLhaHeader(method, packed, size, stamp, attributes, oemName, crc);
  return WriteAll(out, b.data(), static_cast<std::uint32_t>(b.size()));
}

bool AddLhaFile(win::HANDLE out, const char* source, const char* stored, win::DWORD attributes) {
  CodecIo io;
  io.out = out;
  io.in = frame::ArcOpenFile(source, "r");
  if (!frame::IsOpenHandle(io.in)) {
    frame::SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  auto fail = [&](ArchiveStatus s) {
    Close(io.in);
    if (s) frame::SetStatus(s);
    return false;
  };
  std::uint32_t stamp = 0;
  if (frame::ArcGetFileDosStamp(io.in, &stamp) != 0) return fail(frame::kStatusAccessDenied);
  std::uint32_t size = 0;
  if (!frame::SourceSize32(io.in, &size)) return fail(0);
  const std::string name = AnsiToOem(HeaderName(stored));
  const std::uint8_t attr = static_cast<std::uint8_t>(attributes & 0xFF);
  if (size == 0) {
    bool ok = WriteLhaHeader(out, "-lh0-", 0, 0, stamp, attr, name, 0);
    Close(io.in);
    if (!ok) frame::SetStatus(frame::kStatusDiskFull);
    return ok;
  }
  std::int32_t p = frame::ArcTellFile(out);
  if (p < 0 || !WriteLhaHeader(out, "-lh5-", 0, 0, stamp, attr, name, 0))
    return fail(frame::kStatusDiskFull);
  std::int32_t d = frame::ArcTellFile(out);
  if (d < 0) return fail(frame::kStatusAccessDenied);
  frame::StartProgressItem();
  LhaIo lio = MakeIo(io);
  const int rate = frame::State().arcerSettings[0].word[9];
  EncodeResult enc = EncodeLh5(lio, size, rate);
  if (enc.status != kStatusOk) return fail(enc.status);
  const char* method = "-lh5-";
  std::uint32_t packed = enc.packed;
  std::uint16_t crc = enc.crc;
  if (enc.noGain) {
    if (!SeekTo(io.in, 0) || !SeekTo(out, static_cast<std::uint32_t>(d)))
      return fail(frame::kStatusAccessDenied);
    frame::StartProgressItem();
    DecodeResult st = CopyLhaData(lio, size, 32512, false, false);
    if (st.status != kStatusOk) return fail(st.status);
    method = "-lh0-";
    packed = size;
    crc = st.crc;
  }
  if (!SeekTo(out, static_cast<std::uint32_t>(p)) ||
      !WriteLhaHeader(out, method, packed, size, stamp, attr, name, crc))
    return fail(frame::kStatusDiskFull);
  Close(io.in);
  if (!enc.noGain) {
    if (frame::ArcSeekFile(out, 0, win::FILE_END) < 0) {
      frame::SetStatus(frame::kStatusAccessDenied);
      return false;
    }
    return true;
  }
  if (!SeekTo(out, static_cast<std::uint32_t>(d) + packed) || !win::SetEndOfFile(out)) {
    frame::SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  return true;
}

bool AddLhaPath(win::HANDLE out, const char* source, const char* stored) {
  win::DWORD a = win::GetFileAttributesA(source);
  if (a == win::INVALID_FILE_ATTRIBUTES) {
    const frame::CallbackSet& cb = frame::State().callbacks;
    if (!cb.skip) {
      frame::SetStatus(frame::kStatusAccessDenied);
      return false;
    }
    if (cb.skip(cb.skipUser, source) == 2) {
      frame::SetStatus(frame::kStatusCancelled);
      return false;
    }
    ++frame::Arc().skippedSources;
    return true;
  }
  if (a & win::FILE_ATTRIBUTE_DIRECTORY) return true;
  return AddLhaFile(out, source, stored, a);
}

// Source path and stored name of a mask node; false when too long.
bool NodePaths(const FileMaskNode* node, std::string& source, std::string& stored) {
  char plain[frame::kPathSize];
  if (!frame::MaskNodePath(node, plain)) return false;
  stored = plain;
  source = frame::OptionOn(arOptNoInputPath) ? stored : std::string(frame::Settings().inputPath) + stored;
  return source.size() <= frame::kMaxPath;
}

// Adds every node not named in `skip` (upper-cased header names).
bool AddNodes(win::HANDLE out, FileMaskList* masks, const std::set<std::string>& skip) {
  for (const FileMaskNode* node = masks->first; node; node = node->next) {
    std::string source, stored;
    if (!NodePaths(node, source, stored)) {
      frame::SetStatus(kStatusNameTooLong);
      return false;
    }
    if (skip.count(Upper(HeaderName(stored.c_str())))) continue;
    const frame::CallbackSet& cb = frame::State().callbacks;
    if (cb.fileName) cb.fileName(cb.fileNameUser, source.c_str(), ("\\" + stored).c_str());
    if (!AddLhaPath(out, source.c_str(), stored.c_str())) {
      if (frame::Status() == frame::kStatusOk) frame::SetStatus(frame::kStatusAccessDenied);
      return false;
    }
  }
  return true;
}

bool WriteEndByte(win::HANDLE out) {
  const std::uint8_t zero = 0;
  return WriteAll(out, &zero, 1);
}

void WriteNewLha(FileMaskList* masks) {
  if (frame::Status() != frame::kStatusOk) return;
  if (!masks || !masks->first) {
    frame::SetStatus(kStatusEmptyList);
    return;
  }
  frame::FileReplacement archive;
  if (!archive.Begin(frame::Arc().archivePath, frame::ReplaceKind::NewArchive)) return;
  win::HANDLE out = archive.Handle();
  // A self-extractor's head goes in front of the first header.
  bool ok = frame::WriteSfxHead(out) && AddNodes(out, masks, {});
  if (ok && !WriteEndByte(out)) {
    frame::SetStatus(frame::kStatusDiskFull);
    ok = false;
  }
  // A new archive of nothing but left-out files is not made.
  if (!ok || frame::EverySourceLeftOut(masks) || !archive.Commit()) return;
  frame::Arc().newArchive = false;
  g_lha.firstHeader = 0;
}

bool CopyBytes(win::HANDLE in, win::HANDLE out, std::uint32_t from, std::uint32_t count,
               std::uint32_t piece) {
  if (!SeekTo(in, from)) {
    frame::SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  std::vector<std::uint8_t> buf(piece);
  while (count > 0) {
    std::uint32_t n = std::min(count, piece);
    if (frame::ArcReadFile(buf.data(), n, in) != static_cast<std::int32_t>(n)) {
      frame::SetStatus(frame::kStatusAccessDenied);
      return false;
    }
    if (!WriteAll(out, buf.data(), n)) {
      frame::SetStatus(frame::kStatusDiskFull);
      return false;
    }
    count -= n;
  }
  return true;
}

std::uint32_t EntryBytes(const ArcEntryRecord* r) {
  return static_cast<std::uint32_t>(r->headerSize) + r->packedSize;
}

// The rewrite of the archive: the new one beside it, the old one open for reading, the bytes
// in front of the first header copied; Finish ends it and puts it in the old one's place.
struct LhaRewrite {
  frame::FileReplacement archive;
  win::HANDLE in = win::INVALID_HANDLE_VALUE;
  win::HANDLE out = win::INVALID_HANDLE_VALUE;
  ~LhaRewrite() { Close(in); }

  bool Open() {
    if (!archive.Begin(frame::Arc().archivePath, frame::ReplaceKind::Archive)) return false;
    out = archive.Handle();
    in = frame::ArcOpenFile(frame::Arc().archivePath, "r");
    if (!frame::IsOpenHandle(in)) {
      frame::SetStatus(frame::kStatusAccessDenied);
      return false;
    }
    return CopyBytes(in, out, 0, g_lha.firstHeader, 6000);
  }
  void Finish() {
    Close(in);
    if (frame::Status() != frame::kStatusOk) return;
    if (!WriteEndByte(out)) {
      frame::SetStatus(frame::kStatusDiskFull);
      return;
    }
    archive.Commit();
  }
};

void UpdateLha(FileMaskList* masks) {
  ArcFileList list{};
  ListLhaEntries(&list, nullptr);
  struct ListFree {
    ArcFileList& l;
    ~ListFree() { frame::FreeEntryList(&l); }
  } freeList{list};
  if (frame::Status() != frame::kStatusOk) return;
  // The new archive is written beside the old one and takes its place when complete.
  LhaRewrite rw;
  if (!rw.Open()) return;
  std::set<std::string> kept;
  for (ArcEntryRecord* r = list.first; r && frame::Status() == frame::kStatusOk; r = r->next) {
    char arcName[frame::kPathSize], source[frame::kPathSize];
    if (r->isEntry && frame::FindMaskPathsForEntry(r->name, masks, arcName, source)) {
      int answer = frame::ConfirmReplaceEntry(r, r->name);
      if (answer == 2) {
        frame::SetStatus(frame::kStatusCancelled);
        return;
      }
      if (answer == 0) {
        MakeLhaFileWritable(source);
        continue;
      }
      kept.insert(Upper(r->name));
    }
    if (!CopyBytes(rw.in, rw.out, r->headerOffset, EntryBytes(r), 32768)) return;
  }
  Close(rw.in);
  if (frame::Status() != frame::kStatusOk) return;
  if (!AddNodes(rw.out, masks, kept)) return;
  rw.Finish();
}

void DeleteLhaEntries(FileMaskList* masks) {
  ArcFileList all{}, matching{};
  ListLhaEntries(&all, nullptr);
  if (frame::Status() == frame::kStatusOk) ListLhaEntries(&matching, masks);
  std::set<std::uint32_t> doomed;
  for (ArcEntryRecord* r = matching.first; r; r = r->next) doomed.insert(r->headerOffset);
  frame::FreeEntryList(&matching);
  struct ListFree {
    ArcFileList& l;
    ~ListFree() { frame::FreeEntryList(&l); }
  } freeList{all};
  if (frame::Status() != frame::kStatusOk || doomed.empty()) return;
  const frame::CallbackSet& cb = frame::State().callbacks;
  auto report = [&](const ArcEntryRecord* r) {
    std::string shown = std::string("\\") + r->name;
    if (cb.fileName) cb.fileName(cb.fileNameUser, shown.c_str(), shown.c_str());
    if (cb.progress && cb.progress(cb.progressUser, 100, 100) == 0) {
      frame::SetStatus(frame::kStatusCancelled);
      return false;
    }
    return true;
  };
  bool anyKept = false;
  for (ArcEntryRecord* r = all.first; r; r = r->next) anyKept = anyKept || !doomed.count(r->headerOffset);
  if (!anyKept) {
    // Nothing would be left: the archive file itself goes.
    for (ArcEntryRecord* r = all.first; r; r = r->next)
      if (!report(r)) return;
    win::DWORD a = win::GetFileAttributesA(frame::Arc().archivePath);
    if ((a != win::INVALID_FILE_ATTRIBUTES && (a & win::FILE_ATTRIBUTE_READONLY)) ||
        !frame::ArcDeleteFile(frame::Arc().archivePath)) {
      frame::SetStatus(frame::kStatusAccessDenied);
      return;
    }
    frame::SetStatus(kStatusLastDeleted);
    return;
  }
  LhaRewrite rw;
  if (!rw.Open()) return;
  for (ArcEntryRecord* r = all.first; r && frame::Status() == frame::kStatusOk; r = r->next) {
    if (!doomed.count(r->headerOffset)) {
      if (!CopyBytes(rw.in, rw.out, r->headerOffset, EntryBytes(r), 32768)) return;
      continue;
    }
    if (!report(r)) return;
  }
  rw.Finish();
}

void CompressLha(FileMaskList* masks) {
  if (frame::Status() != frame::kStatusOk) return;
  if (frame::Arc().newArchive)
    WriteNewLha(masks);
  else
    UpdateLha(masks);
}

// An archive that would be left without entries is removed as a whole (9953).
void DeleteLha(FileMaskList* masks) { DeleteLhaEntries(masks); }

void NotSupported() { frame::SetStatus(frame::kStatusNotSupported); }
void NotSupportedComment(const ArcComment*) { NotSupported(); }
void NotSupportedComments(FileMaskList*, const ArcComment*) { NotSupported(); }
void NotSupportedFolder(const char*) { NotSupported(); }
void NotSupportedRepair(const char*, ArcFileList*, ArcFileList*) { NotSupported(); }
void NoMainComment(ArcComment* out) {
  if (!out) return;
  out->text = nullptr;
  out->length = 0;
}

}  // namespace
}  // namespace zklha

namespace frame {

const EngineDef kEngine = [] {
  EngineDef d{};
  d.name = "ZKLha32";
  d.family = Family::A;
  d.versionCount = 1;
  d.versions[0] = 25;
  d.desc[0] = ArcerDesc{{975, 25, 1, 8, 8, 1, 25, 8, 0, 1}};
  d.defaults[0] = d.desc[0];
  d.resetArcState = zklha::ResetLhaState;
  d.openArchive = zklha::OpenLha;
  d.buildEntryList = zklha::BuildLhaList;
  d.buildSummary = zklha::BuildLhaSummary;
  d.getExtraInfo = zklha::GetLhaExtraInfo;
  d.extract = zklha::ExtractLha;
  d.test = zklha::TestLha;
  d.compress = zklha::CompressLha;
  d.deleteFiles = zklha::DeleteLha;
  d.getMainComment = zklha::NoMainComment;
  d.setMainComment = zklha::NotSupportedComment;
  d.setFileComments = zklha::NotSupportedComments;
  d.createDirectory = zklha::NotSupportedFolder;
  d.buildUnDamaged = zklha::NotSupportedRepair;
  d.addDamageShield = zklha::NotSupported;
  d.stripDamageShield = zklha::NotSupported;
  d.sfxKind = kSfxKindLha;
  d.writeSfxArchive = zklha::WriteNewLha;
  return d;
}();

}  // namespace frame
