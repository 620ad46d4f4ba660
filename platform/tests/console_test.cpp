// The console on the POSIX side: standard handles, the input mode on a terminal, the window's
// size, and no console where a stream is no terminal.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/win_console.h"
#include "test_util.h"

namespace {

using namespace win;

// A pseudo terminal put in place of one of the standard descriptors for the test's lifetime.
class OnTerminal {
 public:
  explicit OnTerminal(int fd) : fd_(fd) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const char* name = ptsname(master_);
    if (name == nullptr) return;
    slave_ = open(name, O_RDWR | O_NOCTTY);
    if (slave_ < 0) return;
    saved_ = dup(fd_);
    ok_ = saved_ >= 0 && dup2(slave_, fd_) == fd_;
  }
  ~OnTerminal() {
    if (saved_ >= 0) {
      dup2(saved_, fd_);
      close(saved_);
    }
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  bool ok() const { return ok_; }
  int slave() const { return slave_; }

 private:
  int fd_;
  int master_ = -1, slave_ = -1, saved_ = -1;
  bool ok_ = false;
};

// The standard descriptor replaced by a plain file.
class OnFile {
 public:
  explicit OnFile(int fd) : fd_(fd) {
    std::string name = dir_.str() + "/console";
    file_ = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (file_ < 0) return;
    unlink(name.c_str());
    saved_ = dup(fd_);
    ok_ = saved_ >= 0 && dup2(file_, fd_) == fd_;
  }
  ~OnFile() {
    if (saved_ >= 0) {
      dup2(saved_, fd_);
      close(saved_);
    }
    if (file_ >= 0) close(file_);
  }
  bool ok() const { return ok_; }

 private:
  zktest::TempDir dir_;
  int fd_;
  int file_ = -1, saved_ = -1;
  bool ok_ = false;
};

TEST(Console, StandardHandles) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  EXPECT_NE(in, nullptr);
  EXPECT_NE(in, INVALID_HANDLE_VALUE);
  EXPECT_NE(in, out);
  EXPECT_NE(out, err);
  EXPECT_NE(in, err);
  EXPECT_EQ(GetStdHandle(STD_INPUT_HANDLE), in);
  SetLastError(0);
  EXPECT_EQ(GetStdHandle(7), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // The handles serve the console calls only.
  EXPECT_FALSE(CloseHandle(in));
}

TEST(Console, NoConsoleOnAFile) {
  OnFile file(STDIN_FILENO);
  ASSERT_TRUE(file.ok());
  DWORD mode = 0xDEAD;
  SetLastError(0);
  EXPECT_FALSE(GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(mode, 0xDEADu);
  EXPECT_FALSE(SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), 0));
  EXPECT_FALSE(GetConsoleMode(nullptr, &mode));
  EXPECT_FALSE(GetConsoleMode(INVALID_HANDLE_VALUE, &mode));
}

TEST(Console, EchoOffAndBackOnATerminal) {
  OnTerminal term(STDIN_FILENO);
  ASSERT_TRUE(term.ok()) << "no pseudo terminal";
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  termios t{};
  ASSERT_EQ(tcgetattr(term.slave(), &t), 0);
  t.c_lflag |= ECHO | ICANON | ISIG;
  t.c_lflag &= static_cast<tcflag_t>(~ECHONL);
  ASSERT_EQ(tcsetattr(term.slave(), TCSANOW, &t), 0);

  DWORD mode = 0;
  ASSERT_TRUE(GetConsoleMode(in, &mode));
  EXPECT_EQ(mode, ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
  ASSERT_TRUE(SetConsoleMode(in, mode & ~ENABLE_ECHO_INPUT));
  ASSERT_EQ(tcgetattr(term.slave(), &t), 0);
  EXPECT_EQ(t.c_lflag & ECHO, 0u);
  EXPECT_NE(t.c_lflag & ICANON, 0u);
  EXPECT_NE(t.c_lflag & ISIG, 0u);
  DWORD quiet = 0;
  ASSERT_TRUE(GetConsoleMode(in, &quiet));
  EXPECT_EQ(quiet, ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT);
  ASSERT_TRUE(SetConsoleMode(in, 0));
  ASSERT_EQ(tcgetattr(term.slave(), &t), 0);
  EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG), 0u);
  ASSERT_TRUE(SetConsoleMode(in, mode));
  ASSERT_EQ(tcgetattr(term.slave(), &t), 0);
  EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG), static_cast<tcflag_t>(ECHO | ICANON | ISIG));
  // An input handle has no screen buffer.
  CONSOLE_SCREEN_BUFFER_INFO info{};
  EXPECT_FALSE(GetConsoleScreenBufferInfo(in, &info));
}

TEST(Console, WindowSizeOfATerminal) {
  OnTerminal term(STDERR_FILENO);
  ASSERT_TRUE(term.ok()) << "no pseudo terminal";
  winsize ws{};
  ws.ws_col = 132;
  ws.ws_row = 43;
  ASSERT_EQ(ioctl(term.slave(), TIOCSWINSZ, &ws), 0);
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ASSERT_TRUE(GetConsoleScreenBufferInfo(err, &info));
  EXPECT_EQ(info.srWindow.Left, 0);
  EXPECT_EQ(info.srWindow.Top, 0);
  EXPECT_EQ(info.srWindow.Right, 131);
  EXPECT_EQ(info.srWindow.Bottom, 42);
  EXPECT_EQ(info.dwSize.X, 132);
  EXPECT_EQ(info.dwSize.Y, 43);
  DWORD mode = 0;
  ASSERT_TRUE(GetConsoleMode(err, &mode));
  EXPECT_EQ(mode, ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT);
  EXPECT_TRUE(SetConsoleMode(err, mode));
}

}  // namespace
