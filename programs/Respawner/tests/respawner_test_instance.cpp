// Stand-in for the running file manager and for the program a restart starts.
//   respawner_test_instance <folder>   a window whose handle goes to <folder>\window.txt; after
//                                      WM_QUIT it lingers a little, then writes ended.txt
//   respawner_test_instance            (started by the restart) writes started.txt beside itself,
//                                      "after" when ended.txt was there already
#include <windows.h>

#include <fstream>
#include <string>

namespace {

std::string Beside(const char* name) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string folder(self);
  return folder.substr(0, folder.find_last_of('\\') + 1) + name;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The file appears with its whole text: the test reads it as soon as it is there.
void Put(const std::string& path, const std::string& text) {
  std::ofstream(path + ".part") << text;
  MoveFileExA((path + ".part").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  if (__argc < 2) {
    Put(Beside("started.txt"), Exists(Beside("ended.txt")) ? "after" : "before");
    return 0;
  }
  std::string folder = std::string(__argv[1]) + "\\";
  HWND window = CreateWindowA("STATIC", "instance", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                              instance, nullptr);
  Put(folder + "window.txt", std::to_string(reinterpret_cast<LONG_PTR>(window)));
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  Sleep(300);  // a process that takes its time to end
  Put(folder + "ended.txt", "ended");
  return 0;
}
