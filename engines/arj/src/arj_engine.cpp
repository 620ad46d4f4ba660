// ZKArj32: opening, listing, extraction and test of ARJ archives and volume sets.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "arj_core.h"
#include "frame/frame.h"
#include "platform/win.h"

namespace {

using frame::Arc;
using frame::SetStatus;
using frame::Status;

constexpr ArchiveStatus kStatusNotArj = 9968;
constexpr ArchiveStatus kStatusCrc = 9962;
constexpr std::uint32_t kStoredPiece = 65536;
constexpr int kMaxVolumes = 99;
constexpr std::uint8_t kHostUnix = 2;

class ArcFile : public arj::RandomAccess, public arj::ByteSource {
 public:
  ~ArcFile() override { Close(); }
  bool Open(const char* path) {
    Close();
    h_ = frame::ArcOpenFile(path, "r");
    if (!frame::IsOpenHandle(h_)) return false;
    std::int32_t s = frame::ArcGetFileSize(h_);
    size_ = s < 0 ? 0 : static_cast<std::uint32_t>(s);
    return true;
  }
  void Close() {
    if (frame::IsOpenHandle(h_)) frame::ArcCloseFile(h_);
    h_ = nullptr;
  }
  std::uint32_t Size() const { return size_; }
  bool Seek(std::uint32_t position) {
    if (position > 0x7FFFFFFFu) return false;
    return frame::ArcSeekFile(h_, static_cast<std::int32_t>(position), 0) != -1;
  }
  int ReadAt(std::uint32_t position, std::uint8_t* buffer, int count) override {
    if (position >= size_) return 0;
    if (!Seek(position)) return -1;
    return frame::ArcReadFile(buffer, static_cast<std::uint32_t>(count), h_);
  }
  int Read(std::uint8_t* buffer, int count) override {
    return frame::ArcReadFile(buffer, static_cast<std::uint32_t>(count), h_);
  }

