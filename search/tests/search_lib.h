// A search library loaded from the engines' folder with its exports bound by name, and the
// small text helpers of the tests that drive it.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "platform/win_module.h"
#include "search/search_api.h"
#include "zk_test.h"

namespace searchtest {

struct SearchLib {
#define ZK_DECLARE(ret, name, args) ret(*name) args = nullptr;
  ZK_SEARCH_SINGLE_EXPORTS(ZK_DECLARE)
  ZK_SEARCH_MULTI_EXPORTS(ZK_DECLARE)
#undef ZK_DECLARE
  win::HMODULE module = nullptr;

  explicit SearchLib(const char* file) {
    module = win::LoadLibraryA((zktest::EnginesDir() / file).string().c_str());
    EXPECT_NE(module, nullptr) << file;
    if (!module) return;
#define ZK_BIND(ret, name, args) name = reinterpret_cast<ret(*) args>(win::GetProcAddress(module, #name));
    ZK_SEARCH_SINGLE_EXPORTS(ZK_BIND)
    ZK_SEARCH_MULTI_EXPORTS(ZK_BIND)
#undef ZK_BIND
  }
  ~SearchLib() {
    if (module) win::FreeLibrary(module);
  }
  SearchLib(const SearchLib&) = delete;
  SearchLib& operator=(const SearchLib&) = delete;
};

// A NUL-separated list ended by an empty text.
inline std::string List(std::initializer_list<std::string> items) {
  std::string r;
  for (const auto& i : items) r += i + '\0';
  return r + '\0';
}

// Windows form of a host path.
inline std::string Win(const std::filesystem::path& p) {
  std::string s = p.string();
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

}  // namespace searchtest
