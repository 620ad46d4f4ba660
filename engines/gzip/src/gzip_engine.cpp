// ZKGZip32: a gzip file as an archive of one member; list, extract, create and delete.
#include <cstring>
#include <string>

#include "frame/frame.h"
#include "frame/stream_file.h"
#include "gzip_format.h"
#include "platform/win.h"

namespace {

using namespace frame;

constexpr ArchiveStatus kCannotAdd = 9901;
constexpr ArchiveStatus kNoMatch = 9906;
constexpr ArchiveStatus kNothingToAdd = 9967;
constexpr ArchiveStatus kNotGzip = 9973;
constexpr std::uint16_t kOptionGzipOpened = 0x0400;

using File = frame::StreamFile;

struct GzipListNode {
  std::int32_t reserved;
  std::uint32_t size;        // ISIZE
  std::int64_t packedSize;   // file length - data start - 8
  std::int64_t dataOffset;
  std::uint32_t mtime;
  std::int32_t attributes;
  std::uint32_t crc32;
  char name[256];  // ANSI
  bool nameCut;    // the stored name had more than 255 characters
};

int g_packLevel = 0;
std::uint8_t g_osByte = 0;
// The file InitZipFile leaves open.
win::HANDLE g_zipHandle = win::INVALID_HANDLE_VALUE;

void CloseZipHandle() {
  if (IsOpenHandle(g_zipHandle)) win::CloseHandle(g_zipHandle);
  g_zipHandle = win::INVALID_HANDLE_VALUE;
}

// The member, when its name matches the masks. False with the status set.
bool ReadGzipMember(GzipListNode& node, const FileMaskList* masks) {
  File in;
  if (!in.OpenRead(Arc().archivePath)) {
    SetStatus(kStatusAccessDenied);
    return false;
  }
  std::int64_t length = in.Size();
  gz::MemberHeader h;
  int rc = gz::ReadGzipHeader(in, h);
  if (rc != 0) {
    SetStatus(static_cast<ArchiveStatus>(rc));
    return false;
  }
  g_osByte = h.os;
  std::uint8_t trailer[8];
  if (length - 8 < h.dataOffset || !in.Seek(length - 8) || in.Read(trailer, 8) != 8) {
    SetStatus(kStatusBadData);
    return false;
  }
  std::memset(&node, 0, sizeof node);
  node.crc32 = trailer[0] | (trailer[1] << 8) | (trailer[2] << 16) |
               (static_cast<std::uint32_t>(trailer[3]) << 24);
  node.size = trailer[4] | (trailer[5] << 8) | (trailer[6] << 16) |
              (static_cast<std::uint32_t>(trailer[7]) << 24);
  node.packedSize = length - h.dataOffset - 8;
  node.dataOffset = h.dataOffset;
  node.mtime = h.mtime;
  node.attributes = win::FILE_ATTRIBUTE_NORMAL;
  win::OemToCharA(h.hasName ? h.name.c_str() : "NoName.tar", node.name);
  node.nameCut = h.nameCut;
  if (!MatchFileMaskList(node.name, masks)) {
    SetStatus(kNoMatch);
    return false;
  }
  return true;
}

int ConfirmGzipReplace(const GzipListNode& node, const char* target) {
  const CallbackSet& c = State().callbacks;
  if (!PathExists(target) || !c.replace) return 0;
  win::WIN32_FIND_DATAA existing, replacement;
  FileFindData(target, &existing);
  std::memset(&replacement, 0, sizeof replacement);
  replacement.dwFileAttributes = win::FILE_ATTRIBUTE_NORMAL;
  win::FILETIME ft = UnixToFileTime(node.mtime);
  replacement.ftCreationTime = replacement.ftLastAccessTime = replacement.ftLastWriteTime = ft;
  replacement.nFileSizeLow = node.size;
  std::strncpy(replacement.cFileName, node.name, sizeof replacement.cFileName - 1);
  int answer = c.replace(c.replaceUser, &existing, &replacement);
  if (answer == 0) win::SetFileAttributesA(target, win::FILE_ATTRIBUTE_ARCHIVE);
  return answer;
}

void ExtractGzipMember(const GzipListNode& node) {
  File in;
  if (!in.OpenRead(Arc().archivePath)) {
    SetStatus(kStatusAccessDenied);
    return;
  }
  char target[kPathSize];
  // A name cut short is never made: it may be another file's.
  if (node.nameCut) {
    SetStatus(kStatusCannotCreate);
    return;
  }
  if (!BuildOutputPath(node.name, target)) return;
  ReportFileName(node.name, target);
  int answer = ConfirmGzipReplace(node, target);
  if (answer == 1) return;
  if (answer == 2) {
    SetStatus(kStatusCancelled);
    return;
  }
  if (!in.Seek(node.dataOffset)) {
    SetStatus(kStatusAccessDenied);
    return;
  }
  // The member goes into a file beside the target, which takes its place when complete.
  FileReplacement output;
  if (!output.Begin(target, ReplaceKind::File)) return;
  File out;
  out.Attach(output.Handle());
  ItemProgress progress;
  progress.Start(node.size);
  int rc = gz::InflateMember(in, node.packedSize, out, [&](std::size_t n) {
    return progress.Add(static_cast<std::int64_t>(n));
  });
  if (!out.Close() && rc == kStatusOk) rc = kStatusDiskFull;
  in.Close();
  if (rc != kStatusOk) {
    SetStatus(static_cast<ArchiveStatus>(rc));
    return;
  }
  win::FILETIME ft = UnixToFileTime(node.mtime);
  win::SetFileTime(output.Handle(), nullptr, &ft, &ft);
  if (!output.Commit()) return;
  win::SetFileAttributesA(target, win::FILE_ATTRIBUTE_ARCHIVE);
}

// The member's name: the source's name without its folders (gzip -dN makes a file of it).
std::string StoredName(std::string name) {
  std::size_t sep = name.find_last_of("\\/:");
  if (sep != std::string::npos) name.erase(0, sep + 1);
  char oem[kPathSize];
  win::CharToOemA(name.c_str(), oem);
  return oem;
}

void CompressToGzip(FileMaskList* masks) {
  if (!masks || !masks->first) {
    SetStatus(kNothingToAdd);
    return;
  }
  if (!Arc().newArchive) {
    SetStatus(kCannotAdd);
    return;
  }
  // The member is written beside the empty file that CreateArcFile made and takes its place
  // when complete; a failed compression leaves no archive.
  const char* archive = Arc().archivePath;
  FileReplacement replacement;
  ReplaceKind kind = PathExists(archive) ? ReplaceKind::Archive : ReplaceKind::NewArchive;
  if (!replacement.Begin(archive, kind)) {
    win::DeleteFileA(archive);
    return;
  }
  File out;
  out.Attach(replacement.Handle());
  auto fail = [&](ArchiveStatus status) {
    SetStatus(status);
    out.Close();
    replacement.Discard();
    win::DeleteFileA(archive);
  };
  char path[kPathSize];
  if (!MaskNodePath(masks->first, path)) return fail(kStatusCannotCreate);
  std::string source = (Settings().inputPath[0] && !OptionOn(arOptNoInputPath))
                           ? std::string(Settings().inputPath) + path
                           : std::string(path);
  std::string stored = StoredName(path);
  File src;
  win::DWORD attributes = win::GetFileAttributesA(source.c_str());
  win::FILETIME written{};
  if (source.size() > kMaxPath || attributes == win::INVALID_FILE_ATTRIBUTES ||
      (attributes & win::FILE_ATTRIBUTE_DIRECTORY) || !src.OpenRead(source.c_str()) ||
      !win::GetFileTime(src.Handle(), nullptr, nullptr, &written))
    return fail(kStatusAccessDenied);
  const CallbackSet& c = State().callbacks;
  if (c.fileName) c.fileName(c.fileNameUser, source.c_str(), ("\\" + stored).c_str());
  std::int64_t mtime = FileTimeToUnix(written);
  ItemProgress progress;
  progress.Start(src.Size());
  auto header = gz::BuildGzipHeader(static_cast<std::uint32_t>(mtime), stored);
  if (!out.Write(header.data(), header.size())) return fail(kStatusDiskFull);
  int rate = State().arcerSettings[0].word[9];
  if (rate < 1 || rate > 4) rate = 1;
  g_packLevel = rate + 3;
  int rc = gz::DeflateMember(src, g_packLevel, out, [&](std::size_t n) {
    return progress.Add(static_cast<std::int64_t>(n));
  });
  if (rc != 0) return fail(static_cast<ArchiveStatus>(rc));
  src.Close();
  if (!out.Close()) return fail(kStatusDiskFull);
  win::FILETIME ft = UnixToFileTime(mtime);
  win::SetFileTime(replacement.Handle(), nullptr, &ft, &ft);
  if (!replacement.Commit()) {
    win::DeleteFileA(archive);
    return;
  }
}

// ---------------------------------------------------------------------------------------------
// Hooks and exports

void OpenGzip(const char* path) {
  CloseZipHandle();
  g_packLevel = 0;
  Settings().options |= kOptionGzipOpened;
  Arc().newArchive = true;
  Arc().archivePath[0] = 0;
  File in;
  if (!in.OpenRead(path)) {
    SetStatus(kStatusAccessDenied);
    return;
  }
  std::uint8_t magic[3];
  if (in.Read(magic, 3) != 3 || magic[0] != 0x1F || magic[1] != 0x8B || magic[2] != 8) {
    SetStatus(kNotGzip);
    return;
  }
  if (StoreArchivePath(path)) Arc().newArchive = false;
}

// Callbacks and the relative path stay; a path without extension gets ".GZ".
void CreateGzip(const char* path) {
  if (!path) path = "";
  SetStatus(kStatusOk);
  CloseZipHandle();
  ResetArcerSettings();
  std::string name = path;
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || name.find_first_of("\\/", dot) != std::string::npos)
    name += ".GZ";
  if (name.size() > kMaxPath || PathExists(name.c_str())) {
    SetStatus(kStatusCannotCreate);
    return;
  }
  win::HANDLE h = win::CreateFileA(name.c_str(), win::GENERIC_READ | win::GENERIC_WRITE,
                                   win::FILE_SHARE_READ, nullptr, win::CREATE_NEW,
                                   win::FILE_ATTRIBUTE_ARCHIVE, nullptr);
  if (!IsOpenHandle(h)) {
    SetStatus(kStatusAccessDenied);
    return;
  }
  win::CloseHandle(h);
  StoreArchivePath(name.c_str());
  Arc().newArchive = true;
}

