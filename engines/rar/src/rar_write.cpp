// ZKRar32 writing: new archives (RAR 2.0 and 1.5, solid or not, enciphered), update and delete
// through a temporary file beside the archive, folder entries and comments.
#include "rar_write.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/win.h"
#include "rar_crypt.h"
#include "rar_pack.h"
#include "rar_reader.h"

namespace rarw {
namespace {

using frame::Arc;
using frame::Settings;
using frame::SetStatus;
using frame::State;
using frame::Status;

constexpr ArchiveStatus kStatusNoFiles = 9967;
constexpr ArchiveStatus kStatusVolumeAdd = 9949;
constexpr ArchiveStatus kStatusVolumeDelete = 9950;
constexpr ArchiveStatus kStatusTempFolder = 8902;
constexpr ArchiveStatus kStatusTempFull = 8903;
constexpr ArchiveStatus kStatusFolderExists = 8904;
constexpr ArchiveStatus kStatusBadFolderName = 8906;
constexpr ArchiveStatus kStatusEncryptedSolid = 9959;
constexpr ArchiveStatus kStatusFileComment = 9957;
constexpr ArchiveStatus kStatusMainComment = 9958;
constexpr std::uint32_t kPiece = 32512;
constexpr std::size_t kMaxStoredName = 255;  // what a reader's name field holds

void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}
std::uint32_t Get16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }

void CloseHandle(win::HANDLE& h) {
  if (frame::IsOpenHandle(h)) frame::ArcCloseFile(h);
  h = nullptr;
}

bool WriteAll(win::HANDLE h, const void* data, std::uint32_t count) {
  if (count == 0) return true;
  if (frame::ArcWriteFile(data, count, h) != static_cast<std::int32_t>(count)) {
    SetStatus(frame::kStatusDiskFull);
    return false;
  }
  return true;
}

