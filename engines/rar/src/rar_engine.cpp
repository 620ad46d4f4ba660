// ZKRar32: opening, listing, extraction and test of RAR 1.5 / 2.0 archives and volume sets;
// the writing hooks are in rar_write.cpp.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "frame/sfx_box.h"
#include "platform/win.h"
#include "rar_crypt.h"
#include "rar_input.h"
#include "rar_reader.h"
#include "rar_unpack.h"
#include "rar_write.h"

namespace {

using frame::Arc;
using frame::SetStatus;
using frame::Status;

constexpr ArchiveStatus kStatusNotRar = 9970;
constexpr ArchiveStatus kStatusCrc = 9962;
constexpr ArchiveStatus kStatusMethod = 9960;
constexpr std::uint32_t kStoredPiece = 32512;
constexpr int kMaxVolumes = 900;

// ---------------------------------------------------------------------------------------------
// The archive file through the frame's wrappers.

class ArcFile : public rar::RarFile {
 public:
  ArcFile() = default;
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

// ---------------------------------------------------------------------------------------------
// Texts

std::string OemToAnsi(const std::string& oem) {
  std::string out(oem.size(), '\0');
  if (!oem.empty()) win::OemToCharBuffA(oem.data(), out.data(), static_cast<win::DWORD>(oem.size()));
  return out;
}

void OemNameToAnsi(const char* oem, char* out) {
  const std::string ansi = frame::OemNameToAnsi(oem, strnlen(oem, 256));
  std::memcpy(out, ansi.c_str(), ansi.size() + 1);
}

char* HeapText(const std::string& text) {
  char* p = static_cast<char*>(std::malloc(text.size() + 1));
  if (!p) return nullptr;
  std::memcpy(p, text.data(), text.size());
  p[text.size()] = '\0';
  return p;
}

// ---------------------------------------------------------------------------------------------
// Opening

struct VolumeHeaders {
  rar::MainHeaderInfo main;
  std::uint32_t firstBlock = 0;  // where the walk starts
  // 9970 when the main header reaches past the end of the file, or the first file header
  // found is not the one behind the main header (that one is damaged).
  ArchiveStatus damage = 0;
};

// Marker, main header and first file header of an open archive file. Sets the status.
bool ReadHeaders(ArcFile& file, VolumeHeaders& out, rar::FirstHeaderInfo* first = nullptr,
                 bool* firstFound = nullptr) {
  rar::RarReader reader(file);
  std::uint16_t st = 0;
  if (!reader.FindMainHeader(out.main, st)) {
    SetStatus(kStatusNotRar);
    return false;
  }
  out.firstBlock = out.main.offset + out.main.size;
  rar::FirstHeaderInfo info;
  bool found = reader.FindFirstFileHeader(out.firstBlock, info, st);
  if (st != 0) SetStatus(st);
  std::int64_t size = file.Size();
  if (size >= 0 && out.firstBlock > size)
    out.damage = rar::kStatusDamaged;
  else if (found && info.offset != out.firstBlock && st == 0 &&
           !reader.BlocksLeadTo(out.firstBlock, info.offset))
    out.damage = rar::kStatusDamaged;
  // Without a file header the walk starts behind the main header.
  if (found) out.firstBlock = info.offset;
  if (first) *first = info;
  if (firstFound) *firstFound = found;
  return true;
}

void OpenArchive(const char* path) {
  ArcFile file;
  if (!file.Open(path)) {
    SetStatus(frame::kStatusAccessDenied);
    return;
  }
  VolumeHeaders h;
  rar::FirstHeaderInfo first;
  bool firstFound = false;
  if (!ReadHeaders(file, h, &first, &firstFound)) return;
  auto& a = Arc();
  a.mainHeaderOffset = static_cast<std::int32_t>(h.main.offset);
  a.mainHeaderSize = static_cast<std::int32_t>(h.main.size);
  a.solid = (h.main.flags & rar::kMainSolid) != 0;
  a.multiVolume = (h.main.flags & rar::kMainVolume) != 0;
  a.sfxHeadSize = static_cast<std::int32_t>(h.main.sfxHeadSize);
  if (h.main.flags & rar::kMainComment) {
    rar::RarReader reader(file);
    std::string text;
    bool packed = false;
    if (reader.ReadMainComment(h.main, text, packed)) {
      std::free(a.mainComment);
      a.mainComment = HeapText(OemToAnsi(text));
      if (a.mainComment) {
        a.mainCommentLength = static_cast<std::int32_t>(text.size());
        a.mainCommentPacked = packed ? 1 : 0;
      }
    }
  }
  if (firstFound) {
    a.firstFileHeaderOffset = static_cast<std::int32_t>(first.offset);
    a.version = first.version;
    if (a.solid && first.version == 20) {
      unsigned bits = (first.flags & rar::kFileDictMask) >> 5;
      a.dictionaryKb = (bits >= 1 && bits <= 4) ? static_cast<std::int32_t>(64u << bits) : 0;
    }
  }
  frame::StoreArchivePath(path);
}

// ---------------------------------------------------------------------------------------------
// Volume names

// base with the extension of volume index (0: .r00 ... 899: .z99).
bool VolumePath(const char* base, int index, char* out) {
  if (index < 0 || index >= kMaxVolumes) return false;
  std::string b = base;
  std::size_t sep = b.find_last_of("\\/:");
  std::size_t dot = b.find_last_of('.');
  if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) b.erase(dot);
  char ext[8];
  if (index < 100) {
    ext[0] = '.';
    ext[1] = 'r';
    ext[2] = static_cast<char>('0' + index / 10);
    ext[3] = static_cast<char>('0' + index % 10);
  } else {
    ext[0] = '.';
    ext[1] = "stuvwxyz"[index / 100 - 1];
    ext[2] = static_cast<char>('0' + (index % 100) / 10);
    ext[3] = static_cast<char>('0' + index % 10);
  }
  ext[4] = '\0';
  b += ext;
  if (b.size() > frame::kMaxPath) return false;
  std::strcpy(out, b.c_str());
  return true;
}

// NextVolumeName: true when the volume exists (asking the caller when allowed).
bool NextVolumeName(const char* base, int index, bool ask, char* out) {
  char path[frame::kPathSize];
  if (!VolumePath(base, index, path)) return false;
  if (frame::FileExists(path)) {
    std::strcpy(out, path);
    return true;
  }
  if (!ask) return false;
  return frame::AskNextVolume(path, index + 1, out);
}

// ---------------------------------------------------------------------------------------------
// Listing

struct Entry {
  rar::RarBlock block;
  char name[frame::kPathSize] = {};  // ANSI
};

// The blocks of one volume, file entries that do not match the masks left out.
// Sets the status on failure; the blocks read so far stay.
void WalkVolume(ArcFile& file, std::uint32_t firstBlock, bool continuationAllowed,
                bool loadComments, const FileMaskList* masks, std::vector<Entry>& out,
                bool* recovery = nullptr) {
  rar::RarReader reader(file);
  std::uint32_t offset = firstBlock;
  std::int64_t fileSize = file.Size();
  if (fileSize >= 0 && offset > fileSize) {
    SetStatus(rar::kStatusDamaged);
    return;
  }
  for (int guard = 0; guard < 1000000; guard++) {
    Entry e;
    std::uint16_t st = 0;
    rar::BlockResult r = reader.ReadBlock(offset, continuationAllowed, loadComments, e.block, st);
    if (r == rar::BlockResult::kEnd) return;
    if (r == rar::BlockResult::kError) {
      SetStatus(st);
      return;
    }
    OemNameToAnsi(e.block.name, e.name);
    std::uint64_t next = e.block.next;
    if (e.block.type == rar::kBlockRecovery && recovery) *recovery = true;
    if (!e.block.isEntry || !masks || frame::MatchFileMaskList(e.name, masks))
      out.push_back(std::move(e));
    // A block whose data reach past the end of the file: the archive was cut.
    if (fileSize >= 0 && static_cast<std::int64_t>(next) > fileSize) {
      SetStatus(rar::kStatusDamaged);
      return;
    }
    if (next > 0x7FFFFFFFu || (fileSize >= 0 && static_cast<std::int64_t>(next) == fileSize))
      return;
    offset = static_cast<std::uint32_t>(next);
  }
}

void FillRecord(ArcEntryRecord* r, const Entry& e) {
  const rar::RarBlock& b = e.block;
  r->isEntry = b.isEntry ? 1 : 0;
  std::strcpy(r->name, e.name);
  r->packedSize = b.packedSize;
  r->size = b.size;
  r->dosStamp = b.dosStamp;
  r->attributes = b.attributes;
  if (b.isEntry && b.hostOs == rar::kHostUnix) {
    // The folder bit of a Unix mode word is a permission bit: only the file type counts.
    r->attributes = b.IsDirectory() ? (b.attributes | 0x10) : (b.attributes & ~0x10u);
  }
  r->encrypted = (b.flags & rar::kFileEncrypted) && (b.version == 15 || b.version == 20) ? 1 : 0;
  r->version = b.version;
  r->headerOffset = b.offset;
  r->headerFlags = b.flags;
  r->method = b.method;
  r->headerSize = b.headerSize;
  r->headerCrc = b.headerCrc;
  r->crc32 = b.crc32;
  r->hostOs = b.hostOs;
  r->nameLength = b.nameSize;
  r->blockType = b.type;
  if (b.hasComment && !b.comment.empty()) {
    std::string text = OemToAnsi(b.comment);
    r->comment = HeapText(text);
    if (r->comment) r->commentLength = static_cast<std::int32_t>(text.size());
  }
}

bool SameRecord(const ArcEntryRecord* a, const ArcEntryRecord* b) {
  if (a->size != b->size) return false;
  char ua[frame::kPathSize], ub[frame::kPathSize];
  frame::StrUpperCopy(a->name, ua);
  frame::StrUpperCopy(b->name, ub);
  return std::strcmp(ua, ub) == 0;
}

// Appends the blocks of one volume to the list; merge: parts of a split file become one.
bool AppendVolumeRecords(ArcFileList* list, const std::vector<Entry>& entries, bool merge) {
  for (const Entry& e : entries) {
    ArcEntryRecord tmp{};
    FillRecord(&tmp, e);
    if (merge) {
      ArcEntryRecord* found = nullptr;
      for (ArcEntryRecord* r = list->first; r; r = r->next)
        if (SameRecord(r, &tmp)) {
          found = r;
          break;
        }
      if (found) {
        found->packedSize += tmp.packedSize;
        // Only the last part's CRC is that of the whole file.
        if (!(tmp.headerFlags & rar::kFileSplitAfter)) found->crc32 = tmp.crc32;
        std::free(tmp.comment);
        continue;
      }
    }
    ArcEntryRecord* r = frame::AppendEntryRecord(list);
    if (!r) {
      std::free(tmp.comment);
      return false;
    }
    tmp.next = nullptr;
    std::memcpy(r, &tmp, sizeof tmp);
  }
  return true;
}

void ListArchiveEntries(ArcFileList* list, FileMaskList* masks) {
  ArcFile file;
  if (!file.Open(Arc().archivePath)) {
    SetStatus(frame::kStatusAccessDenied);
    return;
  }
  std::uint32_t first = Arc().firstFileHeaderOffset > 0
                            ? static_cast<std::uint32_t>(Arc().firstFileHeaderOffset)
                            : static_cast<std::uint32_t>(Arc().mainHeaderOffset + Arc().mainHeaderSize);
  VolumeHeaders h;
  ArchiveStatus before = Status();
  if (!ReadHeaders(file, h)) return;
  SetStatus(before);
  std::vector<Entry> entries;
  bool recovery = false;
  WalkVolume(file, first, false, Arc().loadEntryComments, masks, entries, &recovery);
  if (recovery) Arc().recoveryFound = true;
  ArchiveStatus st = Status();
  if (st == 0) st = h.damage;
  if (!AppendVolumeRecords(list, entries, false)) return;
  SetStatus(st);
}

void ListVolumeSet(ArcFileList* list, FileMaskList* masks) {
  const std::string base = Arc().archivePath;
  std::string path = base;
  ArchiveStatus saved = Status();
  bool recovery = false;
  for (int index = -1; index < kMaxVolumes; index++) {
    ArcFile file;
    VolumeHeaders h;
    if (!file.Open(path.c_str())) {
      if (index < 0) SetStatus(frame::kStatusAccessDenied);
      break;
    }
    ArchiveStatus before = Status();
    if (!ReadHeaders(file, h)) {
      if (index >= 0) SetStatus(before);
      break;
    }
    SetStatus(frame::kStatusOk);
    std::vector<Entry> entries;
    WalkVolume(file, h.firstBlock, index >= 0, Arc().loadEntryComments, masks, entries, &recovery);
    ArchiveStatus st = Status();
    if (st == 0) st = h.damage;
    if (!AppendVolumeRecords(list, entries, true)) return;
    if (st != 0) {
      SetStatus(st);
      return;
    }
    char next[frame::kPathSize];
    if (!NextVolumeName(base.c_str(), index + 1, false, next)) break;
    path = next;
  }
  if (Status() == 0) SetStatus(saved);
  if (recovery) Arc().recoveryFound = true;
}

void BuildEntryList(ArcFileList* list, FileMaskList* masks) {
  if (Arc().mainHeaderOffset < 0) {
    SetStatus(kStatusNotRar);
    return;
  }
  if (Arc().multiVolume)
    ListVolumeSet(list, masks);
  else
    ListArchiveEntries(list, masks);
}

std::int32_t EntryDictionaryKb(const ArcEntryRecord* r) {
  if (!r->isEntry) return 0;
  unsigned bits = (r->headerFlags & rar::kFileDictMask) >> 5;
  return (bits >= 1 && bits <= 4) ? static_cast<std::int32_t>(64u << bits) : 64;
}

void GetMainComment(ArcComment* out) {
  if (!out) return;
  const auto& a = Arc();
  if (a.mainComment && a.mainCommentLength > 0) {
    char* text = static_cast<char*>(std::malloc(static_cast<std::size_t>(a.mainCommentLength)));
    if (!text) {
      out->text = nullptr;
      out->length = 0;
      return;
    }
    std::memcpy(text, a.mainComment, static_cast<std::size_t>(a.mainCommentLength));
    out->text = text;
    out->length = a.mainCommentLength;
    out->kind = a.mainCommentPacked;
    std::memset(out->reserved, 0, sizeof out->reserved);
    return;
  }
  out->text = nullptr;
  out->length = 0;
}

// ---------------------------------------------------------------------------------------------
// Extraction and test

// DOS attributes to give an extracted item.
win::DWORD DosAttributes(const rar::RarBlock& b) {
  if (b.hostOs == rar::kHostUnix) {
    win::DWORD a = (b.attributes & 0x80) ? 0 : win::FILE_ATTRIBUTE_READONLY;
    return b.IsDirectory() ? a : (a | win::FILE_ATTRIBUTE_ARCHIVE);
  }
  return b.attributes & ~win::FILE_ATTRIBUTE_DIRECTORY;
}

struct Pass;

// The unpacked-data output: the file being written (or nothing), CRC and progress.
class OutputSink : public rar::UnpackedSink {
 public:
  bool Write(const std::uint8_t* data, std::size_t count) override {
    // More than the declared size is damage; nothing of it is written.
    if (count > total - done) {
      SetStatus(frame::kStatusBadData);
      return false;
    }
    if (!suppressed) {
      std::int32_t n = frame::ArcWriteFile(data, static_cast<std::uint32_t>(count), handle);
      if (n != static_cast<std::int32_t>(count)) {
        SetStatus(frame::kStatusDiskFull);
        return false;
      }
    }
    crc = rar::UpdateCrc32Bytes(crc, data, count);
    done += static_cast<std::uint32_t>(count);
    return frame::ReportProgress(done, total);
  }
  win::HANDLE handle = nullptr;
  bool suppressed = true;
  std::uint32_t crc = 0xFFFFFFFFu;
  std::uint32_t done = 0, total = 0;
};

struct Volume {
  ArcFile file;
  std::string path;
  int index = -1;  // -1: the base file
  std::vector<Entry> entries;
};

// The packed input of an entry, with the switch to the next volume.
class VolumeInput : public rar::EntryInput {
 public:
  bool SwitchToNextVolume() override;
  Pass* pass = nullptr;
};

struct Pass {
  std::string base;
  FileMaskList* masks = nullptr;
  bool solid = false;
  bool multiVolume = false;
  bool test = false;
  std::unique_ptr<rar::RarUnpacker> unpacker;
  rar::RarCipher cipher;
  Volume vol;
  std::size_t next = 0;  // next entry of vol.entries
  int ordinal = 1;
  bool switched = false;  // the current entry went on into another volume
  Entry current;          // header of the current entry's latest part
  OutputSink sink;
  VolumeInput input;
  // Output being written: a file beside the target that takes its place when complete.
  frame::FileReplacement output;
  ArchiveStatus unmade = 0;  // an entry whose name cannot be made was left out (9963)
  // The walk met damage: the entries before it are extracted, then the pass ends with it.
  ArchiveStatus damage = 0;

