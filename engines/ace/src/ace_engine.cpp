// ZKAce32: opening, listing, comments, extraction and test of ACE archives.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ace_codec.h"
#include "ace_encoder.h"
#include "ace_reader.h"
#include "frame/frame.h"
#include "platform/win.h"

namespace {

using frame::Arc;
using frame::SetStatus;
using frame::Status;

constexpr ArchiveStatus kStatusCrc = 9962;

// Archive state of this engine beside the frame's (reset with it).
struct AceArchive {
  bool open = false;
  bool hasFirstBlock = false;
  // The first file header is not the block behind the main header: that one is damaged.
  bool headDamaged = false;
  bool protectedMark = false;
  std::uint8_t host = 0;
  std::uint8_t versionNeeded = 0;
};
AceArchive g_ace;
bool g_rebuilding = false;  // a solid rebuild unpacks or packs through the work folder

void ResetAceState() { g_ace = AceArchive(); }

// The system temporary folder followed by the base name and extension of path.
std::string TempFolderName(const std::string& path) {
  char temp[frame::kPathSize + 1] = {};
  win::DWORD n = win::GetTempPathA(sizeof temp, temp);
  std::string folder = (n > 0 && n < sizeof temp) ? std::string(temp) : std::string();
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  std::size_t sep = path.find_last_of("\\/:");
  return folder + (sep == std::string::npos ? path : path.substr(sep + 1));
}

class ArcFile : public ace::ArchiveFile {
 public:
  ~ArcFile() override { Close(); }
  bool Open(const char* path) {
    Close();
    h_ = frame::ArcOpenFile(path, "r");
    return frame::IsOpenHandle(h_);
  }
  void Close() {
    if (frame::IsOpenHandle(h_)) frame::ArcCloseFile(h_);
    h_ = nullptr;
  }
  bool Seek(std::uint32_t position) override {
    if (position > 0x7FFFFFFFu) return false;
    return frame::ArcSeekFile(h_, static_cast<std::int32_t>(position), 0) != -1;
  }
  int Read(void* buffer, int count) override {
    return frame::ArcReadFile(buffer, static_cast<std::uint32_t>(count), h_);
  }
  std::int64_t Size() override { return frame::ArcGetFileSize(h_); }

 private:
  win::HANDLE h_ = nullptr;
};

class FileSource : public ace::ByteSource {
 public:
  explicit FileSource(ArcFile& f) : f_(f) {}
  int Read(void* buffer, int count) override { return f_.Read(buffer, count); }

