// ZKZip32: definition record, opening, listing, summary, main comment and descriptors.
#include "zip_engine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win_codepage.h"
#include "platform/win_files.h"
#include "platform/win_time.h"

namespace zkzip {

ZipEngineState& Zip() {
  static ZipEngineState state;
  return state;
}

namespace {

int SourceRead(void* user, void* buffer, std::uint32_t count) {
  return frame::ArcReadFile(buffer, count, *static_cast<win::HANDLE*>(user));
}
bool SourceSeek(void* user, std::uint32_t position) {
  return SeekTo(*static_cast<win::HANDLE*>(user), position);
}

void TakeDirectoryStatus() {
  if (Zip().dir.status != 0) frame::SetStatus(Zip().dir.status);
  Zip().dir.status = 0;
}

void CloseArchive(win::HANDLE& h) {
  if (frame::IsOpenHandle(h)) frame::ArcCloseFile(h);
  h = nullptr;
}

char* HeapCopyAt(win::HANDLE h, std::uint32_t position, std::uint32_t length) {
  char* p = static_cast<char*>(std::malloc(length));
  if (!p) {
    frame::SetStatus(frame::kStatusNoMemory);
    return nullptr;
  }
  if (!SeekTo(h, position) || frame::ArcReadFile(p, length, h) != static_cast<std::int32_t>(length)) {
    std::free(p);
    frame::SetStatus(frame::kStatusAccessDenied);
    return nullptr;
  }
  return p;
}

std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The stored name as UTF-8: flag bit 11, or a Unicode path field made for these name bytes.
const char* Utf8NameOf(const CentralEntry& e, std::string& unicode) {
  const ZipCentralHeader& c = e.header;
  if (c.flags & kFlagUtf8Name) return e.name;
  const std::uint8_t* p = nullptr;
  std::uint16_t n = 0;
  if (!FindExtraBlock(e.extra, c.extraLength, kExtraUnicodePath, p, n) || n < 5 || p[0] != 1) return nullptr;
  if (Le32(p + 1) != ~Crc32Update(0xFFFFFFFFu, e.name, c.nameLength)) return nullptr;
  unicode.assign(reinterpret_cast<const char*>(p + 5), n - 5u);
  unicode.resize(std::strlen(unicode.c_str()));
  return unicode.c_str();
}

// The modification time of the extended time stamp (UTC) as a local DOS stamp, or dosStamp
// where there is none or it has no DOS form.
std::uint32_t EntryDosStamp(const CentralEntry& e, std::uint32_t dosStamp) {
  const std::uint8_t* p = nullptr;
  std::uint16_t n = 0;
  if (!FindExtraBlock(e.extra, e.header.extraLength, kExtraUnixTime, p, n) || n < 5 || !(p[0] & 1))
    return dosStamp;
  std::int64_t seconds = static_cast<std::int32_t>(Le32(p + 1));
  std::uint64_t ticks = static_cast<std::uint64_t>(seconds * 10000000 + 116444736000000000ll);
  win::FILETIME utc{static_cast<win::DWORD>(ticks), static_cast<win::DWORD>(ticks >> 32)}, local{};
  win::WORD date = 0, time = 0;
  if (!win::FileTimeToLocalFileTime(&utc, &local) || !win::FileTimeToDosDateTime(&local, &date, &time))
    return dosStamp;
  return static_cast<std::uint32_t>(date) << 16 | time;
}

std::int32_t MapZipHostSystem(std::int32_t host) {
  static const std::int32_t map[11] = {0, 10, 9, 5, 15, 8, 2, 6, 14, 13, 4};
  return host >= 0 && host <= 10 ? map[host] : 0;
}

void BuildZipSummary(ArcFileList* list) {
  ArcExtraInfo& s = frame::Arc().summary;
  std::memset(&s, 0, sizeof s);
  std::string path = frame::Arc().archivePath;
  std::size_t dot = path.find_last_of(".\\/");
  std::string ext = dot != std::string::npos && path[dot] == '.' ? path.substr(dot) : "";
  char upper[frame::kPathSize];
  frame::StrUpperCopy(ext.c_str(), upper);
  s.word[0] = std::strcmp(upper, ".JAR") == 0 ? 15 : 1;
  s.word[3] = 32;
  s.word[7] = 0;
  s.word[9] = list ? list->count : 0;
  std::uint32_t packed = 0, unpacked = 0;
  if (list) {
    for (ArcEntryRecord* r = list->first; r; r = r->next) {
      packed += r->packedSize;
      unpacked += r->size;
      if (r->encrypted) s.word[6] = 1;
      if (r->commentLength > 0) s.word[4] = 2;
      r->hostOs = MapZipHostSystem(r->hostOs);
      s.word[8] = r->hostOs;
      if (r->version / 10 > s.word[1]) s.word[1] = r->version / 10;
      if (r->version % 10 > s.word[2]) s.word[2] = r->version % 10;
    }
  }
  s.word[10] = static_cast<std::int32_t>(packed);
  s.word[11] = static_cast<std::int32_t>(unpacked);
  if (!Zip().dir.mainComment.empty()) s.word[4] |= 1;
  s.word[5] = Zip().protectedArchive ? 2 : 0;
  // Totals of 2 GiB and more stay positive: the halving works on unsigned values.
  std::uint32_t p = packed, u = unpacked;
  while (p >= 0x1400000u) {
    p >>= 1;
    u >>= 1;
  }
  s.word[12] = u == 0 ? 0 : static_cast<std::int32_t>(std::uint64_t{p} * 100 / u);
  frame::Arc().loadEntryComments = false;
}

void OpenZip(const char* path) {
  win::HANDLE h = frame::ArcOpenFile(path, "r");
  if (!frame::IsOpenHandle(h)) {
    frame::SetStatus(frame::kStatusAccessDenied);
    return;
  }
  ZipSource src;
  bool found = HandleSource(&h, src) && Zip().dir.FindEndOfCentralDirectory(src);
  CloseArchive(h);
  if (!found) {
    TakeDirectoryStatus();
    return;
  }
  frame::StoreArchivePath(path);
}

void ResetZipState() {
  Zip().dir.Reset();
  Zip().codec.counters = PackCounters{};
  Zip().codec.status = 0;
  Zip().checkValue = 0;
  Zip().protectedArchive = false;
}

// The listing also finds damage-protection records and checks them against the entries:
// status 1 when they no longer match.
void BuildZipList(ArcFileList* list, FileMaskList* masks) {
  ReadZipCentralDirectory(list, masks);
  if (frame::Status() != 0) return;
  win::HANDLE h = frame::ArcOpenFile(frame::Arc().archivePath, "r");
  if (!frame::IsOpenHandle(h)) return;
  std::uint32_t info = 0;
  std::vector<RecoveryNode> nodes;
  bool found = FindRecoveryInfo(h, info) && ScanRecoveryRecords(h, info, nodes);
  CloseArchive(h);
  Zip().protectedArchive = found;
  frame::Arc().recoveryFound = found;
  if (!found || frame::Status() != 0) return;
  // Compared against the whole archive, not only the entries the masks picked.
  ArcFileList all{};
  FileMaskList any{};
  frame::AddFileMaskNode("*.*", &any, 0);
  bool saved = frame::Arc().loadEntryComments;
  frame::Arc().loadEntryComments = false;
  ReadZipCentralDirectory(&all, &any);
  frame::Arc().loadEntryComments = saved;
  frame::FreeMaskList(&any);
  bool match = frame::Status() == 0 && static_cast<std::size_t>(all.count) == nodes.size();
  std::size_t i = 0;
  for (const ArcEntryRecord* r = all.first; match && r; r = r->next, ++i)
    if (RecoveryField(nodes[i].header, 23) != r->headerOffset) match = false;
  frame::FreeEntryList(&all);
  if (frame::Status() == 0 && !match) frame::SetStatus(1);
}

void GetZipMainComment(ArcComment* out) {
  if (!out) return;
  ArcFileList list{};
  FileMaskList masks{};
  frame::AddFileMaskNode("*.*", &masks, 0);
  bool saved = frame::Arc().loadEntryComments;
  frame::Arc().loadEntryComments = false;
  ReadZipCentralDirectory(&list, &masks);
  frame::Arc().loadEntryComments = saved;
  frame::FreeEntryList(&list);
  frame::FreeMaskList(&masks);
  if (frame::Status() != 0) return;
  const auto& c = Zip().dir.mainComment;
  if (!c.empty()) {
    out->kind = 0;
    std::memset(out->reserved, 0, sizeof out->reserved);
    char* text = static_cast<char*>(std::calloc(c.size() + 255, 1));
    if (!text) {
      out->text = nullptr;
      out->length = 0;
      return;
    }
    std::string oem(c.begin(), c.end());
    win::OemToCharBuffA(oem.c_str(), text, static_cast<win::DWORD>(c.size()));
    out->text = text;
    out->length = static_cast<std::int32_t>(c.size());
  } else {
    out->text = nullptr;
    out->length = 0;
  }
}

}  // namespace

void ListZipChecked(ArcFileList* list, FileMaskList* masks) { BuildZipList(list, masks); }

bool StoredToAnsi(const char* stored, bool utf8, std::string& ansi) {
  const std::size_t n = std::strlen(stored);
  ansi.clear();
  if (n == 0) return true;
  if (!utf8) {
    ansi.assign(n, '\0');
    win::OemToCharBuffA(stored, ansi.data(), static_cast<win::DWORD>(n));
    bool whole = true;
    for (std::size_t i = 0; i < n; ++i)
      if (ansi[i] == '?' && stored[i] != '?') whole = false;
    return whole;
  }
  const int length = static_cast<int>(std::min<std::size_t>(n, 0x7FFFFFFF));
  int wn = win::MultiByteToWideChar(win::CP_UTF8, 0, stored, length, nullptr, 0);
  std::vector<win::WCHAR> wide(static_cast<std::size_t>(std::max(wn, 1)));
  if (wn <= 0 || win::MultiByteToWideChar(win::CP_UTF8, 0, stored, length, wide.data(), wn) != wn) {
    ansi.assign(n, '?');
    return false;
  }
  win::BOOL lost = win::FALSE;
  ansi.assign(static_cast<std::size_t>(wn) * 2, '\0');
  int an = win::WideCharToMultiByte(win::CP_ACP, win::WC_NO_BEST_FIT_CHARS, wide.data(), wn, ansi.data(),
                                    static_cast<int>(ansi.size()), nullptr, &lost);
  ansi.resize(static_cast<std::size_t>(std::max(an, 0)));
  // An invalid sequence reads as U+FFFD, which the code page has no room for either.
  return an > 0 && !lost;
}

std::string AnsiToStored(const std::string& ansi, bool& utf8) {
  if (ansi.empty()) return ansi;
  if (!utf8) {
    std::string oem(ansi.size(), '\0');
    win::CharToOemBuffA(ansi.c_str(), oem.data(), static_cast<win::DWORD>(ansi.size()));
    for (std::size_t i = 0; i < ansi.size() && !utf8; ++i)
      if (oem[i] == '?' && ansi[i] != '?') utf8 = true;
    if (!utf8) return oem;
  }
  const int length = static_cast<int>(ansi.size());
  int wn = win::MultiByteToWideChar(win::CP_ACP, 0, ansi.data(), length, nullptr, 0);
  std::vector<win::WCHAR> wide(static_cast<std::size_t>(std::max(wn, 1)));
  win::MultiByteToWideChar(win::CP_ACP, 0, ansi.data(), length, wide.data(), wn);
  std::string out(static_cast<std::size_t>(std::max(wn, 1)) * 3, '\0');
  int un = win::WideCharToMultiByte(win::CP_UTF8, 0, wide.data(), wn, out.data(), static_cast<int>(out.size()),
                                    nullptr, nullptr);
  out.resize(static_cast<std::size_t>(std::max(un, 0)));
  return out;
}

std::uint16_t RecoveryCheck(const void* data, std::uint32_t length) {
  return static_cast<std::uint16_t>(Crc32Update(0xFFFFFFFFu, data, length) & 0xFFFF);
}

std::uint32_t RecoveryField(const std::uint8_t* h, int o) {
  return h[o] | h[o + 1] << 8 | h[o + 2] << 16 | static_cast<std::uint32_t>(h[o + 3]) << 24;
}

bool FindRecoveryInfo(win::HANDLE h, std::uint32_t& position) {
  std::int32_t saved = frame::ArcTellFile(h);
  std::int32_t size = frame::ArcGetFileSize(h);
  std::uint32_t n = size < 0 ? 0 : std::min<std::uint32_t>(static_cast<std::uint32_t>(size), 102400);
  std::vector<std::uint8_t> buf(n);
  bool found = false;
  if (SeekTo(h, 0) && frame::ArcReadFile(buf.data(), n, h) == static_cast<std::int32_t>(n)) {
    for (std::uint32_t i = 2; i + 39 < n; ++i) {
      if (buf[i] != 'P' || buf[i + 1] != 'K' || buf[i + 2] != 3 || buf[i + 3] != 3) continue;
      std::uint16_t stored = static_cast<std::uint16_t>(buf[i - 2] | buf[i - 1] << 8);
      if (stored == RecoveryCheck(&buf[i], 37)) {
        position = i - 2;
        found = true;
        break;
      }
    }
  }
  if (saved >= 0) SeekTo(h, static_cast<std::uint32_t>(saved));
  return found;
}

bool ScanRecoveryRecords(win::HANDLE h, std::uint32_t info, std::vector<RecoveryNode>& out) {
  std::uint64_t p = std::uint64_t{info} + kRecoveryHeaderSize;
  for (;;) {
    RecoveryNode n{};
    if (p > 0xFFFFFFFFull || !SeekTo(h, static_cast<std::uint32_t>(p)) ||
        frame::ArcReadFile(n.header, kRecoveryHeaderSize, h) != static_cast<std::int32_t>(kRecoveryHeaderSize))
      return true;
    if (std::memcmp(n.header + 2, "ZK3RD", 5) != 0) return true;
    n.position = static_cast<std::uint32_t>(p);
    out.push_back(n);
    std::uint64_t blocks = RecoveryField(n.header, 11), parity = RecoveryField(n.header, 15);
    p += kRecoveryHeaderSize + 2 * blocks + std::uint64_t{RecoveryField(n.header, 19)} * parity;
  }
}

bool SeekTo(win::HANDLE h, std::uint32_t position) {
  win::LARGE_INTEGER d;
  d.QuadPart = position;
  return win::SetFilePointerEx(h, d, nullptr, win::FILE_BEGIN) != 0;
}

bool HandleSource(win::HANDLE* handle, ZipSource& s) {
  s.user = handle;
  s.read = SourceRead;
  s.seek = SourceSeek;
  win::LARGE_INTEGER size{};
  if (!win::GetFileSizeEx(*handle, &size)) {
    frame::SetStatus(frame::kStatusBadHandle);
    return false;
  }
  s.size = static_cast<std::uint32_t>(size.QuadPart);  // offsets are 32 bits
  return true;
}

void ReadZipCentralDirectory(ArcFileList* list, FileMaskList* masks) {
  if (!list) return;
  list->count = 0;
  list->first = list->last = nullptr;
  win::HANDLE h = frame::ArcOpenFile(frame::Arc().archivePath, "r");
  if (!frame::IsOpenHandle(h)) {
    frame::SetStatus(frame::kStatusAccessDenied);
    return;
  }
  ZipSource src;
  if (!HandleSource(&h, src)) {
    CloseArchive(h);
    return;
  }
  const bool loadExtras = frame::Arc().loadEntryComments;
  ZipDirectory& dir = Zip().dir;
  Zip().unmadeNames.clear();
  dir.ReadCentralDirectory(src, [&](const CentralEntry& e) {
    const ZipCentralHeader& c = e.header;
    std::string unicode, name;
    const char* utf8 = Utf8NameOf(e, unicode);
    const bool whole = StoredToAnsi(utf8 ? utf8 : e.name, utf8 != nullptr, name);
    NormalizeEntryName(name.data());
    name.resize(std::strlen(name.c_str()));
    std::uint32_t attributes = c.externalAttributes;
    // A name ending in '/' is a folder whatever its method and attributes (the JDK deflates
    // its folder entries and sets no attribute).
    if (!name.empty() && name.back() == '\\') attributes |= win::FILE_ATTRIBUTE_DIRECTORY;
    if ((attributes & win::FILE_ATTRIBUTE_DIRECTORY) && (name.empty() || name.back() != '\\'))
      name += '\\';
    // The masks see the name as listed: cut to what a record holds.
    if (!frame::MatchFileMaskList(name.substr(0, frame::kMaxName).c_str(), masks)) return true;
    char* extra = nullptr;
    char* comment = nullptr;
    if (loadExtras && c.extraLength > 0 && !(extra = HeapCopyAt(h, e.extraPosition, c.extraLength)))
      return false;
    if (loadExtras && c.commentLength > 0 &&
        !(comment = HeapCopyAt(h, e.commentPosition, c.commentLength))) {
      std::free(extra);
      return false;
    }
    ArcEntryRecord* r = frame::AppendEntryRecord(list);
    if (!r) {
      std::free(extra);
      std::free(comment);
      frame::SetStatus(frame::kStatusNoMemory);
      return false;
    }
    r->isEntry = 1;
    frame::SetEntryName(r, name.data(), name.size());
    r->packedSize = c.packedSize;
    r->size = c.size;
    r->dosStamp = EntryDosStamp(e, static_cast<std::uint32_t>(c.date) << 16 | c.time);
    r->attributes = attributes;
    r->encrypted = (c.flags & 1) ? 1 : 0;
    r->version = c.versionNeeded;
    r->headerOffset = e.headerOffset;
    r->headerFlags = c.flags;
    r->method = c.method;
    r->crc32 = c.crc32;
    r->hostOs = c.versionNeeded >> 8;
    r->nameLength = c.nameLength;
    r->extraLength = c.extraLength;
    r->commentLength = c.commentLength;
    r->extra = extra;
    r->comment = comment;
    if (!whole) Zip().unmadeNames.insert(r->headerOffset);
    if (c.headerOffset < dir.firstEntryOffset) dir.firstEntryOffset = c.headerOffset;
    return true;
  });
  CloseArchive(h);
  TakeDirectoryStatus();
}

}  // namespace zkzip

namespace frame {

const EngineDef kEngine = [] {
  EngineDef d{};
  d.name = "ZKZip32";
  d.family = Family::A;
  d.versionCount = 1;
  d.versions[0] = 20;
  d.desc[0] = ArcerDesc{{1023, 20, 1, 32, 32, 1, 20, 32, 0, 1}};
  d.defaults[0] = d.desc[0];
  d.descFromArchive = false;
  d.resetArcState = zkzip::ResetZipState;
  d.openArchive = zkzip::OpenZip;
  d.buildEntryList = zkzip::BuildZipList;
  d.buildSummary = zkzip::BuildZipSummary;
  d.extract = zkzip::ExtractZip;
  d.test = zkzip::TestZip;
  d.getMainComment = zkzip::GetZipMainComment;
  zkzip::InstallWriter(d);
  return d;
}();

}  // namespace frame
