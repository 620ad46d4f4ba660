// The shared part of the self-extractor head programs: small 32-bit Windows programs without
// the C++ library. The head finds its trailer behind its own image, undoes the scramble,
// checks the stamp, joins the pieces of a volume set, shows its dialog with the texts of the
// trailer and hands every entry of the archive behind it to the format's extractor
// (ExtractAll, one a head program), which writes through the Sink.
#pragma once
#include <stdint.h>

#include "box/sfx_layout.h"

namespace head {

// A text of the trailer's text block (ANSI).
const char* Text(int slot);

// The self-extractor file (or its joined pieces), read at absolute positions.
class Archive {
 public:
  void* handle = nullptr;
  uint32_t size = 0;   // the whole file
  uint32_t start = 0;  // the first byte behind the trailer and the marker block
  uint32_t position = 0;
  bool Seek(uint32_t at);
  // Bytes read (0 at the end), -1 on failure.
  int Read(void* buffer, uint32_t count);
  bool ReadAt(uint32_t at, void* buffer, uint32_t count);
};

struct Entry {
  const char* name;     // ANSI, '\' or '/' between folders
  uint32_t size;
  uint32_t dosStamp;    // date in the high, time in the low 16 bits; 0: now
  uint32_t attributes;  // DOS attributes
  bool folder;
};

enum class Answer { kWrite, kSkip, kCancel };

// Where an extractor writes.
class Sink {
 public:
  // Before each entry: a folder is made at once (kSkip then), a file is opened for Write.
  Answer Begin(const Entry& e);
  // False stops the entry: the disk is full, or the user cancelled (Failure() tells).
  bool Write(const void* data, uint32_t count);
  // After an entry's data: the file in its place, or (ok false) the partial file removed.
  void End(bool ok);
  // The password for enciphered entries, asked once (again: it was wrong, ask anew). False:
  // the user gave none. Two are kept apart: 0 the data's, 1 the entry headers'.
  bool Password(char* out, uint32_t size, bool again, int which = 0);
  // The text slot of a failure that Write met (kDiskFull, kCancelled, kReadWriteError).
  int Failure() const { return failure_; }
  uint32_t Files() const { return files_; }

  // Set up by the head.
  char folder[264] = {};
  bool overwriteAll = false;
  Archive* archive = nullptr;

 private:
  int failure_ = 0;
  uint32_t files_ = 0;
  void* out_ = nullptr;
  uint32_t dosStamp_ = 0;
  uint32_t attributes_ = 0;
  char target_[264] = {};
  char temp_[264] = {};
  char password_[2][256] = {};
  bool havePassword_[2] = {};
};

// The answer of ExtractAll: kDone, or the text slot of the failure (kBadData,
// kChecksumError, kBadPassword, kReadWriteError, kNoMemory, kCancelled, kDiskFull).
constexpr int kDone = -1;

// Defined by each head program.
int ExtractAll(Archive& archive, Sink& sink);

// Small helpers of the head programs (no C library beyond msvcrt's basics).
uint32_t Crc32(uint32_t crc, const void* data, uint32_t length);
void CopyText(char* out, uint32_t size, const char* text);

}  // namespace head
