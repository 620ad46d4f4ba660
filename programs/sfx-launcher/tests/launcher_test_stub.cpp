// A stub for the launcher's test: reads the launcher's path from the end of its own file and
// writes it, and its own path, into "stub-ran.txt" beside the launcher.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

int main() {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  FILE* f = std::fopen(self, "rb");
  if (!f) return 3;
  std::fseek(f, -2, SEEK_END);
  unsigned char n[2];
  if (std::fread(n, 1, 2, f) != 2) return 4;
  unsigned length = n[0] | (n[1] << 8);
  std::vector<char> path(length);
  std::fseek(f, -2 - static_cast<long>(length), SEEK_END);
  if (std::fread(path.data(), 1, length, f) != length) return 5;
  std::fclose(f);
  std::string launcher(path.begin(), path.end());
  std::string folder = launcher.substr(0, launcher.find_last_of('\\') + 1);
  FILE* out = std::fopen((folder + "stub-ran.txt").c_str(), "wb");
  if (!out) return 6;
  std::fprintf(out, "%s\n%s\n", launcher.c_str(), self);
  std::fclose(out);
  return 0;
}
