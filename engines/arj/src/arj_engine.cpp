// ZKArj32: opening, listing, extraction and test of ARJ archives and volume sets.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "arj_core.h"
#include "frame/frame.h"
#include "frame/sfx_box.h"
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
  // The first local header found is not the header behind the main header: that one is
  // damaged.
  bool headDamaged = false;
  arj::Header main;
};

// Set by InitArcFile for the open archive.
bool g_headDamaged = false;
void ResetArjState() { g_headDamaged = false; }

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
  if (first >= 0 && static_cast<std::uint32_t>(first) != v.firstLocal) {
    // Only an end marker may stand between the main header and a later header.
    arj::Header end;
    if (arj::ReadHeaderAt(file, v.firstLocal, false, end) != arj::ParseResult::kEnd)
      v.headDamaged = true;
    else
      first = -1;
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
  bool nameCut = false;  // the name had more characters than name holds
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

// The DOS stamp of an entry: archives made on Unix store seconds since 1970 (UTC) in the
// field, taken to local time here.
std::uint32_t EntryDosStamp(const arj::Header& h) {
  if (h.hostOs != kHostUnix) return h.dosStamp;
  std::uint64_t ticks = (static_cast<std::uint64_t>(h.dosStamp) + 11644473600ull) * 10000000ull;
  win::FILETIME utc{static_cast<win::DWORD>(ticks), static_cast<win::DWORD>(ticks >> 32)};
  win::FILETIME local{};
  win::WORD d = 0, t = 0;
  if (!win::FileTimeToLocalFileTime(&utc, &local) || !win::FileTimeToDosDateTime(&local, &d, &t))
    return 0;
  return (static_cast<std::uint32_t>(d) << 16) | t;
}

// The listed name into out (256 bytes); false when it had to be cut.
bool EntryName(const arj::Header& h, bool folder, char* out) {
  std::string name = frame::OemNameToAnsi(h.name.data(), h.name.size());
  for (char& c : name)
    if (c == '/') c = '\\';
  if (folder && (name.empty() || name.back() != '\\')) name += '\\';
  bool fits = name.size() <= 255;
  if (!fits) name.resize(255);
  std::memcpy(out, name.c_str(), name.size() + 1);
  return fits;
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

// The headers of one volume from its first local header; status 5 on a read error, 9968 on
// damage (a header cut short or failing its CRC, data past the end of the file, no end
// marker).
void WalkVolume(ArcFile& file, std::uint32_t first, int volume, bool comments,
                std::vector<Part>& out) {
  std::uint64_t pos = first;
  if (pos > file.Size()) {
    SetStatus(kStatusNotArj);
    return;
  }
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
    if (r == arj::ParseResult::kDamaged) {
      SetStatus(kStatusNotArj);
      return;
    }
    pos += static_cast<std::uint64_t>(p.header.totalSize) + p.header.packedSize;
    out.push_back(std::move(p));
    if (pos > file.Size()) {
      SetStatus(kStatusNotArj);
      return;
    }
  }
  // Every archive ends with its end marker: without it the file was cut.
  SetStatus(kStatusNotArj);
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
    if (volume < 0 ? g_headDamaged : v.headDamaged) SetStatus(kStatusNotArj);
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
      it.nameCut = !EntryName(it.First(), it.IsFolder(), it.name);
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
  r->dosStamp = EntryDosStamp(h);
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
  g_headDamaged = v.headDamaged;
  a.sfxHeadSize = static_cast<std::int32_t>(v.mainOffset);
  a.multiVolume = (v.main.flags & arj::kFlagVolume) != 0;
  if (!v.main.comment.empty()) {
    std::free(a.mainComment);
    std::string text = OemToAnsi(v.main.comment);
    a.mainComment = HeapText(text);
    a.mainCommentLength = a.mainComment ? static_cast<std::int32_t>(text.size()) : 0;
  }
  frame::StoreArchivePath(path);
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
        SetStatus(frame::kStatusDiskFull);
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
  if (h.method == 0 && h.packedSize != h.size) {
    // Stored data are the file itself: other sizes are damage.
    SetStatus(frame::kStatusBadData);
    return false;
  }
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
    if (r == arj::DecodeResult::kBadTable || r == arj::DecodeResult::kTruncated) {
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

// One entry; false ends the loop. An entry whose name cannot be made is left out with
// unmade := 9963.
bool ExtractItem(const Item& it, bool test, ArchiveStatus& unmade) {
  const arj::Header& h = it.First();
  if (h.flags & arj::kFlagGarbled) {
    SetStatus(frame::kStatusBadPassword);
    return false;
  }
  bool folder = it.IsFolder();
  char path[frame::kPathSize] = "";
  if (it.nameCut || !frame::BuildOutputPath(it.name, path)) {
    // A test reads the data all the same.
    SetStatus(frame::kStatusOk);
    if (!test) {
      unmade = frame::kStatusCannotCreate;
      return true;
    }
  }
  frame::ReportFileName(it.name, path);
  // Mostly nothing stands at the target: the file is made there at once, with nothing to ask.
  frame::FileReplacement output;
  const bool made = !test && !folder && output.BeginNew(path);
  frame::TargetLook look;
  if (!test && !made) look = frame::LookAtTarget(path);
  if (!test && look.Exists()) {
    ArcEntryRecord rec{};
    FillRecord(&rec, it);
    std::free(rec.comment);
    rec.comment = nullptr;
    rec.commentLength = 0;
    int answer = frame::ConfirmReplaceFile(&rec, path, &look);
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
  // Over an existing target the data go into a file beside it, which takes its place when
  // they are whole.
  if (!test) {
    if (!output.Active() && !output.Begin(path, frame::ReplaceKind::File, look)) return false;
    sink.handle = output.Handle();
  }
  bool ok = true;
  // The volume with the rest of the file is missing.
  if (it.parts.back().header.flags & arj::kFlagVolume) {
    SetStatus(frame::kStatusLastVolumeMissing);
    ok = false;
  }
  for (const Part& p : it.parts) {
    if (!ok) break;
    if (!DecodePart(p, sink)) {
      ok = false;
      break;
    }
  }
  if (test || !ok) return ok;
  frame::ArcSetOutputStamp(sink.handle, EntryDosStamp(h), OutputAttributes(h));
  return output.Commit();
}

void RunLoop(FileMaskList* masks, bool test) {
  SetStatus(frame::kStatusOk);
  if (Arc().mainHeaderOffset < 0) {
    SetStatus(kStatusNotArj);
    return;
  }
  std::vector<Item> items;
  ReadItems(false, items);
  // Damage: the entries before it are extracted, then the run ends with its status.
  ArchiveStatus damage = Status();
  if (damage != 0 && damage != kStatusNotArj) return;
  SetStatus(frame::kStatusOk);
  ArchiveStatus unmade = 0;
  for (const Item& it : items) {
    if (!Matches(it, masks)) continue;
    if (!ExtractItem(it, test, unmade)) break;
  }
  // The damage stands for what it made of the entry it cut.
  if (damage && (Status() == 0 || Status() == kStatusCrc || Status() == frame::kStatusBadData))
    SetStatus(damage);
  if (Status() == 0) SetStatus(unmade);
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


// ---------------------------------------------------------------------------------------------
// Writing

constexpr ArchiveStatus kStatusNothingToAdd = 9967;
constexpr ArchiveStatus kStatusCommentTooLong = 9956;
constexpr ArchiveStatus kStatusBadFolderName = 8906;
constexpr ArchiveStatus kStatusFolderExists = 8904;
constexpr std::uint32_t kCopyPiece = 16000;
constexpr std::uint32_t kStorePiece = 32512;

void Put16(std::string& b, unsigned v) {
  b += static_cast<char>(v & 0xFF);
  b += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& b, std::uint32_t v) {
  for (int i = 0; i < 4; i++) b += static_cast<char>((v >> (8 * i)) & 0xFF);
}

struct NewHeader {
  std::uint8_t hostOs = 0;
  std::uint8_t flags = 0;
  std::uint8_t method = 0;
  std::uint8_t fileType = 0;
  std::uint32_t dosStamp = 0;
  std::uint32_t packedSize = 0;
  std::uint32_t size = 0;
  std::uint32_t crc32 = 0;
  std::uint16_t attributes = 0;
  std::string name;  // OEM
  std::string comment;
  // Main header: creation and modification stamp in place of the sizes.
  bool main = false;
};

// Marker, basic size, basic header, its CRC and an empty extended-header chain.
std::string HeaderBytes(const NewHeader& h) {
  // Folders are separated by '/' with the flag that says so, as ARJ itself writes them.
  std::string name = h.name;
  std::uint8_t flags = h.flags;
  if (!h.main && name.find('\\') != std::string::npos) {
    for (char& c : name)
      if (c == '\\') c = '/';
    flags |= arj::kFlagPathSym;
  }
  std::string basic;
  basic += static_cast<char>(30);
  basic += static_cast<char>(2);
  basic += static_cast<char>(2);
  basic += static_cast<char>(h.hostOs);
  basic += static_cast<char>(flags);
  basic += static_cast<char>(h.main ? 2 : h.method);
  basic += static_cast<char>(h.main ? arj::kTypeMain : h.fileType);
  basic += '\0';
  Put32(basic, h.dosStamp);
  if (h.main) {
    Put32(basic, h.dosStamp);
    Put32(basic, 0);
    Put32(basic, 0);
    Put16(basic, 0);
    Put16(basic, 0);
    basic += '\0';
    basic += '\0';
  } else {
    Put32(basic, h.packedSize);
    Put32(basic, h.size);
    Put32(basic, h.crc32);
    Put16(basic, 0);
    Put16(basic, h.attributes);
    Put16(basic, 0);
  }
  basic += name;
  basic += '\0';
  basic += h.comment;
  basic += '\0';
  std::string out = "\x60\xEA";
  Put16(out, static_cast<unsigned>(basic.size()));
  out += basic;
  Put32(out, arj::Crc32(basic.data(), basic.size()));
  Put16(out, 0);
  return out;
}

// The stored header of an entry with another comment: same fixed part and name.
std::string RewriteHeaderComment(ArcFile& file, std::uint32_t offset, const std::string& comment,
                                 bool& ok) {
  ok = false;
  std::uint8_t buf[arj::kWalkReadBytes];
  int n = file.ReadAt(offset, buf, 4);
  if (n != 4) return {};
  std::uint32_t b = buf[2] | (buf[3] << 8);
  if (b == 0 || b > arj::kMaxBasicSize) return {};
  if (file.ReadAt(offset + 4, buf, static_cast<int>(b)) != static_cast<int>(b)) return {};
  std::uint32_t first = buf[0];
  if (first > b) return {};
  std::uint32_t end = first;
  while (end < b && buf[end] != 0) end++;
  std::string basic(reinterpret_cast<const char*>(buf), end);
  basic += '\0';
  basic += comment;
  basic += '\0';
  if (basic.size() > arj::kMaxBasicSize) return {};
  std::string out = "\x60\xEA";
  Put16(out, static_cast<unsigned>(basic.size()));
  out += basic;
  Put32(out, arj::Crc32(basic.data(), basic.size()));
  ok = true;
  return out;
}

std::uint32_t NowDosStamp() {
  win::SYSTEMTIME t{};
  win::GetLocalTime(&t);
  unsigned year = t.wYear < 1980 ? 0 : t.wYear - 1980;
  std::uint32_t date = (year << 9) | (t.wMonth << 5) | t.wDay;
  std::uint32_t time = (t.wHour << 11) | (t.wMinute << 5) | (t.wSecond / 2);
  return (date << 16) | time;
}

std::string AnsiToOem(const std::string& ansi) {
  std::string out(ansi.size(), '\0');
  if (!ansi.empty())
    win::CharToOemBuffA(ansi.data(), out.data(), static_cast<win::DWORD>(ansi.size()));
  return out;
}

// 0 when the name fits the short-name rules, else 10.
std::uint8_t HostForName(const std::string& oem) {
  if (oem.size() > 81) return 10;
  std::size_t sep = oem.find_last_of('\\');
  std::string file = sep == std::string::npos ? oem : oem.substr(sep + 1);
  std::string folder = sep == std::string::npos ? "" : oem.substr(0, sep);
  std::size_t dot = file.find_last_of('.');
  std::string base = dot == std::string::npos ? file : file.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : file.substr(dot);
  if (base.size() > 8 || ext.size() > 4) return 10;
  if (folder.size() <= 10) return 0;
  std::size_t start = 0;
  while (start <= folder.size()) {
    std::size_t e = folder.find('\\', start);
    if (e == std::string::npos) e = folder.size();
    if (e - start > 8) return 10;
    start = e + 1;
  }
  return 0;
}

bool WriteAll(win::HANDLE h, const void* data, std::size_t n) {
  std::int32_t w = frame::ArcWriteFile(data, static_cast<std::uint32_t>(n), h);
  if (w == static_cast<std::int32_t>(n)) return true;
  SetStatus(frame::kStatusDiskFull);
  return false;
}

// Bytes [from, from + count) of the archive into out.
bool CopyRange(ArcFile& file, std::uint32_t from, std::uint32_t count, win::HANDLE out,
               std::uint32_t piece) {
  std::vector<std::uint8_t> buf(piece);
  while (count > 0) {
    int want = count < piece ? static_cast<int>(count) : static_cast<int>(piece);
    int n = file.ReadAt(from, buf.data(), want);
    if (n <= 0) {
      SetStatus(frame::kStatusAccessDenied);
      return false;
    }
    if (!WriteAll(out, buf.data(), static_cast<std::size_t>(n))) return false;
    from += static_cast<std::uint32_t>(n);
    count -= static_cast<std::uint32_t>(n);
  }
  return true;
}

// Source path and stored name (ANSI) of a mask node.
bool NodeNames(const FileMaskNode* node, std::string& source, std::string& stored) {
  char path[frame::kPathSize];
  if (!frame::MaskNodePath(node, path)) return false;
  std::string name = path;
  source = (frame::OptionOn(arOptNoInputPath) ? std::string() : frame::Settings().inputPath) + name;
  if (name.size() >= 2 && name[0] == '\\' && name[1] == '\\') {
    char rest[frame::kPathSize];
    frame::StripUncRoot(name.c_str(), rest);
    name = rest;
    if (!name.empty() && name[0] == '\\') name.erase(0, 1);
  } else if (!name.empty() && name[0] == '\\') {
    name.erase(0, 1);
  }
  if (name.size() >= 2 && name[1] == ':') name.erase(0, std::min<std::size_t>(3, name.size()));
  if (name.rfind("..", 0) == 0) name.erase(0, std::min<std::size_t>(3, name.size()));
  if (frame::OptionOn(arOptNoInputPath)) {
    std::size_t sep = name.find_last_of('\\');
    if (sep != std::string::npos) name.erase(0, sep + 1);
    if (!name.empty() && name.back() == '.') name.pop_back();
  }
  const char* rel = frame::Settings().relativePath;
  if (*rel) name = std::string(rel) + "\\" + name;
  stored = name;
  return source.size() <= frame::kMaxPath && !stored.empty() && stored.size() < 256;
}

class SourceInput : public arj::ByteSource {
 public:
  SourceInput(win::HANDLE h, std::uint32_t total) : h_(h), total_(total) {}
  int Read(std::uint8_t* buffer, int count) override {
    std::int32_t n = frame::ArcReadFile(buffer, static_cast<std::uint32_t>(count), h_);
    if (n < 0) {
      SetStatus(frame::kStatusAccessDenied);
      return -1;
    }
    crc = arj::UpdateCrc32(crc, buffer, static_cast<std::size_t>(n));
    done += static_cast<std::uint32_t>(n);
    if (n > 0 && !frame::ReportProgress(done, total_)) return -1;
    return n;
  }
  std::uint32_t crc = 0xFFFFFFFFu;
  std::uint32_t done = 0;

 private:
  win::HANDLE h_;
  std::uint32_t total_;
};

class ArchiveOutput : public arj::ByteSink {
 public:
  explicit ArchiveOutput(win::HANDLE h) : h_(h) {}
  bool Write(const std::uint8_t* data, std::size_t count, bool) override {
    return WriteAll(h_, data, count);
  }

 private:
  win::HANDLE h_;
};

int Rate() {
  int r = frame::State().arcerSettings[0].word[9];
  return r >= 1 && r <= 4 ? r : 1;
}

// Adds one file or folder at the end of out. False: the status is set; a skipped path is true.
bool AddPath(win::HANDLE out, const std::string& source, const std::string& storedAnsi) {
  std::string stored = AnsiToOem(storedAnsi);
  NewHeader h;
  h.name = stored;
  h.hostOs = HostForName(stored);
  if (frame::DirectoryExists(source.c_str())) {
    win::WIN32_FIND_DATAA fd{};
    frame::FileFindData(source.c_str(), &fd);
    win::FILETIME local{};
    win::WORD d = 0, t = 0;
    win::FileTimeToLocalFileTime(&fd.ftCreationTime, &local);
    win::FileTimeToDosDateTime(&local, &d, &t);
    h.dosStamp = (static_cast<std::uint32_t>(d) << 16) | t;
    h.fileType = arj::kTypeDirectory;
    h.attributes = static_cast<std::uint16_t>(fd.dwFileAttributes);
    if (!h.name.empty() && h.name.back() == '\\') h.name.pop_back();
    std::string bytes = HeaderBytes(h);
    return WriteAll(out, bytes.data(), bytes.size());
  }
  if (!frame::FileExists(source.c_str())) return frame::AskSkipFile(source.c_str());
  win::HANDLE in = frame::ArcOpenFile(source.c_str(), "r");
  if (!frame::IsOpenHandle(in)) {
    SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  struct Closer {
    win::HANDLE h;
    ~Closer() { frame::ArcCloseFile(h); }
  } closer{in};
  frame::ArcGetFileDosStamp(in, &h.dosStamp);
  win::DWORD attrs = 0x20;
  frame::ArcGetAttributes(source.c_str(), &attrs);
  h.attributes = static_cast<std::uint16_t>(attrs);
  if (!frame::SourceSize32(in, &h.size)) return false;
  const std::uint32_t size = h.size;
  frame::StartProgressItem();
  if (size == 0) {
    std::string bytes = HeaderBytes(h);
    return WriteAll(out, bytes.data(), bytes.size());
  }
  std::int32_t headerPos = frame::ArcTellFile(out);
  h.method = 1;
  NewHeader placeholder = h;
  placeholder.size = 0;
  std::string bytes = HeaderBytes(placeholder);
  if (headerPos < 0 || !WriteAll(out, bytes.data(), bytes.size())) return false;
  std::int32_t dataPos = headerPos + static_cast<std::int32_t>(bytes.size());
  SourceInput src(in, h.size);
  ArchiveOutput sink(out);
  arj::EncodeResult r = arj::Encode(src, h.size, sink, Rate());
  if (Status() != 0) return false;
  if (r.stopped || r.readError) {
    if (Status() == 0) SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  if (r.larger) {
    // Stored instead, over what the compressor wrote.
    if (frame::ArcSeekFile(in, 0, 0) < 0 || frame::ArcSeekFile(out, dataPos, 0) < 0) {
      SetStatus(frame::kStatusAccessDenied);
      return false;
    }
    std::vector<std::uint8_t> buf(kStorePiece);
    std::uint32_t crc = 0xFFFFFFFFu, left = h.size;
    while (left > 0) {
      std::int32_t n = frame::ArcReadFile(buf.data(), std::min(left, kStorePiece), in);
      if (n <= 0) {
        SetStatus(frame::kStatusAccessDenied);
        return false;
      }
      crc = arj::UpdateCrc32(crc, buf.data(), static_cast<std::size_t>(n));
      if (!WriteAll(out, buf.data(), static_cast<std::size_t>(n))) return false;
      left -= static_cast<std::uint32_t>(n);
    }
    h.method = 0;
    h.packedSize = h.size;
    h.crc32 = ~crc;
    win::SetEndOfFile(out);
  } else {
    if (src.done != h.size) {
      SetStatus(frame::kStatusAccessDenied);
      return false;
    }
    h.packedSize = r.packed;
    h.crc32 = ~src.crc;
  }
  std::int32_t end = frame::ArcTellFile(out);
  bytes = HeaderBytes(h);
  if (end < 0 || frame::ArcSeekFile(out, headerPos, 0) < 0 ||
      !WriteAll(out, bytes.data(), bytes.size()) || frame::ArcSeekFile(out, end, 0) < 0) {
    if (Status() == 0) SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  return true;
}

void ReportAdd(const std::string& source, const std::string& stored) {
  const frame::CallbackSet& c = frame::State().callbacks;
  if (c.fileName) c.fileName(c.fileNameUser, source.c_str(), ("\\" + stored).c_str());
}

bool WriteEndMarker(win::HANDLE out) {
  static const std::uint8_t end[4] = {0x60, 0xEA, 0, 0};
  return WriteAll(out, end, 4);
}

std::string FileNamePart(const char* path) {
  std::string p = path;
  std::size_t sep = p.find_last_of("\\/:");
  return sep == std::string::npos ? p : p.substr(sep + 1);
}

// Reads the written archive again, keeping the caller's callbacks and settings.
void Reopen() {
  std::string archive = Arc().archivePath;
  ArchiveStatus keep = Status();
  frame::CallbackSet callbacks = frame::State().callbacks;
  ArcExtraFeatures features = Arc().features;
  bool comments = Arc().loadEntryComments;
  ArcerDesc settings = frame::State().arcerSettings[0];
  InitArcFile(archive.c_str());
  frame::State().callbacks = callbacks;
  frame::State().arcerSettings[0] = settings;
  Arc().features = features;
  Arc().loadEntryComments = comments;
  // The change is in place whatever the new reading found: its own status stands.
  SetStatus(keep);
}

void CreateNew(FileMaskList* masks) {
  if (!masks || !masks->first) {
    SetStatus(kStatusNothingToAdd);
    return;
  }
  const char* path = Arc().archivePath;
  frame::FileReplacement archive;
  if (!archive.Begin(path, frame::ReplaceKind::NewArchive)) return;
  win::HANDLE out = archive.Handle();
  NewHeader mh;
  mh.main = true;
  mh.hostOs = 10;
  mh.dosStamp = NowDosStamp();
  mh.name = AnsiToOem(FileNamePart(path));
  std::string bytes = HeaderBytes(mh);
  // A self-extractor's head goes in front of the main header.
  bool ok = frame::WriteSfxHead(out) && WriteAll(out, bytes.data(), bytes.size());
  for (const FileMaskNode* n = masks->first; ok && n; n = n->next) {
    std::string source, stored;
    if (!NodeNames(n, source, stored)) {
      SetStatus(frame::kStatusCannotCreate);
      ok = false;
      break;
    }
    ReportAdd(source, stored);
    ok = AddPath(out, source, stored);
  }
  if (ok) ok = WriteEndMarker(out);
  // A new archive of nothing but left-out files is not made.
  if (!ok || frame::EverySourceLeftOut(masks) || !archive.Commit()) return;
  Reopen();
}

// The new archive, written beside the old one; Finish puts it in the old one's place.
struct WorkFile {
  frame::FileReplacement file;
  win::HANDLE h = nullptr;
  bool Create() {
    if (!file.Begin(Arc().archivePath, frame::ReplaceKind::Archive)) return false;
    h = file.Handle();
    return true;
  }
  void Discard() {
    file.Discard();
    h = nullptr;
  }
  // End marker, then the work file in the archive's place; the archive is read again.
  bool Finish(bool marker = true) {
    if (marker && !WriteEndMarker(h)) {
      Discard();
      return false;
    }
    h = nullptr;
    if (!file.Commit()) return false;
    Reopen();
    return Status() == 0;
  }
};

std::string Upper(const std::string& s) {
  std::string out = s;
  frame::StrUpperCopy(out.c_str(), out.data());
  return out;
}

// The whole archive for a rewrite; false with the status set.
bool OpenForRewrite(ArcFile& file, std::vector<Item>& items, bool comments) {
  if (Arc().mainHeaderOffset < 0) {
    SetStatus(kStatusNotArj);
    return false;
  }
  if (Arc().multiVolume) {
    SetStatus(frame::kStatusNotSupported);
    return false;
  }
  ReadItems(comments, items);
  if (Status() != 0) return false;
  if (!file.Open(Arc().archivePath)) {
    SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  return true;
}

bool CopyItem(ArcFile& file, const Item& it, win::HANDLE out) {
  const Part& p = it.parts.front();
  return CopyRange(file, p.headerOffset, p.header.totalSize + p.header.packedSize, out, kCopyPiece);
}

void Update(FileMaskList* masks) {
  ArcFile file;
  std::vector<Item> items;
  if (!OpenForRewrite(file, items, false)) return;
  WorkFile work;
  if (!work.Create()) return;
  std::vector<std::string> skip;
  bool ok = CopyRange(file, 0, static_cast<std::uint32_t>(Arc().firstFileHeaderOffset), work.h, 6000);
  for (const Item& it : items) {
    if (!ok) break;
    char arcName[frame::kPathSize], source[frame::kPathSize];
    if (!frame::FindMaskPathsForEntry(it.name, masks, arcName, source)) {
      ok = CopyItem(file, it, work.h);
      continue;
    }
    ArcEntryRecord rec{};
    FillRecord(&rec, it);
    std::free(rec.comment);
    rec.comment = nullptr;
    int answer = frame::ConfirmReplaceEntry(&rec, it.name);
    if (answer == 1) {
      skip.push_back(Upper(it.name));
      ok = CopyItem(file, it, work.h);
    } else if (answer == 2) {
      SetStatus(frame::kStatusCancelled);
      ok = false;
    }
  }
  file.Close();
  for (const FileMaskNode* n = masks ? masks->first : nullptr; ok && n; n = n->next) {
    std::string source, stored;
    if (!NodeNames(n, source, stored)) {
      SetStatus(frame::kStatusCannotCreate);
      ok = false;
      break;
    }
    if (std::find(skip.begin(), skip.end(), Upper(stored)) != skip.end()) continue;
    ReportAdd(source, stored);
    ok = AddPath(work.h, source, stored);
  }
  if (!ok) {
    work.Discard();
    return;
  }
  work.Finish();
}

void Compress(FileMaskList* masks) {
  if (Status() != 0) return;
  if (Arc().newArchive) {
    CreateNew(masks);
  } else {
    Update(masks);
  }
}

void DeleteFiles(FileMaskList* masks) {
  SetStatus(frame::kStatusOk);
  ArcFile file;
  std::vector<Item> items;
  if (!OpenForRewrite(file, items, false)) return;
  WorkFile work;
  if (!work.Create()) return;
  bool ok = CopyRange(file, 0, static_cast<std::uint32_t>(Arc().firstFileHeaderOffset), work.h, 6000);
  const frame::CallbackSet& c = frame::State().callbacks;
  for (const Item& it : items) {
    if (!ok) break;
    if (!Matches(it, masks)) {
      ok = CopyItem(file, it, work.h);
      continue;
    }
    std::string n = std::string("\\") + it.name;
    if (c.fileName) c.fileName(c.fileNameUser, n.c_str(), n.c_str());
    if (c.progress && c.progress(c.progressUser, 100, 100) == 0) {
      SetStatus(frame::kStatusCancelled);
      ok = false;
    }
  }
  file.Close();
  if (!ok) {
    work.Discard();
    return;
  }
  work.Finish();
}

// The main header with another comment, the rest of the archive unchanged.
void RewriteMainComment(const std::string& oemComment) {
  ArcFile file;
  if (!file.Open(Arc().archivePath)) {
    SetStatus(frame::kStatusAccessDenied);
    return;
  }
  std::uint32_t mainPos = static_cast<std::uint32_t>(Arc().mainHeaderOffset);
  bool ok = false;
  std::string header = RewriteHeaderComment(file, mainPos, oemComment, ok);
  if (!ok) {
    SetStatus(kStatusCommentTooLong);
    return;
  }
  std::uint8_t two[4];
  if (file.ReadAt(mainPos + 2, two, 2) != 2) {
    SetStatus(frame::kStatusAccessDenied);
    return;
  }
  std::uint32_t oldBasic = two[0] | (two[1] << 8);
  std::uint32_t restPos = mainPos + 8 + oldBasic;
  WorkFile work;
  if (!work.Create()) return;
  ok = CopyRange(file, 0, mainPos, work.h, 65536) && WriteAll(work.h, header.data(), header.size());
  if (ok && file.Size() > restPos) ok = CopyRange(file, restPos, file.Size() - restPos, work.h, 65536);
  file.Close();
  if (!ok) {
    work.Discard();
    return;
  }
  // The copied rest already ends in the end marker.
  work.Finish(false);
}

void SetMainComment(const ArcComment* comment) {
  SetStatus(frame::kStatusOk);
  if (Arc().mainHeaderOffset < 0) {
    SetStatus(kStatusNotArj);
    return;
  }
  std::int32_t length = comment && comment->text ? comment->length : 0;
  if (length <= 0) {
    if (Arc().mainCommentLength > 0) RewriteMainComment("");
    return;
  }
  if (length > static_cast<std::int32_t>(arj::kMaxComment)) {
    SetStatus(kStatusCommentTooLong);
    return;
  }
  RewriteMainComment(AnsiToOem(std::string(comment->text, static_cast<std::size_t>(length))));
}

void SetFileComments(FileMaskList* masks, const ArcComment* comment) {
  SetStatus(frame::kStatusOk);
  std::int32_t length = comment && comment->text ? comment->length : 0;
  if (length > static_cast<std::int32_t>(arj::kMaxComment)) {
    SetStatus(kStatusCommentTooLong);
    return;
  }
  std::string text = length > 0 ? AnsiToOem(std::string(comment->text, static_cast<std::size_t>(length))) : "";
  ArcFile file;
  std::vector<Item> items;
  if (!OpenForRewrite(file, items, true)) return;
  WorkFile work;
  if (!work.Create()) return;
  bool ok = CopyRange(file, 0, static_cast<std::uint32_t>(Arc().firstFileHeaderOffset), work.h, 65536);
  for (const Item& it : items) {
    if (!ok) break;
    if (!Matches(it, masks)) {
      ok = CopyItem(file, it, work.h);
      continue;
    }
    const Part& p = it.parts.front();
    bool built = false;
    std::string header = RewriteHeaderComment(file, p.headerOffset, text, built);
    if (!built) {
      SetStatus(kStatusCommentTooLong);
      ok = false;
      break;
    }
    // Extended headers and data follow unchanged.
    std::uint32_t tail = p.headerOffset + 8 + p.header.basicSize;
    std::uint32_t count = p.headerOffset + p.header.totalSize + p.header.packedSize - tail;
    ok = WriteAll(work.h, header.data(), header.size()) && CopyRange(file, tail, count, work.h, 65536);
  }
  file.Close();
  if (!ok) {
    work.Discard();
    return;
  }
  work.Finish();
}

void CreateDirectoryEntry(const char* folder) {
  SetStatus(frame::kStatusOk);
  std::string name = folder ? folder : "";
  std::string upper = Upper(name);
  std::size_t dot = upper.find('.');
  std::string base = upper.substr(0, dot);
  if (name.empty() || name.find_first_of("\"*/:<>?\\|") != std::string::npos || base == "AUX" ||
      base == "CON" || base == "PRN") {
    SetStatus(kStatusBadFolderName);
    return;
  }
  ArcFile file;
  std::vector<Item> items;
  if (!OpenForRewrite(file, items, false)) return;
  std::string wanted = upper + "\\";
  for (const Item& it : items)
    if (it.IsFolder() && Upper(it.name) == wanted) {
      SetStatus(kStatusFolderExists);
      return;
    }
  WorkFile work;
  if (!work.Create()) return;
  bool ok = CopyRange(file, 0, static_cast<std::uint32_t>(Arc().firstFileHeaderOffset), work.h, 6000);
  for (const Item& it : items) {
    if (!ok) break;
    ok = CopyItem(file, it, work.h);
  }
  file.Close();
  if (ok) {
    NewHeader h;
    h.name = AnsiToOem(name);
    h.hostOs = HostForName(h.name);
    h.fileType = arj::kTypeDirectory;
    h.attributes = 0x10;
    h.dosStamp = NowDosStamp();
    std::string bytes = HeaderBytes(h);
    ok = WriteAll(work.h, bytes.data(), bytes.size());
  }
  if (!ok) {
    work.Discard();
    return;
  }
  work.Finish();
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
    .resetArcState = ResetArjState,
    .openArchive = OpenArchive,
    .buildEntryList = BuildEntryList,
    .buildSummary = BuildSummary,
    .extract = Extract,
    .test = Test,
    .compress = Compress,
    .deleteFiles = DeleteFiles,
    .createDirectory = CreateDirectoryEntry,
    .getMainComment = GetMainComment,
    .setMainComment = SetMainComment,
    .setFileComments = SetFileComments,
    .sfxKind = kSfxKindArj,
    .writeSfxArchive = CreateNew,
};
