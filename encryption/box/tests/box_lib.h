// A head container (TOVBOX32.ZZL or Custbox32.zzl) loaded from the engines' folder with its
// seven exports bound by name, and the helpers of its tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "frame/engine_api.h"
#include "frame/sfx_box.h"
#include "platform/win.h"
#include "zk_test.h"

namespace boxtest {

struct Box {
  win::HMODULE lib = nullptr;
  GetSfxHead2Proc getHead = nullptr;
  ResizeFileProc resize = nullptr;
  SetGetNextDiskProcProc setNextDisk = nullptr;
  SetOkToReplaceProcProc setReplace = nullptr;
  SetSetSfxProgressProcProc setSfxProgress = nullptr;
  SetSetProgressProcProc setProgress = nullptr;
  SetSetFileNameProcProc setFileName = nullptr;
  explicit Box(const char* file) {
    lib = win::LoadLibraryA((zktest::EnginesDir() / file).string().c_str());
    if (!lib) return;
    Bind(getHead, "GetSfxHead2");
    Bind(resize, "ResizeFile");
    Bind(setNextDisk, "SetGetNextDiskProc");
    Bind(setReplace, "SetOkToReplaceProc");
    Bind(setSfxProgress, "SetSetSfxProgressProc");
    Bind(setProgress, "SetSetProgressProc");
    Bind(setFileName, "SetSetFileNameProc");
  }
  template <class F>
  void Bind(F& f, const char* name) {
    f = reinterpret_cast<F>(win::GetProcAddress(lib, name));
  }
  // All seven exports are there.
  bool Ready() const {
    return getHead && resize && setNextDisk && setReplace && setSfxProgress && setProgress && setFileName;
  }
};

inline std::string Win(const std::filesystem::path& p) {
  std::string s = p.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

inline std::uint32_t Crc32(const unsigned char* p, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
  }
  return ~c;
}

}  // namespace boxtest
