#include "rar_input.h"

namespace rar {

void EntryInput::Start(RarFile* file, std::uint32_t packedSize, bool continues,
                       int cipherVersion, RarCipher* cipher) {
  file_ = file;
  remaining_ = packedSize;
  continues_ = continues;
  cipherVersion_ = cipherVersion;
  cipher_ = cipher;
  readFailed = false;
}

void EntryInput::Continue(RarFile* file, std::uint32_t packedSize, bool continues) {
  file_ = file;
  remaining_ = packedSize;
  continues_ = continues;
}

int EntryInput::Read(std::uint8_t* buffer, int count) {
  int done = 0;
  while (done < count) {
    int want = count - done;
    if (static_cast<std::uint32_t>(want) > remaining_) want = static_cast<int>(remaining_);
    int n = want > 0 ? file_->Read(buffer + done, want) : 0;
    if (n < 0) {
      readFailed = true;
      return -1;
    }
    remaining_ -= static_cast<std::uint32_t>(n);
    done += n;
    if (remaining_ == 0 && continues_) {
      if (!SwitchToNextVolume()) return -1;
      continue;
    }
    if (n < want || remaining_ == 0) break;
  }
  if (cipher_ != nullptr && cipherVersion_ != 0) {
    if (cipherVersion_ == 15) {
      cipher_->Rar15Crypt(buffer, static_cast<std::size_t>(done));
    } else {
      for (int i = 0; i + 16 <= done; i += 16) cipher_->Rar20DecryptBlock(buffer + i);
    }
  }
  return done;
}

}  // namespace rar