void DoneGzip() { CloseZipHandle(); }

void BuildGzipList(ArcFileList* list, FileMaskList* masks) {
  SetStatus(kStatusOk);
  GzipListNode node;
  if (!ReadGzipMember(node, masks)) return;
  ArcEntryRecord* r = AppendEntryRecord(list);
  if (!r) {
    SetStatus(kStatusNoMemory);
    return;
  }
  r->isEntry = 1;
  std::size_t nameLen = strnlen(node.name, sizeof r->name - 1);
  std::memcpy(r->name, node.name, nameLen);
  r->name[nameLen] = '\0';
  r->packedSize = static_cast<std::uint32_t>(node.packedSize);
  r->size = node.size;
  r->dosStamp = UnixToDosStamp(node.mtime);
  r->attributes = win::FILE_ATTRIBUTE_NORMAL;
  r->version = 12;
  ArcExtraInfo& s = Arc().summary;
  std::memset(&s, 0, sizeof s);
  s.word[0] = 8;
  s.word[1] = 1;
  s.word[2] = 2;
  s.word[3] = 32;
  s.word[8] = gz::HostCode(g_osByte);
  s.word[9] = 1;
  s.word[10] = static_cast<std::int32_t>(r->packedSize);
  s.word[11] = static_cast<std::int32_t>(r->size);
  s.word[12] = ExtraInfoRatio(r->packedSize, r->size);
}

