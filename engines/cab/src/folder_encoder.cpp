// A folder's bytes in chunks of 32,768 through the encoder of its compression type.
#include <cstdlib>
#include <cstring>

#include "cab_encoders.h"

namespace cab {

namespace {
constexpr std::uint32_t kPartition = 0x10000;
int Method(std::uint16_t type) { return type & 0x0F; }
}  // namespace

int FolderEncoder::Start(std::uint16_t type, AllocFn alloc, FreeFn free, BlockSink sink,
                         void* user) {
  Stop();
  int method = Method(type);
  if (method != 0 && method != 1 && method != 3) return 5;
  type_ = type;
  alloc_ = alloc;
  free_ = free;
  sink_ = sink;
  user_ = user;
  input_ = static_cast<std::uint8_t*>(alloc(kMaxBlockOutput));
  if (!input_) return 3;
  std::uint32_t maxBlock = kMaxBlockOutput;
  if (method == 1) {
    if (MszipEncCreate(&maxBlock, alloc, free, &outputSize_, &codec_) != kEncOk) {
      Stop();
      return 8;
    }
    output_ = static_cast<std::uint8_t*>(alloc(outputSize_));
    if (!output_) {
      Stop();
      return 3;
    }
  } else if (method == 3) {
    LzxEncParams params{1u << ((type >> 8) & 0x1F), kPartition};
    if (((type >> 8) & 0x1F) < 15 || ((type >> 8) & 0x1F) > 21 ||
        LzxEncCreate(&maxBlock, params, alloc, free, &outputSize_, &codec_, LzxFrame, this) !=
            kEncOk) {
      codec_ = nullptr;
      Stop();
      return 8;
    }
  }
  active_ = true;
  fill_ = 0;
  pending_ = 0;
  lastChunk_ = 0;
  sinkAnswer_ = 0;
  return 0;
}

void FolderEncoder::Stop() {
  if (codec_) {
    if (Method(type_) == 1)
      MszipEncDestroy(codec_);
    else
      LzxEncDestroy(codec_);
  }
  codec_ = nullptr;
  if (input_) free_(input_);
  if (output_) free_(output_);
  input_ = output_ = nullptr;
  active_ = false;
  type_ = 15;
  fill_ = 0;
  pending_ = 0;
}

int FolderEncoder::LzxFrame(void* user, const std::uint8_t* data, std::uint32_t compressed,
                            std::uint32_t uncompressed) {
  auto* self = static_cast<FolderEncoder*>(user);
  self->sinkAnswer_ = self->sink_(self->user_, data, compressed, uncompressed);
  return self->sinkAnswer_;
}

int FolderEncoder::Chunk() {
  std::uint32_t n = fill_;
  fill_ = 0;
  lastChunk_ = n;
  if (n == 0) return 0;
  switch (Method(type_)) {
    case 0:
      return sink_(user_, input_, n, n);
    case 1: {
      std::uint32_t len = 0;
      if (MszipEncCompress(codec_, input_, n, output_, outputSize_, &len) != kEncOk) return 8;
      return sink_(user_, output_, len, n);
    }
    default: {
      sinkAnswer_ = 0;
      int rc = LzxEncCompress(codec_, input_, n, &pending_);
      if (rc == kEncOk) return 0;
      return sinkAnswer_ ? sinkAnswer_ : 8;
    }
  }
}

std::uint8_t* FolderEncoder::InputRoom(std::uint32_t* room) {
  *room = kMaxBlockOutput - fill_;
  return input_ + fill_;
}

int FolderEncoder::Commit(std::uint32_t added) {
  lastChunk_ = 0;
  fill_ += added;
  return fill_ == kMaxBlockOutput ? Chunk() : 0;
}

int FolderEncoder::Write(const std::uint8_t* data, std::size_t length) {
  lastChunk_ = 0;
  while (length > 0) {
    std::uint32_t room = 0;
    std::uint8_t* at = InputRoom(&room);
    std::uint32_t n = length < room ? static_cast<std::uint32_t>(length) : room;
    std::memcpy(at, data, n);
    data += n;
    length -= n;
    int rc = Commit(n);
    if (rc != 0) return rc;
  }
  return 0;
}

int FolderEncoder::Finish() {
  if (!active_) return 0;
  int rc = Chunk();
  if (rc != 0) return rc;
  if (Method(type_) == 1) {
    MszipEncReset(codec_);
  } else if (Method(type_) == 3) {
    sinkAnswer_ = 0;
    if (LzxEncFlush(codec_) != kEncOk) return sinkAnswer_ ? sinkAnswer_ : 8;
    LzxEncReset(codec_);
  }
  pending_ = 0;
  return 0;
}

namespace {
void* HeapAlloc(std::uint32_t n) { return std::malloc(n ? n : 1); }
void HeapFree(void* p) { std::free(p); }
int CollectBlock(void* user, const std::uint8_t* data, std::uint32_t compressed,
                 std::uint32_t uncompressed) {
  auto* blocks = static_cast<std::vector<EncodedBlock>*>(user);
  blocks->push_back({std::vector<std::uint8_t>(data, data + compressed), uncompressed});
  return 0;
}
}  // namespace

int EncodeFolder(std::uint16_t type, const std::uint8_t* data, std::size_t length,
                 std::vector<EncodedBlock>& blocks) {
  blocks.clear();
  FolderEncoder enc;
  int rc = enc.Start(type, HeapAlloc, HeapFree, CollectBlock, &blocks);
  if (rc == 0) rc = enc.Write(data, length);
  if (rc == 0) rc = enc.Finish();
  return rc;
}

bool DecodeFolder(std::uint16_t type, const std::vector<EncodedBlock>& blocks,
                  std::vector<std::uint8_t>& out) {
  out.clear();
  int method = type & 0x0F;
  std::uint32_t maxOut = kMaxBlockOutput, inSize = 0;
  void* h = nullptr;
  int rc = method == 1 ? MszipCreate(&maxOut, HeapAlloc, HeapFree, &inSize, &h)
           : method == 3 ? LzxCreate(&maxOut, 1u << ((type >> 8) & 0x1F), HeapAlloc, HeapFree, &inSize, &h)
                         : (inSize = kMaxBlockOutput, 0);
  if (rc != 0) return false;
  std::vector<std::uint8_t> buf(kMaxBlockOutput);
  bool ok = true;
  for (const EncodedBlock& b : blocks) {
    if (b.packed.size() > inSize || b.unpacked == 0 || b.unpacked > kMaxBlockOutput) {
      ok = false;
      break;
    }
    std::uint32_t got = method == 1 ? kMaxBlockOutput : b.unpacked;
    auto n = static_cast<std::uint32_t>(b.packed.size());
    if (method == 0) {
      if (n != b.unpacked) ok = false;
      else std::memcpy(buf.data(), b.packed.data(), n);
    } else if (method == 1) {
      ok = MszipDecode(h, b.packed.data(), n, buf.data(), &got) == 0;
    } else {
      ok = LzxDecode(h, b.packed.data(), n, buf.data(), &got) == 0;
    }
    if (!ok || got != b.unpacked) {
      ok = false;
      break;
    }
    out.insert(out.end(), buf.begin(), buf.begin() + got);
  }
  if (method == 1) MszipDestroy(h);
  if (method == 3) LzxDestroy(h);
  return ok;
}

}  // namespace cab
