// ZKTar32: lists, extracts, writes, updates and deletes plain file entries of TAR archives.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "frame/stream_file.h"
#include "platform/win.h"
#include "tar_format.h"

namespace {

using namespace frame;

constexpr ArchiveStatus kNotTar = 9972;
constexpr ArchiveStatus kNoMatch = 9906;
constexpr ArchiveStatus kNothingToAdd = 9967;
constexpr std::size_t kCopyPiece = 65536;
constexpr std::size_t kUpdateCopyPiece = 16000;

using File = frame::StreamFile;

// One block group of the archive as the walk found it.
struct TarNode {
  tar::TarBlockInfo info;
  std::string name;      // ANSI form, whole; empty for entries that are not listed
  bool matched = false;  // listed and accepted by the masks
};

struct TarList {
  std::vector<TarNode> nodes;
  int matched = 0;
  bool complete = false;  // the walk reached the end of the data (end blocks or file end)
  ArchiveStatus failure = kStatusOk;  // the walk met a read error (5) or damage (9964)
};

// A record of 20 blocks: archives are written in whole records, as the common tools do.
constexpr std::int64_t kRecordSize = 20 * tar::kBlock;

bool IsAscii(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// text from one code page into another through UTF-16; false when it is no valid text of the
// first (UTF-8 is checked strictly) or holds nothing to convert. lost: a character the second
// lacks was written as '?'.
bool Recode(const std::string& text, win::UINT from, win::UINT to, std::string& out,
            bool* lost = nullptr) {
  win::DWORD strict = from == win::CP_UTF8 ? win::MB_ERR_INVALID_CHARS : 0;
  int wide = win::MultiByteToWideChar(from, strict, text.c_str(), -1, nullptr, 0);
  if (wide <= 0) return false;
  std::vector<win::WCHAR> w(static_cast<std::size_t>(wide));
  win::MultiByteToWideChar(from, strict, text.c_str(), -1, w.data(), wide);
  const win::DWORD fit = to == win::CP_UTF8 ? 0 : win::WC_NO_BEST_FIT_CHARS;
  int n = win::WideCharToMultiByte(to, fit, w.data(), -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return false;
  out.assign(static_cast<std::size_t>(n), '\0');
  win::BOOL usedDefault = win::FALSE;
  if (to == win::CP_UTF8)
    win::WideCharToMultiByte(to, 0, w.data(), -1, out.data(), n, nullptr, nullptr);
  else
    win::WideCharToMultiByte(to, win::WC_NO_BEST_FIT_CHARS, w.data(), -1, out.data(), n, nullptr,
                             &usedDefault);
  out.resize(std::strlen(out.c_str()));
  if (lost) *lost = usedDefault != win::FALSE;
  return true;
}

// A stored name in ANSI: UTF-8 where its bytes are UTF-8 (the system's names and the pax
// form), else the OEM code page of older archives; characters ANSI lacks become '?' and the
// name is noted as one no file is made under.
std::string StoredToAnsi(const std::string& stored) {
  std::string ansi;
  bool lost = false;
  if (IsAscii(stored)) return stored;
  if (!Recode(stored, win::CP_UTF8, win::CP_ACP, ansi, &lost) &&
      !Recode(stored, win::CP_OEMCP, win::CP_ACP, ansi, &lost))
    return stored;
  if (lost) NoteNameNotHeld(ansi.c_str());
  return ansi;
}

// An ANSI name as the system holds names (UTF-8), the form peers show.
std::string AnsiToStored(const std::string& ansi) {
  std::string stored;
  return Recode(ansi, win::CP_ACP, win::CP_UTF8, stored) ? stored : ansi;
}

// Takes off a drive prefix: a letter and a colon, and the backslash behind them.
void DropDrive(std::string& s) {
  if (s.size() < 2 || s[1] != ':' || !std::isalpha(static_cast<unsigned char>(s[0]))) return;
  s.erase(0, s.size() >= 3 && s[2] == '\\' ? 3 : 2);
}

// Attributes word the records and the replace question carry for an entry.
constexpr win::DWORD kEntryAttributes = win::FILE_ATTRIBUTE_ARCHIVE;

std::string UpperNormalised(std::string name) {
  char buf[kPathSize * 2];
  if (name.size() >= sizeof buf) name.resize(sizeof buf - 1);
  StrUpperCopy(name.c_str(), buf);
  std::string s = buf;
  if (s.size() >= 2 && s[0] == '\\' && s[1] == '\\') {
    std::vector<char> rest(s.size() + 1);
    StripUncRoot(s.c_str(), rest.data());
    s = rest.data();
  }
  if (!s.empty() && s[0] == '\\') s.erase(0, 1);
  DropDrive(s);
  if (s.size() >= 2 && s[0] == '.' && s[1] == '.') s.erase(0, s.size() < 3 ? s.size() : 3);
  return s;
}

// Walks the whole archive; every block group is kept, listed entries matched against masks.
void ListTarEntries(TarList& list, const FileMaskList* masks) {
  list = TarList{};
  File in;
  if (!in.OpenRead(Arc().archivePath)) {
    SetStatus(kStatusAccessDenied);
    return;
  }
  std::int64_t size = in.Size();
  try {
    TarNode node;
    tar::PaxGlobals globals;
    bool sawEnd = false;
    int rc;
    while ((rc = tar::ReadTarHeader(in, node.info, &globals)) == tar::kTarEntry) {
      if (node.info.zero) sawEnd = true;
      node.name = node.info.name.empty() ? std::string() : StoredToAnsi(node.info.name);
      // Masks see the name as the listing shows it.
      node.matched = !node.name.empty() &&
                     MatchFileMaskList(node.name.substr(0, kMaxName).c_str(), masks);
      if (node.matched) ++list.matched;
      list.nodes.push_back(node);
    }
    if (rc == tar::kTarReadError) list.failure = kStatusAccessDenied;
    if (rc == tar::kTarDamaged) list.failure = kStatusBadData;
    std::int64_t stop = list.nodes.empty() ? 0 : list.nodes.back().info.end;
    list.complete = list.failure == kStatusOk && (sawEnd || stop >= size);
  } catch (const std::bad_alloc&) {
    SetStatus(kStatusNoMemory);
    return;
  }
  if (list.failure != kStatusOk)
    SetStatus(list.failure);
  else if (list.matched == 0)
    SetStatus(kNoMatch);
}

// look: the target's, kept up to date.
int ConfirmTarReplace(const TarNode& node, const char* target, TargetLook& look) {
  const CallbackSet& c = State().callbacks;
  if (!look.Exists() || !c.replace) return 0;
  win::WIN32_FIND_DATAA existing, replacement;
  FileFindData(target, &existing);
  std::memset(&replacement, 0, sizeof replacement);
  replacement.dwFileAttributes = kEntryAttributes;
  win::FILETIME ft = UnixToFileTime(node.info.mtime);
  replacement.ftCreationTime = replacement.ftLastAccessTime = replacement.ftLastWriteTime = ft;
  replacement.nFileSizeLow = static_cast<win::DWORD>(node.info.fileSize);
  replacement.nFileSizeHigh = static_cast<win::DWORD>(node.info.fileSize >> 32);
  std::strncpy(replacement.cFileName, node.name.c_str(), sizeof replacement.cFileName - 1);
  int answer = c.replace(c.replaceUser, &existing, &replacement);
  if (answer == 0) {
    look = LookAtTarget(target);
    if (look.Exists() && win::SetFileAttributesA(target, win::FILE_ATTRIBUTE_ARCHIVE))
      look.attributes =
          (look.attributes & win::FILE_ATTRIBUTE_DIRECTORY) | win::FILE_ATTRIBUTE_ARCHIVE;
  }
  return answer;
}

int ConfirmTarEntryReplace(const TarNode& node) {
  const CallbackSet& c = State().callbacks;
  char source[kPathSize];
  if (!SourcePathForEntry(node.name.c_str(), source) || !FileExists(source) || !c.replace) return 0;
  win::WIN32_FIND_DATAA existing, replacement;
  std::memset(&existing, 0, sizeof existing);
  existing.dwFileAttributes = kEntryAttributes;
  win::FILETIME ft = UnixToFileTime(node.info.mtime);
  existing.ftCreationTime = existing.ftLastAccessTime = existing.ftLastWriteTime = ft;
  existing.nFileSizeLow = static_cast<win::DWORD>(node.info.fileSize);
  existing.nFileSizeHigh = static_cast<win::DWORD>(node.info.fileSize >> 32);
  std::strncpy(existing.cFileName, node.name.c_str(), sizeof existing.cFileName - 1);
  FileFindData(source, &replacement);
  int answer = c.replace(c.replaceUser, &existing, &replacement);
  if (answer == 0) win::SetFileAttributesA(source, win::FILE_ATTRIBUTE_ARCHIVE);
  return answer;
}

// Writes size bytes of the archive from its current position to out.
ArchiveStatus CopyData(File& in, File& out, std::int64_t size, ItemProgress& progress) {
  if (size <= 0) return kStatusOk;
  // Filled by the reads before it is written; never zeroed.
  const auto buf = std::make_unique_for_overwrite<unsigned char[]>(kCopyPiece);
  while (size > 0) {
    std::int64_t want = size < static_cast<std::int64_t>(kCopyPiece) ? size : kCopyPiece;
    if (in.Read(buf.get(), want) != want) return kStatusAccessDenied;
    if (!out.Write(buf.get(), static_cast<std::size_t>(want))) return kStatusDiskFull;
    size -= want;
    if (!progress.Add(want)) return kStatusCancelled;
  }
  return kStatusOk;
}

// count zero bytes to out: the holes of a sparse file.
ArchiveStatus WriteZeros(File& out, std::int64_t count, ItemProgress& progress) {
  static const unsigned char zeros[kCopyPiece] = {};
  while (count > 0) {
    std::int64_t want = count < static_cast<std::int64_t>(kCopyPiece) ? count : kCopyPiece;
    if (!out.Write(zeros, static_cast<std::size_t>(want))) return kStatusDiskFull;
    count -= want;
    if (!progress.Add(want)) return kStatusCancelled;
  }
  return kStatusOk;
}

// The data of a sparse file: its runs at their offsets, zeros between them and behind them.
ArchiveStatus CopySparse(File& in, File& out, const tar::TarBlockInfo& info,
                         ItemProgress& progress) {
  std::int64_t pos = 0;
  for (const tar::SparseRun& run : info.runs) {
    ArchiveStatus rc = WriteZeros(out, run.offset - pos, progress);
    if (rc == kStatusOk) rc = CopyData(in, out, run.size, progress);
    if (rc != kStatusOk) return rc;
    pos = run.offset + run.size;
  }
  return WriteZeros(out, info.fileSize - pos, progress);
}

// One entry into the file beside the target, which takes the target's place when complete.
ArchiveStatus ExtractTarEntry(File& in, const TarNode& node, FileReplacement& output) {
  File out;
  out.Attach(output.Handle());
  ItemProgress progress;
  progress.Start(node.info.fileSize);
  ArchiveStatus rc = node.info.sparse ? CopySparse(in, out, node.info, progress)
                                      : CopyData(in, out, node.info.size, progress);
  if (!out.Close() && rc == kStatusOk) rc = kStatusDiskFull;
  if (rc != kStatusOk) return rc;
  win::FILETIME ft = UnixToFileTime(node.info.mtime);
  win::SetFileTime(output.Handle(), nullptr, &ft, &ft);
  // The new file carries the archive attribute alone from its creation: nothing to set.
  if (!output.Commit()) return Status();
  return kStatusOk;
}

void ExtractTarEntries(const TarList& list) {
  SetStatus(kStatusOk);  // a failure of the walk is list.failure
  File in;
  if (!in.OpenRead(Arc().archivePath)) {
    SetStatus(kStatusAccessDenied);
    return;
  }
  ArchiveStatus kept = kStatusOk;  // the first failure of an entry
  for (const TarNode& node : list.nodes) {
    if (!node.matched || !tar::IsFileType(node.info.typeflag)) continue;
    // The whole name, also where the listing shows it cut.
    const std::string& name = node.name;
    std::size_t len = name.size();
    if (len == 0 || (name[len - 1] == '\\' && !node.info.folder)) continue;
    char target[kPathSize];
    if (node.info.folder && !OptionOn(arOptKeepPaths)) continue;
    if (node.info.sparseBad) {
      // A sparse map that does not fit the stored data: nothing is made of it.
      if (kept == kStatusOk) kept = kStatusBadData;
      continue;
    }
    if (!BuildOutputPath(name.c_str(), target)) {
      if (kept == kStatusOk) kept = Status();
      SetStatus(kStatusOk);
      continue;
    }
    ReportFileName(name.c_str(), target);
    if (node.info.folder) {
      if (!CreateDirectoryPath(target) && kept == kStatusOk) kept = kStatusAccessDenied;
      continue;
    }
    // Mostly nothing stands at the target: the file is made there at once, with nothing to ask.
    FileReplacement output;
    if (!output.BeginNew(target)) {
      TargetLook look = LookAtTarget(target);
      int answer = ConfirmTarReplace(node, target, look);
      if (answer == 1) continue;
      if (answer == 2) {
        SetStatus(kStatusCancelled);
        return;
      }
      if (!output.Begin(target, ReplaceKind::File, look)) return;
    }
    if (!in.Seek(node.info.dataOffset)) {
      if (kept == kStatusOk) kept = kStatusAccessDenied;
      continue;
    }
    // A file that did not come out whole leaves the target as it was.
    ArchiveStatus rc = ExtractTarEntry(in, node, output);
    SetStatus(kStatusOk);
    if (rc == kStatusCancelled) {
      SetStatus(kStatusCancelled);
      return;
    }
    if (rc != kStatusOk && kept == kStatusOk) kept = rc;
  }
  // Entries behind a read error or damage were not reached.
  SetStatus(kept != kStatusOk ? kept : list.failure);
}

// Source path and stored name of a mask node; false for a node that names no file (a folder
// mask) and for a source path longer than 260 characters (tooLong set).
// Dot-files such as .profile have only an extension part.
bool NodePaths(const FileMaskNode* node, std::string& source, std::string& stored,
               bool* tooLong = nullptr) {
  if (tooLong) *tooLong = false;
  if (!node->name[0] && !node->extension[0]) return false;
  char path[kPathSize];
  if (!MaskNodePath(node, path)) return false;
  stored = path;
  source = (Settings().inputPath[0] && !OptionOn(arOptNoInputPath))
               ? std::string(Settings().inputPath) + stored
               : stored;
  if (source.size() <= kMaxPath) return true;
  if (tooLong) *tooLong = true;
  return false;
}

void ReportAdd(const std::string& source, const std::string& stored) {
  const CallbackSet& c = State().callbacks;
  if (!c.fileName) return;
  std::string n = "\\" + stored;
  c.fileName(c.fileNameUser, source.c_str(), n.c_str());
}

// Name as it goes into the header (out holds 256 bytes); false when it fits neither the name
// field nor the ustar prefix form.
bool StoredHeaderName(const std::string& storedIn, char* out) {
  std::string name = storedIn;
  if (name.size() >= 2 && name[0] == '\\' && name[1] == '\\') {
    std::vector<char> rest(name.size() + 1);
    StripUncRoot(name.c_str(), rest.data());
    name = rest.data();
    if (!name.empty() && name[0] == '\\') name.erase(0, 1);
  } else {
    if (!name.empty() && name[0] == '\\') name.erase(0, 1);
    DropDrive(name);
    if (name.size() >= 2 && name[0] == '.' && name[1] == '.')
      name.erase(0, name.size() < 3 ? name.size() : 3);
  }
  if (Settings().relativePath[0]) name = std::string(Settings().relativePath) + "\\" + name;
  if (OptionOn(arOptNoInputPath)) {
    std::size_t sep = name.find_last_of("\\:");
    if (sep != std::string::npos) name.erase(0, sep + 1);
    if (name.size() >= 1 && name.back() == '.') name.pop_back();
  }
  // The name's bytes as the system has them, so that no character is lost to a code page.
  std::string stored = AnsiToStored(name);
  if (stored.size() > tar::kNameMax) return false;
  // TAR names separate folders with '/'.
  for (char& c : stored)
    if (c == '\\') c = '/';
  std::memcpy(out, stored.c_str(), stored.size() + 1);
  return tar::UstarSplit(out) != -2;
}

// Mode bits as the runtime's stat reports them for a Windows file, masked to 17755.
std::uint32_t SourceMode(const char* path, win::DWORD attributes) {
  std::uint32_t mode = 0100444;
  if (!(attributes & win::FILE_ATTRIBUTE_READONLY)) mode |= 0222;
  const char* dot = std::strrchr(path, '.');
  if (dot && !std::strchr(dot, '\\')) {
    char ext[8] = {};
    std::strncpy(ext, dot, sizeof ext - 1);
    StrUpperCopy(ext, ext);
    if (!std::strcmp(ext, ".EXE") || !std::strcmp(ext, ".COM") || !std::strcmp(ext, ".BAT") ||
        !std::strcmp(ext, ".CMD"))
      mode |= 0111;
  }
  return mode & 0x1FED;
}

// Header, data and padding of one file under its header name, copied through buf (kCopyPiece
// bytes). False with the status set.
bool AddTarFile(const std::string& source, const char* name, File& out, unsigned char* buf) {
  win::DWORD attributes = win::GetFileAttributesA(source.c_str());
  File src;
  if (attributes == win::INVALID_FILE_ATTRIBUTES || (attributes & win::FILE_ATTRIBUTE_DIRECTORY) ||
      !src.OpenRead(source.c_str())) {
    SetStatus(kStatusAccessDenied);
    return false;
  }
  std::int64_t length = src.Size();
  win::FILETIME written{};
  if (length < 0 || !win::GetFileTime(src.Handle(), nullptr, nullptr, &written)) {
    SetStatus(kStatusAccessDenied);
    return false;
  }
  if (static_cast<std::uint64_t>(length) > tar::kMaxSize) {
    SetStatus(kStatusTooLarge);
    return false;
  }
  unsigned char block[tar::kBlock];
  if (!tar::BuildTarHeader(block, name, SourceMode(source.c_str(), attributes), 0, 0,
                           static_cast<std::uint64_t>(length), FileTimeToUnix(written))) {
    SetStatus(kStatusCannotCreate);
    return false;
  }
  if (!out.Write(block, sizeof block)) {
    SetStatus(kStatusDiskFull);
    return false;
  }
  ItemProgress progress;
  progress.Start(length);
  std::int64_t left = length;
  while (left > 0) {
    std::int64_t want = left < static_cast<std::int64_t>(kCopyPiece) ? left : kCopyPiece;
    if (src.Read(buf, want) != want) {
      SetStatus(kStatusAccessDenied);
      return false;
    }
    if (!progress.Add(want)) return false;
    if (!out.Write(buf, static_cast<std::size_t>(want))) {
      SetStatus(kStatusDiskFull);
      return false;
    }
    left -= want;
  }
  std::size_t pad = static_cast<std::size_t>((tar::kBlock - length % tar::kBlock) % tar::kBlock);
  if (pad > 0) {
    std::memset(block, 0, sizeof block);
    if (!out.Write(block, pad)) {
      SetStatus(kStatusDiskFull);
      return false;
    }
  }
  return true;
}

// The two zero blocks that close an archive, then zeros up to the end of a whole record.
bool WriteEndBlocks(File& out) {
  std::int64_t at = out.Tell();
  if (at < 0) {
    SetStatus(kStatusAccessDenied);
    return false;
  }
  std::int64_t end = (at + 2 * tar::kBlock + kRecordSize - 1) / kRecordSize * kRecordSize;
  std::vector<unsigned char> zero(static_cast<std::size_t>(end - at), 0);
  if (out.Write(zero.data(), zero.size())) return true;
  SetStatus(kStatusDiskFull);
  return false;
}

void WriteNewTar(FileMaskList* masks) {
  if (!masks || !masks->first) {
    SetStatus(kNothingToAdd);
    return;
  }
  FileReplacement archive;
  if (!archive.Begin(Arc().archivePath, ReplaceKind::NewArchive)) return;
  File out;
  out.Attach(archive.Handle());
  bool ok = true, refused = false, added = false;
  std::vector<unsigned char> buf(kCopyPiece);
  for (const FileMaskNode* n = masks->first; n && ok; n = n->next) {
    std::string source, stored;
    bool tooLong = false;
    if (!NodePaths(n, source, stored, &tooLong)) {
      refused = refused || tooLong;  // a path no caller's buffer holds is not reported
      continue;
    }
    // The name report comes first, so that a name too long for a header is named.
    ReportAdd(source, stored);
    char name[tar::kNameMax + 1];
    if (!StoredHeaderName(stored, name)) {
      refused = true;
      continue;
    }
    ok = AddTarFile(source, name, out, buf.data());
    added = added || ok;
  }
  if (ok) ok = WriteEndBlocks(out);
  if (!out.Close() && ok) {
    SetStatus(kStatusDiskFull);
    ok = false;
  }
  if (!ok) {
    if (Status() == kStatusOk) SetStatus(kStatusAccessDenied);
    return;
  }
  // Entries whose names fit neither header form are left out; the rest is written.
  if (added && !archive.Commit()) return;
  if (refused) SetStatus(kStatusCannotCreate);
}

// Copies a block group unchanged; a group cut short by the end of the file is padded.
bool CopyGroup(File& in, File& out, const TarNode& node) {
  if (!in.Seek(node.info.headerOffset)) {
    SetStatus(kStatusAccessDenied);
    return false;
  }
  std::int64_t left = node.info.end - node.info.headerOffset;
  std::vector<unsigned char> buf(kUpdateCopyPiece);
  while (left > 0) {
    std::int64_t want = left < static_cast<std::int64_t>(buf.size()) ? left : buf.size();
    std::int64_t got = in.Read(buf.data(), want);
    if (got < 0) {
      SetStatus(kStatusAccessDenied);
      return false;
    }
    if (got < want) std::memset(buf.data() + got, 0, static_cast<std::size_t>(want - got));
    if (!out.Write(buf.data(), static_cast<std::size_t>(want))) {
      SetStatus(kStatusDiskFull);
      return false;
    }
    left -= want;
  }
  return true;
}

// Closes the new archive's stream and puts it in the old one's place; the old one stays on
// any failure.
void FinishRewrite(File& out, FileReplacement& archive) {
  if (!out.Close()) {
    SetStatus(kStatusDiskFull);
    return;
  }
  archive.Commit();
}

void UpdateTar(FileMaskList* masks) {
  TarList list;
  ListTarEntries(list, nullptr);
  if (Status() == kNoMatch) SetStatus(kStatusOk);
  if (!masks || !masks->first) {
    SetStatus(kNothingToAdd);
    return;
  }
  if (Status() == kStatusOk && !list.complete) SetStatus(kNotTar);
  if (Status() != kStatusOk) return;
  FileReplacement archive;
  if (!archive.Begin(Arc().archivePath, ReplaceKind::Archive)) return;
  File out;
  out.Attach(archive.Handle());
  File in;
  if (!in.OpenRead(Arc().archivePath)) {
    SetStatus(kStatusAccessDenied);
    return;
  }
  std::vector<std::string> keptNames;  // upper-cased names whose old entry stays
  bool refused = false;                // a name that fits no header was left out
  for (const TarNode& node : list.nodes) {
    if (node.info.zero) continue;
    bool named = false;
    std::string candidate;
    if (node.name[0]) {
      std::string entry = UpperNormalised(node.name);
      for (const FileMaskNode* n = masks->first; n && !named; n = n->next) {
        std::string source, stored;
        if (!NodePaths(n, source, stored)) continue;
        std::string c = Settings().relativePath[0]
                            ? std::string(Settings().relativePath) + "\\" + stored
                            : stored;
        candidate = UpperNormalised(c);
        named = candidate == entry;
      }
    }
    if (named) {
      // An old entry stays where the new file's name fits no header.
      char header[tar::kNameMax + 1];
      std::string source, stored;
      bool fits = false;
      for (const FileMaskNode* n = masks->first; n && !fits; n = n->next)
        fits = NodePaths(n, source, stored) &&
               UpperNormalised(Settings().relativePath[0]
                                   ? std::string(Settings().relativePath) + "\\" + stored
                                   : stored) == candidate &&
               StoredHeaderName(stored, header);
      int answer = fits ? ConfirmTarEntryReplace(node) : 1;
      if (answer == 2) {
        SetStatus(kStatusCancelled);
        return;
      }
      if (answer != 1) continue;  // the new file takes its place
      keptNames.push_back(candidate);
    }
    if (!CopyGroup(in, out, node)) return;
  }
  in.Close();
  std::vector<unsigned char> buf(kCopyPiece);
  for (const FileMaskNode* n = masks->first; n; n = n->next) {
    std::string source, stored;
    bool tooLong = false;
    if (!NodePaths(n, source, stored, &tooLong)) {
      refused = refused || tooLong;
      continue;
    }
    std::string c = Settings().relativePath[0]
                        ? std::string(Settings().relativePath) + "\\" + stored
                        : stored;
    bool kept = false;
    for (const auto& k : keptNames) kept = kept || k == UpperNormalised(c);
    ReportAdd(source, stored);
    char name[tar::kNameMax + 1];
    if (!StoredHeaderName(stored, name)) {
      refused = true;
      continue;
    }
    if (kept) continue;
    if (!AddTarFile(source, name, out, buf.data())) {
      if (Status() == kStatusOk) SetStatus(kStatusAccessDenied);
      return;
    }
  }
  if (!WriteEndBlocks(out)) return;
  FinishRewrite(out, archive);
  if (refused && Status() == kStatusOk) SetStatus(kStatusCannotCreate);
}

void DeleteTarEntries(FileMaskList* masks) {
  TarList list;
  ListTarEntries(list, masks);
  if (Status() == kStatusOk && !list.complete) SetStatus(kNotTar);
  if (Status() != kStatusOk) return;
  const CallbackSet& c = State().callbacks;
  bool anyKept = false;
  // A global header alone is no entry to keep.
  for (const TarNode& node : list.nodes)
    anyKept = anyKept || (!node.info.zero && !node.matched && node.info.typeflag != 'g');
  if (!anyKept) {
    // An archive left without any entry is removed.
    for (const TarNode& node : list.nodes)
      if (node.matched && c.fileName) {
        std::string n = "\\" + node.name;
        c.fileName(c.fileNameUser, n.c_str(), n.c_str());
      }
    win::DWORD a = win::GetFileAttributesA(Arc().archivePath);
    if ((a != win::INVALID_FILE_ATTRIBUTES && (a & win::FILE_ATTRIBUTE_READONLY)) ||
        !win::DeleteFileA(Arc().archivePath))
      SetStatus(kStatusAccessDenied);
    return;
  }
  FileReplacement archive;
  if (!archive.Begin(Arc().archivePath, ReplaceKind::Archive)) return;
  File out;
  out.Attach(archive.Handle());
  File in;
  if (!in.OpenRead(Arc().archivePath)) {
    SetStatus(kStatusAccessDenied);
    return;
  }
  for (const TarNode& node : list.nodes) {
    if (node.info.zero) continue;
    if (node.matched) {
      if (c.fileName) {
        std::string n = "\\" + node.name;
        c.fileName(c.fileNameUser, n.c_str(), n.c_str());
      }
      continue;
    }
    if (!CopyGroup(in, out, node)) return;
  }
  in.Close();
  if (!WriteEndBlocks(out)) return;
  FinishRewrite(out, archive);
}

// ---------------------------------------------------------------------------------------------
// Hooks

void OpenTar(const char* path) {
  Arc().newArchive = false;
  if (!FileExists(path)) {
    SetStatus(kStatusNotFound);
    Arc().archivePath[0] = 0;
    Arc().newArchive = true;
    return;
  }
  File in;
  if (!in.OpenRead(path)) {
    SetStatus(kStatusAccessDenied);
    return;
  }
  unsigned char block[tar::kBlock];
  if (in.Read(block, sizeof block) != tar::kBlock || !tar::TarChecksumOk(block)) {
    SetStatus(kNotTar);
    return;
  }
  StoreArchivePath(path);
}

void BuildTarList(ArcFileList* list, FileMaskList* masks) {
  SetStatus(kStatusOk);
  TarList nodes;
  ListTarEntries(nodes, masks);
  // Entries in front of a read error or damage are listed; the status stays.
  if (Status() != kStatusOk && nodes.failure == kStatusOk) return;
  std::uint64_t packed = 0, unpacked = 0;
  std::int32_t count = 0;
  for (const TarNode& node : nodes.nodes) {
    if (!node.matched) continue;
    ArcEntryRecord* r = AppendEntryRecord(list);
    if (!r) {
      SetStatus(kStatusNoMemory);
      break;
    }
    r->isEntry = 1;
    std::size_t n = std::min(node.name.size(), kMaxName);
    std::memcpy(r->name, node.name.data(), n);
    r->name[n] = 0;
    // Sizes of 4 GiB and more keep their high part.
    r->packedSize = r->size = static_cast<std::uint32_t>(node.info.fileSize);
    r->packedSizeHigh = r->sizeHigh = static_cast<std::uint32_t>(node.info.fileSize >> 32);
    r->dosStamp = UnixToDosStamp(node.info.mtime);
    r->attributes = kEntryAttributes | (node.info.folder ? win::FILE_ATTRIBUTE_DIRECTORY : 0);
    r->version = 12;
    packed += static_cast<std::uint64_t>(node.info.fileSize);
    unpacked += static_cast<std::uint64_t>(node.info.fileSize);
    ++count;
  }
  ArcExtraInfo& s = Arc().summary;
  std::memset(&s, 0, sizeof s);
  s.word[0] = 9;
  s.word[1] = 1;
  s.word[2] = 2;
  s.word[9] = count;
  s.word[10] = static_cast<std::int32_t>(packed);
  s.word[11] = static_cast<std::int32_t>(unpacked);
  while (packed >= 0x1400000) {
    packed >>= 1;
    unpacked >>= 1;
  }
  s.word[12] = unpacked ? static_cast<std::int32_t>(packed * 100 / unpacked) : 0;
}

void ExtractTar(FileMaskList* masks) {
  SetStatus(kStatusOk);
  TarList list;
  ListTarEntries(list, masks);
  if (Status() == kStatusOk || list.failure != kStatusOk) ExtractTarEntries(list);
}

void CompressTar(FileMaskList* masks) {
  SetStatus(kStatusOk);
  if (Arc().newArchive)
    WriteNewTar(masks);
  else
    UpdateTar(masks);
}

void DeleteTar(FileMaskList* masks) {
  SetStatus(kStatusOk);
  DeleteTarEntries(masks);
}

}  // namespace

const frame::EngineDef frame::kEngine = {
    .name = "ZKTar32",
    .family = frame::Family::C,
    .versionCount = 1,
    .versions = {25, 0},
    .desc = {{{271, 25, 1, 8, 8, 1, 25, 8, 0, 1}}, {}},
    .defaults = {{{271, 25, 1, 8, 8, 1, 25, 8, 0, 1}}, {}},
    .descFromArchive = false,
    .arcerDescResult = 25,
    .resetArcState = nullptr,
    .resetEngineState = nullptr,
    .openArchive = OpenTar,
    .createArchive = nullptr,
    .doneArchive = nullptr,
    .buildEntryList = BuildTarList,
    .buildSummary = nullptr,
    .entryDictionaryKb = nullptr,
    .extract = ExtractTar,
    .test = nullptr,
    .compress = CompressTar,
    .deleteFiles = DeleteTar,
    .createDirectory = nullptr,
    .getMainComment = nullptr,
    .setMainComment = nullptr,
    .setFileComments = nullptr,
    .createSfx = nullptr,
    .createExe = nullptr,
    .buildUnDamaged = nullptr,
    .addDamageShield = nullptr,
    .stripDamageShield = nullptr,
    .getExtraInfo = nullptr,
    .overrides = {},
};
