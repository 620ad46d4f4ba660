// Packed-data input of one entry: reads its packed bytes from the archive, switches to the
// next volume when the entry continues there, and deciphers.
#pragma once
#include <cstdint>

#include "rar_crypt.h"
#include "rar_reader.h"
#include "rar_unpack.h"

namespace rar {

class EntryInput : public PackedSource {
 public:
  // cipherVersion: 0 none, 15, or 20 and more.
  void Start(RarFile* file, std::uint32_t packedSize, bool continues, int cipherVersion,
             RarCipher* cipher);
  int Read(std::uint8_t* buffer, int count) override;

  // Called when the part in this volume is used up and the entry continues. Sets the new
  // file and part size with Continue(); false stops the entry.
  virtual bool SwitchToNextVolume() { return false; }
  void Continue(RarFile* file, std::uint32_t packedSize, bool continues);

  bool readFailed = false;

 private:
  RarFile* file_ = nullptr;
  std::uint32_t remaining_ = 0;
  bool continues_ = false;
  int cipherVersion_ = 0;
  RarCipher* cipher_ = nullptr;
};

}  // namespace rar
