// Writing new containers and adding to existing ones through a work file.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "container_write.h"
#include "custra_core.h"
#include "packer.h"
#include "platform/win_codepage.h"
#include "platform/win_files.h"

namespace custra {

namespace {

std::string NodeText(const FileMaskNode* n, bool withFolder) {
  std::string s = withFolder && n->folder ? n->folder : "";
  s += n->name;
  if (n->extension[0]) {
    s += '.';
    s += n->extension;
  }
  return s;
}

// Stores the source's data unpacked: initial-value block, then 32,512-byte pieces, the last
// padded to whole cipher blocks.
bool StoreData(win::HANDLE source, std::uint32_t size, win::HANDLE out, const char* password,
               std::int32_t kind, std::uint32_t* packed) {
  PackedIo& io = Io();
  CipherSetEncryptKey(Keys(), password, kind);
  io.dataCrc = 0xFFFFFFFFu;
  std::uint32_t written = 0;
  if (IsChainedKind(kind)) {
    std::uint8_t iv[8];
    CipherMakeIvBlock(Keys(), iv, kind);
    if (!WriteExact(out, iv, 8)) {
      frame::SetStatus(frame::kStatusDiskFull);
      return false;
    }
    written = 8;
  }
  std::vector<std::uint8_t> buffer(kStoredPiece);
  std::uint64_t done = 0;
  for (;;) {
    std::int32_t n = frame::ArcReadFile(buffer.data(), kStoredPiece, source);
    if (n < 0) {
      frame::SetStatus(frame::kStatusAccessDenied);
      return false;
    }
    if (n == 0) break;
    io.dataCrc = DataCrc32(io.dataCrc, buffer.data(), static_cast<std::size_t>(n));
    std::uint32_t length = static_cast<std::uint32_t>(n);
    if (length < kStoredPiece) {
      std::uint32_t padded = (length + 7) & ~7u;
      std::memset(buffer.data() + length, 0, padded - length);
      length = padded;
    }
    if (kind != kCipherNone) CipherEncryptBuffer(Keys(), buffer.data(), length, kind);
    if (!WriteExact(out, buffer.data(), length)) {
      frame::SetStatus(frame::kStatusDiskFull);
      return false;
    }
    written += length;
    done += static_cast<std::uint32_t>(n);
    std::int32_t percent = size ? static_cast<std::int32_t>(done * 100 / size) : 100;
    if (!CallProgress(percent, 0)) return false;
    if (static_cast<std::uint32_t>(n) < kStoredPiece) break;
  }
  *packed = written;
  return true;
}

}  // namespace

bool WriteCipherStream(win::HANDLE source, std::uint32_t size, win::HANDLE out, const char* password,
                       std::int32_t kind, Packer& packer, std::uint32_t* packedSize,
                       std::uint32_t* crc) {
  PackedIo& io = Io();
  std::uint64_t start = 0;
  if (!TellPos(out, &start)) {
    frame::SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  HandleSource in(source);
  HandleSink sink(out);
  io.source = &in;
  io.output = &sink;
  io.dataCrc = 0xFFFFFFFFu;
  io.ResetPackBuffer();
  io.SetPackStream(size, kind);
  CipherSetEncryptKey(Keys(), password, kind);
  packer.PackFile(io);
  io.source = nullptr;
  io.output = nullptr;
  if (frame::Status() != frame::kStatusOk) return false;
  std::uint32_t packed = io.packedWritten();
  if (io.overflow()) {
    // Packing did not make the data smaller: store them instead.
    if (!SeekTo(source, 0) || !SeekTo(out, start)) {
      frame::SetStatus(frame::kStatusAccessDenied);
      return false;
    }
    if (!StoreData(source, size, out, password, kind, &packed)) return false;
  }
  *packedSize = packed;
  *crc = ~io.dataCrc;
  // Drops what an abandoned packing attempt left behind the data.
  if (!SeekTo(out, start + packed) || !win::SetEndOfFile(out)) {
    frame::SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  return true;
}

bool StoredEntryName(const char* nameToStore, char* out) {
  std::string name = nameToStore ? nameToStore : "";
  if (name.size() >= 2 && name[0] == '\\' && name[1] == '\\') {
    std::string rest(name.size() + 1, '\0');
    frame::StripUncRoot(name.c_str(), rest.data());
    name = rest.c_str();
    if (!name.empty() && name[0] == '\\') name.erase(0, 1);
  } else {
    if (!name.empty() && name[0] == '\\') name.erase(0, 1);
    if (name.size() >= 2 && name[1] == ':') name.erase(0, std::min<std::size_t>(3, name.size()));
    if (name.size() >= 2 && name[0] == '.' && name[1] == '.')
      name.erase(0, std::min<std::size_t>(3, name.size()));
  }
  const char* rel = frame::Settings().relativePath;
  if (rel[0]) name = std::string(rel) + "\\" + name;
  if (frame::OptionOn(arOptNoInputPath)) {
    std::size_t cut = name.find_last_of("\\:");
    if (cut != std::string::npos) name.erase(0, cut + 1);
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot + 1 == name.size()) name.pop_back();
  }
  if (name.empty() || name.size() > 255) return false;
  win::CharToOemBuffA(name.c_str(), out, static_cast<win::DWORD>(name.size()));
  out[name.size()] = '\0';
  return true;
}

bool WriteEntryHeader(win::HANDLE out, VeilorEntryHeader header, const char* storedName) {
  RunState& r = Run();
  header.cipherKind = r.cipherKind;
  header.check = 0;
  header.version = kFormatVersion;
  header.headerSize = kEntryHeaderSize;
  header.versionNeeded = kVersionNeeded;
  std::memset(header.reserved12, 0, sizeof header.reserved12);
  std::memset(header.reserved368, 0, sizeof header.reserved368);
  std::memset(header.name, 0, sizeof header.name);
  std::strcpy(header.name, storedName);
  header.check = EntryHeaderCheck(header);
  if (r.headerEncryption) EncipherHeader(header, r.headWritePassword);
  if (!WriteExact(out, &header, kEntryHeaderSize)) {
    frame::SetStatus(frame::kStatusDiskFull);
    return false;
  }
  return true;
}

bool WriteEntry(win::HANDLE out, const char* sourcePath, const char* nameToStore, Packer& packer) {
  RunState& r = Run();
  char stored[256];
  if (!StoredEntryName(nameToStore, stored)) {
    frame::SetStatus(kStatusNameTooLong);
    return false;
  }
  win::DWORD attributes = 0;
  frame::ArcGetAttributes(sourcePath, &attributes);
  win::HANDLE src = frame::DirectoryExists(sourcePath) ? win::INVALID_HANDLE_VALUE
                                                       : frame::ArcOpenFile(sourcePath, "r");
  if (src == win::INVALID_HANDLE_VALUE) {
    // A file that is there but cannot be read fails the run, as in the other writers; only a
    // missing one (or a folder) may be left out through the skip question.
    if (frame::FileExists(sourcePath)) {
      frame::SetStatus(frame::kStatusAccessDenied);
      return false;
    }
    return frame::AskSkipFile(sourcePath);
  }
  struct Closer {
    win::HANDLE h;
    ~Closer() { win::CloseHandle(h); }
  } closer{src};
  std::uint32_t stamp = 0;
  std::uint64_t length = 0;
  if (frame::ArcGetFileDosStamp(src, &stamp) != 0 || !FileSize64(src, &length)) {
    frame::SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  // Sizes are 32-bit fields; a stored copy adds up to 15 bytes.
  if (length > 0xFFFFFFFFull - 16) {
    frame::SetStatus(frame::kStatusTooLarge);
    return false;
  }
  VeilorEntryHeader header{};
  header.dosStamp = stamp;
  header.attributes = attributes;
  if (length == 0) return WriteEntryHeader(out, header, stored);
  std::uint64_t p0 = 0;
  if (!TellPos(out, &p0) || !WriteEntryHeader(out, header, stored)) {
    if (frame::Status() == frame::kStatusOk) frame::SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  std::uint32_t packed = 0, crc = 0;
  if (!WriteCipherStream(src, static_cast<std::uint32_t>(length), out, r.dataPassword, r.cipherKind,
                         packer, &packed, &crc))
    return false;
  header.crc32 = crc;
  header.packedSize = packed;
  header.size = static_cast<std::uint32_t>(length);
  if (!SeekTo(out, p0) || !WriteEntryHeader(out, header, stored) ||
      !SeekTo(out, p0 + kEntryHeaderSize + packed)) {
    if (frame::Status() == frame::kStatusOk) frame::SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  return true;
}

bool WriteMainHeader(win::HANDLE out) {
  VeilorMainHeader m{};
  std::memcpy(m.marker, kMarker, sizeof kMarker);
  m.magic = kMagic;
  m.version = kFormatVersion;
  m.flags = Run().headerEncryption ? 1 : 0;
  m.length = 24;
  if (!WriteExact(out, &m, kMainHeaderSize)) {
    frame::SetStatus(frame::kStatusDiskFull);
    return false;
  }
  return true;
}

bool BuildAddList(const FileMaskList* masks, FileMaskList* addList) {
  addList->first = addList->last = nullptr;
  if (masks)
    for (const FileMaskNode* n = masks->first; n; n = n->next) {
      if (!n->name[0] || n->name[0] == '*') continue;
      char folder[frame::kPathSize] = "";
      if (n->folder && !frame::AddBackslash(n->folder, folder)) folder[0] = '\0';
      std::string text = std::string(folder) + NodeText(n, false);
      if (!frame::AddFileMaskNode(text.c_str(), addList, 0)) {
        if (frame::Status() == frame::kStatusOk) frame::SetStatus(frame::kStatusNoMemory);
        frame::FreeMaskList(addList);
        return false;
      }
    }
  if (!addList->first) {
    frame::SetStatus(kStatusNothingToAdd);
    return false;
  }
  return true;
}

bool AddListPaths(const FileMaskNode* n, std::string& source, std::string& nameToStore) {
  nameToStore = NodeText(n, true);
  const char* input = frame::Settings().inputPath;
  source = (frame::OptionOn(arOptNoInputPath) || !input[0]) ? nameToStore : std::string(input) + nameToStore;
  return source.size() <= frame::kMaxPath;
}

bool WriteAddListEntries(win::HANDLE out, const FileMaskList& addList, const FileMaskList* keep,
                         Packer& packer, int* handled) {
  for (const FileMaskNode* n = addList.first; n; n = n->next) {
    std::string source, name;
    if (!AddListPaths(n, source, name)) {
      frame::SetStatus(kStatusNameTooLong);
      return false;
    }
    if (keep && keep->first && frame::FindMaskForEntry(name.c_str(), keep, nullptr)) continue;
    if (handled) ++*handled;
    const frame::CallbackSet& c = frame::State().callbacks;
    if (c.fileName) c.fileName(c.fileNameUser, source.c_str(), ("\\" + name).c_str());
    if (!WriteEntry(out, source.c_str(), name.c_str(), packer)) return false;
    if (frame::Status() != frame::kStatusOk) return false;
  }
  return true;
}

bool CheckWritePasswords() {
  RunState& r = Run();
  if (!r.dataPassword[0] || (r.headerEncryption && !r.headWritePassword[0])) {
    frame::SetStatus(kStatusEmptyPassword);
    return false;
  }
  // Another kind would write the data as they are under a header that says enciphered.
  if (r.cipherKind != kCipherDes && r.cipherKind != kCipherTripleDes && r.cipherKind != kCipherIdea) {
    frame::SetStatus(kStatusBadVersion);
    return false;
  }
  return true;
}

namespace {

// A new container at path from the masks, behind a waiting self-extractor head when there is
// one; handled counts the add-list nodes handled (files passed over included).
bool WriteContainerFile(const char* path, FileMaskList* masks, int* handled) {
  FileMaskList addList{};
  if (!BuildAddList(masks, &addList)) return false;
  frame::FileReplacement out;
  if (!out.Begin(path, frame::ReplaceKind::NewArchive, kWorkExtension)) {
    frame::FreeMaskList(&addList);
    return false;
  }
  auto packer = std::make_unique<Packer>();
  bool ok = Io().AllocPackBuffer() && packer->AllocCodeBuffers() && frame::WriteSfxHead(out.Handle()) &&
            WriteMainHeader(out.Handle()) &&
            WriteAddListEntries(out.Handle(), addList, nullptr, *packer, handled);
  packer->FreeCodeBuffers();
  Io().FreeOutputBuffer();
  frame::FreeMaskList(&addList);
  return ok && frame::Status() == frame::kStatusOk && out.Commit();
}

// The head container's program in front of the container, the trailer stamped, and for a
// volume size the result cut into pieces by the head container.
void WriteSelfExtractor(FileMaskList* masks) {
  RunState& r = Run();
  char target[frame::kPathSize];
  std::strcpy(target, r.containerPath);
  frame::SfxJob job;
  job.container = "CUSTBOX32.ZZL";
  job.kind = 1;
  job.allCallbacks = true;
  job.alwaysStamp = true;
  job.user = masks;
  job.write = [](const char* work, void* user) {
    int handled = 0;
    if (WriteContainerFile(work, static_cast<FileMaskList*>(user), &handled))
      frame::SetSfxEntryCount(handled);
  };
  frame::RunSfxJob(job, target, &r.settings.sfx);
  frame::FreeMaskList(masks);
  r.newContainer = false;
  SetContainerPath(target);
}

void WriteNewContainer(FileMaskList* masks) {
  RunState& r = Run();
  if (r.settings.selfExtractor == 1) return WriteSelfExtractor(masks);
  if (!WriteContainerFile(r.containerPath, masks, nullptr)) return;
  // Later calls of the run see the container it now is.
  r.newContainer = false;
  win::HANDLE h = frame::ArcOpenFile(r.containerPath, "r");
  if (h != win::INVALID_HANDLE_VALUE) {
    if (FindMainHeader(h)) FindFirstEntryHeader(h);
    win::CloseHandle(h);
  }
  frame::SetStatus(frame::kStatusOk);
}

void UpdateContainer(FileMaskList* masks) {
  RunState& r = Run();
  FileMaskList addList{};
  if (!BuildAddList(masks, &addList)) return;
  FileMaskList keep{};
  ArcFileList all{};
  frame::FileReplacement out;
  win::HANDLE in = win::INVALID_HANDLE_VALUE;
  auto finish = [&]() {
    if (frame::IsOpenHandle(in)) win::CloseHandle(in);
    out.Discard();
    FreeEntryList(&all);
    frame::FreeMaskList(&keep);
    frame::FreeMaskList(&addList);
  };
  if (!out.Begin(r.containerPath, frame::ReplaceKind::Archive, kWorkExtension)) return finish();
  {
    FileMaskList everything{};
    frame::AddFileMaskNode("*.*", &everything, 0);
    BuildEntryList(&all, &everything);
    frame::FreeMaskList(&everything);
  }
  if (frame::Status() != frame::kStatusOk && frame::Status() != kStatusNoMatch) return finish();
  frame::SetStatus(frame::kStatusOk);
  in = frame::ArcOpenFile(r.containerPath, "r");
  if (in == win::INVALID_HANDLE_VALUE) {
    frame::SetStatus(frame::kStatusAccessDenied);
    return finish();
  }
  if (!SeekTo(in, 0) || !CopyBytes(in, out.Handle(), r.markerOffset + kMainHeaderSize, 6000)) return finish();
  for (ArcEntryRecord* rec = all.first; rec && frame::Status() == frame::kStatusOk; rec = rec->next) {
    char arcName[frame::kPathSize], source[frame::kPathSize];
    bool copy = true;
    if (frame::FindMaskPathsForEntry(rec->name, &addList, arcName, source)) {
      int answer = frame::ConfirmReplaceEntry(rec, rec->name);
      if (answer == 2) {
        frame::SetStatus(frame::kStatusCancelled);
        return finish();
      }
      if (answer == 1) {
        if (!frame::AddFileMaskNode(rec->name, &keep, 0)) return finish();
      } else {
        copy = false;
      }
    }
    if (copy && (!SeekTo(in, rec->headerOffset) ||
                 !CopyBytes(in, out.Handle(), kEntryHeaderSize + static_cast<std::uint64_t>(rec->packedSize), 16000)))
      return finish();
  }
  win::CloseHandle(in);
  in = win::INVALID_HANDLE_VALUE;
  if (frame::Status() != frame::kStatusOk) return finish();
  auto packer = std::make_unique<Packer>();
  bool ok = Io().AllocPackBuffer() && packer->AllocCodeBuffers() &&
            WriteAddListEntries(out.Handle(), addList, &keep, *packer, nullptr);
  packer->FreeCodeBuffers();
  Io().FreeOutputBuffer();
  if (ok && frame::Status() == frame::kStatusOk && out.Commit()) {
    // Bytes between the main header and the first entry are gone now.
    win::HANDLE h = frame::ArcOpenFile(r.containerPath, "r");
    if (h != win::INVALID_HANDLE_VALUE) {
      ArchiveStatus keepStatus = frame::Status();
      if (FindMainHeader(h)) FindFirstEntryHeader(h);
      frame::SetStatus(keepStatus);
      win::CloseHandle(h);
    }
  }
  finish();
}

}  // namespace

bool CreateContainer(const char* path, const HidSettings* settings) {
  RunState& r = Run();
  frame::SetStatus(frame::kStatusOk);
  ResetRun(settings);
  frame::ResetCallbacks();
  if (!settings || !CheckWritePasswords()) {
    WipePasswords();
    return false;
  }
  if (!path || !*path || std::strlen(path) > frame::kMaxPath) {
    frame::SetStatus(frame::kStatusAccessDenied);
    WipePasswords();
    return false;
  }
  if (frame::PathExists(path)) {
    frame::SetStatus(frame::kStatusAccessDenied);
    WipePasswords();
    return false;
  }
  SetContainerPath(path);
  r.newContainer = true;
  r.settings = *settings;
  return true;
}

void CompressMaskList(FileMaskList* masks) {
  if (frame::Status() != frame::kStatusOk) return;
  RunState& r = Run();
  if (!r.containerPath[0]) {
    frame::SetStatus(frame::kStatusNotFound);
    return;
  }
  // New headers of an existing locked container go under the head password that opened it,
  // so that all its headers open with one password.
  if (!r.newContainer && r.headerEncryption && r.headReadPassword[0])
    CopyPassword(r.headWritePassword, r.headReadPassword);
  if (!CheckWritePasswords()) return;
  if (r.newContainer)
    WriteNewContainer(masks);
  else
    UpdateContainer(masks);
}

}  // namespace custra
