// Counters, deciphering input buffer, decoder output paths and the stored-entry copy.
#include <array>
#include <cstring>

#include "zip_codec.h"
#include "zk_crc32.h"

namespace zkzip {

std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t length) {
  return zkcrc::Update(crc, data, length);
}

// Traditional ZIP encryption: three key registers, CRC steps and the key-stream byte.
static std::uint32_t CrcStep(std::uint32_t crc, std::uint8_t b) {
  return zkcrc::Update(crc, &b, 1);
}

void StepCipherKeys(CipherKeys& k, std::uint8_t plain) {
  k.key0 = CrcStep(k.key0, plain);
  k.key1 = (k.key1 + (k.key0 & 0xFF)) * 134775813u + 1;
  k.key2 = CrcStep(k.key2, static_cast<std::uint8_t>(k.key1 >> 24));
}

std::uint8_t CipherStreamByte(const CipherKeys& k) {
  std::uint32_t t = (k.key2 | 2) & 0xFFFF;
  return static_cast<std::uint8_t>((t * (t ^ 1)) >> 8);
}

void SeedCipherKeys(CipherKeys& k, const char* password) {
  k.key0 = 0x12345678u;
  k.key1 = 0x23456789u;
  k.key2 = 0x34567890u;
  for (const char* p = password; p && *p; ++p) StepCipherKeys(k, static_cast<std::uint8_t>(*p));
}

void EncryptBuffer(CipherKeys& k, std::uint8_t* buf, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t t = CipherStreamByte(k);
    StepCipherKeys(k, buf[i]);
    buf[i] ^= t;
  }
}

void DecryptBuffer(CipherKeys& k, std::uint8_t* buf, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t plain = buf[i] ^ CipherStreamByte(k);
    StepCipherKeys(k, plain);
    buf[i] = plain;
  }
}

bool CheckCryptHeader(CipherKeys& k, const char* password, const std::uint8_t header[12],
                      std::uint32_t checkValue) {
  SeedCipherKeys(k, password);
  std::uint8_t copy[12];
  std::memcpy(copy, header, 12);
  DecryptBuffer(k, copy, 12);
  return checkValue == 0 || copy[11] == static_cast<std::uint8_t>(checkValue >> 24);
}

ZipCodec::ZipCodec() : window_(new std::uint8_t[kWindowSize]()) {}

void ZipCodec::BeginEntry(std::uint32_t packedSize, std::uint32_t unpackedSize, bool encrypted) {
  counters = PackCounters{};
  lastStep = 0;
  counters.crc = 0xFFFFFFFFu;
  counters.bytesToRead = packedSize;
  counters.packedCount = packedSize;
  counters.bytesTotal = unpackedSize;
  encryptionOn = encrypted;
  if (encrypted) counters.packedCount = packedSize >= 12 ? packedSize - 12 : 0;
  EmptyInputBuffer();
}

bool ZipCodec::AllocInputBuffer() {
  input_.reset(new (std::nothrow) std::uint8_t[kInputBufferSize]());
  inputPos_ = -1;
  if (!input_) {
    status = kStatusNoMemory;
    return false;
  }
  return true;
}

void ZipCodec::FreeInputBuffer() {
  input_.reset();
  inputPos_ = -1;
}

bool ZipCodec::LoadInputBuffer() {
  std::uint32_t n = counters.bytesToRead;
  if (n == 0 || !input_) return false;
  if (n > kInputBufferSize) n = kInputBufferSize;
  int got = io.read ? io.read(io.user, input_.get(), n) : -1;
  if (got < 0 || static_cast<std::uint32_t>(got) < n) {
    status = kStatusAccess;
    counters.bytesToRead = 0;
    counters.packedCount = 0;
    return false;
  }
  counters.bytesToRead -= n;
  if (encryptionOn) DecryptBuffer(keys, input_.get(), n);
  inputPos_ = 0;
  return true;
}

