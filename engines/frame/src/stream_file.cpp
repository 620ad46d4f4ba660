// The buffered file of the TAR, UU and GZIP engines.
#include "frame/stream_file.h"

#include <algorithm>
#include <cstring>

#include "frame/frame.h"
#include "platform/win_files.h"

namespace frame {

bool StreamFile::OpenRead(const char* path) {
  Close();
  h_ = win::CreateFileA(path, win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                        win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
  owned_ = true;
  text_ = false;
  return IsOpen();
}

void StreamFile::Attach(win::HANDLE h, bool text) {
  Close();
  h_ = h;
  owned_ = false;
  text_ = text;
}

bool StreamFile::IsOpen() const { return IsOpenHandle(h_); }

bool StreamFile::Close() {
  bool ok = Flush();
  if (owned_ && IsOpen()) win::CloseHandle(h_);
  h_ = nullptr;
  owned_ = false;
  DropInput();
  out_.clear();
  consumed_ = 0;
  readError_ = false;
  return ok;
}

void StreamFile::DropInput() { inLen_ = inPos_ = 0; }

bool StreamFile::Fill() {
  if (!in_) in_ = std::make_unique<unsigned char[]>(kBuffer);
  inLen_ = inPos_ = 0;
  win::DWORD done = 0;
  if (!IsOpen() || !win::ReadFile(h_, in_.get(), static_cast<win::DWORD>(kBuffer), &done, nullptr)) {
    readError_ = true;
    return false;
  }
  inLen_ = done;
  return done > 0;
}

int StreamFile::Get() {
  if (inPos_ == inLen_ && (!Flush() || !Fill())) return -1;
  ++consumed_;
  return in_[inPos_++];
}

std::int64_t StreamFile::Read(void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  if (!Flush()) return -1;
  auto* p = static_cast<unsigned char*>(buffer);
  std::int64_t total = 0;
  // What the byte reader has buffered first, then straight from the file.
  if (inPos_ < inLen_) {
    std::size_t n = static_cast<std::size_t>(
        std::min<std::int64_t>(count, static_cast<std::int64_t>(inLen_ - inPos_)));
    std::memcpy(p, in_.get() + inPos_, n);
    inPos_ += n;
    total += static_cast<std::int64_t>(n);
  }
  while (total < count) {
    std::int64_t want = count - total;
    win::DWORD piece = want > (1 << 30) ? (1u << 30) : static_cast<win::DWORD>(want);
    win::DWORD done = 0;
    if (!win::ReadFile(h_, p + total, piece, &done, nullptr)) {
      readError_ = true;
      return -1;
    }
    if (done == 0) break;
    total += done;
  }
  consumed_ += total;
  return total;
}

bool StreamFile::Seek(std::int64_t position) {
  if (position < 0 || !Flush()) return false;
  DropInput();
  win::LARGE_INTEGER d;
  d.QuadPart = position;
  return win::SetFilePointerEx(h_, d, nullptr, win::FILE_BEGIN) != 0;
}

std::int64_t StreamFile::Tell() {
  win::LARGE_INTEGER d, pos;
  d.QuadPart = 0;
  if (!win::SetFilePointerEx(h_, d, &pos, win::FILE_CURRENT)) return -1;
  return pos.QuadPart - static_cast<std::int64_t>(inLen_ - inPos_) +
         static_cast<std::int64_t>(out_.size());
}

std::int64_t StreamFile::Size() {
  if (!Flush()) return -1;
  win::LARGE_INTEGER s;
  return win::GetFileSizeEx(h_, &s) ? s.QuadPart : -1;
}

bool StreamFile::Write(const void* data, std::size_t count) {
  if (writeFailed_ || !IsOpen()) return false;
  if (inPos_ < inLen_) {
    // Writing after buffered reading goes on where the reader stands.
    if (!Seek(Tell())) return false;
  }
  auto* p = static_cast<const char*>(data);
  if (!text_) {
    // A large piece with nothing buffered before it goes to the file as it is.
    if (out_.empty() && count >= kDirect) return WriteThrough(p, count);
    out_.append(p, count);
  } else {
    // The runs between line ends in one piece each, CR before every LF.
    const char* const end = p + count;
    while (p < end) {
      const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      if (!lf) {
        out_.append(p, static_cast<std::size_t>(end - p));
        break;
      }
      out_.append(p, static_cast<std::size_t>(lf - p));
      out_.append("\r\n", 2);
      p = lf + 1;
    }
  }
  return out_.size() < kBuffer || Flush();
}

bool StreamFile::WriteThrough(const char* data, std::size_t count) {
  std::size_t at = 0;
  while (at < count) {
    win::DWORD done = 0;
    win::DWORD piece = static_cast<win::DWORD>(std::min<std::size_t>(count - at, 1u << 30));
    if (!win::WriteFile(h_, data + at, piece, &done, nullptr) || done != piece) {
      writeFailed_ = true;
      return false;
    }
    at += done;
  }
  return true;
}

bool StreamFile::Flush() {
  if (writeFailed_) return false;
  if (out_.empty()) return true;
  const bool ok = WriteThrough(out_.data(), out_.size());
  out_.clear();
  return ok;
}

}  // namespace frame
