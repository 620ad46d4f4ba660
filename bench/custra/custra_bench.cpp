// Cipher throughput of DES, two-key triple DES (CBC) and IDEA (CBC) side by side with the same
// cipher in openssl (DES through its legacy provider) and python3-botan (IDEA), all on the
// same 16 MB; and the packer's speed and ratio beside the RAR engine's 2.0 compressor and
// zlib's deflate -6.
// Usage: bench_custra [file...]   (without files: generated mixed data)
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_data.h"
#include "cipher.h"
#include "frame/frame.h"
#include "packer.h"
#include "rar_pack.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

template <typename F>
double Seconds(F f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Mbs(std::size_t bytes, double s) { return static_cast<double>(bytes) / s / 1e6; }

// Runs a command and gives its wall time, or a negative time when it failed.
double TimeCommand(const std::string& cmd) {
  int rc = 0;
  double s = Seconds([&] { rc = std::system((cmd + " >/dev/null 2>&1").c_str()); });
  return rc == 0 ? s : -1;
}

// The time a python3-botan script printed for its own encryption loop.
double BotanSeconds(const fs::path& script, const fs::path& out) {
  if (std::system(("/usr/bin/python3 '" + script.string() + "' > '" + out.string() + "' 2>/dev/null").c_str()) != 0)
    return -1;
  std::ifstream in(out);
  double s = -1;
  in >> s;
  return s;
}

void CipherRow(const char* name, std::size_t bytes, double ours, double peer, const char* peerName) {
  if (peer > 0)
    std::printf("  %-22s ours %8.1f MB/s   %-22s %8.1f MB/s   ratio %5.2f\n", name, Mbs(bytes, ours),
                peerName, Mbs(bytes, peer), peer / ours);
  else
    std::printf("  %-22s ours %8.1f MB/s   %-22s (not available)\n", name, Mbs(bytes, ours), peerName);
}

void Ciphers() {
  const std::size_t n = 16u << 20;
  Bytes data(n);
  for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
  fs::path dir = fs::temp_directory_path() / ("bench-custra-" + std::to_string(std::rand()));
  fs::create_directories(dir);
  fs::path file = dir / "data";
  {
    std::ofstream f(file, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(n));
  }
  std::printf("ciphers on %zu MB (ratio: peer time / our time, above 1 = ours faster)\n", n >> 20);
  custra::CipherState s{};
  std::uint8_t digest[16];
  custra::PasswordDigest("benchmark", digest);
  auto hex = [](const std::uint8_t* p, int len) {
    std::string h;
    char b[3];
    for (int i = 0; i < len; ++i) {
      std::snprintf(b, sizeof b, "%02x", p[i]);
      h += b;
    }
    return h;
  };
  std::string in = " -in '" + file.string() + "' -out /dev/null";
  struct Kind {
    const char* name;
    std::int32_t kind;
    std::string peer;
  } kinds[] = {
      {"DES (ECB)", custra::kCipherDes,
       "openssl enc -des-ecb -provider legacy -provider default -nopad -K " + hex(digest, 8) + in},
      {"3DES two-key (CBC)", custra::kCipherTripleDes,
       "openssl enc -des-ede-cbc -provider legacy -provider default -nopad -K " + hex(digest, 16) +
           " -iv 0000000000000000" + in},
  };
  for (const Kind& k : kinds) {
    Bytes b = data;
    custra::CipherSetEncryptKey(s, "benchmark", k.kind);
    double ours = Seconds([&] { custra::CipherEncryptBuffer(s, b.data(), b.size(), k.kind); });
    CipherRow(k.name, n, ours, TimeCommand(k.peer), "openssl");
  }
  {
    Bytes b = data;
    custra::CipherSetEncryptKey(s, "benchmark", custra::kCipherIdea);
    double ours = Seconds([&] { custra::CipherEncryptBuffer(s, b.data(), b.size(), custra::kCipherIdea); });
    fs::path script = dir / "idea.py";
    std::ofstream(script) << "import botan2, time\n"
                             "d = open('" << file.string() << "', 'rb').read()\n"
                             "c = botan2.SymmetricCipher('IDEA/CBC/NoPadding', encrypt=True)\n"
                             "c.set_key(bytes.fromhex('" << hex(digest, 16) << "'))\n"
                             "c.start(bytes(8))\n"
                             "t = time.perf_counter(); c.finish(d); print(time.perf_counter() - t)\n";
    CipherRow("IDEA (CBC)", n, ours, BotanSeconds(script, dir / "idea.out"), "python3-botan");
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

class CountSink : public custra::ByteSink {
 public:
  std::int32_t Write(const void*, std::uint32_t count) override {
    bytes += count;
    return static_cast<std::int32_t>(count);
  }
  std::size_t bytes = 0;
};

class MemSource : public custra::ByteSource {
 public:
  explicit MemSource(const Bytes& b) : b_(b) {}
  std::int32_t Read(void* buffer, std::uint32_t count) override {
    std::size_t k = std::min<std::size_t>(count, b_.size() - pos_);
    std::memcpy(buffer, b_.data() + pos_, k);
    pos_ += k;
    return static_cast<std::int32_t>(k);
  }

 private:
  const Bytes& b_;
  std::size_t pos_ = 0;
};

class RarCount : public rar::PackedSink {
 public:
  bool Write(const std::uint8_t*, std::size_t n) override {
    bytes += n;
    return true;
  }
  std::size_t bytes = 0;
};

void PackRow(const char* label, std::size_t in, std::size_t out, double s) {
  std::printf("  %-34s %8.1f MB/s  %6.2f%%\n", label, Mbs(in, s),
              100.0 * static_cast<double>(out) / static_cast<double>(in));
}

void Packers(const std::string& name, const Bytes& data) {
  std::printf("%s, %zu bytes (packed size in %% of the input)\n", name.c_str(), data.size());
  custra::CipherState keys{};
  custra::PackedIo io(keys);
  custra::Packer packer;
  frame::SetStatus(0);
  if (!io.AllocPackBuffer() || !packer.AllocCodeBuffers()) return;
  MemSource src(data);
  CountSink sink;
  io.source = &src;
  io.output = &sink;
  io.ResetPackBuffer();
  io.SetPackStream(static_cast<std::uint32_t>(data.size()), custra::kCipherNone);
  double ours = Seconds([&] { packer.PackFile(io); });
  PackRow("Custra packer", data.size(), sink.bytes, ours);

  rar::Rar20Packer rar;
  rar::PackOptions opt;
  opt.dictionaryKb = 256;
  opt.rate = 3;
  RarCount rsink;
  if (rar.Init(opt)) {
    double s = Seconds([&] {
      rar.StartFile(&rsink, false);
      for (std::size_t at = 0; at < data.size(); at += 1 << 16)
        rar.Write(data.data() + at, std::min<std::size_t>(1 << 16, data.size() - at));
      rar.FinishFile();
    });
    PackRow("RAR engine 2.0, 256 KB, rate 3", data.size(), rsink.bytes, s);
    std::printf("    ratio of sizes Custra / RAR engine: %.3f, time RAR engine / Custra: %.2f\n",
                static_cast<double>(sink.bytes) / static_cast<double>(rsink.bytes), s / ours);
  }
  uLongf z = compressBound(static_cast<uLong>(data.size()));
  Bytes zout(z);
  double zs = Seconds([&] { compress2(zout.data(), &z, data.data(), static_cast<uLong>(data.size()), 6); });
  PackRow("zlib deflate -6", data.size(), z, zs);
  std::printf("    ratio of sizes Custra / zlib: %.3f, time zlib / Custra: %.2f\n",
              static_cast<double>(sink.bytes) / static_cast<double>(z), zs / ours);
}

}  // namespace

int main(int argc, char** argv) {
  Ciphers();
  static const char* const words[10] = {"the ", "container ", "entry ", "header ", "cipher ",
                                        "of ", "packed ", "stream ", "data\n", "block, "};
  if (argc > 1) {
    for (int i = 1; i < argc; ++i) {
      std::ifstream f(argv[i], std::ios::binary);
      Packers(argv[i], Bytes(std::istreambuf_iterator<char>(f), {}));
    }
  } else {
    Packers("mixed (generated)", zkbench::MixedData(8u << 20, words, 1u << 20, 200000));
  }
  return 0;
}
