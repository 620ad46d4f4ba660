// A stand-in for an editor started on copies of entries: it rewrites each file it is given
// with "geaendert: " and the file's old bytes, then ends. Options come from the environment
// variable ZK_EDIT_STUB (the starting program passes only the files): "wait=<file>" first waits
// until that file exists (a program still open while the test acts), "keep=<n>" leaves the n-th
// file (1-based) as it is.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  int keep = 0;
  char options[1024] = {};
  ::GetEnvironmentVariableA("ZK_EDIT_STUB", options, sizeof options);
  if (std::strncmp(options, "wait=", 5) == 0)
    for (int n = 0; n < 600 && ::GetFileAttributesA(options + 5) == INVALID_FILE_ATTRIBUTES; ++n) ::Sleep(50);
  if (std::strncmp(options, "keep=", 5) == 0) keep = std::atoi(options + 5);
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (i == keep) continue;
    std::string old;
    if (FILE* in = std::fopen(arg, "rb")) {
      char buffer[4096];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) old.append(buffer, n);
      std::fclose(in);
    }
    // The file time must move on even on a coarse clock.
    ::Sleep(20);
    FILE* out = std::fopen(arg, "wb");
    if (!out) return 2;
    const std::string text = "geaendert: " + old;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
  }
  return 0;
}