bool ReadAll(win::HANDLE h, void* data, std::uint32_t count) {
  if (count == 0) return true;
  if (frame::ArcReadFile(data, count, h) != static_cast<std::int32_t>(count)) {
    SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  return true;
}

bool Seek(win::HANDLE h, std::uint32_t pos) {
  if (frame::ArcSeekFile(h, static_cast<std::int32_t>(pos), 0) == -1) {
    SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  return true;
}

// Copies count bytes from the current position of in to out.
bool CopyBytes(win::HANDLE in, win::HANDLE out, std::uint32_t count) {
  std::vector<std::uint8_t> buf(65536);
  while (count > 0) {
    std::uint32_t k = count < buf.size() ? count : static_cast<std::uint32_t>(buf.size());
    if (!ReadAll(in, buf.data(), k) || !WriteAll(out, buf.data(), k)) return false;
    count -= k;
  }
  return true;
}

std::string AnsiToOem(const std::string& s) {
  std::string out(s.size(), '\0');
  if (!s.empty()) win::CharToOemBuffA(s.data(), out.data(), static_cast<win::DWORD>(s.size()));
  return out;
}

std::uint32_t NowDosStamp() {
  win::FILETIME utc, local;
  win::GetSystemTimeAsFileTime(&utc);
  win::FileTimeToLocalFileTime(&utc, &local);
  win::WORD date = 0, time = 0;
  win::FileTimeToDosDateTime(&local, &date, &time);
  return (static_cast<std::uint32_t>(date) << 16) | time;
}

// The archive name of a path: no drive, UNC root or leading "..\", the relative path in front,
// only the base name with arOptNoInputPath. False (status 5) when it does not fit a header's
// name field: such a name is refused, never cut.
bool ArchiveName(const std::string& path, std::string& out) {
  std::string n = path;
  if (n.size() >= 2 && n[0] == '\\' && n[1] == '\\') {
    std::size_t server = n.find('\\', 2);
    std::size_t share = server == std::string::npos ? server : n.find('\\', server + 1);
    n = share == std::string::npos ? std::string() : n.substr(share + 1);
    if (!n.empty() && n[0] == '\\') n.erase(0, 1);
  } else {
    if (!n.empty() && n[0] == '\\') n.erase(0, 1);
    if (n.size() >= 2 && n[1] == ':') n.erase(0, n.size() < 3 ? n.size() : 3);
    if (n.compare(0, 2, "..") == 0) n.erase(0, n.size() < 3 ? n.size() : 3);
  }
  const char* rel = Settings().relativePath;
  if (rel[0]) n = std::string(rel) + "\\" + n;
  if (frame::OptionOn(arOptNoInputPath)) {
    std::size_t slash = n.find_last_of('\\');
    if (slash != std::string::npos) n.erase(0, slash + 1);
    if (!n.empty() && n.back() == '.') n.pop_back();
  }
  if (n.empty() || n.size() > kMaxStoredName) {
    SetStatus(frame::kStatusCannotCreate);  // a name too long for its field
    return false;
  }
  out = n;
  return true;
}

// The OEM form of an archive name; fresh: a path still to be turned into one.
bool StoredName(const std::string& path, bool fresh, std::string& out) {
  std::string n = path;
  if (fresh && !ArchiveName(path, n)) return false;
  if (n.empty() || n.size() > kMaxStoredName) {
    SetStatus(frame::kStatusCannotCreate);  // a name too long for its field
    return false;
  }
  out = AnsiToOem(n);
  return true;
}

struct FileHeader {
  std::uint16_t flags = 0x8000;
  std::uint32_t packed = 0, size = 0, crc = 0, stamp = 0, attributes = 0;
  std::uint8_t version = 20, method = 0x33;
  std::vector<std::uint8_t> comment;  // a comment block to put behind the name
  std::uint32_t Size(const std::string& oemName) const {
    return static_cast<std::uint32_t>(32 + oemName.size() + comment.size());
  }
};

bool WriteHeader(win::HANDLE h, const FileHeader& f, const std::string& oemName) {
  std::vector<std::uint8_t> b(32 + oemName.size());
  b[2] = rar::kBlockFile;
  Put16(&b[3], f.flags | 0x8000 | (f.comment.empty() ? 0 : rar::kFileComment));
  Put16(&b[5], f.Size(oemName));
  Put32(&b[7], f.packed);
  Put32(&b[11], f.size);
  b[15] = 2;
  Put32(&b[16], f.crc);
  Put32(&b[20], f.stamp);
  b[24] = f.version;
  b[25] = f.method;
  Put16(&b[26], static_cast<std::uint32_t>(oemName.size()));
  Put32(&b[28], f.attributes);
  std::memcpy(&b[32], oemName.data(), oemName.size());
  Put16(&b[0], rar::HeaderCrc(&b[2], b.size() - 2));
  b.insert(b.end(), f.comment.begin(), f.comment.end());
  return WriteAll(h, b.data(), static_cast<std::uint32_t>(b.size()));
}

bool WriteMarkerAndMain(win::HANDLE h, bool solid) {
  std::uint8_t b[20] = {};
  std::memcpy(b, rar::kMarker, 7);
  std::uint8_t* m = b + 7;
  m[2] = rar::kBlockMain;
  Put16(m + 3, solid ? rar::kMainSolid : 0);
  Put16(m + 5, 13);
  Put16(m, rar::HeaderCrc(m + 2, 11));
  return WriteAll(h, b, 20);
}

// What a solid rebuild takes over from an old entry beyond its unpacked data: the comment block
// as stored, and a folder entry's time and attributes. By the OEM name without a trailing '\'.
struct KeptEntry {
  std::vector<std::uint8_t> comment;
  bool folder = false;
  std::string listedName;  // ANSI, as listed (a folder's with its '\')
  std::uint32_t stamp = 0, attributes = 0;
};
using KeptEntries = std::map<std::string, KeptEntry>;

// ---------------------------------------------------------------------------------------------
// One write run: the compressor, cipher and header flags in force.

struct Writer {
  int version = 20;
  bool solid = false;
  int cryptVersion = 0;  // 0, 15 or 20
  std::uint16_t flags = 0x8000;
  rar::PackOptions options;
  std::unique_ptr<rar::Rar20Packer> p20;
  std::unique_ptr<rar::Rar15Packer> p15;
  rar::RarCipher cipher;
  win::HANDLE out = nullptr;
  std::vector<std::uint8_t> buffer;
  const KeptEntries* kept = nullptr;  // a solid rebuild's old entries

  bool Alloc();
  const KeptEntry* Kept(std::string oemName) const {
    if (!kept) return nullptr;
    while (!oemName.empty() && oemName.back() == '\\') oemName.pop_back();
    auto it = kept->find(oemName);
    return it == kept->end() ? nullptr : &it->second;
  }
  void Key() {
    if (cryptVersion == 20) cipher.Rar20SetKey(Arc().password);
    if (cryptVersion == 15) cipher.Rar15SetKey(Arc().password);
  }
};

std::uint16_t DictionaryBits(int kb) {
  switch (kb) {
    case 128: return 0x20;
    case 256: return 0x40;
    case 512: return 0x60;
    case 1024: return 0x80;
    default: return 0;
  }
}

// Settings of a run: version, solid, dictionary, flags; dictKb < 0 takes the settings'.
void Configure(Writer& w, int version, bool solid, int dictKb) {
  ArcerDesc& s20 = State().arcerSettings[0];
  ArcerDesc& s15 = State().arcerSettings[1];
  w.version = version;
  w.solid = solid;
  int dict = dictKb > 0 ? dictKb : s20.word[7];
  w.flags = 0x8000;
  if (Arc().encryptOn && Arc().password[0]) {
    w.flags |= rar::kFileEncrypted;
    w.cryptVersion = version == 20 ? 20 : 15;
  }
  if (version == 20) {
    w.flags |= DictionaryBits(dict);
    if (dict < 64 || dict > 1024) dict = 64;
    w.options.dictionaryKb = dict;
    w.options.multimedia = (s20.word[8] & 2) != 0;
    w.options.rate = s20.word[9];
  } else {
    w.options.rate = s15.word[9];
  }
  if (w.options.rate < 1 || w.options.rate > 4) {
    w.options.rate = 1;
    (version == 20 ? s20 : s15).word[9] = 1;
  }
  w.options.solid = solid;
}

bool Writer::Alloc() {
  try {
    buffer.resize(kPiece + 16);
    if (version == 20) {
      p20 = std::make_unique<rar::Rar20Packer>();
      if (p20->Init(options)) return true;
    } else {
      p15 = std::make_unique<rar::Rar15Packer>();
      if (p15->Init(options.rate)) return true;
    }
  } catch (const std::bad_alloc&) {
  }
  p20.reset();
  p15.reset();
  SetStatus(frame::kStatusNoMemory);
  return false;
}

// Packed bytes into the archive: enciphered, counted, and given up once they pass the source.
class ArchiveSink : public rar::PackedSink {
 public:
  ArchiveSink(Writer& w, std::uint32_t limit) : w_(w), limit_(limit) {}
  bool Write(const std::uint8_t* data, std::size_t count) override {
    if (noGain || failed) return false;
    total += count;
    if (total > limit_) {
      noGain = true;
      return false;
    }
    while (count > 0) {
      if (w_.cryptVersion == 20) {
        std::size_t k = std::min<std::size_t>(count, 16 - pending_);
        std::memcpy(block_ + pending_, data, k);
        pending_ += k;
        data += k;
        count -= k;
        if (pending_ == 16 && !Emit16()) return false;
        continue;
      }
      std::size_t k = std::min<std::size_t>(count, sizeof chunk_);
      std::memcpy(chunk_, data, k);
      if (w_.cryptVersion == 15) w_.cipher.Rar15Crypt(chunk_, k);
      if (!WriteAll(w_.out, chunk_, static_cast<std::uint32_t>(k))) {
        failed = true;
        return false;
      }
      data += k;
      count -= k;
    }
    return true;
  }
  // Pads enciphered data to whole 16-byte blocks.
  bool Finish() {
    if (w_.cryptVersion == 15 && total % 16) {
      std::uint8_t zero[16] = {};
      std::size_t pad = 16 - total % 16;
      total += pad;
      w_.cipher.Rar15Crypt(zero, pad);
      if (!WriteAll(w_.out, zero, static_cast<std::uint32_t>(pad))) failed = true;
      return !failed;
    }
    if (w_.cryptVersion == 20 && pending_ > 0) {
      total += 16 - pending_;
      std::memset(block_ + pending_, 0, 16 - pending_);
      pending_ = 16;
      return Emit16();
    }
    return !failed;
  }
  std::uint64_t total = 0;
  bool noGain = false;
  bool failed = false;

 private:
  bool Emit16() {
    w_.cipher.Rar20EncryptBlock(block_);
    pending_ = 0;
    if (!WriteAll(w_.out, block_, 16)) {
      failed = true;
      return false;
    }
    return true;
  }
  Writer& w_;
  std::uint64_t limit_;
  std::uint8_t block_[16];
  std::size_t pending_ = 0;
  std::uint8_t chunk_[4096];
};

// The open source as stored data at the archive's position; packed size out.
bool StoreSource(Writer& w, win::HANDLE src, std::uint32_t& crc, std::uint32_t& packed) {
  w.Key();
  if (frame::ArcSeekFile(src, 0, 0) == -1) {
    SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  crc = 0xFFFFFFFFu;
  packed = 0;
  std::uint8_t* buf = w.buffer.data();
  for (;;) {
    std::int32_t n = frame::ArcReadFile(buf, kPiece, src);
    if (n < 0) {
      SetStatus(frame::kStatusAccessDenied);
      return false;
    }
    if (n == 0) return true;
    crc = rar::UpdateCrc32Bytes(crc, buf, static_cast<std::size_t>(n));
    std::uint32_t k = static_cast<std::uint32_t>(n);
    if (w.cryptVersion == 20) {
      while (k % 16) buf[k++] = 0;
      for (std::uint32_t i = 0; i < k; i += 16) w.cipher.Rar20EncryptBlock(buf + i);
    } else if (w.cryptVersion == 15) {
      w.cipher.Rar15Crypt(buf, k);
    }
    if (!WriteAll(w.out, buf, k)) return false;
    packed += k;
  }
}

// Result: 0 failure, 1 the next file starts a new stream, 2 it may continue this one.
int AddFile(Writer& w, const char* source, const std::string& name, std::uint16_t solidBit,
            bool start, std::uint32_t attributes) {
  win::HANDLE src = frame::ArcOpenFile(source, "r");
  if (!frame::IsOpenHandle(src)) {
    SetStatus(frame::kStatusAccessDenied);
    return 0;
  }
  FileHeader h;
  h.version = static_cast<std::uint8_t>(w.version);
  h.attributes = attributes;
  if (const KeptEntry* k = w.Kept(name)) h.comment = k->comment;
  std::uint32_t size = 0;
  if (!frame::SourceSize32(src, &size)) {
    CloseHandle(src);
    return 0;
  }
  if (frame::ArcGetFileDosStamp(src, &h.stamp) != 0) {
    CloseHandle(src);
    SetStatus(frame::kStatusAccessDenied);
    return 0;
  }
  frame::StartProgressItem();
  if (size == 0) {
    h.flags = w.flags | (w.version == 20 ? solidBit : 0);
    bool ok = WriteHeader(w.out, h, name);
    CloseHandle(src);
    return ok ? 1 : 0;
  }
  std::int32_t headerPos = frame::ArcTellFile(w.out);
  h.flags = w.flags;
  if (headerPos < 0 || !WriteHeader(w.out, h, name)) {
    CloseHandle(src);
    if (Status() == 0) SetStatus(frame::kStatusAccessDenied);
    return 0;
  }
  std::uint32_t dataPos = static_cast<std::uint32_t>(headerPos) + h.Size(name);
  w.Key();
  // A 1.5 solid stream keeps every file packed: readers cannot follow a stored file inside it.
  bool mayStore = !(w.version == 15 && w.solid);
  ArchiveSink sink(w, mayStore ? static_cast<std::uint32_t>(size) : 0xFFFFFFFFu);
  if (w.version == 20)
    w.p20->StartFile(&sink, !start);
  else
    w.p15->StartFile(&sink, !start);
  std::uint32_t crc = 0xFFFFFFFFu, done = 0;
  bool packing = true;
  for (;;) {
    std::int32_t n = frame::ArcReadFile(w.buffer.data(), kPiece, src);
    if (n < 0) {
      SetStatus(frame::kStatusAccessDenied);
      break;
    }
    if (n == 0) break;
    crc = rar::UpdateCrc32Bytes(crc, w.buffer.data(), static_cast<std::size_t>(n));
    done += static_cast<std::uint32_t>(n);
    if (packing) {
      bool ok = w.version == 20 ? w.p20->Write(w.buffer.data(), static_cast<std::size_t>(n))
                                : w.p15->Write(w.buffer.data(), static_cast<std::size_t>(n));
      if (!ok) packing = false;
    }
    if (!frame::ReportProgress(done, static_cast<std::uint32_t>(size))) break;
    if (!packing) break;  // the rest is read again by the stored copy
  }
  if (Status() == 0 && packing) {
    bool ok = w.version == 20 ? w.p20->FinishFile() : w.p15->FinishFile();
    if (ok) sink.Finish();
  }
  if (Status() != 0 || sink.failed) {
    CloseHandle(src);
    if (Status() == 0) SetStatus(frame::kStatusDiskFull);
    return 0;
  }
  bool stored = sink.noGain;
  if (stored) {
    if (!Seek(w.out, dataPos) || !StoreSource(w, src, crc, h.packed)) {
      CloseHandle(src);
      return 0;
    }
    h.method = 0x30;
    if (w.version == 15 && w.solid) w.p15->RestoreState();
  } else {
    h.method = 0x33;
    h.packed = static_cast<std::uint32_t>(sink.total);
    h.flags |= w.version == 20 ? solidBit : 0;
    if (w.version == 15 && w.solid) w.p15->SaveState();
  }
  CloseHandle(src);
  h.size = static_cast<std::uint32_t>(size);
  h.crc = ~crc;
  if (!Seek(w.out, static_cast<std::uint32_t>(headerPos)) || !WriteHeader(w.out, h, name))
    return 0;
  if (stored) {
    if (!Seek(w.out, dataPos + h.packed)) return 0;
    if (!win::SetEndOfFile(w.out)) {
      SetStatus(frame::kStatusDiskFull);
      return 0;
    }
    return 1;
  }
  if (frame::ArcSeekFile(w.out, 0, 2) == -1) {
    SetStatus(frame::kStatusAccessDenied);
    return 0;
  }
  return 2;
}

int AddFolder(Writer& w, const char* source, const std::string& name, bool start) {
  std::string pattern = source;
  while (pattern.size() > 3 && pattern.back() == '\\') pattern.pop_back();
  win::WIN32_FIND_DATAA fd;
  win::HANDLE f = win::FindFirstFileA(pattern.c_str(), &fd);
  if (f == win::INVALID_HANDLE_VALUE) {
    if (!frame::AskSkipFile(source)) return 0;
    return start ? 1 : 2;
  }
  win::FindClose(f);
  win::FILETIME local;
  win::FileTimeToLocalFileTime(&fd.ftCreationTime, &local);
  win::WORD date = 0, time = 0;
  win::FileTimeToDosDateTime(&local, &date, &time);
  FileHeader h;
  // The folder value of the dictionary bits: other readers make a file of the entry without it.
  h.flags = 0x8000 | rar::kFileDirectory;
  h.stamp = (static_cast<std::uint32_t>(date) << 16) | time;
  h.attributes = fd.dwFileAttributes | win::FILE_ATTRIBUTE_DIRECTORY;
  h.version = static_cast<std::uint8_t>(w.version);
  // Stored: a reader of a solid 1.5 stream must not take the folder for a member of it.
  h.method = 0x30;
  std::string n = name;
  if (n.size() > 3 && n.back() == '\\') n.pop_back();
  if (const KeptEntry* k = w.Kept(n)) {
    h.comment = k->comment;
    if (k->folder) {
      h.stamp = k->stamp;
      h.attributes = k->attributes | win::FILE_ATTRIBUTE_DIRECTORY;
    }
  }
  if (!WriteHeader(w.out, h, n)) return 0;
  return start ? 1 : 2;
}

// A file or folder on disk; a missing one goes to the skip question.
int AddPath(Writer& w, const char* source, const std::string& name, std::uint16_t solidBit,
            bool start) {
  win::DWORD a = win::GetFileAttributesA(source);
  if (a == win::INVALID_FILE_ATTRIBUTES) {
    if (!frame::AskSkipFile(source)) return 0;
    return start ? 1 : 2;
  }
  if (a & win::FILE_ATTRIBUTE_DIRECTORY) return AddFolder(w, source, name, start);
  return AddFile(w, source, name, solidBit, start, a);
}

void ReportAdd(const char* source, const std::string& oemName) {
  const auto& c = State().callbacks;
  if (!c.fileName) return;
  std::string ansi(oemName.size(), '\0');
  if (!oemName.empty())
    win::OemToCharBuffA(oemName.data(), ansi.data(), static_cast<win::DWORD>(oemName.size()));
  std::string n = "\\" + ansi;
  c.fileName(c.fileNameUser, source, n.c_str());
}

// Source path and stored name of a mask node.
bool NodePaths(const FileMaskNode* node, std::string& source, std::string& storedPath) {
  char path[frame::kPathSize];
  if (!frame::MaskNodePath(node, path)) {
    SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  storedPath = path;
  source = frame::OptionOn(arOptNoInputPath) ? storedPath
                                              : std::string(Settings().inputPath) + storedPath;
  if (source.size() > frame::kMaxPath) {
    SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  return true;
}

// Folders and empty files of a 1.5 solid list go behind the files: other readers lose the
// stream at such an entry inside it.
void FoldersLast(frame::AddList& list) {
  frame::AddListNode* folders = nullptr;
  frame::AddListNode** ftail = &folders;
  frame::AddListNode* files = nullptr;
  frame::AddListNode** tail = &files;
  for (frame::AddListNode* n = list.head; n;) {
    frame::AddListNode* next = n->next;
    n->next = nullptr;
    win::WIN32_FIND_DATAA fd;
    bool folder = frame::FileFindData(n->sourcePath, &fd) &&
                  ((fd.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) ||
                   (fd.nFileSizeLow == 0 && fd.nFileSizeHigh == 0));
    *(folder ? ftail : tail) = n;
    if (folder)
      ftail = &n->next;
    else
      tail = &n->next;
    n = next;
  }
  *tail = folders;
  list.head = files;
  list.tail = nullptr;
  for (frame::AddListNode* n = list.head; n; n = n->next) list.tail = n;
}

// Packs an add list in order; solid runs carry the stream from file to file.
bool PackList(Writer& w, const frame::AddList& list, bool relative, bool tempNames) {
  bool start = true;
  std::uint16_t solidBit = 0;
  for (const frame::AddListNode* n = list.head; n; n = n->next) {
    std::string name;
    if (!StoredName(n->storedName, relative, name)) return false;
    if (tempNames) {
      std::string shown = State().arc.tempName;
      const char* base = std::strrchr(n->sourcePath, '\\');
      shown += base ? base + 1 : n->sourcePath;
      ReportAdd(shown.c_str(), name);
    } else {
      ReportAdd(n->sourcePath, name);
    }
    int r = AddPath(w, n->sourcePath, name, solidBit, w.solid ? start : true);
    if (r == 0 || Status() != 0) return false;
    if (!w.solid) continue;
    if (w.version == 20) {
      start = r == 1;
      solidBit = r == 2 ? rar::kFileSolid : 0;
    } else if (r == 2) {
      start = false;
    }
  }
  return true;
}

// Reads the prefix of the open archive: everything up to the end of the main header.
std::uint32_t PrefixSize() {
  return static_cast<std::uint32_t>(Arc().mainHeaderOffset + Arc().mainHeaderSize);
}

// ---------------------------------------------------------------------------------------------
// The new archive beside the old one, with the archive's prefix copied into it

struct Rewrite {
  frame::FileReplacement file;
  win::HANDLE out = nullptr;
  win::HANDLE in = nullptr;

  bool Open(bool copyPrefix = true) {
    if (!file.Begin(Arc().archivePath, frame::ReplaceKind::Archive)) return false;
    out = file.Handle();
    in = frame::ArcOpenFile(Arc().archivePath, "r");
    if (!frame::IsOpenHandle(in)) {
      SetStatus(frame::kStatusAccessDenied);
      return false;
    }
    if (!copyPrefix) return true;
    return Seek(in, 0) && CopyBytes(in, out, PrefixSize());
  }
  bool Entry(const ArcEntryRecord* r) {
    return Seek(in, r->headerOffset) &&
           CopyBytes(in, out, static_cast<std::uint32_t>(r->headerSize) + r->packedSize);
  }
  // Puts the new archive in place on success, else removes it.
  void Finish() {
    CloseHandle(in);
    out = nullptr;
    if (Status() == 0)
      file.Commit();
    else
      file.Discard();
  }
  ~Rewrite() { CloseHandle(in); }
};

// Every block of the archive; 9906 (nothing listed) counts as success.
bool ListAll(ArcFileList* list) {
  FileMaskList all{};
  if (!frame::AddFileMaskNode("*.*", &all, 0)) return false;
  ListEntries(list, &all);
  frame::FreeMaskList(&all);
  if (Status() == 9906) SetStatus(0);
  return Status() == 0;
}

struct EntryList {
  ArcFileList list{};
  ~EntryList() { frame::FreeEntryList(&list); }
};
struct MaskList {
  FileMaskList list{};
  ~MaskList() { frame::FreeMaskList(&list); }
};
struct Adds {
  frame::AddList list{};
  ~Adds() { frame::FreeAddList(&list); }
};

// ---------------------------------------------------------------------------------------------
// New archive

void CreateArchive(FileMaskList* masks) {
  if (Status() != 0) return;
  if (!masks || !masks->first) {
    SetStatus(kStatusNoFiles);
    return;
  }
  ArcerDesc& s20 = State().arcerSettings[0];
  ArcerDesc& s15 = State().arcerSettings[1];
  if (s20.word[6] < 15 || s20.word[6] > 20) s20.word[6] = 20;
  int version = s20.word[6] == 15 ? 15 : 20;
  bool solid = version == 20 ? (s20.word[8] & 4) != 0 : (s15.word[8] & 4) != 0;
  Writer w;
  Configure(w, version, solid, -1);

  frame::FileReplacement archive;
  if (!archive.Begin(Arc().archivePath, frame::ReplaceKind::NewArchive)) return;
  w.out = archive.Handle();
  Adds adds;
  // A self-extractor's head goes in front of the archive proper.
  bool ok = frame::WriteSfxHead(w.out) && WriteMarkerAndMain(w.out, solid);
  if (ok) {
    for (const FileMaskNode* n = masks->first; n && ok; n = n->next) {
      std::string source, stored;
      char pair[512] = {};
      ok = NodePaths(n, source, stored);
      if (ok && (source.size() > 255 || stored.size() > 255)) {
        SetStatus(frame::kStatusCannotCreate);
        ok = false;
      }
      if (!ok) break;
      std::strcpy(pair, source.c_str());
      std::strcpy(pair + 256, stored.c_str());
      ok = frame::AppendAddListNode(pair, &adds.list) != 0;
    }
  }
  if (ok && solid) frame::SortAddList(&adds.list);
  if (ok && solid && version == 15) FoldersLast(adds.list);
  ok = ok && w.Alloc() && PackList(w, adds.list, true, false);
  w.out = nullptr;
  // A new archive of nothing but left-out files is not made.
  if (ok && Status() == 0 && frame::EverySourceLeftOut(masks)) ok = false;
  if (!ok || Status() != 0) {
    if (Status() == 0) SetStatus(frame::kStatusAccessDenied);
    return;
  }
  archive.Commit();
}

// ---------------------------------------------------------------------------------------------
// Non-solid update and delete: kept entries are copied byte for byte

// The archive's format and dictionary for the writer of an update.
int ArchiveVersion() { return Arc().version == 15 ? 15 : 20; }
int ArchiveDictionary() {
  int d = Arc().dictionaryKb;
  return d < 64 || d > 1024 ? 64 : d;
}

void AddToArchive(FileMaskList* masks) {
  SetStatus(0);
  EntryList entries;
  if (!ListAll(&entries.list)) return;
  Rewrite rw;
  if (!rw.Open()) return;
  MaskList kept;
  for (ArcEntryRecord* r = entries.list.first; r && Status() == 0; r = r->next) {
    char arcName[frame::kPathSize], source[frame::kPathSize];
    if (r->isEntry && r->blockType == rar::kBlockFile &&
        frame::FindMaskPathsForEntry(r->name, masks, arcName, source)) {
      int answer = frame::ConfirmReplaceEntry(r, r->name);
      if (answer == 2) {
        SetStatus(frame::kStatusCancelled);
        break;
      }
      if (answer == 1) {
        if (!rw.Entry(r)) break;
        frame::AddFileMaskNode(r->name, &kept.list, 0);
      }
      continue;
    }
    rw.Entry(r);
  }
  CloseHandle(rw.in);
  if (Status() != 0) return;
  Writer w;
  Configure(w, ArchiveVersion(), false, -1);
  w.out = rw.out;
  if (!w.Alloc()) return;
  Adds adds;
  for (const FileMaskNode* n = masks->first; n; n = n->next) {
    std::string source, stored, name;
    if (!NodePaths(n, source, stored)) return;
    std::string withRel = Settings().relativePath[0]
                              ? std::string(Settings().relativePath) + "\\" + stored
                              : stored;
    char found[frame::kPathSize];
    if (kept.list.first && frame::FindMaskForEntry(withRel.c_str(), &kept.list, found)) continue;
    if (!StoredName(stored, true, name)) return;
    ReportAdd(source.c_str(), name);
    if (AddPath(w, source.c_str(), name, 0, true) == 0 || Status() != 0) return;
  }
  rw.Finish();
}

void DeleteFromArchive(FileMaskList* masks) {
  SetStatus(0);
  EntryList entries;
  if (!ListAll(&entries.list)) return;
  Rewrite rw;
  if (!rw.Open()) return;
  for (ArcEntryRecord* r = entries.list.first; r && Status() == 0; r = r->next) {
    if (r->isEntry && frame::MatchFileMaskList(r->name, masks)) {
      const auto& c = State().callbacks;
      std::string n = std::string("\\") + r->name;
      if (c.fileName) c.fileName(c.fileNameUser, n.c_str(), n.c_str());
      if (c.progress && c.progress(c.progressUser, 100, 0) == 0) {
        SetStatus(frame::kStatusCancelled);
        break;
      }
      continue;
    }
    rw.Entry(r);
  }
  rw.Finish();
}

// ---------------------------------------------------------------------------------------------
// Solid archives: extracted into a work folder and packed again

struct WorkFolder {
  char path[frame::kPathSize] = {};
  std::string savedOutput;
  std::string savedRelative;
  bool made = false;
  bool encrypted = false;  // the archive held enciphered entries
  ~WorkFolder() { Remove(); }
  void Remove() {
    if (made) frame::RemoveTempWorkFolder(path, "*.*");
    made = false;
  }
};

// Extracts every entry below a fresh work folder; the extracted files go into files.
bool ExtractToWorkFolder(WorkFolder& wf, frame::AddList& files) {
  char tempPath[frame::kPathSize] = {};
  win::DWORD n = win::GetTempPathA(sizeof tempPath, tempPath);
  if (n == 0 || n >= sizeof tempPath - 1) {
    SetStatus(kStatusTempFolder);
    return false;
  }
  std::size_t len = std::strlen(tempPath);
  if (len == 0 || tempPath[len - 1] != '\\') std::strcat(tempPath, "\\");
  std::strcpy(State().arc.tempName, tempPath);
  if (!frame::MakeTempWorkFolderName(wf.path, sizeof wf.path)) {
    SetStatus(kStatusTempFolder);
    return false;
  }
  wf.made = true;
  wf.savedOutput = Settings().outputPath;
  wf.savedRelative = Settings().relativePath;
  char out[frame::kPathSize];
  frame::AddBackslash(wf.path, out);
  std::strcpy(Settings().outputPath, out);
  Settings().relativePath[0] = '\0';
  std::uint16_t savedOptions = Settings().options;
  Settings().options |= arOptKeepPaths;
  frame::SetProgressPhase(-1);
  // A password of our own cannot open entries enciphered with another one.
  {
    EntryList entries;
    if (ListAll(&entries.list))
      for (ArcEntryRecord* r = entries.list.first; r; r = r->next)
        if (r->isEntry && r->encrypted) wf.encrypted = true;
    if (wf.encrypted && Arc().encryptOn && Arc().password[0]) SetStatus(kStatusEncryptedSolid);
  }
  if (Status() == 0) {
    MaskList all;
    if (frame::AddFileMaskNode("*.*", &all.list, 0)) ExtractEntries(&all.list);
    if (Status() == frame::kStatusDiskFull) SetStatus(kStatusTempFull);
  }
  std::strcpy(Settings().outputPath, wf.savedOutput.c_str());
  Settings().options = savedOptions;
  if (Status() != 0) {
    std::strcpy(Settings().relativePath, wf.savedRelative.c_str());
    return false;
  }
  MaskList found;
  std::string base = wf.path;
  while (!base.empty() && base.back() == '\\') base.pop_back();
  bool ok = frame::AddFolderFilesToMaskList(base.c_str(), "*.*", &found.list) &&
            frame::MaskListToNameList(&found.list, &files, base.c_str());
  std::strcpy(Settings().relativePath, wf.savedRelative.c_str());
  if (!ok && Status() == 0) SetStatus(frame::kStatusNoMemory);
  return ok && Status() == 0;
}

bool AppendPair(frame::AddList& list, const char* source, const char* stored) {
  if (std::strlen(source) > 255 || std::strlen(stored) > 255) {
    SetStatus(frame::kStatusCannotCreate);
    return false;
  }
  char pair[512] = {};
  std::strcpy(pair, source);
  std::strcpy(pair + 256, stored);
  return frame::AppendAddListNode(pair, &list) != 0;
}

// The comments and folder entries of the archive (kept), which a rebuild from the unpacked
// files would lose.
bool CollectKept(KeptEntries& kept) {
  EntryList entries;
  if (!ListAll(&entries.list)) return false;
  win::HANDLE in = nullptr;
  for (const ArcEntryRecord* r = entries.list.first; r; r = r->next) {
    if (!r->isEntry || r->blockType != rar::kBlockFile) continue;
    bool folder = (r->attributes & 0x10) != 0;
    bool comment = (r->headerFlags & rar::kFileComment) && r->headerSize > 32 + r->nameLength;
    if (!folder && !comment) continue;
    std::string name = r->name;
    while (!name.empty() && name.back() == '\\') name.pop_back();
    KeptEntry& k = kept[AnsiToOem(name)];
    k.folder = folder;
    k.listedName = r->name;
    k.stamp = r->dosStamp;
    // A Unix mode word is no attribute word of the headers written here.
    k.attributes = r->hostOs == rar::kHostUnix ? 0x10u : r->attributes;
    if (!comment) continue;
    if (!in) in = frame::ArcOpenFile(Arc().archivePath, "r");
    if (!frame::IsOpenHandle(in)) {
      SetStatus(frame::kStatusAccessDenied);
      return false;
    }
    k.comment.resize(static_cast<std::size_t>(r->headerSize - 32 - r->nameLength));
    if (!Seek(in, r->headerOffset + 32 + static_cast<std::uint32_t>(r->nameLength)) ||
        !ReadAll(in, k.comment.data(), static_cast<std::uint32_t>(k.comment.size()))) {
      CloseHandle(in);
      return false;
    }
  }
  CloseHandle(in);
  return true;
}

// The kept folder entries into the pack list, unless deleted (masks) or already in it.
bool AddKeptFolders(const WorkFolder& wf, const KeptEntries& kept, const FileMaskList* deleted,
                    frame::AddList& list) {
  for (const auto& [oem, k] : kept) {
    if (!k.folder || (deleted && frame::MatchFileMaskList(k.listedName.c_str(), deleted)))
      continue;
    std::string name = k.listedName;
    while (!name.empty() && name.back() == '\\') name.pop_back();
    char upper[frame::kPathSize], other[frame::kPathSize];
    frame::StrUpperCopy(name.c_str(), upper);
    bool listed = false;
    for (const frame::AddListNode* n = list.head; n && !listed; n = n->next) {
      frame::StrUpperCopy(n->storedName, other);
      listed = std::strcmp(upper, other) == 0;
    }
    std::string source = std::string(wf.path);
    while (!source.empty() && source.back() == '\\') source.pop_back();
    source += "\\" + name;
    if (listed || !frame::DirectoryExists(source.c_str())) continue;
    if (!AppendPair(list, source.c_str(), name.c_str())) return false;
  }
  return true;
}

// Writes the archive prefix and the list, then swaps the result in.
void RepackSolid(frame::AddList& list, int version, bool encrypted, const KeptEntries& kept) {
  frame::SortAddList(&list);
  if (version == 15) FoldersLast(list);
  Rewrite rw;
  if (!rw.Open()) return;
  CloseHandle(rw.in);
  Writer w;
  Configure(w, version, true, version == 20 ? ArchiveDictionary() : -1);
  // Entries that were enciphered stay so, with the password they were opened with.
  if (encrypted && Arc().password[0] && w.cryptVersion == 0) {
    w.flags |= rar::kFileEncrypted;
    w.cryptVersion = version == 20 ? 20 : 15;
  }
  w.out = rw.out;
  w.kept = &kept;
  if (!w.Alloc()) return;
  frame::SetProgressPhase(-2);
  if (!PackList(w, list, false, true) && Status() == 0) SetStatus(frame::kStatusAccessDenied);
  rw.Finish();
}

void AddToSolidArchive(FileMaskList* masks, int version) {
  SetStatus(0);
  KeptEntries kept;
  if (!CollectKept(kept)) return;
  WorkFolder wf;
  Adds extracted;
  if (!ExtractToWorkFolder(wf, extracted.list)) return;
  Adds next;
  MaskList handled;
  const char* rel = Settings().relativePath;
  for (const frame::AddListNode* n = extracted.list.head; n; n = n->next) {
    char arcName[frame::kPathSize], source[frame::kPathSize];
    if (frame::FindMaskPathsForEntry(n->storedName, masks, arcName, source)) {
      int answer = frame::ConfirmReplaceFileData(n->sourcePath, n);
      if (answer == 2) {
        SetStatus(frame::kStatusCancelled);
        return;
      }
      if (answer == 0 || answer == 1) {
        char src[frame::kPathSize];
        if (!frame::SourcePathForEntry(n->storedName, src)) {
          SetStatus(frame::kStatusAccessDenied);
          return;
        }
        bool replaced = answer == 0 && frame::FileExists(src);
        // A replaced file's comment went with it.
        if (replaced) kept.erase(AnsiToOem(n->storedName));
        if (!AppendPair(next.list, replaced ? src : n->sourcePath, n->storedName)) return;
        frame::AddFileMaskNode(n->storedName, &handled.list, 0);
      }
      continue;
    }
    if (!AppendPair(next.list, n->sourcePath, n->storedName)) return;
  }
  for (const FileMaskNode* m = masks->first; m; m = m->next) {
    std::string source, stored;
    if (!NodePaths(m, source, stored)) return;
    std::string withRel = rel[0] ? std::string(rel) + "\\" + stored : stored;
    char found[frame::kPathSize];
    if (handled.list.first && frame::FindMaskForEntry(withRel.c_str(), &handled.list, found))
      continue;
    std::string name;
    if (!ArchiveName(stored, name) || !AppendPair(next.list, source.c_str(), name.c_str())) return;
  }
  if (!AddKeptFolders(wf, kept, nullptr, next.list)) return;
  RepackSolid(next.list, version, wf.encrypted, kept);
}

void DeleteFromSolidArchive(FileMaskList* masks, int version) {
  SetStatus(0);
  KeptEntries kept;
  if (!CollectKept(kept)) return;
  WorkFolder wf;
  Adds extracted;
  if (!ExtractToWorkFolder(wf, extracted.list)) return;
  Adds next;
  const auto& c = State().callbacks;
  for (const frame::AddListNode* n = extracted.list.head; n; n = n->next) {
    if (frame::MatchFileMaskList(n->storedName, masks)) {
      if (c.progress && c.progress(c.progressUser, 100, 0) == 0) {
        SetStatus(frame::kStatusCancelled);
        return;
      }
      continue;
    }
    if (!AppendPair(next.list, n->sourcePath, n->storedName)) return;
  }
  if (!AddKeptFolders(wf, kept, masks, next.list)) return;
  RepackSolid(next.list, version, wf.encrypted, kept);
}

// ---------------------------------------------------------------------------------------------
// Folders

bool IsValidFolderName(const char* name) {
  if (!name || !name[0]) return false;
  for (const char* p = name + 1; *p; p++)
    if (std::strchr("\"*/:<>?\\|", *p)) return false;
  std::string base = name;
  std::size_t dot = base.find('.');
  if (dot != std::string::npos) base.erase(dot);
  char upper[frame::kPathSize];
  if (base.size() > frame::kMaxPath) return false;
  frame::StrUpperCopy(base.c_str(), upper);
  return std::strcmp(upper, "AUX") != 0 && std::strcmp(upper, "CON") != 0 &&
         std::strcmp(upper, "PRN") != 0;
}

// ---------------------------------------------------------------------------------------------
// Comments

std::uint16_t TextCrc(const std::string& oem) {
  return static_cast<std::uint16_t>(~rar::UpdateCrc32Bytes(0xFFFFFFFFu, oem.data(), oem.size()));
}

// The 13-byte comment block followed by the stored text.
std::vector<std::uint8_t> CommentBlock(const std::string& oem) {
  std::vector<std::uint8_t> b(13 + oem.size());
  b[2] = rar::kBlockComment;
  Put16(&b[5], static_cast<std::uint32_t>(b.size()));
  Put16(&b[7], static_cast<std::uint32_t>(oem.size()));
  b[9] = 15;
  b[10] = 0x30;
  Put16(&b[11], TextCrc(oem));
  Put16(&b[0], rar::HeaderCrc(&b[2], 11));
  std::memcpy(&b[13], oem.data(), oem.size());
  return b;
}

class VectorSink : public rar::PackedSink {
 public:
  bool Write(const std::uint8_t* d, std::size_t n) override {
    data.insert(data.end(), d, d + n);
    return true;
  }
  std::vector<std::uint8_t> data;
};

// The main comment packed with the 1.5 coder; stored when the coder cannot be had.
std::vector<std::uint8_t> MainCommentBlock(const std::string& oem) {
  VectorSink sink;
  bool packed = false;
  try {
    rar::Rar15Packer p;
    if (p.Init(1)) {
      p.StartFile(&sink, false);
      packed = p.Write(reinterpret_cast<const std::uint8_t*>(oem.data()), oem.size()) &&
               p.FinishFile();
    }
  } catch (const std::bad_alloc&) {
    packed = false;
  }
  if (!packed) return CommentBlock(oem);
  std::vector<std::uint8_t> b(13);
  b[2] = rar::kBlockComment;
  Put16(&b[5], 13 + static_cast<std::uint32_t>(sink.data.size()));
  Put16(&b[7], static_cast<std::uint32_t>(oem.size()));
  b[9] = 15;
  b[10] = 0x33;
  Put16(&b[11], TextCrc(oem));
  Put16(&b[0], rar::HeaderCrc(&b[2], 11));
  b.insert(b.end(), sink.data.begin(), sink.data.end());
  return b;
}

// Rewrites the main header with the comment (empty: none) and copies the rest.
void RewriteMainComment(const std::string& text) {
  Rewrite rw;
  if (!rw.Open(false)) return;
  std::uint32_t head = static_cast<std::uint32_t>(Arc().mainHeaderOffset);
  std::uint8_t main[13];
  if (!Seek(rw.in, 0) || !CopyBytes(rw.in, rw.out, head) || !ReadAll(rw.in, main, 13)) return;
  std::uint16_t flags = static_cast<std::uint16_t>(Get16(main + 3));
  std::uint32_t oldSize = Get16(main + 5);
  std::string oem = AnsiToOem(text);
  std::int32_t newSize = 13;
  Put16(main + 3, text.empty() ? (flags & ~rar::kMainComment) : (flags | rar::kMainComment));
  Put16(main + 5, 13);
  if (!text.empty()) {
    std::vector<std::uint8_t> c = MainCommentBlock(oem);
    Put16(main + 5, 13 + static_cast<std::uint32_t>(c.size()));
    newSize = 13 + static_cast<std::int32_t>(c.size());
    Put16(main, rar::HeaderCrc(main + 2, 11));
    if (!WriteAll(rw.out, main, 13)) return;
    if (!WriteAll(rw.out, c.data(), static_cast<std::uint32_t>(c.size()))) return;
  } else {
    Put16(main, rar::HeaderCrc(main + 2, 11));
    if (!WriteAll(rw.out, main, 13)) return;
  }
  std::uint32_t rest = head + (oldSize > 13 ? oldSize : 13);
  std::int32_t total = frame::ArcGetFileSize(rw.in);
  if (total < 0 || !Seek(rw.in, rest)) {
    SetStatus(frame::kStatusAccessDenied);
    return;
  }
  if (static_cast<std::uint32_t>(total) > rest &&
      !CopyBytes(rw.in, rw.out, static_cast<std::uint32_t>(total) - rest))
    return;
  rw.Finish();
  // The main header grew or shrank: later rewrites copy the new prefix.
  if (Status() == 0) Arc().mainHeaderSize = newSize;
}

bool RewriteEntryWithComment(Rewrite& rw, const ArcEntryRecord* r) {
  std::uint8_t h[32];
  if (!Seek(rw.in, r->headerOffset) || !ReadAll(rw.in, h, 32)) return false;
  std::uint32_t nameLen = Get16(h + 26);
  std::vector<std::uint8_t> name(nameLen);
  if (!ReadAll(rw.in, name.data(), nameLen)) return false;
  std::uint16_t flags = static_cast<std::uint16_t>(Get16(h + 3));
  std::uint32_t headerSize = Get16(h + 5);
  std::string oem;
  bool with = r->comment && r->commentLength > 0;
  if (with) oem = AnsiToOem(std::string(r->comment, static_cast<std::size_t>(r->commentLength)));
  flags = with ? (flags | rar::kFileComment) : (flags & ~rar::kFileComment);
  Put16(h + 3, flags);
  Put16(h + 5, 32 + nameLen + (with ? 13 + static_cast<std::uint32_t>(oem.size()) : 0));
  std::vector<std::uint8_t> crcData(h + 2, h + 32);
  crcData.insert(crcData.end(), name.begin(), name.end());
  Put16(h, rar::HeaderCrc(crcData.data(), crcData.size()));
  if (!WriteAll(rw.out, h, 32) || !WriteAll(rw.out, name.data(), nameLen)) return false;
  if (with) {
    std::vector<std::uint8_t> c = CommentBlock(oem);
    if (!WriteAll(rw.out, c.data(), static_cast<std::uint32_t>(c.size()))) return false;
  }
  return Seek(rw.in, r->headerOffset + headerSize) && CopyBytes(rw.in, rw.out, r->packedSize);
}

}  // namespace

void WriteSfxArchive(FileMaskList* masks) { CreateArchive(masks); }

// ---------------------------------------------------------------------------------------------
// Hooks

void Compress(FileMaskList* masks) {
  if (Status() != 0) return;
  if (Arc().newArchive) {
    CreateArchive(masks);
    return;
  }
  if (Arc().multiVolume) {
    SetStatus(kStatusVolumeAdd);
    return;
  }
  ArcerDesc& s20 = State().arcerSettings[0];
  if (Arc().solid) {
    if (ArchiveVersion() == 20) {
      s20.word[7] = ArchiveDictionary();
      s20.word[6] = 20;
      AddToSolidArchive(masks, 20);
    } else {
      s20.word[6] = 15;
      AddToSolidArchive(masks, 15);
    }
    return;
  }
  s20.word[6] = ArchiveVersion();
  AddToArchive(masks);
}

void DeleteFiles(FileMaskList* masks) {
  SetStatus(0);
  if (Arc().multiVolume) {
    SetStatus(kStatusVolumeDelete);
    return;
  }
  if (Arc().mainHeaderOffset < 0) {
    SetStatus(frame::kStatusBadHandle);
    return;
  }
  if (Arc().solid) {
    ArcerDesc& s20 = State().arcerSettings[0];
    int version = ArchiveVersion();
    if (version == 20) s20.word[7] = ArchiveDictionary();
    s20.word[6] = version;
    DeleteFromSolidArchive(masks, version);
    return;
  }
  DeleteFromArchive(masks);
}

void CreateDirectory(const char* name) {
  SetStatus(0);
  if (!IsValidFolderName(name)) {
    SetStatus(kStatusBadFolderName);
    return;
  }
  std::string folder = name;
  while (folder.size() > 1 && folder.back() == '\\') folder.pop_back();
  EntryList entries;
  if (!ListAll(&entries.list)) return;
  std::string stored;
  if (!StoredName(folder, true, stored)) return;
  std::string ansi(stored.size(), '\0');
  win::OemToCharBuffA(stored.data(), ansi.data(), static_cast<win::DWORD>(stored.size()));
  char upper[frame::kPathSize], other[frame::kPathSize];
  frame::StrUpperCopy(ansi.c_str(), upper);
  for (ArcEntryRecord* r = entries.list.first; r; r = r->next) {
    if (!r->isEntry || !(r->attributes & 0x10)) continue;
    std::string n = r->name;
    while (n.size() > 1 && n.back() == '\\') n.pop_back();
    frame::StrUpperCopy(n.c_str(), other);
    if (std::strcmp(upper, other) == 0) {
      SetStatus(kStatusFolderExists);
      return;
    }
  }
  Rewrite rw;
  if (!rw.Open()) return;
  for (ArcEntryRecord* r = entries.list.first; r && Status() == 0; r = r->next) rw.Entry(r);
  if (Status() != 0) return;
  FileHeader h;
  h.flags = 0x8000 | rar::kFileDirectory;
  h.stamp = NowDosStamp();
  h.version = 20;
  h.method = 0x30;
  h.attributes = 0x10;
  if (!WriteHeader(rw.out, h, stored)) return;
  rw.Finish();
}

void SetMainComment(const ArcComment* comment) {
  if (!comment) return;
  if (comment->length <= 0) {
    if (Arc().mainComment && Arc().mainCommentLength > 0) {
      SetStatus(0);
      RewriteMainComment(std::string());
      if (Status() == 0) {
        std::free(Arc().mainComment);
        Arc().mainComment = nullptr;
        Arc().mainCommentLength = 0;
      }
    }
    return;
  }
  if (comment->length >= 32769) {
    SetStatus(kStatusMainComment);
    return;
  }
  if (!comment->text) return;
  std::string text(comment->text, static_cast<std::size_t>(comment->length));
  SetStatus(0);
  RewriteMainComment(text);
  if (Status() != 0) return;
  char* copy = static_cast<char*>(std::calloc(text.size() + 255, 1));
  if (!copy) {
    SetStatus(frame::kStatusNoMemory);
    return;
  }
  std::memcpy(copy, text.data(), text.size());
  std::free(Arc().mainComment);
  Arc().mainComment = copy;
  Arc().mainCommentLength = comment->length;
  Arc().mainCommentPacked = 1;
}

void SetFileComments(FileMaskList* masks, const ArcComment* comment) {
  if (comment && comment->length >= 4097) {
    SetStatus(kStatusFileComment);
    return;
  }
  SetStatus(0);
  EntryList entries;
  bool savedLoad = Arc().loadEntryComments;
  Arc().loadEntryComments = true;
  bool ok = ListAll(&entries.list);
  Arc().loadEntryComments = savedLoad;
  if (!ok) return;
  for (ArcEntryRecord* r = entries.list.first; r; r = r->next) {
    if (!r->isEntry || !frame::MatchFileMaskList(r->name, masks)) continue;
    std::free(r->comment);
    r->comment = nullptr;
    r->commentLength = 0;
    if (comment && comment->length > 0 && comment->text) {
      r->comment = static_cast<char*>(std::malloc(static_cast<std::size_t>(comment->length) + 1));
      if (!r->comment) {
        SetStatus(frame::kStatusNoMemory);
        return;
      }
      std::memcpy(r->comment, comment->text, static_cast<std::size_t>(comment->length));
      r->comment[comment->length] = '\0';
      r->commentLength = comment->length;
    }
  }
  Rewrite rw;
  if (!rw.Open()) return;
  for (ArcEntryRecord* r = entries.list.first; r && Status() == 0; r = r->next) {
    if (r->isEntry)
      RewriteEntryWithComment(rw, r);
    else
      rw.Entry(r);
  }
  rw.Finish();
}

}  // namespace rarw
