// ZKAce32: opening, listing, comments, extraction and test of ACE archives.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ace_codec.h"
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
  bool protectedMark = false;
  std::uint8_t host = 0;
  std::uint8_t versionNeeded = 0;
};
AceArchive g_ace;

void ResetAceState() { g_ace = AceArchive(); }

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
  if (ace::FindFirstFileHeader(file, mh.offset + mh.totalSize, first, dict)) {
    a.firstFileHeaderOffset = static_cast<std::int32_t>(first);
    g_ace.hasFirstBlock = true;
    if (a.solid && dict >= 7 && dict <= 10) a.dictionaryKb = 1 << dict;
  }
  std::strcpy(a.archivePath, path);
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
    std::string ansi = OemToAnsi(e.block.name);
    std::memcpy(e.name, ansi.data(), ansi.size());
    e.name[ansi.size()] = '\0';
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
    if (!frame::BuildOutputPath(e.name, path)) {
      // Nothing of a folder's name is left without the stored paths.
      if (!isDir) return false;
      SetStatus(frame::kStatusOk);
      return true;
    }
    frame::ReportFileName(e.name, path);
    ArcEntryRecord rec{};
    FillRecord(&rec, e);
    std::free(rec.comment);
    int answer = frame::ConfirmReplaceFile(&rec, path);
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
    win::HANDLE out = nullptr;
    if (!suppressed && !frame::CreateOutputFile(&out, path)) {
      SetStatus(frame::kStatusAccessDenied);
      return false;
    }
    Arc().outputSuppressed = suppressed;
    bool ok = DecodeTo(run, b, out, suppressed);
    Arc().outputSuppressed = false;
    if (suppressed) return ok;
    if (!ok) {
      frame::ArcCloseFile(out);
      frame::ArcDeleteFile(path);
      return false;
    }
    std::uint32_t stamp = b.dosStamp;
    frame::ArcSetFileDosStamp(out, &stamp);
    frame::ArcCloseFile(out);
    frame::ArcSetAttributes(path, b.attributes);
    return true;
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
    if (Status() != 0) return;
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
}

void Extract(FileMaskList* masks) {
  SetStatus(frame::kStatusOk);
  std::vector<Entry> entries;
  if (!ListEntries(entries, masks, false)) return;
  if (Status() == 0) ExtractEntries(entries);
}

void Test() {
  FileMaskList masks{};
  if (!frame::AddFileMaskNode("*.*", &masks, 0)) return;
  std::vector<Entry> entries;
  if (ListEntries(entries, &masks, false)) {
    Arc().testMode = true;
    if (Status() == 0) ExtractEntries(entries);
    Arc().testMode = false;
  }
  frame::FreeMaskList(&masks);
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
  d.createSfx = Nothing;
  d.createExe = NothingExe;
  d.overrides.GetArcerDesc = GetArcerDescAce;
  return d;
}

}  // namespace

const frame::EngineDef frame::kEngine = MakeDef();
