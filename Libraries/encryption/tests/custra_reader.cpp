// Custra's own reader for the front end's tests, apart from the Windows headers the front end
// uses: a container (or a self-extractor holding one) unpacked with its paths into a folder.
#include <cstring>
#include <filesystem>
#include <string>

#include "custra_lib.h"

unsigned CustraUnpack(const std::string& container, const std::string& folder, const char* password) {
  std::filesystem::create_directories(folder);
  // Loaded for this read only: the engine's settings are global to the module, and the
  // control expects a fresh module for each of its runs.
  custratest::CustraLib c;
  if (!c.lib || !c.InitHidFile) return ~0u;
  const HidSettings s = custratest::Settings(0, password);
  c.InitHidFile(custratest::Win(container).c_str(), &s);
  ArchiveStatus st = c.GetArchiveStatus();
  if (st == 0) {
    c.SetOutputPath(custratest::Win(folder).c_str());
    c.arOptionsOn(arOptKeepPaths);
    FileMaskList masks{};
    c.InitFileMaskList(&masks);
    c.AppendFileMask("*.*", &masks);
    c.ExtractFileMaskListHid(&masks);
    st = c.GetArchiveStatus();
    c.DoneFileMaskList(&masks);
  }
  c.DoneHidFile();
  return static_cast<unsigned>(st);
}