void ExtractGzip(FileMaskList* masks) {
  SetStatus(kStatusOk);
  GzipListNode node;
  if (ReadGzipMember(node, masks)) ExtractGzipMember(node);
}

void CompressGzip(FileMaskList* masks) {
  SetStatus(kStatusOk);
  CompressToGzip(masks);
}

void DeleteGzip(FileMaskList* masks) {
  SetStatus(kStatusOk);
  GzipListNode node;
  if (!ReadGzipMember(node, masks)) return;
  CloseZipHandle();
  if (!win::DeleteFileA(Arc().archivePath)) SetStatus(kStatusAccessDenied);
}

}  // namespace

ZK_EXPORT void InitZipFile(const char* path) {
  SetStatus(kStatusOk);
  CloseZipHandle();
  ResetCallbacks();
  Settings().relativePath[0] = 0;
  Settings().options |= kOptionGzipOpened;
  if (!path) path = "";
  if (!StoreArchivePath(path)) return;
  win::HANDLE h = win::CreateFileA(path, win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                                   win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!IsOpenHandle(h)) {
    Arc().archivePath[0] = 0;
    SetStatus(kStatusAccessDenied);
    return;
  }
  g_zipHandle = h;
  Arc().newArchive = false;
}

ZK_EXPORT int SetPackLevel(int level) {
  g_packLevel = level;
  return level;
}

const frame::EngineDef frame::kEngine = {
    .name = "ZKGZip32",
    .family = frame::Family::B,
    .versionCount = 1,
    .versions = {25, 0},
    .desc = {{{527, 25, 1, 8, 8, 1, 25, 8, 0, 1}}, {}},
    .defaults = {{{527, 25, 1, 8, 8, 1, 25, 8, 0, 1}}, {}},
    .descFromArchive = false,
    .arcerDescResult = 25,
    .resetArcState = nullptr,
    .resetEngineState = nullptr,
    .openArchive = OpenGzip,
    .createArchive = nullptr,
    .doneArchive = DoneGzip,
    .buildEntryList = BuildGzipList,
    .buildSummary = nullptr,
    .entryDictionaryKb = nullptr,
    .extract = ExtractGzip,
    .test = nullptr,
    .compress = CompressGzip,
    .deleteFiles = DeleteGzip,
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
    .overrides = {.CreateArcFile = CreateGzip},
};
