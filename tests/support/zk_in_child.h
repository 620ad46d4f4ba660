// A call made by another process: a forked child runs it, says whether it answered true, and
// stays (with what it holds open) until the object goes. POSIX only.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

namespace zktest {

class InChild {
 public:
  template <class Call>
  explicit InChild(Call call) {
    int up[2], down[2];
    if (pipe(up) != 0 || pipe(down) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(up[0]);
      close(down[1]);  // the parent's close of its end is the sign to go
      char c = call() ? '1' : '0';
      if (write(up[1], &c, 1) == 1 && read(down[0], &c, 1) >= 0) _exit(0);
      _exit(1);
    }
    close(up[1]);
    close(down[0]);
    char c = 0;
    answer_ = read(up[0], &c, 1) == 1 && c == '1';
    close(up[0]);
    down_ = down[1];
  }
  ~InChild() {
    if (down_ >= 0) close(down_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  InChild(const InChild&) = delete;
  InChild& operator=(const InChild&) = delete;
  bool answer() const { return answer_; }

 private:
  pid_t pid_ = -1;
  int down_ = -1;
  bool answer_ = false;
};

}  // namespace zktest