  bool OpenVolume(const std::string& path, int index, bool allWanted);
  void DiscardOutput();
  bool FinishOutput(const rar::RarBlock& b);
};

bool Pass::OpenVolume(const std::string& path, int index, bool allWanted) {
  vol.file.Close();
  vol.entries.clear();
  vol.path = path;
  vol.index = index;
  next = 0;
  if (!vol.file.Open(path.c_str())) {
    SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  VolumeHeaders h;
  if (!ReadHeaders(vol.file, h)) return false;
  if (Status() != 0) return false;
  WalkVolume(vol.file, h.firstBlock, multiVolume, false, allWanted ? nullptr : masks, vol.entries);
  ArchiveStatus walk = Status() != 0 ? Status() : h.damage;
  if (walk == rar::kStatusDamaged) {
    if (damage == 0) damage = walk;
    SetStatus(frame::kStatusOk);
  }
  return Status() == 0;
}

void Pass::DiscardOutput() {
  output.Discard();
  sink.handle = nullptr;
}

// Time and attributes, then the new file in the target's place.
bool Pass::FinishOutput(const rar::RarBlock& b) {
  if (!output.Active()) return true;
  frame::ArcSetOutputStamp(sink.handle, b.dosStamp, DosAttributes(b));
  sink.handle = nullptr;
  return output.Commit();
}

bool VolumeInput::SwitchToNextVolume() {
  Pass& p = *pass;
  if (!p.multiVolume) return false;
  char next[frame::kPathSize];
  if (!NextVolumeName(p.base.c_str(), p.vol.index + 1, true, next)) return false;
  if (!p.OpenVolume(next, p.vol.index + 1, true)) return false;
  // The first file entry of the new volume is the continued part.
  std::size_t i = 0;
  while (i < p.vol.entries.size() && !p.vol.entries[i].block.isEntry) i++;
  if (i == p.vol.entries.size() || !(p.vol.entries[i].block.flags & rar::kFileSplitBefore)) {
    SetStatus(frame::kStatusBadData);
    return false;
  }
  const rar::RarBlock& b = p.vol.entries[i].block;
  if (!p.vol.file.Seek(b.offset + b.headerSize)) {
    SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  p.current = p.vol.entries[i];
  p.next = i + 1;
  p.switched = true;
  p.sink.total = b.size;
  Continue(&p.vol.file, b.packedSize, (b.flags & rar::kFileSplitAfter) != 0);
  return true;
}

// Copies stored data through the packed input in pieces of whole cipher blocks; the output is
// clipped to the unpacked size.
rar::UnpackResult CopyStored(rar::PackedSource& in, rar::UnpackedSink& out, std::uint32_t size) {
  std::vector<std::uint8_t> buf(kStoredPiece);
  std::uint32_t left = size;
  while (left > 0) {
    int n = in.Read(buf.data(), static_cast<int>(kStoredPiece));
    if (n < 0) return rar::UnpackResult::kStopped;
    if (n == 0) return rar::UnpackResult::kDamaged;
    std::uint32_t k = static_cast<std::uint32_t>(n) < left ? static_cast<std::uint32_t>(n) : left;
    if (!out.Write(buf.data(), k)) return rar::UnpackResult::kStopped;
    left -= k;
  }
  return rar::UnpackResult::kOk;
}

// One entry; false ends the pass.
bool ExtractEntry(Pass& p, Entry entry) {
  const rar::RarBlock& b0 = entry.block;
  bool wanted = !p.masks || frame::MatchFileMaskList(entry.name, p.masks);
  bool encrypted = (b0.flags & rar::kFileEncrypted) != 0;
  bool isDir = b0.IsDirectory();
  // Outside a solid archive an entry that is not wanted needs no decoding.
  if (!wanted && !p.solid) return true;

  for (;;) {
    p.current = entry;
    p.switched = false;
    p.sink = OutputSink();
    p.sink.total = b0.size;
    p.sink.suppressed = true;
    frame::StartProgressItem();
    if (encrypted) {
      if (!frame::EnsurePassword(entry.name)) return false;
      p.cipher.Rar20SetKey(Arc().password);
    }
    bool decodeOnly = !wanted || p.test;
    char path[frame::kPathSize];
    if (!decodeOnly && (b0.nameCut || !frame::BuildOutputPath(entry.name, path))) {
      // A name that cannot be made (or was cut): that entry alone is left out, and a solid
      // stream is decoded through it.
      SetStatus(frame::kStatusOk);
      p.unmade = frame::kStatusCannotCreate;
      if (isDir || !p.solid) return true;
      decodeOnly = true;
    }
    if (!decodeOnly) {
      frame::ReportFileName(entry.name, path);
      if (isDir) {
        // Nothing of the folder's name is left without the stored paths.
        char folder[frame::kPathSize];
        frame::StripTrailingBackslash(path, folder);
        char out[frame::kPathSize];
        frame::StripTrailingBackslash(frame::Settings().outputPath, out);
        if (std::strcmp(folder, out) == 0) return true;
      }
      // Mostly nothing stands at the target: the file is made there at once, with nothing to
      // ask.
      const bool made = !isDir && p.output.BeginNew(path);
      frame::TargetLook look;
      int answer = 0;
      if (!made) {
        ArcEntryRecord rec{};
        FillRecord(&rec, entry);
        std::free(rec.comment);
        rec.comment = nullptr;
        look = frame::LookAtTarget(path);
        answer = frame::ConfirmReplaceFile(&rec, path, &look);
      }
      if (answer == 2) {
        SetStatus(frame::kStatusCancelled);
        return false;
      }
      if (answer == 1) {
        // A skipped split file's later parts are passed over with the volumes' walk.
        if (!p.solid) return true;
        decodeOnly = true;
      } else if (isDir) {
        if (!frame::CreateDirectoryPath(path)) {
          SetStatus(frame::kStatusAccessDenied);
          return false;
        }
        char folder[frame::kPathSize];
        frame::StripTrailingBackslash(path, folder);
        frame::ArcSetAttributes(folder, DosAttributes(b0));
        return true;
      } else {
        if (!made && !p.output.Begin(path, frame::ReplaceKind::File, look)) return false;
        p.sink.handle = p.output.Handle();
        p.sink.suppressed = false;
      }
    } else {
      if (isDir) return true;
      if (p.test) {
        char path[frame::kPathSize];
        if (frame::BuildOutputPath(entry.name, path))
          frame::ReportFileName(entry.name, path);
        else
          SetStatus(frame::kStatusOk);
      }
    }
    if (isDir) return true;

    // Decode.
    int cipherVersion = 0;
    if (b0.version == 15 || b0.version == 20) {
      if (encrypted) cipherVersion = b0.version;
    } else {
      p.DiscardOutput();
      SetStatus(kStatusMethod);
      return false;
    }
    if (!p.vol.file.Seek(b0.offset + b0.headerSize)) {
      p.DiscardOutput();
      SetStatus(frame::kStatusAccessDenied);
      return false;
    }
    p.input.pass = &p;
    p.input.Start(&p.vol.file, b0.packedSize, (b0.flags & rar::kFileSplitAfter) != 0,
                  cipherVersion, &p.cipher);
    rar::UnpackResult r;
    if (b0.method == 0x30) {
      r = CopyStored(p.input, p.sink, b0.size);
    } else if (b0.version == 15) {
      r = p.unpacker->Unpack15(p.input, p.sink, b0.size, p.solid && p.ordinal > 1);
    } else {
      r = p.unpacker->Unpack20(p.input, p.sink, b0.size, (b0.flags & rar::kFileSolid) != 0);
    }
    if (r == rar::UnpackResult::kStopped || Status() != 0) {
      if (p.input.readFailed && Status() == 0) SetStatus(frame::kStatusAccessDenied);
      if (Status() == 0) SetStatus(frame::kStatusBadData);
      p.DiscardOutput();
      return false;
    }
    p.ordinal++;
    // Only the last part of a split file carries the CRC of the whole file.
    std::uint32_t stored = p.current.block.crc32;
    bool crcOk = r == rar::UnpackResult::kOk && (~p.sink.crc) == stored &&
                 p.sink.done == b0.size;
    if (crcOk) return p.FinishOutput(p.current.block);
    p.DiscardOutput();
    if (p.solid || p.multiVolume || p.switched) {
      SetStatus(encrypted ? frame::kStatusBadPassword : kStatusCrc);
      return false;
    }
    if (!encrypted) {
      SetStatus(kStatusCrc);
      return false;
    }
    if (frame::AskPassword(entry.name) != 1) {
      SetStatus(frame::kStatusBadPassword);
      return false;
    }
    p.ordinal--;
    // The same entry again with the new password.
  }
}

void RunPass(FileMaskList* masks, bool test) {
  SetStatus(frame::kStatusOk);
  if (Arc().mainHeaderOffset < 0) {
    SetStatus(kStatusNotRar);
    return;
  }
  Pass p;
  p.base = Arc().archivePath;
  p.masks = masks;
  p.solid = Arc().solid;
  p.multiVolume = Arc().multiVolume;
  p.test = test;
  try {
    p.unpacker = std::make_unique<rar::RarUnpacker>();
  } catch (const std::bad_alloc&) {
    SetStatus(frame::kStatusNoMemory);
    return;
  }
  std::string path = p.base;
  for (int index = -1; index < kMaxVolumes;) {
    if (!p.OpenVolume(path, index, p.solid)) break;
    bool ended = false;
    while (p.next < p.vol.entries.size()) {
      Entry e = p.vol.entries[p.next++];
      if (!e.block.isEntry) continue;
      // A part continued from the previous volume that was not followed there.
      if (e.block.flags & rar::kFileSplitBefore) continue;
      if (!ExtractEntry(p, e)) {
        ended = true;
        break;
      }
    }
    if (ended || !p.multiVolume) break;
    index = p.vol.index + 1;
    char next[frame::kPathSize];
    p.vol.file.Close();
    if (!NextVolumeName(p.base.c_str(), index, false, next)) break;
    path = next;
  }
  p.DiscardOutput();
  p.vol.file.Close();
  // The damage stands for what it made of the entry it cut.
  if (p.damage && (Status() == 0 || Status() == kStatusCrc || Status() == frame::kStatusBadData))
    SetStatus(p.damage);
  if (Status() == 0) SetStatus(p.unmade);
}

void Extract(FileMaskList* masks) { RunPass(masks, Arc().testMode); }

void Test() {
  FileMaskList masks{};
  if (!frame::AddFileMaskNode("*.*", &masks, 0)) return;
  Arc().testMode = true;
  Arc().outputSuppressed = true;
  RunPass(&masks, true);
  Arc().testMode = false;
  Arc().outputSuppressed = false;
  frame::FreeMaskList(&masks);
}

}  // namespace

void rarw::ListEntries(ArcFileList* list, FileMaskList* masks) { BuildEntryList(list, masks); }
void rarw::ExtractEntries(FileMaskList* masks) { RunPass(masks, false); }

const frame::EngineDef frame::kEngine = {
    .name = "ZKRar32",
    .family = frame::Family::A,
    .versionCount = 2,
    .versions = {20, 15},
    .desc = {{{2047, 20, 2, 64, 1024, 7, 20, 64, 0, 1}}, {{2047, 15, 1, 32, 32, 5, 15, 32, 0, 1}}},
    .defaults = {{{2047, 20, 2, 64, 1024, 7, 20, 64, 0, 1}},
                 {{2047, 15, 1, 32, 32, 5, 15, 32, 0, 1}}},
    .descFromArchive = true,
    .arcerDescResult = 0,
    .openArchive = OpenArchive,
    .buildEntryList = BuildEntryList,
    .entryDictionaryKb = EntryDictionaryKb,
    .extract = Extract,
    .test = Test,
    .compress = rarw::Compress,
    .deleteFiles = rarw::DeleteFiles,
    .createDirectory = rarw::CreateDirectory,
    .getMainComment = GetMainComment,
    .setMainComment = rarw::SetMainComment,
    .setFileComments = rarw::SetFileComments,
    .sfxKind = kSfxKindRar,
    .writeSfxArchive = rarw::WriteSfxArchive,
};
