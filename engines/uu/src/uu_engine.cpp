// ZKUUX32: one UU- or XX-encoded file as an archive of one file; decodes it and encodes one.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "frame/stream_file.h"
#include "platform/win.h"
#include "uu_codec.h"

namespace {

using namespace frame;

constexpr ArchiveStatus kCannotAdd = 9901;
constexpr ArchiveStatus kCannotDelete = 9902;
constexpr ArchiveStatus kNotUue = 9974;

using File = frame::StreamFile;

class FileLines : public uu::LineReader {
 public:
  explicit FileLines(File& f) : f_(f) {}

 protected:
  std::size_t Read(unsigned char* buffer, std::size_t size) override {
    std::int64_t n = f_.Read(buffer, static_cast<std::int64_t>(size));
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }

 private:
  File& f_;
};

// The alphabet in force for the running operation.
uu::Codec g_codec;

std::int64_t Estimate(std::int64_t encodedLength) { return encodedLength * 10 / 14; }

// Name (ANSI) and estimated size of the encoded file's content.
ArchiveStatus ProbeUuFile(const char* path, std::string& name, std::int64_t& size) {
  g_codec.UseUU();
  File f;
  if (!f.OpenRead(path)) return kStatusAccessDenied;
  FileLines lines(f);
  std::string oem;
  if (uu::FindUuBegin(lines, g_codec, oem) != 0) return kStatusBadData;
  // The name has any length (a name longer than an entry holds is refused when extracting).
  name.assign(oem.size(), '\0');
  if (!oem.empty()) win::OemToCharBuffA(oem.data(), name.data(), static_cast<win::DWORD>(oem.size()));
  size = Estimate(f.Size());
  return kStatusOk;
}

// Any answer but 0 makes the caller stop with 2926.
int ConfirmUuReplace(const char* target, std::int64_t estimate) {
  const CallbackSet& c = State().callbacks;
  if (!PathExists(target) || !c.replace) return 0;
  win::WIN32_FIND_DATAA existing, replacement;
  FileFindData(target, &existing);
  std::memset(&replacement, 0, sizeof replacement);
  replacement.dwFileAttributes = win::FILE_ATTRIBUTE_NORMAL;
  win::FILETIME now;
  win::GetSystemTimeAsFileTime(&now);
  replacement.ftCreationTime = replacement.ftLastAccessTime = replacement.ftLastWriteTime = now;
  replacement.nFileSizeLow = static_cast<win::DWORD>(estimate);
  std::strncpy(replacement.cFileName, target, sizeof replacement.cFileName - 1);
  int answer = c.replace(c.replaceUser, &existing, &replacement);
  if (answer == 0 && PathExists(target)) win::SetFileAttributesA(target, win::FILE_ATTRIBUTE_ARCHIVE);
  return answer;
}

// The output beside its target; an existing target is replaced only by a complete file.
bool BeginTarget(FileReplacement& output, File& out, const char* path, ReplaceKind kind,
                 bool text) {
  if (!output.Begin(path, kind)) return false;
  out.Attach(output.Handle(), text);
  return true;
}

void ReportName(const char* first, const std::string& second) {
  const CallbackSet& c = State().callbacks;
  if (c.fileName) c.fileName(c.fileNameUser, first, second.c_str());
}

void Progress(int percent, int bytes) {
  const CallbackSet& c = State().callbacks;
  if (c.progress) c.progress(c.progressUser, percent, bytes);
}

class TargetSink : public uu::DecodeSink {
 public:
  TargetSink(File& out, const uu::LineReader& in, std::int64_t length)
      : out_(out), in_(in), length_(length) {
    step_ = length / 10;
  }
  bool Write(const unsigned char* data, std::size_t count) override {
    return out_.Write(data, count);
  }
  void Progress() override {
    std::int64_t pos = static_cast<std::int64_t>(in_.Consumed());
    if (pos > threshold_ && length_ > 0) {
      ::Progress(static_cast<int>(pos * 100 / length_), 0);
      threshold_ += step_;
    }
  }

