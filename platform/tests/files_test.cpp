#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <atomic>
#include <thread>
#include <vector>

#include "test_util.h"
#include "zk_in_child.h"

namespace {

using namespace win;
namespace fs = std::filesystem;

class FilesTest : public ptest::DriveTest {
 protected:
  HANDLE Open(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0) {
    return CreateFileA(path, access, share, nullptr, disposition, flags, nullptr);
  }
  std::string ReadAll(HANDLE h) {
    std::string s(64, '\0');
    DWORD n = 0;
    EXPECT_TRUE(ReadFile(h, s.data(), static_cast<DWORD>(s.size()), &n, nullptr));
    s.resize(n);
    return s;
  }
};

constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE,
                SD = FILE_SHARE_DELETE;

TEST_F(FilesTest, DispositionsAsWindows) {
  struct Case {
    DWORD disposition;
    bool exists;
    bool opens;
    DWORD error;  // last error after the call
    const char* content;
  } cases[] = {
      {CREATE_NEW, false, true, 0, ""},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, false, true, 0, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {OPEN_EXISTING, true, true, 0, "old"},
      {OPEN_ALWAYS, false, true, 0, ""},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {TRUNCATE_EXISTING, true, true, 0, ""},
  };
  int i = 0;
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "disposition " << k.disposition << " exists " << k.exists);
    std::string name = "f" + std::to_string(i++);
    if (k.exists) ptest::PutFile(Host(name), "old");
    SetLastError(12345);
    HANDLE h = Open(("C:\\" + name).c_str(), R | W, SR, k.disposition);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, k.opens);
    EXPECT_EQ(GetLastError(), k.error);
    if (h != INVALID_HANDLE_VALUE) {
      EXPECT_EQ(ReadAll(h), k.content);
      EXPECT_TRUE(CloseHandle(h));
    }
    if (k.content != nullptr) {
      EXPECT_EQ(ptest::GetFile(Host(name)), k.content);
    }
  }
  EXPECT_EQ(Open("C:\\nofolder\\x", R, SR, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(Open("C:\\nofolder\\x", W, SR, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(Open("C:\\x", R, SR, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// What an open finds decides it: folders only with backup semantics and an opening
// disposition, pipes and devices never (and without blocking), read-only files not for
// writing or truncating, whoever runs the test.
TEST_F(FilesTest, OpensOnlyWhatTheRequestAllows) {
  ASSERT_TRUE(CreateDirectoryA("C:\\d", nullptr));
  ASSERT_EQ(mkfifo(Host("pipe").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/null", Host("device").c_str()), 0);
  ptest::PutFile(Host("ro"), "kept");
  ASSERT_EQ(chmod(Host("ro").c_str(), 0444), 0);
  constexpr DWORD B = FILE_FLAG_BACKUP_SEMANTICS;
  struct Case {
    const char* path;
    DWORD access, disposition, flags;
    DWORD error;  // 0: opens
  } cases[] = {
      {"C:\\d", R, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
      {"C:\\d", R, OPEN_EXISTING, B, 0},
      {"C:\\d", R | W, OPEN_EXISTING, B, 0},
      {"C:\\d", R | W, OPEN_ALWAYS, B, ERROR_ALREADY_EXISTS},
      {"C:\\d", R | W, CREATE_ALWAYS, B, ERROR_ACCESS_DENIED},
      {"C:\\d", W, TRUNCATE_EXISTING, B, ERROR_ACCESS_DENIED},
      {"C:\\d", R | W, CREATE_NEW, B, ERROR_FILE_EXISTS},
      {"C:\\pipe", R, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
      {"C:\\pipe", W, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
      {"C:\\pipe", R | W, OPEN_ALWAYS, 0, ERROR_ACCESS_DENIED},
      {"C:\\device", R, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
      {"C:\\device", W, CREATE_ALWAYS, 0, ERROR_ACCESS_DENIED},
      {"C:\\ro", R, OPEN_EXISTING, 0, 0},
      {"C:\\ro", W, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
      {"C:\\ro", R, CREATE_ALWAYS, 0, ERROR_ACCESS_DENIED},
      {"C:\\ro", W, TRUNCATE_EXISTING, 0, ERROR_ACCESS_DENIED},
      {"C:\\ro", R | W, OPEN_ALWAYS, 0, ERROR_ACCESS_DENIED},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.path << " access " << std::hex << k.access << " disposition "
                                    << k.disposition << " flags " << k.flags);
    SetLastError(12345);
    HANDLE h = Open(k.path, k.access, SR | SW, k.disposition, k.flags);
    bool opens = k.error == 0 || k.error == ERROR_ALREADY_EXISTS;
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, opens);
    EXPECT_EQ(GetLastError(), k.error);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  EXPECT_EQ(ptest::GetFile(Host("ro")), "kept");
  struct stat st;
  ASSERT_EQ(lstat(Host("pipe").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(FilesTest, CreateNewIsExclusiveAndTemporaryFilesArePrivate) {
  HANDLE h = Open("C:\\t.$SC", R | W, 0, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  struct stat st;
  ASSERT_EQ(stat(Host("t.$SC").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(Open("C:\\t.$SC", R | W, SR | SW, CREATE_NEW), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  CloseHandle(h);
  // A dangling link is not followed to create its target.
  ASSERT_EQ(symlink(Host("elsewhere").c_str(), Host("dangling").c_str()), 0);
  for (DWORD d : {CREATE_NEW, CREATE_ALWAYS, OPEN_ALWAYS}) {
    EXPECT_EQ(Open("C:\\dangling", W, 0, d), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(fs::exists(Host("elsewhere")));
  }
}

// FILE_FLAG_OPEN_REPARSE_POINT never follows a link; write-through opens write as usual.
TEST_F(FilesTest, OpenWithoutFollowingLinksAndWriteThrough) {
  ptest::PutFile(Host("target"), "keep");
  ASSERT_EQ(symlink(Host("target").c_str(), Host("link").c_str()), 0);
  for (DWORD d : {OPEN_EXISTING, OPEN_ALWAYS, CREATE_ALWAYS, TRUNCATE_EXISTING}) {
    EXPECT_EQ(Open("C:\\link", W, 0, d, FILE_FLAG_OPEN_REPARSE_POINT), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_CANT_ACCESS_FILE);
  }
  EXPECT_EQ(ptest::GetFile(Host("target")), "keep");
  HANDLE h = Open("C:\\target", W, 0, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_WRITE_THROUGH);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  EXPECT_TRUE(WriteFile(h, "gone", 4, &done, nullptr));
  CloseHandle(h);
  EXPECT_EQ(ptest::GetFile(Host("target")), "gone");
  // Without the flag the link is followed.
  h = Open("C:\\link", R, SR, OPEN_EXISTING);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
}

struct ShareCase {
  DWORD access1, share1, access2, share2;
  bool second;
};
constexpr ShareCase kShareCases[] = {
    {R, SR, R, SR, true},
    {R, SR, W, SR | SW, false},  // held without write sharing: no writer
    {R, SR | SW, W, SR | SW, true},
    {W, SR, R, SR, false},  // a writer is open and the reader does not share writing
    {W, SR, R, SR | SW, true},
    {W, SR | SW, W, SR | SW, true},
    {W, SR | SW, R | W, SR, false},
    {R, 0, R, SR | SW, false},
    {R | W, SR | SW, R | W, SR | SW, true},
    {R, SR | SW, DELETE, SR | SW | SD, false},  // deletion not shared
    {DELETE, SR | SW | SD, R, SR | SW, false},
    {0, 0, R | W, 0, true},  // attribute-only opens restrict nothing
    {R, SR, 0, 0, true},
};

// A handle held by another process: a child opens the file, says whether it could (and took
// the lock, when asked), and keeps the handle until the object goes.
zktest::InChild PeerHandle(const char* path, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING,
                           bool lock = false) {
  return zktest::InChild([=] {
    HANDLE h = CreateFileA(path, access, share, nullptr, disposition, 0, nullptr);
    return h != INVALID_HANDLE_VALUE && (!lock || LockFile(h, 0, 0x10000, 1, 0));
  });
}

TEST_F(FilesTest, ShareModesAreEnforced) {
  ptest::PutFile(Host("s"), "data");
  for (const auto& k : kShareCases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.access1 << "/" << k.share1 << " then "
                                    << k.access2 << "/" << k.share2);
    HANDLE a = Open("C:\\s", k.access1, k.share1, OPEN_EXISTING);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    HANDLE b = Open("C:\\s", k.access2, k.share2, OPEN_EXISTING);
    EXPECT_EQ(b != INVALID_HANDLE_VALUE, k.second);
    if (b == INVALID_HANDLE_VALUE)
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    else
      CloseHandle(b);
    CloseHandle(a);
  }
  // Another name of the same file is the same file; a refused truncation leaves it whole.
  ASSERT_EQ(symlink(Host("s").c_str(), Host("alias").c_str()), 0);
  HANDLE reader = Open("C:\\s", R, SR, OPEN_EXISTING);
  EXPECT_EQ(Open("C:\\alias", W, SR | SW, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(ptest::GetFile(Host("s")), "data");
  EXPECT_FALSE(DeleteFileA("C:\\s"));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(MoveFileA("C:\\s", "C:\\s2"));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  CloseHandle(reader);
  HANDLE writer = Open("C:\\s", W, SR, OPEN_EXISTING);
  EXPECT_NE(writer, INVALID_HANDLE_VALUE);
  CloseHandle(writer);
  HANDLE sharing = Open("C:\\s", R, SR | SD, OPEN_EXISTING);
  EXPECT_TRUE(MoveFileA("C:\\s", "C:\\s2"));
  EXPECT_TRUE(DeleteFileA("C:\\s2"));
  CloseHandle(sharing);
  // A file just made holds its name as well: opens, deletes and moves through it or another
  // name are refused while it is open without sharing.
  HANDLE made = Open("C:\\new", W, 0, CREATE_NEW);
  ASSERT_NE(made, INVALID_HANDLE_VALUE);
  ASSERT_EQ(link(Host("new").c_str(), Host("new2").c_str()), 0);
  EXPECT_EQ(Open("C:\\new2", R, SR | SW | SD, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(DeleteFileA("C:\\new"));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(MoveFileA("C:\\new2", "C:\\new3"));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  CloseHandle(made);
  EXPECT_TRUE(DeleteFileA("C:\\new"));
  EXPECT_TRUE(MoveFileA("C:\\new2", "C:\\new3"));
}

// The same share modes hold against the handles of another process, and so do deletes and
// moves; a file they refuse is left whole.
TEST_F(FilesTest, ShareModesHoldBetweenProcesses) {
  ptest::PutFile(Host("s"), "data");
  for (const auto& k : kShareCases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.access1 << "/" << k.share1 << " then "
                                    << k.access2 << "/" << k.share2);
    auto peer = PeerHandle("C:\\s", k.access1, k.share1);
    ASSERT_TRUE(peer.answer());
    HANDLE b = Open("C:\\s", k.access2, k.share2, k.access2 & W ? TRUNCATE_EXISTING : OPEN_EXISTING);
    EXPECT_EQ(b != INVALID_HANDLE_VALUE, k.second);
    if (b == INVALID_HANDLE_VALUE) {
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
      EXPECT_EQ(ptest::GetFile(Host("s")), "data");
    } else {
      CloseHandle(b);
      ptest::PutFile(Host("s"), "data");
    }
  }
  ptest::PutFile(Host("other"), "other");
  {
    auto reader = PeerHandle("C:\\s", R, SR);
    ASSERT_TRUE(reader.answer());
    EXPECT_FALSE(DeleteFileA("C:\\s"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(MoveFileA("C:\\s", "C:\\s2"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(MoveFileExA("C:\\other", "C:\\s", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(ptest::GetFile(Host("s")), "data");
    EXPECT_EQ(ptest::GetFile(Host("other")), "other");
  }
  {
    auto sharing = PeerHandle("C:\\s", R, SR | SD);
    ASSERT_TRUE(sharing.answer());
    EXPECT_TRUE(MoveFileExA("C:\\other", "C:\\s", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ptest::GetFile(Host("s")), "other");
  }
  // A file the other process made, still open there without sharing.
  {
    auto made = PeerHandle("C:\\made", W, 0, CREATE_NEW);
    ASSERT_TRUE(made.answer());
    EXPECT_EQ(Open("C:\\made", R, SR | SW | SD, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(DeleteFileA("C:\\made"));
  }
  EXPECT_TRUE(DeleteFileA("C:\\made"));
}

// LockFile: one holder of a range at a time, in this process or another; the lock goes with
// its handle.
TEST_F(FilesTest, LockedRangesExcludeOtherHandles) {
  ptest::PutFile(Host("l"), "data");
  HANDLE a = Open("C:\\l", R, SR | SW | SD, OPEN_EXISTING);
  HANDLE b = Open("C:\\l", R, SR | SW | SD, OPEN_EXISTING);
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  ASSERT_NE(b, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(LockFile(a, 0, 0x10000, 1, 0));
  EXPECT_FALSE(LockFile(b, 0, 0x10000, 1, 0));
  EXPECT_EQ(GetLastError(), ERROR_LOCK_VIOLATION);
  EXPECT_TRUE(LockFile(b, 1, 0x10000, 1, 0));  // another range
  {
    auto peer = PeerHandle("C:\\l", R, SR | SW | SD, OPEN_EXISTING, true);
    EXPECT_FALSE(peer.answer());
  }
  ASSERT_TRUE(UnlockFile(a, 0, 0x10000, 1, 0));
  CloseHandle(b);
  {
    auto peer = PeerHandle("C:\\l", R, SR | SW | SD, OPEN_EXISTING, true);
    EXPECT_TRUE(peer.answer());
    EXPECT_FALSE(LockFile(a, 0, 0x10000, 1, 0));
  }
  EXPECT_TRUE(LockFile(a, 0, 0x10000, 1, 0));
  // The layer's own range is not to be had.
  EXPECT_FALSE(LockFile(a, 0, 0x7FFF0000, 1, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  CloseHandle(a);
  HANDLE c = Open("C:\\l", R, SR | SW | SD, OPEN_EXISTING);
  EXPECT_TRUE(LockFile(c, 0, 0x10000, 1, 0));  // the closed handle's lock is gone
  CloseHandle(c);
}

// An unnamed new file: no name stands for it until it is named, a name taken meanwhile is
// never replaced, and one closed without a name leaves nothing.
TEST_F(FilesTest, UnnamedFilesTakeTheirNameWhenComplete) {
  bool named = true;
  HANDLE h = platform::CreateUnnamedFile("C:\\u.txt", FILE_ATTRIBUTE_ARCHIVE, &named);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(named);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "complete", 8, &n, nullptr));
  EXPECT_FALSE(fs::exists(Host("u.txt")));
  ASSERT_TRUE(platform::NameUnnamedFile(h));
  EXPECT_TRUE(platform::NameUnnamedFile(h));  // named already
  CloseHandle(h);
  EXPECT_EQ(ptest::GetFile(Host("u.txt")), "complete");

  // Taken now or meanwhile.
  EXPECT_EQ(platform::CreateUnnamedFile("C:\\u.txt", FILE_ATTRIBUTE_ARCHIVE, &named), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  h = platform::CreateUnnamedFile("C:\\v.txt", FILE_ATTRIBUTE_ARCHIVE, &named);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(WriteFile(h, "late", 4, &n, nullptr));
  ptest::PutFile(Host("v.txt"), "first");
  EXPECT_FALSE(platform::NameUnnamedFile(h));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  CloseHandle(h);
  EXPECT_EQ(ptest::GetFile(Host("v.txt")), "first");

  // Closed without a name; a missing folder.
  h = platform::CreateUnnamedFile("C:\\w.txt", FILE_ATTRIBUTE_ARCHIVE, &named);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(WriteFile(h, "partial", 7, &n, nullptr));
  CloseHandle(h);
  EXPECT_FALSE(fs::exists(Host("w.txt")));
  EXPECT_EQ(platform::CreateUnnamedFile("C:\\none\\x.txt", FILE_ATTRIBUTE_ARCHIVE, &named),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// Attributes set through an unnamed file's handle, once or one after another, read back as
// set once it has its name; the default leaves no extended attribute behind.
TEST_F(FilesTest, UnnamedFilesKeepTheAttributesSetThroughTheirHandle) {
  const std::vector<std::vector<DWORD>> cases = {
      {FILE_ATTRIBUTE_ARCHIVE},
      {FILE_ATTRIBUTE_NORMAL},
      {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE},
      {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_ARCHIVE},
      {FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_SYSTEM},
      {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},
  };
  ptest::PutFile(Host("probe"), "x");
  const bool xattrs = setxattr(Host("probe").c_str(), "user.zkprobe", "1", 1, 0) == 0;
  int i = 0;
  for (const auto& sets : cases) {
    const std::string name = "u" + std::to_string(i++);
    SCOPED_TRACE(name);
    bool named = true;
    HANDLE h = platform::CreateUnnamedFile(("C:\\" + name).c_str(), FILE_ATTRIBUTE_ARCHIVE, &named);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_FALSE(named);
    for (DWORD a : sets) {
      FILE_BASIC_INFO info{};
      info.FileAttributes = a;
      ASSERT_TRUE(SetFileInformationByHandle(h, FileBasicInfo, &info, sizeof info));
    }
    ASSERT_TRUE(platform::NameUnnamedFile(h));
    CloseHandle(h);
    DWORD want = sets.back();
    if (!xattrs) want = (want & FILE_ATTRIBUTE_READONLY) | FILE_ATTRIBUTE_ARCHIVE;
    EXPECT_EQ(GetFileAttributesA(("C:\\" + name).c_str()), want);
    char probe[16];
    const bool kept = getxattr(Host(name).c_str(), "user.dos.attrib", probe, sizeof probe) > 0;
    EXPECT_EQ(kept, xattrs && (want & ~FILE_ATTRIBUTE_READONLY) != FILE_ATTRIBUTE_ARCHIVE);
    SetFileAttributesA(("C:\\" + name).c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

TEST_F(FilesTest, DeleteOnCloseAndNewReadOnlyFiles) {
  HANDLE h = Open("C:\\gone", R | W, SD, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Open("C:\\gone", R, SR | SW, OPEN_EXISTING), INVALID_HANDLE_VALUE);  // no delete sharing
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_TRUE(fs::exists(Host("gone")));
  CloseHandle(h);
  EXPECT_FALSE(fs::exists(Host("gone")));

  h = Open("C:\\ro", W, 0, CREATE_NEW, FILE_ATTRIBUTE_READONLY);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n;
  EXPECT_TRUE(WriteFile(h, "abc", 3, &n, nullptr));  // the creating handle still writes
  CloseHandle(h);
  EXPECT_EQ(GetFileAttributesA("C:\\ro"), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(ptest::GetFile(Host("ro")), "abc");
}

TEST_F(FilesTest, LastErrorBelongsToTheThread) {
  SetLastError(ERROR_DISK_FULL);
  DWORD other = 1;
  std::thread([&] {
    other = GetLastError();
    SetLastError(ERROR_READ_FAULT);
  }).join();
  EXPECT_EQ(other, 0u);
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
}

TEST_F(FilesTest, HandlesFromManyThreads) {
  ptest::PutFile(Host("common"), "shared");
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      std::string own = "C:\\own" + std::to_string(t);
      for (int i = 0; i < 200; ++i) {
        HANDLE h = Open(own.c_str(), R | W, 0, CREATE_ALWAYS);
        HANDLE c = Open("C:\\common", R, SR, OPEN_EXISTING);
        DWORD n = 0;
        char b[8];
        if (h == INVALID_HANDLE_VALUE || c == INVALID_HANDLE_VALUE || !WriteFile(h, "x", 1, &n, nullptr) ||
            !ReadFile(c, b, sizeof b, &n, nullptr) || n != 6)
          ++failures;
        // Every reader holds the file without write sharing: no writer gets in meanwhile.
        if (Open("C:\\common", W, SR | SW, OPEN_EXISTING) != INVALID_HANDLE_VALUE) ++failures;
        CloseHandle(c);
        CloseHandle(h);
        if (CloseHandle(h)) ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST_F(FilesTest, WrongAndStaleHandlesAreRefused) {
  HANDLE h = Open("C:\\h", R | W, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_LE(reinterpret_cast<std::uintptr_t>(h), 0x7FFFFFFFu);
  ASSERT_TRUE(CloseHandle(h));
  HANDLE again = Open("C:\\h", R, SR, OPEN_EXISTING);  // may reuse the slot
  char c;
  DWORD n;
  for (HANDLE bad : {h, static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE,
                     reinterpret_cast<HANDLE>(3), reinterpret_cast<HANDLE>(0x12345678)}) {
    SetLastError(0);
    EXPECT_FALSE(ReadFile(bad, &c, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SetFilePointer(bad, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CloseHandle(bad));
  }
  EXPECT_FALSE(FindClose(again));  // a file handle is no search handle
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(CloseHandle(again));
}

TEST_F(FilesTest, ReadWriteSeekAndSize) {
  HANDLE h = Open("C:\\rw", R | W, 0, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
  EXPECT_EQ(n, 10u);
  EXPECT_EQ(SetFilePointer(h, 4, nullptr, FILE_BEGIN), 4u);
  EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 4u);  // unchanged by the failure
  EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_END), 8u);
  EXPECT_EQ(ReadAll(h), "89");
  EXPECT_EQ(ReadAll(h), "");  // end of file: success with nothing read
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, 7), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // 64-bit positions through the high part; 0xFFFFFFFF as a low part is no failure.
  LONG high = 0;
  SetLastError(77);
  EXPECT_EQ(SetFilePointer(h, -1, &high, FILE_BEGIN), 0xFFFFFFFFu);
  EXPECT_EQ(high, 0);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  high = 1;
  EXPECT_EQ(SetFilePointer(h, 0x2A05F200, &high, FILE_BEGIN), 0x2A05F200u);
  EXPECT_EQ(high, 1);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_NE(GetLastError(), ERROR_SUCCESS);  // does not fit without a high part
  ASSERT_TRUE(SetEndOfFile(h));
  DWORD sizeHigh = 0;
  EXPECT_EQ(GetFileSize(h, &sizeHigh), 0x2A05F200u);
  EXPECT_EQ(sizeHigh, 1u);
  LARGE_INTEGER size{}, to{}, now{};
  ASSERT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size.QuadPart, 5000000000LL);
  to.QuadPart = 3;
  ASSERT_TRUE(SetFilePointerEx(h, to, &now, FILE_BEGIN));
  EXPECT_EQ(now.QuadPart, 3);
  ASSERT_TRUE(SetEndOfFile(h));
  EXPECT_EQ(GetFileSize(h, nullptr), 3u);
  EXPECT_TRUE(FlushFileBuffers(h));
  CloseHandle(h);

  HANDLE ro = Open("C:\\rw", R, SR, OPEN_EXISTING);
  EXPECT_FALSE(WriteFile(ro, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(SetEndOfFile(ro));
  CloseHandle(ro);
  HANDLE wo = Open("C:\\rw", W, SR, OPEN_EXISTING);
  char c;
  EXPECT_FALSE(ReadFile(wo, &c, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(wo);
}

// A read goes to the file's end as it is at the read, whatever it was at the open.
TEST_F(FilesTest, ReadsToTheEndAsItIsNow) {
  ptest::PutFile(Host("grow"), "0123456789");
  HANDLE r = Open("C:\\grow", R, SR | SW, OPEN_EXISTING);
  HANDLE rw = Open("C:\\grow", R | W, SR | SW, OPEN_EXISTING);
  ASSERT_NE(r, INVALID_HANDLE_VALUE);
  ASSERT_NE(rw, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_EQ(SetFilePointer(rw, 0, nullptr, FILE_END), 10u);
  ASSERT_TRUE(WriteFile(rw, "abcde", 5, &n, nullptr));
  EXPECT_EQ(ReadAll(r), "0123456789abcde");
  // Grown through the handle that reads, then shrunk through another.
  ASSERT_TRUE(WriteFile(rw, "XYZ", 3, &n, nullptr));
  ASSERT_EQ(SetFilePointer(rw, 8, nullptr, FILE_BEGIN), 8u);
  EXPECT_EQ(ReadAll(rw), "89abcdeXYZ");
  ASSERT_EQ(SetFilePointer(r, 2, nullptr, FILE_BEGIN), 2u);
  ASSERT_EQ(truncate(Host("grow").c_str(), 6), 0);
  EXPECT_EQ(ReadAll(r), "2345");
  CloseHandle(r);
  CloseHandle(rw);
}

TEST_F(FilesTest, FileTimesOnFilesAndFolders) {
  HANDLE h = Open("C:\\t", R | W, 0, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // 2001-09-09 01:46:40.5 UTC
  std::uint64_t ticks = (1000000000ull + 11644473600ull) * 10000000ull + 5000000ull;
  FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  FILETIME zero{0, 0};
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
  ASSERT_TRUE(SetFileTime(h, nullptr, &zero, nullptr));  // zero leaves a time alone
  FILETIME got{};
  ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &got));
  EXPECT_EQ(got.dwLowDateTime, ft.dwLowDateTime);
  EXPECT_EQ(got.dwHighDateTime, ft.dwHighDateTime);
  CloseHandle(h);
  struct stat st;
  ASSERT_EQ(stat(Host("t").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(st.st_mtim.tv_nsec, 500000000);

  ASSERT_TRUE(CreateDirectoryA("C:\\d", nullptr));
  EXPECT_EQ(Open("C:\\d", R | W, SR | SW, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  HANDLE d = Open("C:\\d", W, SR | SW, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  ASSERT_NE(d, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(SetFileTime(d, nullptr, nullptr, &ft));
  DWORD n;
  EXPECT_FALSE(WriteFile(d, "x", 1, &n, nullptr));
  CloseHandle(d);
  ASSERT_EQ(stat(Host("d").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
}

TEST_F(FilesTest, MoveNeverReplaces) {
  ptest::PutFile(Host("a"), "A");
  ptest::PutFile(Host("b"), "B");
  ASSERT_TRUE(CreateDirectoryA("C:\\d1", nullptr));
  ASSERT_TRUE(CreateDirectoryA("C:\\d2", nullptr));
  ptest::PutFile(Host("d1/in"), "I");
  struct Case {
    const char* from;
    const char* to;
    bool ok;
    DWORD error;
  } cases[] = {
      {"C:\\a", "C:\\b", false, ERROR_ALREADY_EXISTS},
      {"C:\\a", "C:\\d2", false, ERROR_ALREADY_EXISTS},
      {"C:\\d1", "C:\\d2", false, ERROR_ALREADY_EXISTS},
      {"C:\\d1", "C:\\b", false, ERROR_ALREADY_EXISTS},
      {"C:\\missing", "C:\\x", false, ERROR_FILE_NOT_FOUND},
      {"C:\\a", "C:\\nofolder\\a", false, ERROR_PATH_NOT_FOUND},
      {"C:\\d1", "C:\\d1\\inside", false, ERROR_ACCESS_DENIED},
      {"C:\\a", "C:\\d2\\a", true, 0},
      {"C:\\d1", "C:\\d3", true, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.from) + " -> " + k.to);
    EXPECT_EQ(MoveFileA(k.from, k.to), k.ok ? TRUE : FALSE);
    if (!k.ok) {
      EXPECT_EQ(GetLastError(), k.error);
    }
  }
  EXPECT_EQ(ptest::GetFile(Host("b")), "B");
  EXPECT_EQ(ptest::GetFile(Host("d2/a")), "A");
  EXPECT_EQ(ptest::GetFile(Host("d3/in")), "I");
}

TEST_F(FilesTest, MoveExReplacesWhatMayBeReplaced) {
  ASSERT_TRUE(CreateDirectoryA("C:\\dir", nullptr));
  struct Case {
    const char* to;
    const char* setup;  // "file", "readonly", "folder", "open" (held without delete sharing)
    DWORD flags;
    bool ok;
    DWORD error;
  } cases[] = {
      {"C:\\t1", "file", MOVEFILE_REPLACE_EXISTING, true, 0},
      {"C:\\t2", nullptr, MOVEFILE_REPLACE_EXISTING, true, 0},
      {"C:\\t3", "file", 0, false, ERROR_ALREADY_EXISTS},
      {"C:\\t4", "readonly", MOVEFILE_REPLACE_EXISTING, false, ERROR_ACCESS_DENIED},
      {"C:\\dir", "folder", MOVEFILE_REPLACE_EXISTING, false, ERROR_ACCESS_DENIED},
      {"C:\\t5", "open", MOVEFILE_REPLACE_EXISTING, false, ERROR_SHARING_VIOLATION},
      {"C:\\t6", "file", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, true, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.to);
    ptest::PutFile(Host("src"), "new");
    std::string target = Host(k.to + 3);
    HANDLE held = INVALID_HANDLE_VALUE;
    if (k.setup && std::strcmp(k.setup, "folder") != 0) ptest::PutFile(target, "old");
    if (k.setup && !std::strcmp(k.setup, "readonly")) chmod(target.c_str(), 0444);
    if (k.setup && !std::strcmp(k.setup, "open")) held = Open(k.to, R, SR | SW, OPEN_EXISTING);
    EXPECT_EQ(MoveFileExA("C:\\src", k.to, k.flags), k.ok ? TRUE : FALSE);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    if (k.ok) {
      EXPECT_EQ(ptest::GetFile(target), "new");
      EXPECT_FALSE(fs::exists(Host("src")));
    } else {
      EXPECT_EQ(GetLastError(), k.error);
      EXPECT_EQ(ptest::GetFile(Host("src")), "new");
      if (k.setup && std::strcmp(k.setup, "folder") != 0) {
        EXPECT_EQ(ptest::GetFile(target), "old");
      }
    }
  }
  // The armed rename fault counts the replacing move too.
  ptest::PutFile(Host("src"), "new");
  platform::ArmFault(platform::Fault::Rename, 1);
  EXPECT_FALSE(MoveFileExA("C:\\src", "C:\\t1", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(ptest::GetFile(Host("src")), "new");
}

TEST_F(FilesTest, MoveAcrossFileSystems) {
  struct stat here, shm;
  if (stat("/dev/shm", &shm) != 0 || stat(dir_.str().c_str(), &here) != 0 ||
      shm.st_dev == here.st_dev || access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no second writable file system at /dev/shm";
  std::string other = "/dev/shm/zkplatform-move-" + std::to_string(getpid());
  ptest::PutFile(Host("m"), "moved");
  ptest::PutFile(other + "-taken", "keep");
  EXPECT_FALSE(MoveFileA("C:\\m", (other + "-taken").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(ptest::GetFile(other + "-taken"), "keep");
  EXPECT_TRUE(MoveFileA("C:\\m", other.c_str()));
  EXPECT_EQ(ptest::GetFile(other), "moved");
  EXPECT_FALSE(fs::exists(Host("m")));
  ASSERT_TRUE(CreateDirectoryA("C:\\dir", nullptr));
  EXPECT_FALSE(MoveFileA("C:\\dir", (other + "-dir").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
  unlink(other.c_str());
  unlink((other + "-taken").c_str());
}

TEST_F(FilesTest, DeleteAndFolders) {
  ptest::PutFile(Host("f"), "x");
  ASSERT_TRUE(CreateDirectoryA("C:\\d", nullptr));
  EXPECT_FALSE(CreateDirectoryA("C:\\d", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectoryA("C:\\f", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectoryA("C:\\no\\d", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  ptest::PutFile(Host("d/in"), "x");
  struct Case {
    BOOL (*call)(LPCSTR);
    const char* path;
    DWORD error;
  } cases[] = {
      {DeleteFileA, "C:\\d", ERROR_ACCESS_DENIED},
      {DeleteFileA, "C:\\missing", ERROR_FILE_NOT_FOUND},
      {DeleteFileA, "C:\\no\\missing", ERROR_PATH_NOT_FOUND},
      {RemoveDirectoryA, "C:\\d", ERROR_DIR_NOT_EMPTY},
      {RemoveDirectoryA, "C:\\f", ERROR_DIRECTORY},
      {RemoveDirectoryA, "C:\\missing", ERROR_FILE_NOT_FOUND},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.path);
    EXPECT_FALSE(k.call(k.path));
    EXPECT_EQ(GetLastError(), k.error);
  }
  EXPECT_TRUE(DeleteFileA("C:\\d\\in"));
  EXPECT_TRUE(RemoveDirectoryA("C:\\d\\"));
  EXPECT_FALSE(fs::exists(Host("d")));
  // A read-only file is not deleted, as on Windows, even when permissions would allow it.
  ASSERT_TRUE(SetFileAttributesA("C:\\f", FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(DeleteFileA("C:\\f"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(SetFileAttributesA("C:\\f", FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_TRUE(DeleteFileA("C:\\f"));
}

TEST_F(FilesTest, FoldersInTheTemporaryFolderArePrivate) {
  const char* old = std::getenv("TMPDIR");
  std::string saved = old != nullptr ? old : "";
  setenv("TMPDIR", dir_.str().c_str(), 1);
  mode_t oldMask = ::umask(022);
  EXPECT_TRUE(CreateDirectoryA("C:\\work1234", nullptr));
  EXPECT_TRUE(CreateDirectoryA("C:\\work1234\\sub", nullptr));
  struct stat a, b;
  ASSERT_EQ(stat(Host("work1234").c_str(), &a), 0);
  ASSERT_EQ(stat(Host("work1234/sub").c_str(), &b), 0);
  EXPECT_EQ(a.st_mode & 0777, 0700u);
  EXPECT_EQ(b.st_mode & 0777, 0755u);
  ::umask(oldMask);
  if (old != nullptr)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

TEST_F(FilesTest, AttributesFromTypeWriteBitAndExtendedAttribute) {
  ptest::PutFile(Host("f"), "x");
  ASSERT_TRUE(CreateDirectoryA("C:\\d", nullptr));
  ASSERT_EQ(symlink(Host("d").c_str(), Host("link").c_str()), 0);
  EXPECT_EQ(GetFileAttributesA("C:\\f"), FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(GetFileAttributesA("C:\\d"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesA("C:\\d\\"), FILE_ATTRIBUTE_DIRECTORY);
  DWORD link = GetFileAttributesA("C:\\link");
  EXPECT_TRUE(link & FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_FALSE(link & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesA("C:\\missing"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  char probe[8];
  bool xattrs = setxattr(Host("f").c_str(), "user.zkprobe", "1", 1, 0) == 0;
  struct Case {
    DWORD set;
    DWORD file;  // what the file reports afterwards
    mode_t write;  // owner write bit afterwards
  } cases[] = {
      {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, S_IWUSR},
      {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, 0},
      {FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_NORMAL, S_IWUSR},
      {FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_ARCHIVE, S_IWUSR},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.set);
    ASSERT_TRUE(SetFileAttributesA("C:\\f", k.set));
    struct stat st;
    ASSERT_EQ(stat(Host("f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IWUSR, k.write);
    DWORD expected = k.file;
    if (!xattrs) expected = (k.file & FILE_ATTRIBUTE_READONLY) | FILE_ATTRIBUTE_ARCHIVE;
    EXPECT_EQ(GetFileAttributesA("C:\\f"), expected);
  }
  if (xattrs) {
    ASSERT_TRUE(SetFileAttributesA("C:\\f", FILE_ATTRIBUTE_HIDDEN));
    ssize_t n = getxattr(Host("f").c_str(), "user.dos.attrib", probe, sizeof probe);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::strtoul(std::string(probe, n).c_str(), nullptr, 0), FILE_ATTRIBUTE_HIDDEN);
  }
  // A read-only file cannot be opened for writing, whoever runs the test.
  ASSERT_TRUE(SetFileAttributesA("C:\\f", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(CreateFileA("C:\\f", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  HANDLE r = CreateFileA("C:\\f", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(r, INVALID_HANDLE_VALUE);
  CloseHandle(r);

  // A folder never loses write permission.
  ASSERT_TRUE(SetFileAttributesA("C:\\d", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  struct stat st;
  ASSERT_EQ(stat(Host("d").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IWUSR);
  EXPECT_EQ(GetFileAttributesA("C:\\d"),
            FILE_ATTRIBUTE_DIRECTORY | (xattrs ? FILE_ATTRIBUTE_HIDDEN : 0));

  // New files take hidden and system from the creation flags.
  HANDLE h = CreateFileA("C:\\hidden", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_HIDDEN, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  if (xattrs) {
    EXPECT_EQ(GetFileAttributesA("C:\\hidden"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    // Replacing a hidden file must name the attribute, as on Windows.
    EXPECT_EQ(CreateFileA("C:\\hidden", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    h = CreateFileA("C:\\hidden", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                    FILE_ATTRIBUTE_HIDDEN, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    h = CreateFileA("C:\\hidden-ro", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY, nullptr);
    CloseHandle(h);
    EXPECT_EQ(GetFileAttributesA("C:\\hidden-ro"),
              FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  }
}

TEST_F(FilesTest, BasicInfoThroughTheHandle) {
  const bool xattrs = [&] {
    ptest::PutFile(Host("probe"), "x");
    return setxattr(Host("probe").c_str(), "user.zkprobe", "1", 1, 0) == 0;
  }();
  std::uint64_t ticks = (1000000000ull + 11644473600ull) * 10000000ull;
  FILE_BASIC_INFO info{};
  info.LastWriteTime.QuadPart = static_cast<LONGLONG>(ticks);
  info.FileAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY;
  HANDLE h = Open("C:\\f", R | W, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetFileInformationByHandle(h, FileBasicInfo, &info, sizeof info));
  // The open handle still writes; the name no longer opens for writing.
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "data", 4, &n, nullptr));
  // Attributes 0 leave them as they are; a time of 0 leaves that time.
  FILE_BASIC_INFO timeOnly{};
  timeOnly.LastWriteTime = info.LastWriteTime;
  EXPECT_TRUE(SetFileInformationByHandle(h, FileBasicInfo, &timeOnly, sizeof timeOnly));
  FILE_BASIC_INFO none{};
  EXPECT_TRUE(SetFileInformationByHandle(h, FileBasicInfo, &none, sizeof none));
  EXPECT_FALSE(SetFileInformationByHandle(h, FileBasicInfo, &info, sizeof info - 1));
  EXPECT_EQ(GetLastError(), ERROR_BAD_LENGTH);
  EXPECT_FALSE(SetFileInformationByHandle(h, static_cast<FILE_INFO_BY_HANDLE_CLASS>(4), &info, sizeof info));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  CloseHandle(h);
  struct stat st;
  ASSERT_EQ(stat(Host("f").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(st.st_size, 4);
  EXPECT_EQ(st.st_mode & S_IWUSR, 0u);
  EXPECT_EQ(GetFileAttributesA("C:\\f"),
            FILE_ATTRIBUTE_READONLY | (xattrs ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(Open("C:\\f", W, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);

  // A read-only file takes other attributes through a handle that may write attributes.
  ASSERT_TRUE(SetFileAttributesA("C:\\g", 0) || true);
  ptest::PutFile(Host("g"), "x");
  ASSERT_TRUE(SetFileAttributesA("C:\\g", FILE_ATTRIBUTE_READONLY));
  h = Open("C:\\g", R, SR, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  EXPECT_FALSE(SetFileInformationByHandle(h, FileBasicInfo, &info, sizeof info));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(h);
  h = Open("C:\\g", FILE_WRITE_ATTRIBUTES, SR, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(SetFileInformationByHandle(h, FileBasicInfo, &info, sizeof info));
  CloseHandle(h);
  EXPECT_EQ(GetFileAttributesA("C:\\g"), xattrs ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_ARCHIVE);

  // A folder keeps its write permission.
  ASSERT_TRUE(CreateDirectoryA("C:\\d", nullptr));
  HANDLE d = Open("C:\\d", W, SR | SW, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  ASSERT_NE(d, INVALID_HANDLE_VALUE);
  info.FileAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY;
  EXPECT_TRUE(SetFileInformationByHandle(d, FileBasicInfo, &info, sizeof info));
  CloseHandle(d);
  ASSERT_EQ(stat(Host("d").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IWUSR);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(GetFileAttributesA("C:\\d"), FILE_ATTRIBUTE_DIRECTORY | (xattrs ? FILE_ATTRIBUTE_HIDDEN : 0));
}

TEST_F(FilesTest, FaultInjection) {
  ptest::PutFile(Host("f"), "0123456789");
  auto open = [&] {
    return CreateFileA("C:\\f", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  };
  // The armed call fails once; the calls before and after it work.
  platform::ArmFault(platform::Fault::Open, 2);
  HANDLE h = open();
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_EQ(open(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  h = open();
  ASSERT_NE(h, INVALID_HANDLE_VALUE);

  char b[4];
  DWORD n = 0;
  platform::ArmFault(platform::Fault::Read, 1);
  EXPECT_FALSE(ReadFile(h, b, 4, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_READ_FAULT);
  EXPECT_TRUE(ReadFile(h, b, 4, &n, nullptr));
  EXPECT_EQ(n, 4u);

  platform::ArmFault(platform::Fault::Write, 1, ERROR_DISK_FULL);
  EXPECT_FALSE(WriteFile(h, "abcd", 4, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  platform::ArmFault(platform::Fault::ShortWrite, 1);
  EXPECT_TRUE(WriteFile(h, "abcd", 4, &n, nullptr));
  EXPECT_EQ(n, 2u);
  platform::ArmFault(platform::Fault::ShortWrite, 2, 1);
  EXPECT_TRUE(WriteFile(h, "ef", 2, &n, nullptr));
  EXPECT_EQ(n, 2u);
  EXPECT_TRUE(WriteFile(h, "ghij", 4, &n, nullptr));
  EXPECT_EQ(n, 1u);
  CloseHandle(h);
  EXPECT_EQ(ptest::GetFile(Host("f")), "0123abefg9");

  platform::ArmFault(platform::Fault::Rename, 1);
  EXPECT_FALSE(MoveFileA("C:\\f", "C:\\g"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(fs::exists(Host("f")));
  EXPECT_TRUE(MoveFileA("C:\\f", "C:\\g"));
  platform::ArmFault(platform::Fault::Delete, 1);
  EXPECT_FALSE(DeleteFileA("C:\\g"));
  EXPECT_TRUE(fs::exists(Host("g")));
  EXPECT_TRUE(DeleteFileA("C:\\g"));
  platform::ArmFault(platform::Fault::Open, 1);
  platform::ClearFaults();
  h = CreateFileA("C:\\n", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
}

TEST_F(FilesTest, FaultsArmedFromText) {
  for (const char* bad : {"write", "write:0", "seek:1", "write:1:x", "write:-2", "open:1,bad:2"})
    EXPECT_FALSE(platform::ArmFaults(bad)) << bad;
  ASSERT_TRUE(platform::ArmFaults("write:2:112,open:1"));
  EXPECT_TRUE(platform::FaultArmed(platform::Fault::Open));
  EXPECT_EQ(CreateFileA("C:\\w", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
            INVALID_HANDLE_VALUE);
  HANDLE h = CreateFileA("C:\\w", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "a", 1, &n, nullptr));
  EXPECT_FALSE(platform::FaultArmed(platform::Fault::Open));
  EXPECT_TRUE(platform::FaultArmed(platform::Fault::Write));
  EXPECT_FALSE(WriteFile(h, "b", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_FALSE(platform::FaultArmed(platform::Fault::Write));
  ASSERT_TRUE(platform::ArmFaults("short:1:1"));
  EXPECT_TRUE(WriteFile(h, "cd", 2, &n, nullptr));
  EXPECT_EQ(n, 1u);
  CloseHandle(h);
  EXPECT_EQ(ptest::GetFile(Host("w")), "ac");
}

}  // namespace
