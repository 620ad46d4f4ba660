// ResizeFile: a finished self-extractor cut into pieces of a volume set.
#include <cstring>
#include <memory>
#include <new>

#include "box.h"
#include "frame/frame.h"
#include "platform/win_crt.h"
#include "platform/win_files.h"
#include "platform/win_time.h"

namespace sfxbox {

namespace {

constexpr std::uint32_t kBuffer = 65536;
constexpr std::uint32_t kMarkerSearch = 204800;
constexpr std::uint32_t kMarker = sfxtrailer::kMarkerBlockSize;

constexpr std::uint16_t kOk = 0;
constexpr std::uint16_t kAccess = 5;
constexpr std::uint16_t kNoMemory = 8;
constexpr std::uint16_t kShortWrite = 101;
constexpr std::uint16_t kCancelled = 2926;
constexpr std::uint16_t kBadPieceSize = 9963;
constexpr std::uint16_t kNoMarker = 9973;
constexpr std::uint16_t kTooLarge = 9977;

struct File {
  win::HANDLE h = win::INVALID_HANDLE_VALUE;
  ~File() { Close(); }
  void Close() {
    if (h != win::INVALID_HANDLE_VALUE) win::CloseHandle(h);
    h = win::INVALID_HANDLE_VALUE;
  }
  bool Read(void* buffer, std::uint32_t n) {
    win::DWORD done = 0;
    return win::ReadFile(h, buffer, n, &done, nullptr) && done == n;
  }
  bool Write(const void* buffer, std::uint32_t n) {
    win::DWORD done = 0;
    return win::WriteFile(h, buffer, n, &done, nullptr) && done == n;
  }
  bool Seek(std::uint64_t at) {
    win::LARGE_INTEGER to{};
    to.QuadPart = static_cast<std::int64_t>(at);
    return win::SetFilePointerEx(h, to, nullptr, win::FILE_BEGIN) != 0;
  }
};

// Drive, folder and name of the target without its extension.
void PieceBase(const char* target, char* out) {
  std::strcpy(out, target);
  char* dot = std::strrchr(out, '.');
  char* sep = std::strrchr(out, '\\');
  char* slash = std::strrchr(out, '/');
  if (slash && (!sep || slash > sep)) sep = slash;
  if (dot && (!sep || dot > sep)) *dot = '\0';
}

void NowFileTime(win::FILETIME* t) { win::GetSystemTimeAsFileTime(t); }

}  // namespace

std::uint16_t CutIntoPieces(const char* source, const char* target, std::uint32_t pieceSize,
                            const Callbacks& cb, const std::uint32_t* knownMarkers, int known) {
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kMarkerSearch]);
  if (!buffer) return kNoMemory;
  if (!source || !target || std::strlen(target) > frame::kMaxPath) return kAccess;
  char base[frame::kPathSize + 12];
  PieceBase(target, base);
  if (std::strlen(base) + 8 > frame::kMaxPath) return kBadPieceSize;

  File src;
  src.h = win::CreateFileA(source, win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                           win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (src.h == win::INVALID_HANDLE_VALUE) return kAccess;
  win::LARGE_INTEGER size64{};
  if (!win::GetFileSizeEx(src.h, &size64) || size64.QuadPart < 0) return kNoMarker;
  const std::uint64_t size = static_cast<std::uint64_t>(size64.QuadPart);
  if (size > frame::kMax32BitSize) return kTooLarge;

  // The marker block: at a known head's offset, else the first "ICE!" of the search range.
  std::uint32_t m = 0xFFFFFFFFu;
  for (int i = 0; i < known && m == 0xFFFFFFFFu; ++i) {
    std::uint8_t probe[4];
    if (knownMarkers[i] + static_cast<std::uint64_t>(kMarker) <= size && src.Seek(knownMarkers[i]) &&
        src.Read(probe, 4) && sfxlayout::IsMarker(probe))
      m = knownMarkers[i];
  }
  if (m == 0xFFFFFFFFu) {
    std::uint32_t r = size < kMarkerSearch ? static_cast<std::uint32_t>(size) : kMarkerSearch;
    if (r <= kMarker || !src.Seek(0) || !src.Read(buffer.get(), r)) return kNoMarker;
    for (std::uint32_t i = 0; i + kMarker < r; ++i)
      if (sfxlayout::IsMarker(buffer.get() + i)) {
        m = i;
        break;
      }
    if (m == 0xFFFFFFFFu) return kNoMarker;
  }
  const std::uint64_t headPart = static_cast<std::uint64_t>(m) + kMarker;
  if (pieceSize <= headPart && size > pieceSize) return kBadPieceSize;
  std::uint64_t p = pieceSize;
  std::uint32_t pieces = 1;
  if (size <= p) {
    p = size;
  } else {
    std::uint64_t n = (size - kMarker + (p - kMarker) - 1) / (p - kMarker);
    if (n > 0xFFFFu * 16ull) return kBadPieceSize;
    pieces = static_cast<std::uint32_t>(n);
  }
  std::uint64_t left = size + static_cast<std::uint64_t>(pieces - 1) * kMarker;

  win::FILETIME now{};
  NowFileTime(&now);
  {
    // Seconds since 1601 seed the set number.
    std::uint64_t t = (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    win::srand(static_cast<unsigned>(t / 10000000ull));
  }
  std::uint8_t marker[kMarker] = {};
  std::memcpy(marker, sfxlayout::kMarker, 4);
  sfxlayout::Put32(marker + sfxlayout::kMarkerSet, static_cast<std::uint32_t>(win::rand()));
  sfxlayout::Put32(marker + sfxlayout::kMarkerPieces, pieces);
  sfxlayout::Put32(marker + sfxlayout::kMarkerOne, 1);

  if (!src.Seek(0)) return kAccess;
  for (std::uint32_t k = 1; k <= pieces; ++k) {
    char path[frame::kPathSize + 12];
    char ext[12];
    sfxlayout::PieceExtension(k, ext);
    std::strcpy(path, base);
    std::strcat(path, ext);
    const std::uint32_t thisPiece = static_cast<std::uint32_t>(p);
    if (cb.nextDisk && cb.nextDisk(cb.nextDiskUser, path, thisPiece, static_cast<int>(k),
                                   static_cast<int>(pieces)) != 0)
      return kCancelled;
    path[frame::kMaxPath] = '\0';
    if (cb.fileName) cb.fileName(cb.fileNameUser, path, path);
    win::WIN32_FIND_DATAA existing{};
    win::HANDLE find = win::FindFirstFileA(path, &existing);
    if (find != win::INVALID_HANDLE_VALUE) {
      win::FindClose(find);
      win::WIN32_FIND_DATAA fresh{};
      fresh.dwFileAttributes = win::FILE_ATTRIBUTE_NORMAL;
      fresh.ftCreationTime = fresh.ftLastAccessTime = fresh.ftLastWriteTime = now;
      fresh.nFileSizeLow = thisPiece;
      std::size_t n = std::strlen(path);
      if (n >= sizeof fresh.cFileName) n = sizeof fresh.cFileName - 1;
      std::memcpy(fresh.cFileName, path, n);
      if (cb.replace && cb.replace(cb.replaceUser, &existing, &fresh) != 0) return kCancelled;
    }
    File out;
    if (!frame::CreateOutputFile(&out.h, path)) {
      out.h = win::INVALID_HANDLE_VALUE;
      return kAccess;
    }
    std::uint64_t inPiece = 0;
    std::uint16_t status = kOk;
    if (k == 1) {
      for (std::uint64_t copied = 0; copied < headPart && status == kOk;) {
        std::uint32_t n = headPart - copied < kBuffer ? static_cast<std::uint32_t>(headPart - copied)
                                                      : kBuffer;
        if (!src.Read(buffer.get(), n))
          status = kAccess;
        else if (!out.Write(buffer.get(), n))
          status = kShortWrite;
        copied += n;
      }
      inPiece = headPart;
    } else {
      if (!out.Write(marker, kMarker)) status = kShortWrite;
      inPiece = kMarker;
    }
    std::uint32_t crc = 0xFFFFFFFFu;
    while (status == kOk && inPiece < p) {
      std::uint32_t n = p - inPiece < kBuffer ? static_cast<std::uint32_t>(p - inPiece) : kBuffer;
      if (!src.Read(buffer.get(), n)) {
        status = kAccess;
        break;
      }
      inPiece += n;
      int percent = static_cast<int>(inPiece * 100 / p);
      if (cb.sfxProgress) {
        if (cb.sfxProgress(cb.sfxProgressUser, percent, static_cast<int>(k)) == 0)
          status = kCancelled;
        else if (cb.progress && cb.progress(cb.progressUser, percent, static_cast<int>(n)) == 0)
          status = kCancelled;
      }
      if (status != kOk) break;
      if (!out.Write(buffer.get(), n)) {
        status = kShortWrite;
        break;
      }
      crc = frame::UpdateCrc32(crc, buffer.get(), n);
    }
    if (status != kOk) return status;
    sfxlayout::Put32(marker + sfxlayout::kMarkerPiece, k);
    sfxlayout::Put32(marker + sfxlayout::kMarkerDataBytes,
                     static_cast<std::uint32_t>(p - (k == 1 ? headPart : kMarker)));
    sfxlayout::Put32(marker + sfxlayout::kMarkerCrc, ~crc);
    if (!out.Seek(k == 1 ? m : 0) || !out.Write(marker, kMarker)) return kAccess;
    out.Close();
    left -= p;
    if (left < p) p = left;
  }
  return kOk;
}

}  // namespace sfxbox
