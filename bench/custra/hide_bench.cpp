// What a user waits for when a 1 MB file is hidden in a 10 MB carrier and taken out again:
// Custra on a 24-bit BMP and a 16-bit WAV, beside steghide (its own format, compared only for
// speed) on the same carriers and file. The carriers are made with ImageMagick and sox.
// Usage: bench_custra_hide
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_data.h"
#include "custra_core.h"

namespace fs = std::filesystem;

namespace {

template <typename F>
double Seconds(F f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

bool Shell(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

void Row(const char* what, double ours, double peer) {
  if (peer >= 0)
    std::printf("  %-28s Custra %7.3f s   steghide %7.3f s   ratio %6.2f\n", what, ours, peer, peer / ours);
  else
    std::printf("  %-28s Custra %7.3f s   steghide failed\n", what, ours);
}

}  // namespace

int main() {
  fs::path dir = fs::temp_directory_path() / ("bench-hide-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path secret = dir / "secret.bin";
  {
    static const char* const words[10] = {"the ", "hidden ", "file ", "carrier ", "bits ",
                                          "of ", "pixels ", "samples ", "data\n", "lowest, "};
    auto data = zkbench::MixedData(1u << 20, words, 1u << 16, 60000);
    std::ofstream(secret, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                  static_cast<std::streamsize>(data.size()));
  }
  struct Carrier {
    const char* name;
    std::string make;
  } carriers[] = {
      {"carrier.bmp", "convert-im6.q16 -size 1920x1820 plasma:fractal -type truecolor -compress none BMP3:'" +
                          (dir / "carrier.bmp").string() + "'"},
      {"carrier.wav", "sox -n -r 44100 -b 16 -c 2 '" + (dir / "carrier.wav").string() + "' synth 60 pinknoise"},
  };
  std::printf("1 MB file in a 10 MB carrier (ratio: steghide time / Custra time)\n");
  fs::path smaller = dir / "secret-400k.bin";
  fs::copy_file(secret, smaller);
  fs::resize_file(smaller, 400u << 10);
  for (const Carrier& c : carriers) {
    fs::path carrier = dir / c.name;
    if (!Shell(c.make)) {
      std::printf("  %s: the carrier could not be made (%s)\n", c.name, c.make.c_str());
      continue;
    }
    std::printf("%s, %.1f MB\n", c.name, static_cast<double>(fs::file_size(carrier)) / 1e6);
    // steghide holds less than 1 MB in some carriers: then both run with 400 KB.
    for (const fs::path& file : {secret, smaller}) {
      fs::path work = dir / (std::string("work-") + c.name), out = dir / "out.bin";
      fs::path steg = dir / (std::string("steg-") + c.name), stegOut = dir / "steg-out.bin";
      fs::copy_file(carrier, work, fs::copy_options::overwrite_existing);
      fs::copy_file(carrier, steg, fs::copy_options::overwrite_existing);
      bool ok = false;
      double peerHide = Seconds([&] {
        ok = Shell("steghide embed -q -f -p pw -cf '" + steg.string() + "' -ef '" + file.string() + "'");
      });
      if (!ok && file == secret) {
        std::printf("  steghide cannot take 1 MB in this carrier; both with 400 KB:\n");
        continue;
      }
      if (!ok) peerHide = -1;
      double peerUnhide = Seconds([&] {
        ok = Shell("steghide extract -q -f -p pw -sf '" + steg.string() + "' -xf '" + stegOut.string() + "'");
      });
      if (!ok) peerUnhide = -1;
      frame::SetStatus(0);
      double hide = Seconds([&] { custra::HideInCarrier(work.string().c_str(), file.string().c_str(), "pw"); });
      if (frame::Status() != 0) std::printf("  hiding ended with status %u\n", frame::Status());
      fs::remove(out);
      double unhide = Seconds([&] { custra::UnhideFromCarrier(work.string().c_str(), out.string().c_str(), "pw"); });
      if (frame::Status() != 0) std::printf("  unhiding ended with status %u\n", frame::Status());
      Row(file == secret ? "hide 1 MB" : "hide 400 KB", hide, peerHide);
      Row(file == secret ? "unhide 1 MB" : "unhide 400 KB", unhide, peerUnhide);
      break;
    }
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
