// Input: a control byte and data. Both compressors pack the data (as up to three files of one
// solid stream) and our decoders must give the same bytes back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "rar_pack.h"
#include "rar_unpack.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class Packed : public rar::PackedSink {
 public:
  bool Write(const std::uint8_t* d, std::size_t n) override {
    data.insert(data.end(), d, d + n);
    return true;
  }
  Bytes data;
};

class Unpacked : public rar::UnpackedSink {
 public:
  bool Write(const std::uint8_t* d, std::size_t n) override {
    data.insert(data.end(), d, d + n);
    return true;
  }
  Bytes data;
};

class Source : public rar::PackedSource {
 public:
  explicit Source(const Bytes& b) : b_(b) {}
  int Read(std::uint8_t* buf, int n) override {
    std::size_t k = std::min(static_cast<std::size_t>(n), b_.size() - pos_);
    if (k) std::memcpy(buf, b_.data() + pos_, k);
    pos_ += k;
    return static_cast<int>(k);
  }

 private:
  const Bytes& b_;
  std::size_t pos_ = 0;
};

template <typename Packer>
void Check(Packer& p, const std::vector<Bytes>& files, bool v20) {
  static rar::RarUnpacker* u = new rar::RarUnpacker();
  std::vector<Bytes> packed;
  for (std::size_t i = 0; i < files.size(); i++) {
    Packed sink;
    p.StartFile(&sink, i > 0);
    if (!p.Write(files[i].data(), files[i].size()) || !p.FinishFile()) std::abort();
    packed.push_back(sink.data);
  }
  for (std::size_t i = 0; i < files.size(); i++) {
    Source in(packed[i]);
    Unpacked out;
    rar::UnpackResult r = v20 ? u->Unpack20(in, out, files[i].size(), i > 0)
                              : u->Unpack15(in, out, files[i].size(), i > 0);
    if (r != rar::UnpackResult::kOk || out.data != files[i]) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 20000) return 0;
  std::uint8_t control = data[0];
  Bytes rest(data + 1, data + size);
  // Cut points from the last bytes.
  std::vector<Bytes> files;
  std::size_t parts = 1 + (control >> 6) % 3;
  std::size_t at = 0;
  for (std::size_t i = 0; i < parts; i++) {
    std::size_t end = i + 1 == parts ? rest.size() : at + (rest.size() - at) / 2;
    if (end == at) continue;  // the writers give empty files no packed data
    files.emplace_back(rest.begin() + static_cast<std::ptrdiff_t>(at),
                       rest.begin() + static_cast<std::ptrdiff_t>(end));
    at = end;
  }
  if (files.empty()) return 0;
  rar::PackOptions o;
  o.rate = 1 + (control & 3);
  o.multimedia = (control & 4) != 0;
  o.dictionaryKb = (control & 8) ? 128 : 64;
  o.solid = true;  // every file leaves the code of the table switch
  // One packer per setting, kept across runs: a fresh stream resets it.
  if (control & 16) {
    static rar::Rar15Packer* p15[4] = {};
    rar::Rar15Packer*& p = p15[o.rate - 1];
    if (!p) {
      p = new rar::Rar15Packer();
      if (!p->Init(o.rate)) std::abort();
    }
    Check(*p, files, false);
  } else {
    static rar::Rar20Packer* p20[16] = {};
    rar::Rar20Packer*& p = p20[(control & 15)];
    if (!p) {
      p = new rar::Rar20Packer();
      if (!p->Init(o)) std::abort();
    }
    Check(*p, files, true);
  }
  return 0;
}
