// Extraction and deletion of container entries, and the header lock.
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "custra_core.h"
#include "platform/win_files.h"
#include "unpack.h"

namespace custra {

namespace {

// Asks the password callback for the entry; 1: the text became the data password.
int AskDataPassword(const char* entryName) {
  const frame::CallbackSet& c = frame::State().callbacks;
  if (!c.cryptKey) return -1;
  char buffer[250] = {};
  int answer = c.cryptKey(c.cryptKeyUser, buffer, entryName);
  if (answer == 1) {
    // A text that fills the whole buffer is no password.
    if (strnlen(buffer, sizeof buffer) == sizeof buffer) answer = 0;
    else CopyPassword(Run().dataPassword, buffer);
  }
  WipeBytes(buffer, sizeof buffer);
  return answer;
}

enum class EntryOutcome { kDone, kRetry, kFailed };

// Decodes or copies the entry's data into the open output; false on a status. damaged: the
// stream could not be decoded, so its CRC cannot match.
bool WriteEntryData(win::HANDLE container, const ArcEntryRecord& rec, rar::RarUnpacker& unpacker,
                    win::HANDLE output, bool* damaged) {
  PackedIo& io = Io();
  HandleSource in(container);
  HandleSink out(output);
  io.packedInput = &in;
  io.unpackedOutput = &out;
  io.StartReading(rec.packedSize, rec.size, rec.method);
  CipherSetDecryptKey(Keys(), Run().dataPassword, rec.method);
  *damaged = false;
  if (rec.packedSize < rec.size) {
    UnpackOutcome o = UnpackStream(unpacker, io, rec.size);
    if (o == UnpackOutcome::kDamaged) *damaged = true;
  } else {
    std::vector<std::uint8_t> buffer(32768);
    std::uint32_t left = rec.size;
    while (left > 0 && frame::Status() == frame::kStatusOk) {
      std::int32_t n = io.ReadPacked(buffer.data(), kStoredPiece);
      if (n < 0) {
        frame::SetStatus(frame::kStatusAccessDenied);
        break;
      }
      if (n == 0) {
        *damaged = true;
        break;
      }
      std::uint32_t take = static_cast<std::uint32_t>(n) < left ? static_cast<std::uint32_t>(n) : left;
      io.WriteUnpacked(buffer.data(), take);
      left -= take;
    }
  }
  io.packedInput = nullptr;
  io.unpackedOutput = nullptr;
  return frame::Status() == frame::kStatusOk;
}

EntryOutcome ExtractEntry(win::HANDLE container, const ArcEntryRecord& rec, rar::RarUnpacker& unpacker) {
  RunState& r = Run();
  if (!SeekTo(container, static_cast<std::uint64_t>(rec.headerOffset) + kEntryHeaderSize)) {
    frame::SetStatus(frame::kStatusAccessDenied);
    return EntryOutcome::kFailed;
  }
  if (!r.dataPassword[0] && AskDataPassword(rec.name) != 1) {
    frame::SetStatus(frame::kStatusBadPassword);
    return EntryOutcome::kFailed;
  }
  char target[frame::kPathSize];
  if (!frame::BuildOutputPath(rec.name, target)) return EntryOutcome::kFailed;
  const frame::CallbackSet& c = frame::State().callbacks;
  if (c.fileName) c.fileName(c.fileNameUser, (std::string("\\") + rec.name).c_str(), target);
  frame::TargetLook look = frame::LookAtTarget(target);
  int answer = frame::ConfirmReplaceFile(&rec, target, &look);
  if (answer == 1) return EntryOutcome::kDone;
  if (answer == 2) {
    frame::SetStatus(frame::kStatusCancelled);
    return EntryOutcome::kFailed;
  }
  frame::FileReplacement output;
  if (!output.Begin(target, frame::ReplaceKind::File, kWorkExtension, &look)) return EntryOutcome::kFailed;
  bool damaged = false;
  if (!WriteEntryData(container, rec, unpacker, output.Handle(), &damaged)) return EntryOutcome::kFailed;
  std::uint32_t crc = ~Io().dataCrc;
  if (damaged || crc != rec.crc32) {
    if (rec.method == kCipherNone) {
      frame::SetStatus(kStatusPlainCrc);
      return EntryOutcome::kFailed;
    }
    int again = AskDataPassword(rec.name);
    if (again == 1) return EntryOutcome::kRetry;
    if (again == 0 || again == -1) {
      frame::SetStatus(frame::kStatusBadPassword);
      return EntryOutcome::kFailed;
    }
  }
  std::uint32_t stamp = rec.dosStamp;
  if (frame::ArcSetFileDosStamp(output.Handle(), &stamp) != 0) {
    frame::SetStatus(frame::kStatusAccessDenied);
    return EntryOutcome::kFailed;
  }
  if (!output.Commit()) return EntryOutcome::kFailed;
  frame::ArcSetAttributes(target, rec.attributes);
  return EntryOutcome::kDone;
}

}  // namespace

void ExtractMaskList(FileMaskList* masks) {
  frame::SetStatus(frame::kStatusOk);
  frame::ForgetOutputPaths();
  ArcFileList list{};
  BuildEntryList(&list, masks);
  if (frame::Status() == frame::kStatusOk) {
    win::HANDLE h = frame::ArcOpenFile(Run().containerPath, "r");
    std::unique_ptr<rar::RarUnpacker> unpacker;
    if (h == win::INVALID_HANDLE_VALUE) {
      frame::SetStatus(frame::kStatusAccessDenied);
    } else {
      try {
        unpacker = std::make_unique<rar::RarUnpacker>();
      } catch (const std::bad_alloc&) {
        frame::SetStatus(frame::kStatusNoMemory);
      }
    }
    for (const ArcEntryRecord* rec = list.first; unpacker && rec; rec = rec->next) {
      if (!rec->isEntry || rec->reserved324 != static_cast<std::int32_t>(kFormatVersion)) continue;
      EntryOutcome o;
      while ((o = ExtractEntry(h, *rec, *unpacker)) == EntryOutcome::kRetry) {
      }
      if (o == EntryOutcome::kFailed) break;
    }
    if (h != win::INVALID_HANDLE_VALUE) win::CloseHandle(h);
  }
  FreeEntryList(&list);
}

// ---------------------------------------------------------------------------------------------
// Deletion

void DeleteMaskList(FileMaskList* masks) {
  frame::SetStatus(frame::kStatusOk);
  RunState& r = Run();
  frame::FileReplacement work;
  win::HANDLE in = win::INVALID_HANDLE_VALUE;
  ArcFileList all{}, selected{};
  FileMaskList names{};
  auto finish = [&]() {
    if (frame::IsOpenHandle(in)) win::CloseHandle(in);
    work.Discard();
    FreeEntryList(&all);
    FreeEntryList(&selected);
    frame::FreeMaskList(&names);
  };
  if (!work.Begin(r.containerPath, frame::ReplaceKind::Archive, kWorkExtension)) return finish();
  win::HANDLE out = work.Handle();
  FileMaskList everything{};
  frame::AddFileMaskNode("*.*", &everything, 0);
  BuildEntryList(&all, &everything);
  frame::FreeMaskList(&everything);
  if (frame::Status() != frame::kStatusOk && frame::Status() != kStatusNoMatch) return finish();
  frame::SetStatus(frame::kStatusOk);
  BuildEntryList(&selected, masks);
  if (frame::Status() != frame::kStatusOk) return finish();
  for (const ArcEntryRecord* rec = selected.first; rec; rec = rec->next)
    if (!frame::AddFileMaskNode(rec->name, &names, 0)) return finish();
  FreeEntryList(&selected);
  in = frame::ArcOpenFile(r.containerPath, "r");
  if (in == win::INVALID_HANDLE_VALUE) {
    frame::SetStatus(frame::kStatusAccessDenied);
    return finish();
  }
  if (!SeekTo(in, 0) || !CopyBytes(in, out, r.markerOffset + kMainHeaderSize, 6000)) return finish();
  const frame::CallbackSet& c = frame::State().callbacks;
  for (const ArcEntryRecord* rec = all.first; rec && frame::Status() == frame::kStatusOk; rec = rec->next) {
    if (rec->reserved324 == static_cast<std::int32_t>(kFormatVersion) &&
        frame::FindMaskForEntry(rec->name, &names, nullptr)) {
      std::string shown = std::string("\\") + rec->name;
      if (c.fileName) c.fileName(c.fileNameUser, shown.c_str(), shown.c_str());
      if (!CallProgress(100, 100)) return finish();
      continue;
    }
    if (!SeekTo(in, rec->headerOffset) ||
        !CopyBytes(in, out, kEntryHeaderSize + static_cast<std::uint64_t>(rec->packedSize), 16000))
      return finish();
  }
  win::CloseHandle(in);
  in = win::INVALID_HANDLE_VALUE;
  if (frame::Status() == frame::kStatusOk) work.Commit();
  finish();
}

// ---------------------------------------------------------------------------------------------
// Header lock

void RewriteHeaders(const char* path, bool lock) {
  RunState& r = Run();
  frame::SetStatus(frame::kStatusOk);
  // Open step: only the head-password callback stays, with its user pointer.
  frame::ResetCallbacks();
  frame::Settings().relativePath[0] = '\0';
  r.containerPath[0] = '\0';
  r.newContainer = false;
  r.markerOffset = r.firstEntryOffset = 0;
  // Unlocking reads enciphered headers only; locking takes plain ones as they are too (the
  // container's flag tells).
  r.headerEncryption = !lock;
  r.cipherKind = kCipherDes;
  // Headers under an empty head password would open for anyone.
  if (lock && !r.headWritePassword[0]) {
    frame::SetStatus(kStatusEmptyPassword);
    WipePasswords();
    return;
  }
  if (!path || std::strlen(path) > frame::kMaxPath || !frame::FileExists(path)) {
    frame::SetStatus(frame::kStatusNotFound);
    WipePasswords();
    return;
  }
  SetContainerPath(path);
  win::HANDLE h = frame::ArcOpenFile(path, "r");
  if (h == win::INVALID_HANDLE_VALUE) {
    frame::SetStatus(frame::kStatusAccessDenied);
    WipePasswords();
    return;
  }
  if (!FindMainHeader(h)) {
    win::CloseHandle(h);
    if (frame::Status() == frame::kStatusOk) frame::SetStatus(kStatusNoMainHeader);
    WipePasswords();
    return;
  }
  if (!FindFirstEntryHeader(h)) {
    win::CloseHandle(h);
    if (frame::Status() == frame::kStatusOk) frame::SetStatus(kStatusNothingToAdd);
    WipePasswords();
    return;
  }
  win::CloseHandle(h);

  ArcFileList all{};
  FileMaskList everything{};
  frame::AddFileMaskNode("*.*", &everything, 0);
  BuildEntryList(&all, &everything);
  frame::FreeMaskList(&everything);
  frame::FileReplacement work;
  win::HANDLE in = win::INVALID_HANDLE_VALUE;
  auto finish = [&]() {
    if (frame::IsOpenHandle(in)) win::CloseHandle(in);
    work.Discard();
    FreeEntryList(&all);
    WipePasswords();
  };
  if (frame::Status() != frame::kStatusOk || !all.first) return finish();
  if (!work.Begin(path, frame::ReplaceKind::Archive, kWorkExtension)) return finish();
  win::HANDLE out = work.Handle();
  in = frame::ArcOpenFile(path, "r");
  if (in == win::INVALID_HANDLE_VALUE) {
    frame::SetStatus(frame::kStatusAccessDenied);
    return finish();
  }
  if (!SeekTo(in, 0) || !CopyBytes(in, out, r.markerOffset, 6000)) return finish();
  VeilorMainHeader m;
  if (!ReadExact(in, &m, kMainHeaderSize)) {
    frame::SetStatus(frame::kStatusAccessDenied);
    return finish();
  }
  // The flag says what the headers are afterwards, so that the result opens.
  m.flags = lock ? (m.flags | 1u) : (m.flags & ~1u);
  if (!WriteExact(out, &m, kMainHeaderSize)) {
    frame::SetStatus(frame::kStatusDiskFull);
    return finish();
  }
  for (const ArcEntryRecord* rec = all.first; rec && frame::Status() == frame::kStatusOk; rec = rec->next) {
    unsigned char stored[kEntryHeaderSize];
    if (!SeekTo(in, rec->headerOffset) || !ReadExact(in, stored, kEntryHeaderSize)) {
      frame::SetStatus(frame::kStatusAccessDenied);
      return finish();
    }
    VeilorEntryHeader plain;
    if (!r.headerEncryption) {
      std::memcpy(&plain, stored, kEntryHeaderSize);
    } else if (!DecipherHeader(stored, plain)) {
      if (frame::Status() == frame::kStatusOk) frame::SetStatus(frame::kStatusBadPassword);
      return finish();
    }
    if (lock) EncipherHeader(plain, r.headWritePassword);
    if (!WriteExact(out, &plain, kEntryHeaderSize)) {
      frame::SetStatus(frame::kStatusDiskFull);
      return finish();
    }
    if (!CopyBytes(in, out, rec->packedSize, 16000)) return finish();
  }
  win::CloseHandle(in);
  in = win::INVALID_HANDLE_VALUE;
  if (frame::Status() == frame::kStatusOk) work.Commit();
  finish();
}

}  // namespace custra
