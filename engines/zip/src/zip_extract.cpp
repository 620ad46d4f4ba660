// ExtractFileMaskListArc and TestArc of the ZIP engine.
#include <cstring>
#include <string>

#include "platform/win_files.h"
#include "zip_engine.h"

namespace zkzip {

namespace {

struct EntryIo {
  win::HANDLE archive = nullptr;
  win::HANDLE output = nullptr;
};
EntryIo g_io;

int IoRead(void*, void* buffer, std::uint32_t count) {
  return frame::ArcReadFile(buffer, count, g_io.archive);
}
int IoWrite(void*, const void* buffer, std::uint32_t count) {
  return frame::ArcWriteFile(buffer, count, g_io.output);
}
int IoProgress(void*, int percent, int bytes) {
  const frame::CallbackSet& cb = frame::State().callbacks;
  return cb.progress ? cb.progress(cb.progressUser, percent, bytes) : 1;
}

// Obtains a password that passes the cipher header of the entry; the keys then stand ready.
bool AskPasswordForEntry(const char* entryName) {
  std::string name = entryName;
  for (char& c : name)
    if (c == '/') c = '\\';
  const frame::CallbackSet& cb = frame::State().callbacks;
  char* password = frame::Arc().password;
  password[255] = '\0';
  ZipCodec& codec = Zip().codec;
  if (!cb.cryptKey) {
    // A password set with SetCryptKey serves when nobody can be asked.
    if (!password[0]) return false;
    std::uint8_t header[12] = {};
    frame::ArcReadFile(header, 12, g_io.archive);
    return CheckCryptHeader(codec.keys, password, header, Zip().checkValue);
  }
  if (!password[0] && cb.cryptKey(cb.cryptKeyUser, password, name.c_str()) == 0) return false;
  password[255] = '\0';
  std::uint8_t header[12] = {};
  frame::ArcReadFile(header, 12, g_io.archive);
  for (;;) {
    if (password[0] && CheckCryptHeader(codec.keys, password, header, Zip().checkValue)) return true;
    do {
      if (cb.cryptKey(cb.cryptKeyUser, password, name.c_str()) == 0) return false;
      password[255] = '\0';
    } while (!password[0]);
  }
}

void ExtractFolder(const ArcEntryRecord* r, const char* path) {
  if (frame::Arc().testMode) return;
  if (!frame::CreateDirectoryPath(path)) {
    frame::SetStatus(frame::kStatusAccessDenied);
    return;
  }
  frame::ArcSetAttributes(path, r->attributes & ~win::FILE_ATTRIBUTE_DIRECTORY);
}

// Decodes one file entry into output: a new file made under the target's name, or (not yet
// begun) a fresh file beside an existing target, which takes the target's place only when the
// data are complete and their CRC fits. look: the target's when the replace question has just
// taken it.
void ExtractOneEntry(const ArcEntryRecord* r, const char* path, frame::FileReplacement& output,
                     const frame::TargetLook* look) {
  const bool test = frame::Arc().testMode;
  ZipCodec& codec = Zip().codec;
  auto discard = [&] {
    output.Discard();
    g_io.output = nullptr;
  };

  // Sizes and offsets kept in zip64 records are not read.
  if (r->packedSize == 0xFFFFFFFFu || r->size == 0xFFFFFFFFu || r->headerOffset == 0xFFFFFFFFu) {
    frame::SetStatus(kStatusUnsupportedMethod);
    return;
  }
  if (!SeekTo(g_io.archive, r->headerOffset)) {
    frame::SetStatus(frame::kStatusAccessDenied);
    return;
  }
  if (!test) {
    if (!output.Active() && !output.Begin(path, frame::ReplaceKind::File, ".$SC", look)) return;
    g_io.output = output.Handle();
  }

  ZipLocalHeader local;
  if (frame::ArcReadFile(&local, sizeof local, g_io.archive) != static_cast<std::int32_t>(sizeof local)) {
    discard();
    frame::SetStatus(frame::kStatusAccessDenied);
    return;
  }
  std::uint32_t skip = static_cast<std::uint32_t>(local.nameLength) + local.extraLength;
  if (skip > 0 && !SeekTo(g_io.archive, r->headerOffset + static_cast<std::uint32_t>(sizeof local) + skip)) {
    discard();
    frame::SetStatus(frame::kStatusAccessDenied);
    return;
  }

  codec.status = 0;
  codec.testMode = test;
  const bool encrypted = (local.flags & 1) != 0;
  codec.BeginEntry(r->packedSize, r->size, encrypted);
  bool unchecked = false;
  if (encrypted) {
    Zip().checkValue = r->crc32;
    if (local.flags & 8) {
      Zip().checkValue = 0;
      unchecked = true;
    }
    if (!AskPasswordForEntry(r->name)) {
      discard();
      frame::SetStatus(frame::kStatusBadPassword);
      return;
    }
  }
  codec.EmptyInputBuffer();
  switch (r->method) {
    case 0: codec.CopyStoredEntry(); break;
    case 1: codec.UnshrinkEntry(); break;
    case 6: codec.ExplodeEntry(static_cast<std::uint16_t>(r->headerFlags)); break;
    case 8: codec.InflateEntry(false); break;
    case 9: codec.InflateEntry(true); break;
    default: codec.status = kStatusUnsupportedMethod; break;
  }
  // Fewer bytes than declared are damage as well.
  if (codec.status == 0 && codec.counters.bytesDone != r->size) codec.status = kStatusBadData;
  if (codec.status != 0) {
    discard();
    // Without a header check, undecodable data mean a wrong password.
    bool wrongKey = unchecked && codec.status == kStatusBadData;
    frame::SetStatus(wrongKey ? frame::kStatusBadPassword : codec.status);
    return;
  }
  if (~codec.counters.crc != r->crc32) {
    discard();
    frame::SetStatus(encrypted && unchecked ? frame::kStatusBadPassword : kStatusCrc);
    return;
  }
  if (test) return;

  frame::ArcSetOutputStamp(g_io.output, r->dosStamp, r->attributes);
  g_io.output = nullptr;
  output.Commit();
}

void ExtractEntryList(ArcFileList* list) {
  frame::SetStatus(0);
  ZipCodec& codec = Zip().codec;
  codec.status = 0;
  if (!codec.AllocInputBuffer()) {
    frame::SetStatus(frame::kStatusNoMemory);
    return;
  }
  codec.io.user = nullptr;
  codec.io.read = IoRead;
  codec.io.write = IoWrite;
  codec.io.progress = frame::State().callbacks.progress ? IoProgress : nullptr;
  g_io.archive = frame::ArcOpenFile(frame::Arc().archivePath, "r");
  if (!frame::IsOpenHandle(g_io.archive)) {
    frame::SetStatus(frame::kStatusAccessDenied);
    codec.FreeInputBuffer();
    return;
  }
  const bool test = frame::Arc().testMode;
  ArchiveStatus unmade = 0;  // a name that cannot be made (9963)
  for (ArcEntryRecord* r = list->first; r; r = r->next) {
    // A name the system cannot hold whole is not made: in its '?' form it could meet
    // another entry's file.
    if (!test && Zip().unmadeNames.count(r->headerOffset)) {
      unmade = frame::kStatusCannotCreate;
      continue;
    }
    char path[frame::kPathSize];
    if (!frame::BuildEntryOutputPath(r, path)) {
      // That entry alone is not made; a test reads its data all the same.
      if (!test) unmade = frame::Status();
      frame::SetStatus(0);
      if (!test) continue;
    }
    frame::ReportFileName(r->name, path);
    const bool folder = (r->attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Mostly nothing stands at the target: the file is made there at once, with nothing to ask.
    frame::FileReplacement output;
    const bool made = !test && !folder && output.BeginNew(path);
    frame::TargetLook look;
    const bool looked = !test && !made && frame::State().callbacks.replace;
    if (looked) {
      look = frame::LookAtTarget(path);
      int answer = frame::ConfirmReplaceFile(r, path, &look);
      if (answer == 1) continue;
      if (answer == 2) {
        frame::SetStatus(frame::kStatusCancelled);
        break;
      }
    }
    if (folder)
      ExtractFolder(r, path);
    else
      ExtractOneEntry(r, path, output, looked ? &look : nullptr);
    if (frame::Status() != 0) break;
  }
  if (frame::Status() == 0) frame::SetStatus(unmade);
  codec.FreeInputBuffer();
  SeekTo(g_io.archive, 0);
  frame::ArcCloseFile(g_io.archive);
  g_io.archive = nullptr;
}

}  // namespace

void ExtractZip(FileMaskList* masks) {
  ArcFileList list{};
  ReadZipCentralDirectory(&list, masks);
  if (frame::Status() == 0) ExtractEntryList(&list);
  frame::FreeEntryList(&list);
}

void TestZip() {
  FileMaskList masks{};
  frame::AddFileMaskNode("*.*", &masks, 0);
  ArcFileList list{};
  ReadZipCentralDirectory(&list, &masks);
  frame::Arc().testMode = true;
  if (frame::Status() == 0) ExtractEntryList(&list);
  frame::Arc().testMode = false;
  frame::FreeEntryList(&list);
  frame::FreeMaskList(&masks);
}

}  // namespace zkzip