 private:
  ArcFile& f_;
};

// ---------------------------------------------------------------------------------------------
// Texts

bool AnsiComments() { return g_ace.host == 2 || g_ace.host == 5; }

std::string OemToAnsi(const std::string& oem) {
  std::string out(oem.size(), '\0');
  if (!oem.empty())
    win::OemToCharBuffA(oem.data(), out.data(), static_cast<win::DWORD>(oem.size()));
  return out;
}

std::string CommentText(const std::string& raw) { return AnsiComments() ? raw : OemToAnsi(raw); }

// Text in a buffer of length + 255 zeroed bytes.
char* CommentBuffer(const std::string& text) {
  char* p = static_cast<char*>(std::calloc(text.size() + 255, 1));
  if (p && !text.empty()) std::memcpy(p, text.data(), text.size());
  return p;
}

std::int32_t MapHost(std::uint8_t host) {
  static const std::int32_t kMap[12] = {1, 2, 3, 5, 6, 4, 1, 6, 8, 9, 10, 11};
  return host < 12 ? kMap[host] : 1;
}

// ---------------------------------------------------------------------------------------------
// Opening

// True when the blocks from `from` are recovery blocks that lead exactly to `to`.
bool RecoveryBlocksLeadTo(ArcFile& file, std::uint32_t from, std::uint32_t to) {
  std::uint64_t at = from;
  while (at < to) {
    ace::Block b;
    std::uint16_t st = 0;
    if (ace::ReadBlock(file, static_cast<std::uint32_t>(at), false, b, st) !=
            ace::BlockResult::kOk ||
        b.type != ace::kBlockRecovery)
      return false;
    at = b.next;
  }
  return at == to;
}

void OpenArchive(const char* path) {
  ArcFile file;
  if (!file.Open(path)) {
    SetStatus(frame::kStatusAccessDenied);
    return;
  }
  ace::MainHeader mh;
  std::uint16_t st = 0;
  if (!ace::FindMainHeader(file, mh, st)) {
    SetStatus(st);
    return;
  }
  auto& a = Arc();
  a.mainHeaderOffset = static_cast<std::int32_t>(mh.offset);
  a.mainHeaderSize = static_cast<std::int32_t>(mh.totalSize);
  a.sfxHeadSize = static_cast<std::int32_t>(mh.offset);
  a.solid = (mh.flags & ace::kMainSolid) != 0;
  a.version = mh.versionNeeded;
  g_ace.open = true;
  g_ace.host = mh.host;
  g_ace.versionNeeded = mh.versionNeeded;
  g_ace.protectedMark = (mh.flags & ace::kMainProtected) != 0;
  if ((mh.flags & ace::kMainComment) && mh.versionNeeded <= 10) {
    std::string raw;
    if (ace::ReadComment(file, mh.commentOffset, raw) && !raw.empty()) {
      std::string text = CommentText(raw);
      std::free(a.mainComment);
      a.mainComment = CommentBuffer(text);
      if (a.mainComment) {
        a.mainCommentLength = static_cast<std::int32_t>(text.size());
        a.mainCommentPacked = 1;
      }
    }
  }
  std::uint32_t first = 0;
  std::uint8_t dict = 0;
  const std::uint32_t mainEnd = mh.offset + mh.totalSize;
  if (ace::FindFirstFileHeader(file, mainEnd, first, dict, &st)) {
    a.firstFileHeaderOffset = static_cast<std::int32_t>(first);
    g_ace.hasFirstBlock = true;
    g_ace.headDamaged = first != mainEnd && !RecoveryBlocksLeadTo(file, mainEnd, first);
    if (a.solid && dict >= 7 && dict <= 10) a.dictionaryKb = 1 << dict;
  } else if (st == 0) {
    // Bytes behind the main header that hold no file header.
    g_ace.headDamaged = file.Size() > static_cast<std::int64_t>(mainEnd);
  } else {
    // The entries could not be looked for: not an empty archive.
    g_ace.open = false;
    SetStatus(st);
    return;
  }
  frame::StoreArchivePath(path);
}

// ---------------------------------------------------------------------------------------------
// Listing

struct Entry {
  ace::Block block;
  char name[frame::kPathSize] = {};  // ANSI
};

// Every block from the first file header on; file entries outside the masks left out.
void WalkArchive(ArcFile& file, bool loadComments, const FileMaskList* masks,
                 std::vector<Entry>& out) {
  if (g_ace.headDamaged) SetStatus(ace::kStatusNotAce);
  if (!g_ace.hasFirstBlock) return;
  std::int64_t size = file.Size();
  std::uint64_t offset = static_cast<std::uint64_t>(Arc().firstFileHeaderOffset);
  while (size >= 0 && offset < static_cast<std::uint64_t>(size)) {
    Entry e;
    std::uint16_t st = 0;
    ace::BlockResult r =
        ace::ReadBlock(file, static_cast<std::uint32_t>(offset), loadComments, e.block, st);
    if (r == ace::BlockResult::kEnd) return;
    if (r == ace::BlockResult::kError) {
      SetStatus(st);
      return;
    }
    // A block whose data reach past the end of the file: the archive was cut.
    if (e.block.next > static_cast<std::uint64_t>(size)) SetStatus(ace::kStatusNotAce);
    const std::string name = frame::OemNameToAnsi(e.block.name.data(), e.block.name.size());
    std::memcpy(e.name, name.c_str(), name.size() + 1);
    offset = e.block.next;
    bool isFile = e.block.type == ace::kBlockFile;
    if (!isFile || !masks || !masks->first || frame::MatchFileMaskList(e.name, masks))
      out.push_back(std::move(e));
  }
}

void FillRecord(ArcEntryRecord* r, const Entry& e) {
  const ace::Block& b = e.block;
  bool isFile = b.type == ace::kBlockFile;
  r->isEntry = isFile ? 1 : 0;
  if (isFile) std::strcpy(r->name, e.name);
  r->packedSize = b.packedSize;
  r->size = b.size;
  r->dosStamp = b.dosStamp;
  r->attributes = b.attributes;
  r->crc32 = b.crc32;
  r->encrypted = (isFile && (b.flags & ace::kFileEncrypted)) ? 1 : 0;
  r->headerOffset = b.offset;
  r->headerFlags = b.flags;
  r->headerSize = b.headerSize;
  r->headerCrc = b.headerCrc;
  r->method = b.method;
  r->nameLength = b.nameLength;
  r->extraLength = b.dictCode;
  r->blockType = b.type;
  if (isFile && b.hasComment && !b.comment.empty()) {
    std::string text = CommentText(b.comment);
    r->comment = CommentBuffer(text);
    if (r->comment) r->commentLength = static_cast<std::int32_t>(text.size());
  }
}

// The listing body; false when the archive cannot be read (status set).
bool ListEntries(std::vector<Entry>& out, const FileMaskList* masks, bool loadComments) {
  if (!g_ace.open) {
    SetStatus(ace::kStatusNotAce);
    return false;
  }
  ArcFile file;
  if (!file.Open(Arc().archivePath)) {
    SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  WalkArchive(file, loadComments, masks, out);
  return true;
}

void BuildEntryList(ArcFileList* list, FileMaskList* masks) {
  std::vector<Entry> entries;
  if (!ListEntries(entries, masks, Arc().loadEntryComments)) return;
  for (const Entry& e : entries) {
    ArcEntryRecord* r = frame::AppendEntryRecord(list);
    if (!r) return;
    ArcEntryRecord* next = r->next;
    FillRecord(r, e);
    r->next = next;
  }
}

std::int32_t EntryDictionaryKb(const ArcEntryRecord* r) {
  return r->isEntry ? ace::DictionaryKb(static_cast<std::uint8_t>(r->extraLength)) : 0;
}

void BuildSummary(ArcFileList* list) {
  std::int32_t* w = Arc().summary.word;
  std::memset(w, 0, sizeof Arc().summary);
  const std::int32_t host = MapHost(g_ace.host);
  w[0] = 11;
  w[1] = g_ace.versionNeeded / 10;
  w[2] = g_ace.versionNeeded % 10;
  std::uint32_t packed = 0, unpacked = 0;
  for (ArcEntryRecord* r = list ? list->first : nullptr; r; r = r->next) {
    r->hostOs = host;
    if (EntryDictionaryKb(r) > w[3]) w[3] = EntryDictionaryKb(r);
    if (r->commentLength > 0) w[4] |= 2;
    if (r->encrypted) w[6] = 1;
    packed += r->packedSize;
    unpacked += r->size;
  }
  if (Arc().mainComment && Arc().mainCommentLength > 0) w[4] |= 1;
  w[7] = Arc().solid ? 1 : 0;
  w[8] = host;
  w[9] = list ? list->count : 0;
  w[10] = static_cast<std::int32_t>(packed);
  w[11] = static_cast<std::int32_t>(unpacked);
  w[12] = frame::ExtraInfoRatio(packed, unpacked);
}

void GetMainComment(ArcComment* out) {
  if (!out) return;
  const auto& a = Arc();
  out->text = nullptr;
  out->length = 0;
  if (!a.mainComment || a.mainCommentLength <= 0) return;
  char* text = static_cast<char*>(std::malloc(static_cast<std::size_t>(a.mainCommentLength)));
  if (!text) return;
  std::memcpy(text, a.mainComment, static_cast<std::size_t>(a.mainCommentLength));
  out->text = text;
  out->length = a.mainCommentLength;
  out->kind = a.mainCommentPacked;
  std::memset(out->reserved, 0, sizeof out->reserved);
}

int GetArcerDescAce(ArcerDesc* out) {
  ArcerDesc desc = frame::Def().desc[0];
  if (Arc().version > 0) desc.word[1] = Arc().version;
  if (Arc().dictionaryKb > 0) desc.word[7] = Arc().dictionaryKb;
  desc.word[8] = Arc().solid ? 4 : 0;
  if (Arc().solid) frame::State().arcerSettings[0].word[8] = 4;
  if (out) *out = desc;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Extraction and test

bool NameInList(const char* name, const std::vector<Entry>& list) {
  char a[frame::kPathSize], b[frame::kPathSize];
  frame::StrUpperCopy(name, a);
  for (const Entry& e : list) {
    frame::StrUpperCopy(e.name, b);
    if (std::strcmp(a, b) == 0) return true;
  }
  return false;
}

struct Run {
  ArcFile file;
  std::unique_ptr<ace::Decoder> decoder;
  std::vector<std::uint8_t> chunk = std::vector<std::uint8_t>(ace::Decoder::kChunk);
  bool solid = false;
  bool test = false;
  int ordinal = 1;
  ArchiveStatus unmade = 0;  // an entry whose name cannot be made was left out (9963)
};

// Decodes one entry from its data to out (or nothing). False ends the run (status set).
bool DecodeTo(Run& run, const ace::Block& b, win::HANDLE out, bool suppressed) {
  if (!run.file.Seek(b.DataOffset())) {
    SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  FileSource src(run.file);
  run.decoder->InitEntry(&src, b.size, b.packedSize, run.solid, run.ordinal, b.method);
  frame::StartProgressItem();
  std::uint32_t done = 0;
  while (!run.decoder->Done()) {
    int n = run.decoder->DecodeChunk(run.chunk.data());
    if (n <= 0) break;
    done += static_cast<std::uint32_t>(n);
    if (!frame::ReportProgress(done, b.size)) return false;
    if (suppressed) continue;
    if (frame::ArcWriteFile(run.chunk.data(), static_cast<std::uint32_t>(n), out) != n) {
      SetStatus(frame::kStatusDiskFull);
      return false;
    }
  }
  if (run.decoder->status() != 0) {
    SetStatus(run.decoder->status());
    return false;
  }
  run.ordinal++;
  if (run.decoder->crc() != b.crc32 || done != b.size) {
    SetStatus(kStatusCrc);
    return false;
  }
  return true;
}

// The replace question; a file to be overwritten loses read-only, hidden and system.
// look: the target's, kept up to date.
int ConfirmReplace(const ArcEntryRecord* rec, const char* path, frame::TargetLook& look) {
  int answer = frame::ConfirmReplaceFile(rec, path, &look);
  if (answer == 0 && look.Exists() && !(look.attributes & win::FILE_ATTRIBUTE_DIRECTORY) &&
      win::SetFileAttributesA(path, win::FILE_ATTRIBUTE_ARCHIVE))
    look.attributes = win::FILE_ATTRIBUTE_ARCHIVE;
  return answer;
}

// One record of the walk; false ends the run.
bool ExtractOne(Run& run, const Entry& e, bool selected) {
  const ace::Block& b = e.block;
  if (b.type != ace::kBlockFile) return true;
  if (b.flags & ace::kFileEncrypted) {
    SetStatus(frame::kStatusBadPassword);
    return false;
  }
  bool isDir = b.IsDirectory();
  if (selected && !run.test) {
    char path[frame::kPathSize];
    if (b.nameCut || !frame::BuildOutputPath(e.name, path)) {
      // A name that cannot be made (or was cut): that entry alone is left out, and a solid
      // stream is decoded through it.
      SetStatus(frame::kStatusOk);
      run.unmade = frame::kStatusCannotCreate;
      if (isDir || !run.solid) return true;
      Arc().outputSuppressed = true;
      bool ok = DecodeTo(run, b, nullptr, true);
      Arc().outputSuppressed = false;
      return ok;
    }
    if (g_rebuilding)
      frame::ReportFileName(e.name, TempFolderName(e.name).c_str());
    else
      frame::ReportFileName(e.name, path);
    // Mostly nothing stands at the target: the file is made there at once, with nothing to ask.
    frame::FileReplacement output;
    const bool made = !isDir && output.BeginNew(path);
    frame::TargetLook look;
    int answer = 0;
    if (!made) {
      ArcEntryRecord rec{};
      FillRecord(&rec, e);
      std::free(rec.comment);
      look = frame::LookAtTarget(path);
      answer = ConfirmReplace(&rec, path, look);
    }
    if (answer == 2) {
      SetStatus(frame::kStatusCancelled);
      return false;
    }
    bool suppressed = answer == 1;
    if (suppressed && !run.solid) return true;
    if (isDir) {
      if (suppressed) return true;
      char folder[frame::kPathSize];
      frame::StripTrailingBackslash(path, folder);
      if (!frame::CreateDirectoryPath(folder)) {
        SetStatus(frame::kStatusAccessDenied);
        return false;
      }
      frame::ArcSetAttributes(folder, b.attributes & ~0x10u);
      return true;
    }
    if (suppressed) {
      Arc().outputSuppressed = true;
      bool ok = DecodeTo(run, b, nullptr, true);
      Arc().outputSuppressed = false;
      return ok;
    }
    // Over an existing target the data go into a fresh file beside it, which takes its place
    // only when the entry decoded and checked out: a failure leaves the file as it was.
    if (!made && !output.Begin(path, frame::ReplaceKind::File, look)) return false;
    if (!DecodeTo(run, b, output.Handle(), false)) return false;
    frame::ArcSetOutputStamp(output.Handle(), b.dosStamp, b.attributes);
    return output.Commit();
  }
  if (isDir) return true;
  if (run.test) {
    char path[frame::kPathSize];
    if (frame::BuildOutputPath(e.name, path))
      frame::ReportFileName(e.name, path);
    else
      SetStatus(frame::kStatusOk);
  }
  Arc().outputSuppressed = true;
  bool ok = DecodeTo(run, b, nullptr, true);
  Arc().outputSuppressed = false;
  return ok;
}

void ExtractEntries(const std::vector<Entry>& selected) {
  Run run;
  run.solid = Arc().solid;
  run.test = Arc().testMode;
  std::vector<Entry> all;
  const std::vector<Entry>* walk = &selected;
  if (run.solid) {
    if (!ListEntries(all, nullptr, false)) return;
    // The entries before damage are decoded; the caller keeps its status.
    if (Status() != 0 && Status() != ace::kStatusNotAce) return;
    SetStatus(frame::kStatusOk);
    walk = &all;
  }
  if (!run.file.Open(Arc().archivePath)) {
    SetStatus(frame::kStatusAccessDenied);
    return;
  }
  try {
    run.decoder = std::make_unique<ace::Decoder>();
  } catch (const std::bad_alloc&) {
    SetStatus(frame::kStatusNoMemory);
    return;
  }
  for (const Entry& e : *walk) {
    bool sel = !run.solid || NameInList(e.name, selected);
    if (!run.solid || sel || e.block.type == ace::kBlockFile) {
      if (!ExtractOne(run, e, sel)) break;
    }
  }
  if (Status() == 0) SetStatus(run.unmade);
}

// Extraction and test of the listed entries; a walk that met damage gives the entries before
// it, and the run ends with its status.
void ExtractListed(std::vector<Entry>& entries) {
  ArchiveStatus damage = Status();
  if (damage != 0 && damage != ace::kStatusNotAce) return;
  SetStatus(frame::kStatusOk);
  ExtractEntries(entries);
  // The damage stands for what it made of the entry it cut.
  if (damage && (Status() == 0 || Status() == kStatusCrc || Status() == ace::kStatusBadTables))
    SetStatus(damage);
}

void Extract(FileMaskList* masks) {
  SetStatus(frame::kStatusOk);
  std::vector<Entry> entries;
  if (!ListEntries(entries, masks, false)) return;
  ExtractListed(entries);
}

void Test() {
  FileMaskList masks{};
  if (!frame::AddFileMaskNode("*.*", &masks, 0)) return;
  std::vector<Entry> entries;
  if (ListEntries(entries, &masks, false)) {
    Arc().testMode = true;
    ExtractListed(entries);
    Arc().testMode = false;
  }
  frame::FreeMaskList(&masks);
}


// ---------------------------------------------------------------------------------------------
// Writing

constexpr ArchiveStatus kStatusNothingToPack = 9967;
constexpr ArchiveStatus kStatusEncryptedRebuild = 9959;
constexpr ArchiveStatus kStatusProtected = 9954;
constexpr ArchiveStatus kStatusFolderExists = 8904;
constexpr ArchiveStatus kStatusBadFolderName = 8906;
constexpr ArchiveStatus kStatusMainCommentTooLong = 9958;
constexpr ArchiveStatus kStatusFileCommentTooLong = 9957;
constexpr char kFixedText[] = " Ooops, Kompra was here :-p ";
static_assert(sizeof kFixedText == 29);

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void Set16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void SealHeader(Bytes& h) {
  Set16(h, 2, static_cast<std::uint32_t>(h.size() - 4));
  Set16(h, 0, ace::Crc32Update(0xFFFFFFFFu, h.data() + 4, h.size() - 4) & 0xFFFF);
}

std::uint32_t NowDosStamp() {
  win::SYSTEMTIME t{};
  win::GetLocalTime(&t);
  std::uint32_t date = (static_cast<std::uint32_t>(t.wYear >= 1980 ? t.wYear - 1980 : 0) << 9) |
                       (static_cast<std::uint32_t>(t.wMonth) << 5) | t.wDay;
  std::uint32_t time = (static_cast<std::uint32_t>(t.wHour) << 11) |
                       (static_cast<std::uint32_t>(t.wMinute) << 5) | (t.wSecond / 2u);
  return (date << 16) | time;
}

// Main header of a new archive; the fixed text behind it for a non-solid one.
Bytes MainHeaderBytes(std::uint16_t flags, bool withText) {
  Bytes h(4, 0);
  h.push_back(0);
  Put16(h, flags);
  for (const char* p = "**ACE**"; *p; p++) h.push_back(static_cast<std::uint8_t>(*p));
  h.push_back(10);
  h.push_back(0);
  h.push_back(0);
  h.push_back(0);
  Put32(h, NowDosStamp());
  for (int i = 0; i < 8; i++) h.push_back(0);
  h.push_back(0);
  Put16(h, 0);
  if (withText) h.insert(h.end(), kFixedText, kFixedText + sizeof kFixedText);
  SealHeader(h);
  return h;
}

struct FileFields {
  std::uint16_t flags = 0x0001;
  std::uint32_t packed = 0, size = 0, stamp = 0, attributes = 0, crc = 0xFFFFFFFFu;
  std::uint8_t method = 0;
  std::uint8_t dictCode = 6;
  Bytes comment;  // a packed entry comment
};

Bytes EntryHeaderBytes(const FileFields& f, const std::string& oemName) {
  Bytes h(4, 0);
  h.push_back(1);
  Put16(h, f.comment.empty() ? f.flags : (f.flags | ace::kFileComment));
  Put32(h, f.packed);
  Put32(h, f.size);
  Put32(h, f.stamp);
  Put32(h, f.attributes);
  Put32(h, f.crc);
  h.push_back(f.method);
  h.push_back(2);
  Put16(h, f.dictCode);
  Put16(h, 0);
  Put16(h, static_cast<std::uint32_t>(oemName.size()));
  h.insert(h.end(), oemName.begin(), oemName.end());
  Put16(h, static_cast<std::uint32_t>(f.comment.size()));
  h.insert(h.end(), f.comment.begin(), f.comment.end());
  SealHeader(h);
  return h;
}

// The stored form of a name given by a mask: roots and a leading parent dropped, the relative
// path put in front, converted to OEM.
std::string StoredName(const std::string& given) {
  std::string s = given;
  for (char& c : s)
    if (c == '/') c = '\\';
  if (s.rfind("\\\\", 0) == 0) {
    std::size_t server = s.find('\\', 2);
    std::size_t share = server == std::string::npos ? server : s.find('\\', server + 1);
    s = share == std::string::npos ? std::string() : s.substr(share);
  }
  if (!s.empty() && s[0] == '\\') s.erase(0, 1);
  if (s.size() >= 2 && s[1] == ':') s.erase(0, std::min<std::size_t>(3, s.size()));
  if (s.rfind("..\\", 0) == 0) s.erase(0, 3);
  const char* rel = frame::Settings().relativePath;
  if (rel[0]) s = std::string(rel) + "\\" + s;
  if (frame::OptionOn(arOptNoInputPath)) {
    std::size_t sep = s.find_last_of('\\');
    if (sep != std::string::npos) s.erase(0, sep + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  std::string oem(s.size(), '\0');
  if (!s.empty()) win::CharToOemBuffA(s.data(), oem.data(), static_cast<win::DWORD>(s.size()));
  return oem;
}

class OutArchive : public ace::PackSink {
 public:
  ~OutArchive() override { Close(); }
  bool Create(const char* path) {
    h = frame::ArcOpenFile(path, "b");
    return frame::IsOpenHandle(h);
  }
  void Close() {
    if (frame::IsOpenHandle(h)) frame::ArcCloseFile(h);
    h = nullptr;
  }
  int Write(const void* buffer, int count) override {
    return frame::ArcWriteFile(buffer, static_cast<std::uint32_t>(count), h);
  }
  bool WriteAll(const void* buffer, std::size_t count) {
    if (count == 0) return true;
    if (Write(buffer, static_cast<int>(count)) != static_cast<int>(count)) {
      SetStatus(frame::kStatusDiskFull);
      return false;
    }
    return true;
  }
  bool WriteAll(const Bytes& b) { return WriteAll(b.data(), b.size()); }
  win::HANDLE h = nullptr;
};

class SourceFile : public ace::PackSource {
 public:
  explicit SourceFile(win::HANDLE h) : h_(h) {}
  int Read(void* buffer, int count) override {
    return frame::ArcReadFile(buffer, static_cast<std::uint32_t>(count), h_);
  }

 private:
  win::HANDLE h_;
};

// Settings of a packing run, corrected and stored back.
struct PackSettings {
  int dictionaryKb = 64;
  int level = 1;
  bool solid = false;
};

PackSettings TakeSettings() {
  ArcerDesc& d = frame::State().arcerSettings[0];
  if (d.word[7] < 64 || d.word[7] > 1024) d.word[7] = 64;
  if (d.word[9] < 1 || d.word[9] > 4) d.word[9] = 1;
  PackSettings s;
  s.dictionaryKb = d.word[7];
  s.level = d.word[9];
  s.solid = (d.word[8] & 4) != 0;
  return s;
}

struct Writer {
  OutArchive out;
  ace::Encoder encoder;
  int dictCode = 6;
  bool setUp = false;
  Bytes comment;  // the packed comment of the next item

  bool Start(int dictionaryKb, int level) {
    if (!encoder.Setup(dictionaryKb, level)) {
      SetStatus(frame::kStatusNoMemory);
      return false;
    }
    encoder.progress = [](std::uint32_t done, std::uint32_t total) {
      return frame::ReportProgress(done, total);
    };
    dictCode = ace::DictionaryCode(encoder.dictionaryKb());
    setUp = true;
    return true;
  }

  // One file; solid: flags 0 or 0x8000 and the restart mark in, the next restart mark out
  // (1: start a new stream, 2: continue).
  int PackFile(const std::string& source, const std::string& oemName, std::uint32_t attributes,
               bool solid, std::uint16_t solidFlags, int restart) {
    win::HANDLE h = frame::ArcOpenFile(source.c_str(), "r");
    if (!frame::IsOpenHandle(h)) {
      SetStatus(frame::kStatusAccessDenied);
      return restart;
    }
    FileFields f;
    f.attributes = attributes;
    f.dictCode = static_cast<std::uint8_t>(dictCode);
    f.flags = static_cast<std::uint16_t>(0x0001 | (solid ? solidFlags : 0));
    f.comment = comment;
    if (frame::ArcGetFileDosStamp(h, &f.stamp) != 0) {
      frame::ArcCloseFile(h);
      SetStatus(frame::kStatusAccessDenied);
      return restart;
    }
    std::uint32_t size = 0;
    if (!frame::SourceSize32(h, &size)) {
      frame::ArcCloseFile(h);
      return restart;
    }
    if (size == 0) {
      frame::ArcCloseFile(h);
      out.WriteAll(EntryHeaderBytes(f, oemName));
      return restart;
    }
    std::int32_t at = frame::ArcTellFile(out.h);
    Bytes header = EntryHeaderBytes(f, oemName);
    if (at < 0 || !out.WriteAll(header)) {
      frame::ArcCloseFile(h);
      if (Status() == 0) SetStatus(frame::kStatusAccessDenied);
      return restart;
    }
    frame::StartProgressItem();
    SourceFile src(h);
    encoder.PackFile(&src, &out, static_cast<std::uint32_t>(size), solid && restart == 0);
    if (encoder.status != 0 || Status() != 0) {
      frame::ArcCloseFile(h);
      if (Status() == 0) SetStatus(encoder.status);
      return restart;
    }
    f.size = encoder.bytesRead;
    f.crc = encoder.crc;
    f.packed = encoder.packedWritten;
    f.method = 1;
    bool stored = encoder.storedFallback;
    if (stored) {
      // Packing did not pay: the file's bytes as they are.
      std::int32_t dataAt = at + static_cast<std::int32_t>(header.size());
      if (frame::ArcSeekFile(h, 0, 0) == -1 || frame::ArcSeekFile(out.h, dataAt, 0) == -1) {
        frame::ArcCloseFile(h);
        SetStatus(frame::kStatusAccessDenied);
        return restart;
      }
      std::vector<std::uint8_t> buf(32512);
      std::uint32_t crc = 0xFFFFFFFFu, total = 0;
      for (;;) {
        std::int32_t n = frame::ArcReadFile(buf.data(), static_cast<std::uint32_t>(buf.size()), h);
        if (n < 0) {
          frame::ArcCloseFile(h);
          SetStatus(frame::kStatusAccessDenied);
          return restart;
        }
        if (n == 0) break;
        if (!out.WriteAll(buf.data(), static_cast<std::size_t>(n))) {
          frame::ArcCloseFile(h);
          return restart;
        }
        crc = ace::Crc32Update(crc, buf.data(), static_cast<std::size_t>(n));
        total += static_cast<std::uint32_t>(n);
        if (!frame::ReportProgress(total, f.size)) {
          frame::ArcCloseFile(h);
          return restart;
        }
      }
      f.size = total;
      f.crc = crc;
      f.packed = total;
      f.method = 0;
      f.flags = 0x0001;
    }
    frame::ArcCloseFile(h);
    std::int32_t end = frame::ArcTellFile(out.h);
    if (!stored) end = at + static_cast<std::int32_t>(header.size() + f.packed);
    if (frame::ArcSeekFile(out.h, at, 0) == -1 || !out.WriteAll(EntryHeaderBytes(f, oemName))) {
      if (Status() == 0) SetStatus(frame::kStatusAccessDenied);
      return restart;
    }
    frame::ArcSeekFile(out.h, end, 0);
    if (stored) win::SetEndOfFile(out.h);
    return stored ? 1 : 2;
  }

  // A folder entry from a folder on disk.
  void AddFolder(const std::string& folder, std::string oemName, std::uint32_t attributes) {
    win::WIN32_FIND_DATAA fd{};
    std::string pattern = folder;
    while (pattern.size() > 3 && pattern.back() == '\\') pattern.pop_back();
    win::HANDLE fh = win::FindFirstFileA(pattern.c_str(), &fd);
    if (fh == win::INVALID_HANDLE_VALUE) {
      if (!frame::AskSkipFile(folder.c_str())) return;
      return;
    }
    win::FindClose(fh);
    FileFields f;
    win::FILETIME local{};
    win::WORD d = 0, t = 0;
    if (win::FileTimeToLocalFileTime(&fd.ftCreationTime, &local) &&
        win::FileTimeToDosDateTime(&local, &d, &t))
      f.stamp = (static_cast<std::uint32_t>(d) << 16) | t;
    f.attributes = attributes;
    f.method = 1;
    f.dictCode = static_cast<std::uint8_t>(dictCode);
    f.comment = comment;
    if (oemName.size() > 3 && oemName.back() == '\\') oemName.pop_back();
    out.WriteAll(EntryHeaderBytes(f, oemName));
  }

  // A mask's source: folder entry or file; a missing source asks the skip callback.
  int AddItem(const std::string& source, const std::string& oemName, bool solid,
              std::uint16_t flags, int restart) {
    win::DWORD attr = win::GetFileAttributesA(source.c_str());
    if (attr == win::INVALID_FILE_ATTRIBUTES) {
      frame::AskSkipFile(source.c_str());
      return restart;
    }
    if (attr & win::FILE_ATTRIBUTE_DIRECTORY) {
      AddFolder(source, oemName, attr);
      return restart;
    }
    return PackFile(source, oemName, attr, solid, flags, restart);
  }
};

void ReportAddName(const std::string& source, const std::string& stored) {
  const frame::CallbackSet& c = frame::State().callbacks;
  if (c.fileName) c.fileName(c.fileNameUser, source.c_str(), ("\\" + stored).c_str());
}

// Source path and name to store of a mask node.
bool NodePaths(const FileMaskNode* n, std::string& source, std::string& stored) {
  char path[frame::kPathSize];
  if (!frame::MaskNodePath(n, path)) return false;
  stored = path;
  const char* in = frame::Settings().inputPath;
  source = (in[0] && !frame::OptionOn(arOptNoInputPath)) ? std::string(in) + path : path;
  return true;
}

std::string AnsiToOem(const std::string& s) {
  std::string oem(s.size(), '\0');
  if (!s.empty()) win::CharToOemBuffA(s.data(), oem.data(), static_cast<win::DWORD>(s.size()));
  return oem;
}

struct PackItem {
  std::string source;
  std::string stored;  // ANSI, as given
  Bytes comment;       // packed comment taken over from an old entry
};

// Packs the items as one solid stream or one by one; stops at the first status.
void PackItems(Writer& w, const std::vector<PackItem>& items, bool solid, bool storedReady) {
  std::uint16_t flags = 0;
  int restart = 1;
  for (const PackItem& it : items) {
    if (Status() != 0) return;
    ReportAddName(g_rebuilding ? TempFolderName(it.source) : it.source, it.stored);
    std::string oem = storedReady ? AnsiToOem(it.stored) : StoredName(it.stored);
    w.comment = it.comment;
    int r = w.AddItem(it.source, oem, solid, flags, restart);
    w.comment.clear();
    if (Status() != 0) return;
    if (solid) {
      if (r == 1) {
        flags = 0;
        restart = 1;
      } else if (r == 2) {
        flags = ace::kFileSolid;
        restart = 0;
      }
    }
  }
}

// Solid order: the file-kind key of a path.
std::string OrderKey(const std::string& path) {
  static const char* kBinaries[] = {".TPU", ".TPP", ".TPW", ".DCU", ".LIB", ".OBJ", ".EXE",
                                    ".SCR", ".DLL", ".BPL", ".OCX", ".CPL", ".VXD", ".386",
                                    ".DRV", ".VBX", ".COM", ".SYS", ".BIN"};
  static const char* kTexts[] = {".TXT", ".ME",  ".1ST", ".DIZ", ".BAT", ".CMD", ".LOG",
                                 ".INI", ".C",   ".CPP", ".CXX", ".H",   ".HPP", ".HXX",
                                 ".PAS", ".DPR", ".BAS", ".ASM", ".RC",  ".BAK", ".HTM",
                                 ".WRI", ".RTF", ".DOC", ".BMP", ".ICO"};
  static const std::pair<const char*, const char*> kPacked[] = {
      {".PDF", ".ZZZ2"},  {".ZZL", ".ZZZ3"},   {".ARC", ".ZZZ4"},   {".ZOO", ".ZZZ5"},
      {".GIF", ".ZZZ6"},  {".TIF", ".ZZZ7"},   {".LZH", ".ZZZZ1"},  {".ARJ", ".ZZZZ2"},
      {".CAB", ".ZZZZ3"}, {".GZ", ".ZZZZ4"},   {".TGZ", ".ZZZZ5"},  {".UC2", ".ZZZZ6"},
      {".ZIP", ".ZZZZ7"}, {".RAR", ".ZZZZ8"},  {".ACE", ".ZZZZ9"},  {".LHX", ".ZZZZZ1"},
      {".JPG", ".ZZZZZ2"}, {".JPEG", ".ZZZZZ3"}};
  char upper[2048];
  std::string p = path.substr(0, 2047);
  frame::StrUpperCopy(p.c_str(), upper);
  std::string u = upper;
  std::size_t sep = u.find_last_of("\\/:");
  std::size_t dot = u.find_last_of('.');
  std::string ext = (dot != std::string::npos && (sep == std::string::npos || dot > sep))
                        ? u.substr(dot)
                        : std::string();
  for (int i = 0; i < 19; i++)
    if (ext == kBinaries[i]) return "." + std::string(static_cast<std::size_t>(i + 1), '2');
  for (int i = 0; i < 26; i++)
    if (ext == kTexts[i] || (i == 20 && ext == ".HTML"))
      return ".3" + std::string(static_cast<std::size_t>(i + 1), '1');
  for (const auto& kv : kPacked)
    if (ext == kv.first) return kv.second;
  if (ext == ".HLP") return "ZZ.HLP";
  if (ext.size() == 4 && ext.back() == '_') return ".ZZZ1";
  return "Z" + ext;
}

void SortByKind(std::vector<PackItem>& items) {
  std::stable_sort(items.begin(), items.end(), [](const PackItem& a, const PackItem& b) {
    return OrderKey(a.source) < OrderKey(b.source);
  });
}

// The rewrite of an existing archive: the new one beside it, then in its place in one step.
struct Rewrite {
  frame::FileReplacement file;

  bool Begin(Writer& w) {
    if (!file.Begin(Arc().archivePath, frame::ReplaceKind::Archive)) return false;
    w.out.h = file.Handle();
    return true;
  }
  void Abort(Writer& w) {
    w.out.h = nullptr;
    file.Discard();
  }
  bool Commit(Writer& w) {
    w.out.h = nullptr;
    return file.Commit();
  }
};

// Copies count bytes from the archive at offset to the output.
bool CopyRange(ArcFile& in, Writer& w, std::uint32_t offset, std::uint64_t count) {
  if (!in.Seek(offset)) {
    SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  std::vector<std::uint8_t> buf(16000);
  while (count > 0) {
    int want = static_cast<int>(std::min<std::uint64_t>(count, buf.size()));
    int n = ace::ReadFully(in, buf.data(), want);
    if (n != want) {
      SetStatus(frame::kStatusAccessDenied);
      return false;
    }
    if (!w.out.WriteAll(buf.data(), static_cast<std::size_t>(n))) return false;
    count -= static_cast<std::uint64_t>(n);
  }
  return true;
}

bool CopyHead(ArcFile& in, Writer& w) {
  return CopyRange(in, w, 0,
                   static_cast<std::uint32_t>(Arc().mainHeaderOffset + Arc().mainHeaderSize));
}

bool CopyBlock(ArcFile& in, Writer& w, const ace::Block& b) {
  return CopyRange(in, w, b.offset, static_cast<std::uint64_t>(b.headerSize) + b.packedSize + 4);
}

bool HasMasks(const FileMaskList* masks) { return masks && masks->first; }

void CreateNewArchive(FileMaskList* masks) {
  if (!HasMasks(masks)) {
    SetStatus(kStatusNothingToPack);
    return;
  }
  PackSettings s = TakeSettings();
  Writer w;
  const char* path = Arc().archivePath;
  frame::FileReplacement archive;
  if (!archive.Begin(path, frame::ReplaceKind::NewArchive)) return;
  w.out.h = archive.Handle();
  Arc().solid = s.solid;
  bool ok = w.out.WriteAll(MainHeaderBytes(s.solid ? ace::kMainSolid : 0, !s.solid)) &&
            w.Start(s.dictionaryKb, s.level);
  if (ok) {
    std::vector<PackItem> items;
    for (FileMaskNode* n = masks->first; n; n = n->next) {
      PackItem it;
      if (NodePaths(n, it.source, it.stored)) items.push_back(it);
    }
    if (s.solid) SortByKind(items);
    PackItems(w, items, s.solid, false);
  }
  w.out.h = nullptr;
  // A new archive of nothing but left-out files is not made.
  if (Status() != 0 || frame::EverySourceLeftOut(masks) || !archive.Commit()) return;
  Arc().newArchive = false;
  std::string reopen = path;
  ResetAceState();
  // The archive is in place whatever the new reading finds.
  OpenArchive(reopen.c_str());
  SetStatus(0);
}

// Name lists compared the way the frame compares mask paths.
bool InNames(const std::string& name, const std::vector<std::string>& names) {
  char a[frame::kPathSize], b[frame::kPathSize];
  frame::StrUpperCopy(name.substr(0, frame::kMaxPath).c_str(), a);
  for (const auto& n : names) {
    frame::StrUpperCopy(n.substr(0, frame::kMaxPath).c_str(), b);
    if (std::strcmp(a, b) == 0) return true;
  }
  return false;
}

void UpdateNonSolid(FileMaskList* masks) {
  Writer w;
  Rewrite rw;
  if (!rw.Begin(w)) return;
  std::vector<Entry> all;
  ArcFile in;
  if (!ListEntries(all, nullptr, false) || Status() != 0 || !in.Open(Arc().archivePath) ||
      !CopyHead(in, w)) {
    if (Status() == 0) SetStatus(frame::kStatusAccessDenied);
    rw.Abort(w);
    return;
  }
  std::vector<std::string> kept;
  for (const Entry& e : all) {
    if (Status() != 0) break;
    char storedName[frame::kPathSize], source[frame::kPathSize];
    if (e.block.type == ace::kBlockFile &&
        frame::FindMaskPathsForEntry(e.name, masks, storedName, source)) {
      ArcEntryRecord rec{};
      FillRecord(&rec, e);
      std::free(rec.comment);
      int answer = frame::ConfirmReplaceEntry(&rec, e.name);
      if (answer == 2) {
        SetStatus(frame::kStatusCancelled);
        break;
      }
      if (answer == 1) {
        kept.push_back(e.name);
        CopyBlock(in, w, e.block);
      }
      continue;
    }
    CopyBlock(in, w, e.block);
  }
  in.Close();
  if (Status() == 0 && w.Start(64, TakeSettings().level)) {
    std::vector<PackItem> items;
    for (FileMaskNode* n = masks->first; n; n = n->next) {
      PackItem it;
      if (!NodePaths(n, it.source, it.stored)) continue;
      std::string storedAnsi = OemToAnsi(StoredName(it.stored));
      if (InNames(storedAnsi, kept)) continue;
      items.push_back(it);
    }
    PackItems(w, items, false, false);
  }
  if (Status() != 0) {
    rw.Abort(w);
    return;
  }
  rw.Commit(w);
}

void DeleteNonSolid(FileMaskList* masks) {
  Writer w;
  Rewrite rw;
  if (!rw.Begin(w)) return;
  std::vector<Entry> all, doomed;
  ArcFile in;
  if (!ListEntries(all, nullptr, false) || Status() != 0 || !ListEntries(doomed, masks, false) ||
      Status() != 0 || !in.Open(Arc().archivePath) || !CopyHead(in, w)) {
    if (Status() == 0) SetStatus(frame::kStatusAccessDenied);
    rw.Abort(w);
    return;
  }
  std::vector<std::string> names;
  for (const Entry& e : doomed)
    if (e.block.type == ace::kBlockFile) names.push_back(e.name);
  for (const Entry& e : all) {
    if (Status() != 0) break;
    if (e.block.type == ace::kBlockFile && InNames(e.name, names)) {
      std::string n = std::string("\\") + e.name;
      const frame::CallbackSet& c = frame::State().callbacks;
      if (c.fileName) c.fileName(c.fileNameUser, n.c_str(), n.c_str());
      if (c.progress && c.progress(c.progressUser, 100, 100) == 0) {
        SetStatus(frame::kStatusCancelled);
        break;
      }
      continue;
    }
    CopyBlock(in, w, e.block);
  }
  in.Close();
  if (Status() != 0) {
    rw.Abort(w);
    return;
  }
  rw.Commit(w);
}

// The packed comment of an entry as the archive holds it (empty when it has none).
Bytes StoredComment(const ace::Block& b) {
  if (!(b.flags & ace::kFileComment)) return {};
  ArcFile in;
  std::uint8_t size[2];
  std::uint32_t at = b.offset + 35u + b.nameLength;
  if (!in.Open(Arc().archivePath) || !in.Seek(at) || ace::ReadFully(in, size, 2) != 2) return {};
  Bytes c(static_cast<std::size_t>(size[0] | (size[1] << 8)));
  if (at + 2u + c.size() > b.DataOffset() ||
      ace::ReadFully(in, c.data(), static_cast<int>(c.size())) != static_cast<int>(c.size()))
    return {};
  return c;
}

// Solid change: every entry is unpacked into a work folder and the archive packed again as one
// stream. drop: entry names to leave out; masks: files to add (null for a delete).
void RebuildSolid(FileMaskList* masks, const std::vector<std::string>& drop) {
  char work[frame::kPathSize];
  if (!frame::MakeTempWorkFolderName(work, sizeof work)) {
    SetStatus(8902);
    return;
  }
  std::string workDir = work;
  if (workDir.empty() || workDir.back() != '\\') workDir += '\\';
  frame::EngineSettings saved = frame::Settings();
  SetOutputPath(workDir.c_str());
  frame::Settings().options |= arOptKeepPaths;
  frame::Settings().relativePath[0] = '\0';
  frame::SetProgressPhase(-1);
  g_rebuilding = true;
  std::vector<Entry> all;
  if (ListEntries(all, nullptr, false) && Status() == 0 && Arc().password[0]) {
    for (const Entry& e : all)
      if (e.block.type == ace::kBlockFile && (e.block.flags & ace::kFileEncrypted))
        SetStatus(kStatusEncryptedRebuild);
  }
  if (Status() == 0) {
    std::vector<Entry> files;
    for (const Entry& e : all)
      if (e.block.type == ace::kBlockFile) files.push_back(e);
    ExtractEntries(files);
  }
  if (Status() == frame::kStatusDiskFull) SetStatus(8903);
  // Where each entry was unpacked.
  std::vector<std::string> unpackedAt(all.size());
  for (std::size_t i = 0; i < all.size() && Status() == 0; i++) {
    char out[frame::kPathSize];
    if (all[i].block.type != ace::kBlockFile) continue;
    if (!frame::BuildOutputPath(all[i].name, out)) {
      SetStatus(frame::kStatusOk);
      continue;
    }
    unpackedAt[i] = out;
    if (!unpackedAt[i].empty() && unpackedAt[i].back() == '\\') unpackedAt[i].pop_back();
  }
  std::memcpy(frame::Settings().outputPath, saved.outputPath, sizeof saved.outputPath);
  std::memcpy(frame::Settings().relativePath, saved.relativePath, sizeof saved.relativePath);
  std::vector<PackItem> items;
  std::vector<std::string> handled;
  if (Status() == 0) {
    for (std::size_t i = 0; i < all.size(); i++) {
      const Entry& e = all[i];
      if (e.block.type != ace::kBlockFile || unpackedAt[i].empty()) continue;
      std::string name = e.name;
      if (!name.empty() && name.back() == '\\') name.pop_back();
      if (InNames(name, drop)) {
        const frame::CallbackSet& c = frame::State().callbacks;
        if (c.progress && c.progress(c.progressUser, 100, 100) == 0) {
          SetStatus(frame::kStatusCancelled);
          break;
        }
        continue;
      }
      const std::string& unpacked = unpackedAt[i];
      char storedName[frame::kPathSize], source[frame::kPathSize];
      if (masks && frame::FindMaskPathsForEntry(e.name, masks, storedName, source)) {
        handled.push_back(name);
        const frame::CallbackSet& c = frame::State().callbacks;
        int answer = 0;
        if (c.replace && frame::FileExists(unpacked.c_str()) && frame::FileExists(source)) {
          win::WIN32_FIND_DATAA a{}, b{};
          frame::FileFindData(unpacked.c_str(), &a);
          frame::FileFindData(source, &b);
          answer = c.replace(c.replaceUser, &a, &b);
        }
        if (answer == 2) {
          SetStatus(frame::kStatusCancelled);
          break;
        }
        items.push_back({answer == 0 ? std::string(source) : unpacked, name,
                         answer == 0 ? Bytes() : StoredComment(e.block)});
        continue;
      }
      items.push_back({unpacked, name, StoredComment(e.block)});
    }
  }
  if (Status() == 0 && masks) {
    for (FileMaskNode* n = masks->first; n; n = n->next) {
      PackItem it;
      if (!NodePaths(n, it.source, it.stored)) continue;
      std::string s = OemToAnsi(StoredName(it.stored));
      if (InNames(s, handled)) continue;
      it.stored = s;
      items.push_back(it);
    }
  }
  Writer w;
  Rewrite rw;
  if (Status() == 0) {
    SortByKind(items);
    ArcFile in;
    if (rw.Begin(w)) {
      if (!in.Open(Arc().archivePath) || !CopyHead(in, w)) {
        if (Status() == 0) SetStatus(frame::kStatusAccessDenied);
      }
      in.Close();
      int kb = Arc().dictionaryKb >= 64 && Arc().dictionaryKb <= 1024 ? Arc().dictionaryKb : 64;
      if (Status() == 0 && w.Start(kb, TakeSettings().level)) {
        frame::SetProgressPhase(-2);
        PackItems(w, items, true, true);
      }
    }
  }
  g_rebuilding = false;
  frame::RemoveTempWorkFolder(work, "*.*");
  if (Status() != 0) {
    rw.Abort(w);
    return;
  }
  rw.Commit(w);
}

void Compress(FileMaskList* masks) {
  if (Status() != 0) return;
  if (Arc().newArchive) {
    CreateNewArchive(masks);
    return;
  }
  if (!g_ace.open) {
    SetStatus(ace::kStatusNotAce);
    return;
  }
  if (g_ace.protectedMark) {
    SetStatus(kStatusProtected);
    return;
  }
  if (!HasMasks(masks)) return;
  if (Arc().solid)
    RebuildSolid(masks, {});
  else
    UpdateNonSolid(masks);
}

void DeleteFiles(FileMaskList* masks) {
  if (!g_ace.open) {
    SetStatus(ace::kStatusNotAce);
    return;
  }
  if (g_ace.protectedMark) {
    SetStatus(kStatusProtected);
    return;
  }
  SetStatus(frame::kStatusOk);
  if (!Arc().solid) {
    DeleteNonSolid(masks);
    return;
  }
  if (g_ace.versionNeeded != 10) {
    SetStatus(ace::kStatusMethod);
    return;
  }
  std::vector<Entry> doomed;
  if (!ListEntries(doomed, masks, false) || Status() != 0) return;
  std::vector<std::string> names;
  for (const Entry& e : doomed)
    if (e.block.type == ace::kBlockFile) {
      std::string n = e.name;
      if (!n.empty() && n.back() == '\\') n.pop_back();
      names.push_back(n);
    }
  RebuildSolid(nullptr, names);
}

bool IsValidFolderName(const std::string& name) {
  for (std::size_t i = 1; i < name.size(); i++)
    if (std::strchr("?*><:\"/|\\", name[i])) return true && false;
  std::string base = name;
  std::size_t sep = base.find_last_of('\\');
  if (sep != std::string::npos) base.erase(0, sep + 1);
  std::size_t dot = base.find('.');
  if (dot != std::string::npos) base.erase(dot);
  char upper[frame::kPathSize];
  frame::StrUpperCopy(base.substr(0, frame::kMaxPath).c_str(), upper);
  return std::strcmp(upper, "AUX") != 0 && std::strcmp(upper, "CON") != 0 &&
         std::strcmp(upper, "PRN") != 0;
}

void CreateDirectory(const char* folder) {
  SetStatus(frame::kStatusOk);
  std::string name = folder ? folder : "";
  if (name.empty() || !IsValidFolderName(name)) {
    SetStatus(kStatusBadFolderName);
    return;
  }
  if (!g_ace.open) {
    SetStatus(ace::kStatusNotAce);
    return;
  }
  std::string stored = StoredName(name);
  std::string storedAnsi = OemToAnsi(stored) + "\\";
  Writer w;
  Rewrite rw;
  if (!rw.Begin(w)) return;
  std::vector<Entry> all;
  ArcFile in;
  if (!ListEntries(all, nullptr, false) || Status() != 0 || !in.Open(Arc().archivePath) ||
      !CopyHead(in, w)) {
    if (Status() == 0) SetStatus(frame::kStatusAccessDenied);
    rw.Abort(w);
    return;
  }
  for (const Entry& e : all)
    if (e.block.type == ace::kBlockFile && e.block.IsDirectory() &&
        InNames(e.name, {storedAnsi})) {
      SetStatus(kStatusFolderExists);
      rw.Abort(w);
      return;
    }
  for (const Entry& e : all)
    if (!CopyBlock(in, w, e.block)) break;
  in.Close();
  if (Status() == 0) {
    FileFields f;
    f.stamp = NowDosStamp();
    f.attributes = 0x10;
    f.dictCode = static_cast<std::uint8_t>(ace::DictionaryCode(TakeSettings().dictionaryKb));
    w.out.WriteAll(EntryHeaderBytes(f, stored));
  }
  if (Status() != 0) {
    rw.Abort(w);
    return;
  }
  rw.Commit(w);
}

// ---------------------------------------------------------------------------------------------
// Comments

// Copies the archive from offset to its end.
bool CopyRest(ArcFile& in, Writer& w, std::uint32_t offset) {
  std::int64_t size = in.Size();
  if (size < 0 || static_cast<std::uint64_t>(size) < offset) {
    SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  return CopyRange(in, w, offset, static_cast<std::uint64_t>(size) - offset);
}

void SetMainComment(const ArcComment* comment) {
  if (Status() != 0) return;
  if (!g_ace.open) {
    SetStatus(ace::kStatusNotAce);
    return;
  }
  std::int32_t length = comment ? comment->length : 0;
  if (length >= 32767) {
    SetStatus(kStatusMainCommentTooLong);
    return;
  }
  if (length <= 0 && !Arc().mainComment) return;
  std::string text = length > 0 && comment->text ? std::string(comment->text, static_cast<std::size_t>(length))
                                                 : std::string();
  Bytes packed;
  if (!text.empty()) {
    // Stored in the code page the reader converts from.
    packed = ace::PackComment(AnsiComments() ? text : AnsiToOem(text));
    if (packed.empty() || packed.size() > 0xFFFF) {
      SetStatus(frame::kStatusNoMemory);
      return;
    }
  }
  Writer w;
  Rewrite rw;
  if (!rw.Begin(w)) return;
  ArcFile in;
  const std::uint32_t mainAt = static_cast<std::uint32_t>(Arc().mainHeaderOffset);
  Bytes h(31, 0);
  bool ok = in.Open(Arc().archivePath) && CopyRange(in, w, 0, mainAt) && in.Seek(mainAt) &&
            ace::ReadFully(in, h.data(), 31) == 31;
  if (!ok) {
    if (Status() == 0) SetStatus(frame::kStatusAccessDenied);
    rw.Abort(w);
    return;
  }
  std::uint16_t flags = static_cast<std::uint16_t>(h[5] | (h[6] << 8));
  flags = text.empty() ? static_cast<std::uint16_t>(flags & ~ace::kMainComment)
                       : static_cast<std::uint16_t>(flags | ace::kMainComment);
  Set16(h, 5, flags);
  h[30] = 0;
  if (!text.empty()) {
    Put16(h, static_cast<std::uint32_t>(packed.size()));
    h.insert(h.end(), packed.begin(), packed.end());
  }
  SealHeader(h);
  if (w.out.WriteAll(h) && CopyRest(in, w, mainAt + static_cast<std::uint32_t>(Arc().mainHeaderSize))) {
    in.Close();
    if (rw.Commit(w)) {
      // The blocks moved: read the headers again.
      std::string path = Arc().archivePath;
      ResetAceState();
      std::free(Arc().mainComment);
      Arc().mainComment = nullptr;
      Arc().mainCommentLength = 0;
      OpenArchive(path.c_str());
      SetStatus(0);
    }
    return;
  }
  rw.Abort(w);
}

bool NamedByMasks(const char* name, const FileMaskList* masks) {
  char upper[frame::kPathSize], path[frame::kPathSize];
  frame::StrUpperCopy(name, upper);
  for (const FileMaskNode* n = masks ? masks->first : nullptr; n; n = n->next) {
    if (!frame::MaskNodePath(n, path)) continue;
    frame::StrUpperCopy(path, path);
    if (std::strcmp(upper, path) == 0) return true;
  }
  return false;
}

void SetFileComments(FileMaskList* masks, const ArcComment* comment) {
  std::int32_t length = comment ? comment->length : 0;
  if (length > 4096) {
    SetStatus(kStatusFileCommentTooLong);
    return;
  }
  std::vector<Entry> all;
  if (!ListEntries(all, nullptr, false) || Status() != 0) return;
  std::string text = length > 0 && comment->text ? std::string(comment->text, static_cast<std::size_t>(length))
                                                 : std::string();
  Bytes packed;
  if (!text.empty()) {
    // Stored in the code page the reader converts from.
    packed = ace::PackComment(AnsiComments() ? text : AnsiToOem(text));
    if (packed.empty()) {
      SetStatus(frame::kStatusNoMemory);
      return;
    }
  }
  Writer w;
  Rewrite rw;
  if (!rw.Begin(w)) return;
  ArcFile in;
  if (!in.Open(Arc().archivePath) || !CopyHead(in, w)) {
    if (Status() == 0) SetStatus(frame::kStatusAccessDenied);
    rw.Abort(w);
    return;
  }
  for (const Entry& e : all) {
    if (Status() != 0) break;
    const ace::Block& b = e.block;
    if (b.type != ace::kBlockFile || !NamedByMasks(e.name, masks)) {
      CopyBlock(in, w, b);
      continue;
    }
    Bytes h(35u + b.nameLength, 0);
    if (!in.Seek(b.offset) || ace::ReadFully(in, h.data(), static_cast<int>(h.size())) !=
                                  static_cast<int>(h.size())) {
      SetStatus(frame::kStatusAccessDenied);
      break;
    }
    std::uint16_t flags = static_cast<std::uint16_t>(h[5] | (h[6] << 8));
    flags = text.empty() ? static_cast<std::uint16_t>(flags & ~ace::kFileComment)
                         : static_cast<std::uint16_t>(flags | ace::kFileComment);
    Set16(h, 5, flags);
    Put16(h, static_cast<std::uint32_t>(packed.size()));
    h.insert(h.end(), packed.begin(), packed.end());
    SealHeader(h);
    if (!w.out.WriteAll(h)) break;
    CopyRange(in, w, b.DataOffset(), b.packedSize);
  }
  in.Close();
  if (Status() != 0) {
    rw.Abort(w);
    return;
  }
  rw.Commit(w);
}

void Nothing(const char*, FileMaskList*, const SfxParams*) {}
void NothingExe(const char*, const SfxParams*) {}

frame::EngineDef MakeDef() {
  frame::EngineDef d;
  d.name = "ZKAce32";
  d.family = frame::Family::A;
  d.versionCount = 1;
  d.versions[0] = 12;
  d.desc[0] = {{2047, 12, 1, 64, 1024, 7, 12, 64, 0, 1}};
  d.defaults[0] = {{2047, 12, 1, 64, 1024, 7, 12, 64, 0, 1}};
  d.descFromArchive = true;
  d.arcerDescResult = 0;
  d.resetArcState = ResetAceState;
  d.openArchive = OpenArchive;
  d.buildEntryList = BuildEntryList;
  d.buildSummary = BuildSummary;
  d.entryDictionaryKb = EntryDictionaryKb;
  d.extract = Extract;
  d.test = Test;
  d.getMainComment = GetMainComment;
  d.compress = Compress;
  d.setMainComment = SetMainComment;
  d.setFileComments = SetFileComments;
  d.deleteFiles = DeleteFiles;
  d.createDirectory = CreateDirectory;
  d.createSfx = Nothing;
  d.createExe = NothingExe;
  d.overrides.GetArcerDesc = GetArcerDescAce;
  return d;
}

}  // namespace

const frame::EngineDef frame::kEngine = MakeDef();