void ZipCodec::ReportCodecProgress() {
  if (!io.progress) return;
  std::uint32_t done = counters.bytesDone;
  std::uint32_t total = counters.bytesTotal;
  while (done >= 0x1400000u) {
    done >>= 1;
    total >>= 1;
  }
  int percent = total == 0 ? 0 : static_cast<int>(done * 100u / total);
  if (io.progress(io.user, percent, static_cast<int>(lastStep)) == 0) status = kStatusCancelled;
}

void ZipCodec::WriteDecodedBytes(const std::uint8_t* buf, std::uint32_t count) {
  // Once stopped nothing more goes out; more than the declared size is damage.
  if (status != kStatusOk) return;
  if (count > counters.bytesTotal - counters.bytesDone) {
    status = kStatusBadData;
    return;
  }
  counters.crc = Crc32Update(counters.crc, buf, count);
  if (!testMode && count > 0) {
    int put = io.write ? io.write(io.user, buf, count) : -1;
    // A short write is as much a failure as -1: the file would lack bytes the CRC covered.
    if (put < 0 || static_cast<std::uint32_t>(put) != count) {
      status = kStatusDiskFull;
      return;
    }
  }
  if (status == kStatusOk) {
    lastStep = count;
    counters.bytesDone += count;
    ReportCodecProgress();
  }
}

bool ZipCodec::RefillBits(void* self, const std::uint8_t** data, std::uint32_t* size) {
  auto* c = static_cast<ZipCodec*>(self);
  if (c->counters.packedCount == 0) return false;
  if (c->inputPos_ < 0 || c->inputPos_ >= static_cast<int>(kInputBufferSize)) {
    if (!c->LoadInputBuffer()) return false;
  }
  std::uint32_t avail = kInputBufferSize - static_cast<std::uint32_t>(c->inputPos_);
  if (avail > c->counters.packedCount) avail = c->counters.packedCount;
  *data = c->input_.get() + c->inputPos_;
  *size = avail;
  c->inputPos_ += static_cast<int>(avail);
  c->counters.packedCount -= avail;
  return true;
}

bool ZipCodec::TakeInflated(void* self, const std::uint8_t* data, std::uint32_t size) {
  auto* c = static_cast<ZipCodec*>(self);
  c->WriteDecodedBytes(data, size);
  return c->status == kStatusOk;
}

void ZipCodec::InflateEntry(bool deflate64) {
  StartBits();
  int err = inflater_.Inflate(deflate64, false, &ZipCodec::TakeInflated, this);
  if (err == zkinflate::Inflater::kNoMemory) {
    if (status == kStatusOk) status = kStatusNoMemory;
  } else if (err != 0 && status == kStatusOk) {
    status = kStatusBadData;
  }
}

void ZipCodec::CopyStoredEntry() {
  std::unique_ptr<std::uint8_t[]> buf(new (std::nothrow) std::uint8_t[kWindowSize]);
  if (!buf) {
    status = kStatusNoMemory;
    return;
  }
  // Stored data are the file itself: any other packed size is damage, and nothing is read
  // beyond the entry's data.
  if (counters.packedCount != counters.bytesTotal) {
    status = kStatusBadData;
    return;
  }
  std::uint32_t remaining = counters.bytesTotal;
  while (remaining > 0 && status == kStatusOk) {
    std::uint32_t want = remaining < kWindowSize ? remaining : kWindowSize;
    int got = io.read ? io.read(io.user, buf.get(), want) : -1;
    if (got == 0) break;
    if (got < 0) {
      status = kStatusAccess;
      break;
    }
    std::uint32_t n = static_cast<std::uint32_t>(got);
    if (encryptionOn) DecryptBuffer(keys, buf.get(), n);
    counters.crc = Crc32Update(counters.crc, buf.get(), n);
    counters.bytesDone += n;
    remaining -= n;
    lastStep = n;
    if (status == kStatusOk) ReportCodecProgress();
    if (!testMode) {
      int put = io.write ? io.write(io.user, buf.get(), n) : -1;
      if (put < 0 || static_cast<std::uint32_t>(put) != n) {
        status = kStatusDiskFull;
        break;
      }
    }
  }
}

}  // namespace zkzip
