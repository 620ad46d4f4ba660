// The file layer of the TAR, UU and GZIP engines: a file through the Win32 calls with 64-bit
// positions, buffered byte reading and buffered writing (text mode writes each '\n' as CR LF).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "frame/byte_stream.h"
#include "platform/win_types.h"

namespace frame {

class StreamFile : public ByteSource, public ByteSink {
 public:
  StreamFile() = default;
  ~StreamFile() override { Close(); }
  StreamFile(const StreamFile&) = delete;
  StreamFile& operator=(const StreamFile&) = delete;

  // An existing file for reading (shared for reading).
  bool OpenRead(const char* path);
  // Writes through a handle that stays the caller's (a FileReplacement's): Close flushes and
  // leaves it open.
  void Attach(win::HANDLE h, bool text = false);
  bool IsOpen() const;
  win::HANDLE Handle() const { return h_; }
  // Flushes what is buffered and lets go of the file. False when buffered bytes could not be
  // written.
  bool Close();

  std::int64_t Read(void* buffer, std::int64_t count) override;
  bool Seek(std::int64_t position) override;
  std::int64_t Tell() override;
  std::int64_t Size() override;
  // One byte, or -1 at the end and on a read error (ReadFailed tells them apart).
  int Get();
  bool ReadFailed() const { return readError_; }
  // Bytes taken from the file by Get and Read since it was opened.
  std::int64_t Consumed() const { return consumed_; }

  bool Write(const void* data, std::size_t count) override;
  bool Write(const std::string& text) { return Write(text.data(), text.size()); }
  bool Flush();
  // Status for the first write that failed: 101 (fewer bytes written than asked, the disk
  // full) or 0.
  std::uint16_t WriteStatus() const { return writeFailed_ ? 101 : 0; }

 private:
  static constexpr std::size_t kBuffer = 65536;
  static constexpr std::size_t kDirect = 4096;  // binary pieces from this size, not copied
  bool Fill();
  bool WriteThrough(const char* data, std::size_t count);
  void DropInput();

  win::HANDLE h_ = nullptr;
  bool owned_ = false;
  bool text_ = false;
  bool writeFailed_ = false;
  bool readError_ = false;
  std::unique_ptr<unsigned char[]> in_;
  std::size_t inLen_ = 0, inPos_ = 0;
  std::string out_;
  std::int64_t consumed_ = 0;
};

}  // namespace frame