 private:
  win::HANDLE h_ = nullptr;
  std::uint32_t size_ = 0;
};

std::string OemToAnsi(const std::string& oem) {
  std::string out(oem.size(), '\0');
  if (!oem.empty())
    win::OemToCharBuffA(oem.data(), out.data(), static_cast<win::DWORD>(oem.size()));
  return out;
}

char* HeapText(const std::string& text) {
  // Room behind the text as the readers of these blocks expect.
  char* p = static_cast<char*>(std::calloc(text.size() + 255, 1));
  if (p) std::memcpy(p, text.data(), text.size());
  return p;
}

// ---------------------------------------------------------------------------------------------
// Volumes and the walk

struct Volume {
  std::uint32_t mainOffset = 0;
  std::uint32_t mainSize = 0;
  std::uint32_t firstLocal = 0;
  arj::Header main;
};

// Main header and first local header of an open file; status 9968 or 5 on failure.
bool ReadVolumeHeaders(ArcFile& file, Volume& v) {
  bool readError = false;
  long pos = arj::FindMainHeader(file, file.Size(), readError);
  if (readError) {
    SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  if (pos < 0) {
    SetStatus(kStatusNotArj);
    return false;
  }
  v.mainOffset = static_cast<std::uint32_t>(pos);
  if (arj::ReadHeaderAt(file, v.mainOffset, true, v.main) != arj::ParseResult::kOk) {
    SetStatus(kStatusNotArj);
    return false;
  }
  v.mainSize = v.main.totalSize;
  std::uint64_t end = static_cast<std::uint64_t>(v.mainOffset) + v.mainSize;
  v.firstLocal = end > 0x7FFFFFFFu ? 0x7FFFFFFFu : static_cast<std::uint32_t>(end);
  long first = arj::FindFirstLocal(file, v.firstLocal, readError);
  if (readError) {
    SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  if (first >= 0) v.firstLocal = static_cast<std::uint32_t>(first);
  return true;
}

// One stored piece of an entry: the whole entry, or its part in one volume.
struct Part {
  int volume = -1;  // -1: the base file, else .aNN
  std::uint32_t headerOffset = 0;
  arj::Header header;
};

struct Item {
  char name[256] = {};  // ANSI, '\' between folders
  std::vector<Part> parts;
  std::uint32_t packedSize = 0;
  std::uint32_t size = 0;

  const arj::Header& First() const { return parts.front().header; }
  bool IsFolder() const {
    const arj::Header& h = First();
    if (h.fileType == arj::kTypeDirectory) return true;
    return h.hostOs != kHostUnix && (h.attributes & 0x10) != 0;
  }
};

void EntryName(const arj::Header& h, bool folder, char* out) {
  std::string name = OemToAnsi(h.name);
  for (char& c : name)
    if (c == '/') c = '\\';
  if (name.size() >= 256) name.resize(254);
  if (folder && (name.empty() || name.back() != '\\')) name += '\\';
  if (name.size() > 255) name.resize(255);
  std::memcpy(out, name.c_str(), name.size() + 1);
}

// base with the extension of volume index (1: .a01).
bool VolumePath(const std::string& base, int index, std::string& out) {
  if (index < 0) {
    out = base;
    return true;
  }
  if (index < 1 || index > kMaxVolumes) return false;
  std::string b = base;
  std::size_t sep = b.find_last_of("\\/:");
  std::size_t dot = b.find_last_of('.');
  if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) b.erase(dot);
  char ext[5] = {'.', 'a', static_cast<char>('0' + index / 10), static_cast<char>('0' + index % 10), 0};
  b += ext;
  if (b.size() > frame::kMaxPath) return false;
  out = b;
  return true;
}

// The headers of one volume from its first local header; status 5 on a read error.
void WalkVolume(ArcFile& file, std::uint32_t first, int volume, bool comments,
                std::vector<Part>& out) {
  std::uint64_t pos = first;
  while (pos < file.Size() && pos <= 0x7FFFFFFFu) {
    Part p;
    p.volume = volume;
    p.headerOffset = static_cast<std::uint32_t>(pos);
    arj::ParseResult r = arj::ReadHeaderAt(file, p.headerOffset, comments, p.header);
    if (r == arj::ParseResult::kEnd) return;
    if (r == arj::ParseResult::kReadError) {
      SetStatus(frame::kStatusAccessDenied);
      return;
    }
    pos += static_cast<std::uint64_t>(p.header.totalSize) + p.header.packedSize;
    out.push_back(std::move(p));
  }
}

// Every entry of the archive (or volume set), continued parts joined to their entry.
// Sets the status on failure; items read so far stay.
void ReadItems(bool comments, std::vector<Item>& items) {
  const std::string base = Arc().archivePath;
  bool multi = Arc().multiVolume;
  for (int volume = -1; volume <= kMaxVolumes; volume = volume < 0 ? 1 : volume + 1) {
    std::string path;
    if (!VolumePath(base, volume, path)) break;
    if (volume > 0 && !frame::FileExists(path.c_str())) break;
    ArcFile file;
    if (!file.Open(path.c_str())) {
      SetStatus(frame::kStatusAccessDenied);
      return;
    }
    Volume v;
    if (volume < 0) {
      v.firstLocal = static_cast<std::uint32_t>(Arc().firstFileHeaderOffset);
    } else if (!ReadVolumeHeaders(file, v)) {
      return;
    }
    std::vector<Part> parts;
    WalkVolume(file, v.firstLocal, volume, comments, parts);
    for (Part& p : parts) {
      bool continued = (p.header.flags & arj::kFlagExtFile) != 0;
      if (continued && volume > 0 && !items.empty() &&
          (items.back().parts.back().header.flags & arj::kFlagVolume) &&
          items.back().parts.back().header.name == p.header.name) {
        Item& it = items.back();
        it.packedSize += p.header.packedSize;
        it.size += p.header.size;
        it.parts.push_back(std::move(p));
        continue;
      }
      // A part whose start lies in a volume not read.
      if (continued && volume > 0) continue;
      Item it;
      it.packedSize = p.header.packedSize;
      it.size = p.header.size;
      it.parts.push_back(std::move(p));
      EntryName(it.First(), it.IsFolder(), it.name);
      items.push_back(std::move(it));
    }
    if (Status() != 0) return;
    if (!multi) break;
    if (volume > 0 && !(v.main.flags & arj::kFlagVolume)) break;
  }
}

bool Matches(const Item& it, const FileMaskList* masks) {
  char upper[frame::kPathSize];
  frame::StrUpperCopy(it.name, upper);
  return frame::MatchFileMaskList(upper, masks);
}

void FillRecord(ArcEntryRecord* r, const Item& it) {
  const arj::Header& h = it.First();
  r->isEntry = 1;
  std::strcpy(r->name, it.name);
  r->nameLength = static_cast<std::int32_t>(std::strlen(it.name));
  r->packedSize = it.packedSize;
  r->size = it.size;
  r->dosStamp = h.dosStamp;
  r->attributes = h.attributes;
  r->encrypted = (h.flags & arj::kFlagGarbled) ? 1 : 0;
  r->version = h.minVersion;
  r->headerOffset = it.parts.front().headerOffset;
  r->headerFlags = h.flags;
  r->method = h.method;
  r->headerSize = static_cast<std::int32_t>(h.totalSize);
  r->headerCrc = h.headerCrc;
  r->crc32 = it.parts.back().header.crc32;
  r->hostOs = h.hostOs;
  if (!h.comment.empty()) {
    std::string text = OemToAnsi(h.comment);
    r->comment = HeapText(text);
    if (r->comment) r->commentLength = static_cast<std::int32_t>(text.size());
  }
}

// ---------------------------------------------------------------------------------------------
// Hooks: opening and listing

void OpenArchive(const char* path) {
  ArcFile file;
  if (!file.Open(path)) {
    SetStatus(frame::kStatusAccessDenied);
    return;
  }
  Volume v;
  if (!ReadVolumeHeaders(file, v)) return;
  auto& a = Arc();
  a.mainHeaderOffset = static_cast<std::int32_t>(v.mainOffset);
  a.mainHeaderSize = static_cast<std::int32_t>(v.mainSize);
  a.firstFileHeaderOffset = static_cast<std::int32_t>(v.firstLocal);
  a.sfxHeadSize = static_cast<std::int32_t>(v.mainOffset);
  a.multiVolume = (v.main.flags & arj::kFlagVolume) != 0;
  if (!v.main.comment.empty()) {
    std::free(a.mainComment);
    std::string text = OemToAnsi(v.main.comment);
    a.mainComment = HeapText(text);
    a.mainCommentLength = a.mainComment ? static_cast<std::int32_t>(text.size()) : 0;
  }
  std::strcpy(a.archivePath, path);
}

void BuildEntryList(ArcFileList* list, FileMaskList* masks) {
  if (Arc().mainHeaderOffset < 0) {
    SetStatus(kStatusNotArj);
    return;
  }
  std::vector<Item> items;
  ReadItems(Arc().loadEntryComments, items);
  ArchiveStatus st = Status();
  for (const Item& it : items) {
    if (!Matches(it, masks)) continue;
    ArcEntryRecord* r = frame::AppendEntryRecord(list);
    if (!r) return;  // status 8
    FillRecord(r, it);
  }
  SetStatus(st);
}

std::int32_t MapHost(std::int32_t arjHost) {
  switch (arjHost) {
    case 0: return 1;
    case 2: return 5;
    case 3: return 10;
    case 4: return 6;
    case 5: return 2;
    case 7: return 8;
    case 9: return 9;
    case 10: return 3;
    default: return 0;
  }
}

void BuildSummary(ArcFileList* list) {
  ArcExtraInfo& s = Arc().summary;
  std::memset(&s, 0, sizeof s);
  s.word[0] = 2;
  s.word[3] = 16;
  bool entryComment = false;
  std::uint32_t packed = 0, unpacked = 0;
  int count = 0;
  for (ArcEntryRecord* r = list->first; r; r = r->next) {
    if (count == 0) s.word[1] = r->version;
    if (r->commentLength > 0) entryComment = true;
    if (r->encrypted) s.word[6] = 1;
    r->hostOs = MapHost(r->hostOs);
    s.word[8] = r->hostOs;
    packed += r->packedSize;
    unpacked += r->size;
    count++;
  }
  s.word[4] = (entryComment ? 2 : 0) + (Arc().mainCommentLength > 0 ? 1 : 0);
  s.word[9] = count;
  s.word[10] = static_cast<std::int32_t>(packed);
  s.word[11] = static_cast<std::int32_t>(unpacked);
  std::uint32_t p = packed, u = unpacked;
  if (p >= 0x1400000u || u >= 0x1400000u) {
    while (p >= 0x2800000u) {
      p >>= 1;
      u >>= 1;
    }
    p >>= 1;
    u >>= 1;
  }
  s.word[12] = u < 2 ? 0 : static_cast<std::int32_t>(static_cast<std::uint64_t>(p) * 100 / u);
}

void GetMainComment(ArcComment* out) {
  if (!out) return;
  const auto& a = Arc();
  out->text = nullptr;
  out->length = 0;
  out->kind = 0;
  std::memset(out->reserved, 0, sizeof out->reserved);
  if (!a.mainComment || a.mainCommentLength <= 0) return;
  char* text = static_cast<char*>(std::malloc(static_cast<std::size_t>(a.mainCommentLength) + 1));
  if (!text) return;
  std::memcpy(text, a.mainComment, static_cast<std::size_t>(a.mainCommentLength));
  text[a.mainCommentLength] = '\0';
  out->text = text;
  out->length = a.mainCommentLength;
}

// ---------------------------------------------------------------------------------------------
// Extraction and test

class OutputSink : public arj::ByteSink {
 public:
  bool Write(const std::uint8_t* data, std::size_t count, bool report) override {
    if (!test) {
      std::int32_t n = frame::ArcWriteFile(data, static_cast<std::uint32_t>(count), handle);
      if (n != static_cast<std::int32_t>(count)) {
        SetStatus(n < 0 ? frame::kStatusAccessDenied : frame::kStatusDiskFull);
        return false;
      }
    }
    crc = arj::UpdateCrc32(crc, data, count);
    done += static_cast<std::uint32_t>(count);
    if (report && !frame::ReportProgress(done, total)) return false;
    return Status() == 0;
  }
  win::HANDLE handle = nullptr;
  bool test = true;
  std::uint32_t crc = 0xFFFFFFFFu;
  std::uint32_t done = 0, total = 0;
};

// Input limited to the packed size of one part.
class PartInput : public arj::ByteSource {
 public:
  PartInput(ArcFile& f, std::uint32_t packed) : file_(f), left_(packed) {}
  int Read(std::uint8_t* buffer, int count) override {
    if (left_ == 0) return 0;
    if (static_cast<std::uint32_t>(count) > left_) count = static_cast<int>(left_);
    int n = file_.Read(buffer, count);
    if (n > 0) left_ -= static_cast<std::uint32_t>(n);
    return n;
  }

 private:
  ArcFile& file_;
  std::uint32_t left_;
};

win::DWORD OutputAttributes(const arj::Header& h) {
  if (h.hostOs == kHostUnix) return (h.attributes & 0x80) ? 0 : win::FILE_ATTRIBUTE_READONLY;
  return h.attributes & ~static_cast<win::DWORD>(win::FILE_ATTRIBUTE_DIRECTORY);
}

// The data of one part into the sink; false with the status set.
bool DecodePart(const Part& part, OutputSink& sink) {
  std::string path;
  VolumePath(Arc().archivePath, part.volume, path);
  ArcFile file;
  if (!file.Open(path.c_str())) {
    SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  const arj::Header& h = part.header;
  std::uint64_t data = static_cast<std::uint64_t>(part.headerOffset) + h.totalSize;
  if (data > 0x7FFFFFFFu || !file.Seek(static_cast<std::uint32_t>(data))) {
    SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  sink.crc = 0xFFFFFFFFu;
  if (h.method == 0) {
    std::vector<std::uint8_t> buf(kStoredPiece);
    std::uint32_t left = h.packedSize;
    while (left > 0) {
      int want = left < kStoredPiece ? static_cast<int>(left) : static_cast<int>(kStoredPiece);
      int n = file.Read(buf.data(), want);
      if (n < 0) {
        SetStatus(frame::kStatusAccessDenied);
        return false;
      }
      if (n == 0) break;
      if (!sink.Write(buf.data(), static_cast<std::size_t>(n), true)) return false;
      left -= static_cast<std::uint32_t>(n);
    }
  } else if (h.method >= 1 && h.method <= 4) {
    PartInput in(file, h.packedSize);
    arj::DecodeResult r = arj::Decode(h.method, in, h.packedSize, sink, h.size);
    if (r == arj::DecodeResult::kStopped) {
      if (Status() == 0) SetStatus(frame::kStatusAccessDenied);
      return false;
    }
    if (r == arj::DecodeResult::kReadError) {
      SetStatus(frame::kStatusAccessDenied);
      return false;
    }
    if (r == arj::DecodeResult::kBadTable) {
      SetStatus(frame::kStatusBadData);
      return false;
    }
  }
  if (~sink.crc != h.crc32) {
    SetStatus(kStatusCrc);
    return false;
  }
  return true;
}

// One entry; false ends the loop.
bool ExtractItem(const Item& it, bool test) {
  const arj::Header& h = it.First();
  if (h.flags & arj::kFlagGarbled) {
    SetStatus(frame::kStatusBadPassword);
    return false;
  }
  bool folder = it.IsFolder();
  char path[frame::kPathSize];
  if (!frame::BuildOutputPath(it.name, path)) {
    // Nothing of a folder's name is left without the stored paths.
    if (!folder) return false;
    SetStatus(frame::kStatusOk);
    return true;
  }
  frame::ReportFileName(it.name, path);
  if (!test && frame::PathExists(path)) {
    ArcEntryRecord rec{};
    FillRecord(&rec, it);
    std::free(rec.comment);
    rec.comment = nullptr;
    rec.commentLength = 0;
    int answer = frame::ConfirmReplaceFile(&rec, path);
    if (answer == 1) return true;
    if (answer == 2) {
      SetStatus(frame::kStatusCancelled);
      return false;
    }
  }
  if (folder) {
    if (test) return true;
    char dir[frame::kPathSize];
    frame::StripTrailingBackslash(path, dir);
    char out[frame::kPathSize];
    frame::StripTrailingBackslash(frame::Settings().outputPath, out);
    if (std::strcmp(dir, out) == 0) return true;
    if (!frame::CreateDirectoryPath(dir)) {
      SetStatus(frame::kStatusAccessDenied);
      return false;
    }
    frame::ArcSetAttributes(dir, OutputAttributes(h));
    return true;
  }
  OutputSink sink;
  sink.test = test;
  sink.total = it.size;
  frame::StartProgressItem();
  if (!test && !frame::CreateOutputFile(&sink.handle, path)) {
    SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  bool ok = true;
  for (const Part& p : it.parts) {
    if (!DecodePart(p, sink)) {
      ok = false;
      break;
    }
  }
  if (test) return ok;
  if (!ok) {
    frame::ArcCloseFile(sink.handle);
    frame::ArcDeleteFile(path);
    return false;
  }
  std::uint32_t stamp = h.dosStamp;
  frame::ArcSetFileDosStamp(sink.handle, &stamp);
  frame::ArcCloseFile(sink.handle);
  frame::ArcSetAttributes(path, OutputAttributes(h));
  return true;
}

void RunLoop(FileMaskList* masks, bool test) {
  SetStatus(frame::kStatusOk);
  if (Arc().mainHeaderOffset < 0) {
    SetStatus(kStatusNotArj);
    return;
  }
  std::vector<Item> items;
  ReadItems(false, items);
  if (Status() != 0) return;
  for (const Item& it : items) {
    if (!Matches(it, masks)) continue;
    if (!ExtractItem(it, test)) break;
  }
}

void Extract(FileMaskList* masks) { RunLoop(masks, Arc().testMode); }

void Test() {
  FileMaskList masks{};
  if (!frame::AddFileMaskNode("*.*", &masks, 0)) return;
  Arc().testMode = true;
  Arc().outputSuppressed = true;
  RunLoop(&masks, true);
  Arc().testMode = false;
  Arc().outputSuppressed = false;
  frame::FreeMaskList(&masks);
}

}  // namespace

const frame::EngineDef frame::kEngine = {
    .name = "ZKArj32",
    .family = frame::Family::A,
    .versionCount = 1,
    .versions = {25, 0},
    .desc = {{{975, 25, 1, 16, 16, 1, 25, 16, 0, 1}}, {}},
    .defaults = {{{975, 25, 1, 16, 16, 1, 25, 16, 0, 1}}, {}},
    .descFromArchive = false,
    .arcerDescResult = 0,
    .openArchive = OpenArchive,
    .buildEntryList = BuildEntryList,
    .buildSummary = BuildSummary,
    .extract = Extract,
    .test = Test,
    .getMainComment = GetMainComment,
};
