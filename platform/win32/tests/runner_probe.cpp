// Programs that the Wine runner must not count as passed: one ends at once without a test
// summary (as a program that never got going), one crashes.
#include <cstdio>

int main() {
#ifdef ZK_PROBE_CRASH
  std::puts("crashing");
  std::fflush(stdout);
  volatile int* nowhere = nullptr;
  *nowhere = 1;
#endif
  return 0;
}
