// Symbolic links in tests. Some systems cannot make them (Wine, Windows without the
// privilege); there a test that needs one is skipped, elsewhere a link not made fails it.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

namespace zktest {

// A link to a file (or to a path that need not exist); true when it was made.
inline bool MakeSymlink(const std::filesystem::path& target, const std::filesystem::path& link) {
  std::error_code ec;
  std::filesystem::create_symlink(target, link, ec);
  return !ec;
}

// A link to a folder; true when it was made.
inline bool MakeDirSymlink(const std::filesystem::path& target, const std::filesystem::path& link) {
  std::error_code ec;
  std::filesystem::create_directory_symlink(target, link, ec);
  return !ec;
}

}  // namespace zktest

// Use in a test body or SetUp: makes the link, or ends the test.
#ifdef _WIN32
#define ZK_REQUIRE_LINK(made)                                                              \
  if (!(made)) GTEST_SKIP() << "symbolic links cannot be made on this system (" #made ")"
#else
#define ZK_REQUIRE_LINK(made) ASSERT_TRUE(made) << "symbolic link not made: " #made
#endif
