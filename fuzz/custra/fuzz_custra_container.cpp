// Input: a container file. It is opened, listed and extracted below a scratch folder; nothing
// may be written beside that folder.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "custra_core.h"

namespace fs = std::filesystem;

namespace {

// The scratch folder, removed when the run ends.
struct ScratchDir {
  fs::path path;
  ScratchDir() : path(fs::temp_directory_path() / ("fuzz-custra-" + std::to_string(::getpid()))) {
    fs::create_directories(path / "box");
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

const fs::path& Scratch() {
  static const ScratchDir dir;
  return dir.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path box = Scratch() / "box";
  const fs::path file = box / "c.vlr";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  HidSettings s{};
  s.cipherKind = size ? data[0] % 3 : 0;
  std::strcpy(s.password, "pw");
  std::strcpy(s.headPassword, "pw");
  frame::SetStatus(0);
  custra::OpenContainer(file.string().c_str(), &s);
  if (frame::Status() == 0) {
    FileMaskList masks{};
    frame::AddFileMaskNode("*.*", &masks, 0);
    ArcFileList list{};
    custra::BuildEntryList(&list, &masks);
    custra::FreeEntryList(&list);
    SetOutputPath((box / "out").string().c_str());
    arOptionsOn(arOptKeepPaths);
    custra::ExtractMaskList(&masks);
    frame::FreeMaskList(&masks);
  }
  custra::WipePasswords();
  for (auto& e : fs::directory_iterator(Scratch()))
    if (e.path() != box) std::abort();  // written beside the output folder
  for (auto& e : fs::directory_iterator(box))
    if (e.path() != file && e.path().filename() != "out") std::abort();
  std::error_code ec;
  fs::remove_all(box / "out", ec);
  return 0;
}
