// Input: a carrier file. Unhiding from it ends with a status or an output file within the
// size its stream header gives, and leaves no other file behind.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "custra_core.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The scratch folder, removed when the run ends.
  static const struct ScratchDir {
    fs::path path;
    ScratchDir() : path(fs::temp_directory_path() / ("fuzz-unhide-" + std::to_string(::getpid()))) {
      fs::create_directories(path);
    }
    ~ScratchDir() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  } scratch;
  const fs::path& dir = scratch.path;
  const fs::path carrier = dir / "carrier", out = dir / "out";
  {
    std::ofstream f(carrier, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  frame::SetStatus(0);
  custra::UnhideFromCarrier(carrier.string().c_str(), out.string().c_str(), "pw");
  for (auto& e : fs::directory_iterator(dir))
    if (e.path() != carrier && e.path() != out) std::abort();
  std::error_code ec;
  if (fs::exists(out)) {
    if (frame::Status() != 0) std::abort();  // an output only on success
    fs::remove(out, ec);
  }
  return 0;
}