 private:
  File& out_;
  const uu::LineReader& in_;
  std::int64_t length_;
  std::int64_t step_;
  std::int64_t threshold_ = 0;
};

void DecodeUuFile(const char* encoded, const char* target) {
  File in;
  if (!in.OpenRead(encoded)) {
    SetStatus(kStatusAccessDenied);
    return;
  }
  FileLines lines(in);
  std::string oem;
  if (uu::FindUuBegin(lines, g_codec, oem) != 0) {
    SetStatus(kStatusBadData);
    return;
  }
  std::string name(oem.size(), '\0');
  if (!oem.empty()) win::OemToCharBuffA(oem.data(), name.data(), static_cast<win::DWORD>(oem.size()));
  std::int64_t length = in.Size();
  ReportName(("\\" + name).c_str(), target);
  if (ConfirmUuReplace(target, Estimate(length)) != 0) {
    SetStatus(kStatusCancelled);
    return;
  }
  FileReplacement output;
  File out;
  if (!BeginTarget(output, out, target, ReplaceKind::File, false)) return;
  TargetSink sink(out, lines, length);
  ArchiveStatus rc = uu::DecodeBody(lines, g_codec, sink);
  if (!out.Close() && rc == kStatusOk) rc = kStatusDiskFull;
  if (rc == kStatusOk && in.ReadFailed()) rc = kStatusAccessDenied;
  // A file decoded in part leaves the target as it was.
  if (rc == kStatusOk && !output.Commit()) return;
  SetStatus(rc);
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char buf[1024];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return std::string(buf, n < 0 ? 0 : std::min<std::size_t>(n, sizeof buf - 1));
}

// Reads the source and writes the report, the begin line, the data lines and the end lines.
ArchiveStatus EncodeBody(File& src, File& out, const char* oemName, std::int64_t size) {
  std::int64_t estimate = size * 1424 / 1000;
  long long s = size, e = estimate;
  bool ok = out.Write(Format("\n%12s:  decoded size: %lli\n", oemName, s)) &&
            out.Write(Format("%12s   encoded size: %lli (~)\n", " ", e)) &&
            out.Write(Format("\n%-12s   section %2d/%-2d", oemName, 1, 1)) &&
            out.Write("  Kompra 3 UU Encoder/Decoder\n\n") &&
            out.Write("BEGIN----------------------CUT HERE--------------------------\n") &&
            out.Write(Format("begin 644 %s\n", oemName));
  if (!ok) return kStatusDiskFull;
  std::int64_t done = 0, threshold = size / 10;
  // The source is read in blocks of whole lines and each block's lines written at once.
  constexpr std::size_t kLines = 1024;
  std::vector<unsigned char> block(kLines * uu::kLineBytes);
  std::string text;
  for (;;) {
    std::int64_t got = src.Read(block.data(), static_cast<std::int64_t>(block.size()));
    if (got < 0) return kStatusAccessDenied;
    if (got == 0) break;
    text.clear();
    for (std::int64_t at = 0; at < got; at += uu::kLineBytes) {
      int count = static_cast<int>(std::min<std::int64_t>(uu::kLineBytes, got - at));
      char line[80];
      std::size_t n = uu::EncodeLine(g_codec, block.data() + at, count, line);
      line[n++] = '\n';
      text.append(line, n);
      done += count;
      if (done > threshold && size > 0) {
        Progress(static_cast<int>(done * 100 / size), static_cast<int>(n - 1));
        threshold += size / 10;
      }
    }
    if (!out.Write(text)) return kStatusDiskFull;
  }
  std::string tail(1, g_codec.alphabet[0]);
  tail += "\nend\n";
  tail += "END------------------------CUT HERE--------------------------\n";
  if (!out.Write(tail) || !out.Flush()) return kStatusDiskFull;
  return kStatusOk;
}

void EncodeUuFile(const char* source, const char* target) {
  File src;
  if (!src.OpenRead(source)) {
    SetStatus(kStatusAccessDenied);
    return;
  }
  std::int64_t size = src.Size();
  if (size < 0) {
    SetStatus(kStatusAccessDenied);
    return;
  }
  ReportName(source, target);
  if (ConfirmUuReplace(target, size * 1424 / 1000) != 0) {
    SetStatus(kStatusCancelled);
    return;
  }
  FileReplacement output;
  File out;
  // The encoded file is the archive: a new one, or one without a "begin " line.
  ReplaceKind kind = PathExists(target) ? ReplaceKind::Archive : ReplaceKind::NewArchive;
  if (!BeginTarget(output, out, target, kind, true)) return;
  char name[kPathSize];
  ExtractFileName(source, name);
  char oem[kPathSize];
  win::CharToOemA(name, oem);
  ArchiveStatus rc = EncodeBody(src, out, oem, size);
  if (!out.Close() && rc == kStatusOk) rc = kStatusDiskFull;
  // No half-written encoded file is ever seen under the target's name.
  if (rc == kStatusOk && !output.Commit()) return;
  SetStatus(rc);
}

// ---------------------------------------------------------------------------------------------
// Hooks and exports

void OpenUu(const char* path) {
  SetStatus(kStatusOk);
  Arc().archivePath[0] = 0;
  if (!PathExists(path)) {
    Arc().newArchive = true;
    return;
  }
  std::string name;
  std::int64_t size = 0;
  ArchiveStatus rc = ProbeUuFile(path, name, size);
  if (rc == kStatusBadData) rc = kNotUue;
  SetStatus(rc);
  if (rc == kStatusOk && StoreArchivePath(path)) Arc().newArchive = false;
}

// CreateArcFile runs the whole InitArcFile first (callbacks and summary go too).
void CreateUu(const char* path) {
  if (!path) path = "";
  SetStatus(kStatusOk);
  FrameInitArcFile(path);
  if (PathExists(path)) {
    SetStatus(kStatusAccessDenied);
    return;
  }
  SetStatus(kStatusOk);
  if (StoreArchivePath(path)) Arc().newArchive = true;
}

void BuildUuList(ArcFileList* list, FileMaskList*) {
  SetStatus(kStatusOk);
  std::string name;
  std::int64_t size = 0;
  ArchiveStatus rc = ProbeUuFile(Arc().archivePath, name, size);
  if (rc != kStatusOk) {
    SetStatus(rc);
    return;
  }
  win::HANDLE h = ArcOpenFile(Arc().archivePath, "r");
  if (!IsOpenHandle(h)) {
    SetStatus(kStatusAccessDenied);
    return;
  }
  std::uint32_t stamp = 0;
  ArcGetFileDosStamp(h, &stamp);
  ArcCloseFile(h);
  win::DWORD attributes = 0;
  ArcGetAttributes(Arc().archivePath, &attributes);
  ArcEntryRecord* r = AppendEntryRecord(list);
  if (!r) {
    SetStatus(kStatusNoMemory);
    return;
  }
  r->isEntry = 1;
  std::strncpy(r->name, name.c_str(), sizeof r->name - 1);
  r->packedSize = r->size = static_cast<std::uint32_t>(size);
  r->dosStamp = stamp;
  r->attributes = attributes;
  r->version = 12;
  ArcExtraInfo& s = Arc().summary;
  std::memset(&s, 0, sizeof s);
  s.word[0] = 10;
  s.word[1] = 1;
  s.word[2] = 2;
  s.word[9] = 1;
  s.word[10] = s.word[11] = static_cast<std::int32_t>(r->size);
  s.word[12] = r->size ? 100 : 0;
}

void ExtractUu(FileMaskList* masks) {
  SetStatus(kStatusOk);
  if (!masks || !masks->first) return;
  std::string name;
  std::int64_t size = 0;
  ArchiveStatus rc = ProbeUuFile(Arc().archivePath, name, size);
  if (rc != kStatusOk) {
    SetStatus(rc == kStatusBadData ? kNotUue : rc);
    return;
  }
  // The masks see the name as listed: cut to what a record holds.
  if (!MatchFileMaskList(name.substr(0, kMaxName).c_str(), masks)) return;
  char target[kPathSize];
  if (!BuildOutputPath(name.c_str(), target)) return;
  ReportFileName(name.c_str(), target);
  DecodeUuFile(Arc().archivePath, target);
  g_codec.UseUU();
}

void CompressUu(FileMaskList* masks) {
  SetStatus(kStatusOk);
  if (!Arc().newArchive) {
    SetStatus(kCannotAdd);
    return;
  }
  if (!masks || !masks->first) return;
  const FileMaskNode* node = masks->first;
  char stored[kPathSize];
  if (!MaskNodePath(node, stored)) {
    SetStatus(kStatusCannotCreate);
    return;
  }
  std::string source = (Settings().inputPath[0] && !OptionOn(arOptNoInputPath))
                           ? std::string(Settings().inputPath) + stored
                           : std::string(stored);
  if (source.size() > kMaxPath) {
    SetStatus(kStatusCannotCreate);
    return;
  }
  ReportName(source.c_str(), std::string("\\") + stored);
  g_codec.UseUU();
  {
    File probe;
    if (probe.OpenRead(Arc().archivePath)) {
      FileLines lines(probe);
      std::string found;
      uu::Codec c;
      if (uu::FindUuBegin(lines, c, found) == 0) {
        SetStatus(kCannotAdd);
        return;
      }
    }
  }
  EncodeUuFile(source.c_str(), Arc().archivePath);
}

void DeleteUu(FileMaskList*) { SetStatus(kCannotDelete); }

}  // namespace

const frame::EngineDef frame::kEngine = {
    .name = "ZKUUX32",
    .family = frame::Family::C,
    .versionCount = 1,
    .versions = {25, 0},
    .desc = {{{271, 25, 1, 8, 8, 1, 25, 8, 0, 1}}, {}},
    .defaults = {{{271, 25, 1, 8, 8, 1, 25, 8, 0, 1}}, {}},
    .descFromArchive = false,
    .arcerDescResult = 25,
    .resetArcState = nullptr,
    .resetEngineState = nullptr,
    .openArchive = OpenUu,
    .createArchive = nullptr,
    .doneArchive = nullptr,
    .buildEntryList = BuildUuList,
    .buildSummary = nullptr,
    .entryDictionaryKb = nullptr,
    .extract = ExtractUu,
    .test = nullptr,
    .compress = CompressUu,
    .deleteFiles = DeleteUu,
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
    .overrides = {.CreateArcFile = CreateUu},
};
