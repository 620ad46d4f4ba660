// Decodes the compressed entries of the sample archives repeatedly and prints MB/s per
// archive. Usage: bench_rar_unpack [sample folder] [rounds]
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rar_input.h"
#include "rar_reader.h"
#include "rar_unpack.h"

namespace {

class MemFile : public rar::RarFile {
 public:
  explicit MemFile(std::vector<std::uint8_t> d) : d_(std::move(d)) {}
  bool Seek(std::uint32_t p) override {
    pos_ = p;
    return true;
  }
  int Read(void* b, int n) override {
    if (pos_ >= d_.size()) return 0;
    std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(n), d_.size() - pos_);
    std::memcpy(b, d_.data() + pos_, k);
    pos_ += k;
    return static_cast<int>(k);
  }
  std::int64_t Size() override { return static_cast<std::int64_t>(d_.size()); }

 private:
  std::vector<std::uint8_t> d_;
  std::size_t pos_ = 0;
};

class NullSink : public rar::UnpackedSink {
 public:
  bool Write(const std::uint8_t*, std::size_t n) override {
    bytes += n;
    return true;
  }
  std::size_t bytes = 0;
};

}  // namespace

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : std::string(ZK_FIXTURES_DEFAULT) + "/rar";
  int rounds = argc > 2 ? std::atoi(argv[2]) : 20;
  const char* files[] = {"Rar15.rar", "BoatModernEnglish-regular-unpack15-dos.rar", "test_v2.rar",
                         "BoatModernEnglish-audio-text-unpack20.rar"};
  rar::RarUnpacker unpacker;
  for (const char* name : files) {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    if (!in) {
      std::printf("%-45s missing\n", name);
      continue;
    }
    MemFile file(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
    rar::RarReader reader(file);
    rar::MainHeaderInfo main;
    std::uint16_t st = 0;
    if (!reader.FindMainHeader(main, st)) continue;
    std::vector<rar::RarBlock> entries;
    std::uint32_t offset = main.offset + main.size;
    rar::RarBlock b;
    while (reader.ReadBlock(offset, false, false, b, st) == rar::BlockResult::kBlock) {
      offset = static_cast<std::uint32_t>(b.next);
      if (b.isEntry && b.method != 0x30 && !b.IsDirectory()) entries.push_back(b);
    }
    NullSink sink;
    auto t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; r++) {
      for (const rar::RarBlock& e : entries) {
        rar::EntryInput input;
        file.Seek(e.offset + e.headerSize);
        input.Start(&file, e.packedSize, false, 0, nullptr);
        if (e.version == 15)
          unpacker.Unpack15(input, sink, e.size, false);
        else
          unpacker.Unpack20(input, sink, e.size, (e.flags & rar::kFileSolid) != 0);
      }
    }
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%-45s %8.1f MB/s\n", name, s > 0 ? sink.bytes / s / 1e6 : 0.0);
  }
  return 0;
}
