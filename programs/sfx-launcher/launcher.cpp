// sfx-launcher: the first 8,192 bytes of a self-extracting file. Unpacks the stub stored behind
// it into a temporary file of the user's, appends its own path so that the stub can find the
// archive, starts the stub, waits for it and removes the temporary file. No run-time library.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "launcher_codec.h"

// What the compiler may call for copies and fills.
extern "C" void* memset(void* p, int c, size_t n) {
  auto* b = static_cast<unsigned char*>(p);
  while (n--) *b++ = static_cast<unsigned char>(c);
  return p;
}
extern "C" void* memcpy(void* d, const void* s, size_t n) {
  auto* o = static_cast<unsigned char*>(d);
  const auto* i = static_cast<const unsigned char*>(s);
  while (n--) *o++ = *i++;
  return d;
}

namespace {

constexpr int kErrorNoStub = 2;
constexpr int kErrorAccess = 5;
constexpr int kErrorMemory = 8;

int Fail(int code) {
  char text[160];
  lstrcpyA(text, "Fehler : ");
  lstrcatA(text, code == kErrorMemory   ? "Zuwenig Speicher."
                 : code == kErrorAccess ? "Der Zugriff auf eine Datei wurde vom System verweigert."
                                        : "Kann SFX-Stub nicht finden");
  lstrcatA(text, "\r\nSFX kann nicht gestartet werden");
  MessageBoxA(nullptr, text, nullptr, MB_ICONERROR);
  return 0;
}

// The packed stub, read from the launcher's own file through a small buffer.
struct FileSource {
  HANDLE h;
  uint8_t buffer[4096];
  DWORD have = 0, at = 0;
  bool Next(uint8_t& b) {
    if (at == have) {
      if (!ReadFile(h, buffer, sizeof buffer, &have, nullptr) || have == 0) return false;
      at = 0;
    }
    b = buffer[at++];
    return true;
  }
};

struct FileSink {
  HANDLE h;
  bool Write(const uint8_t* data, uint32_t n) {
    DWORD done = 0;
    return WriteFile(h, data, n, &done, nullptr) && done == n;
  }
};

static_assert(sizeof(STARTUPINFOA) == 68 || sizeof(void*) != 4);

struct Work {
  launcher::Trees trees;
  uint8_t window[launcher::kWindow];
  FileSource source;
};

int Launch() {
  // Ends the start-up feedback: one message through an invisible window.
  HWND w = CreateWindowExA(0, "EDIT", "", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  if (w) {
    PostMessageA(w, WM_NULL, 0, 0);
    MSG m;
    GetMessageA(&m, nullptr, 0, 0);
    DestroyWindow(w);
  }
  auto* work = static_cast<Work*>(HeapAlloc(GetProcessHeap(), 0, sizeof(Work)));
  if (!work) return Fail(kErrorMemory);
  char self[MAX_PATH + 1], folder[MAX_PATH + 1], temp[MAX_PATH + 1];
  DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
  // The stub goes into the user's own temporary folder, into a file made there exclusively.
  if (n == 0 || n >= MAX_PATH || !GetTempPathA(sizeof folder, folder) ||
      !GetTempFileNameA(folder, "ZK3", 0, temp)) {
    HeapFree(GetProcessHeap(), 0, work);
    return Fail(kErrorAccess);
  }
  HANDLE in = CreateFileA(self, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE out = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  int error = 0;
  if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE) error = kErrorAccess;
  uint32_t size = 0;
  DWORD got = 0;
  if (!error && (SetFilePointer(in, launcher::kStubOffset, nullptr, FILE_BEGIN) != launcher::kStubOffset ||
                 !ReadFile(in, &size, 4, &got, nullptr) || got != 4))
    error = kErrorNoStub;
  if (!error) {
    work->source.h = in;
    FileSink sink{out};
    // The stub is followed by the launcher's path and its length.
    uint16_t length = static_cast<uint16_t>(n);
    if (!launcher::UnpackStub(work->trees, work->source, size, sink, work->window))
      error = kErrorNoStub;
    else if (!sink.Write(reinterpret_cast<const uint8_t*>(self), n) ||
             !sink.Write(reinterpret_cast<const uint8_t*>(&length), 2))
      error = kErrorAccess;
  }
  if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  HeapFree(GetProcessHeap(), 0, work);
  if (error) {
    DeleteFileA(temp);
    return Fail(error);
  }

  STARTUPINFOA si;
  memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW | STARTF_FORCEOFFFEEDBACK;
  si.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION pi;
  char line[MAX_PATH + 3];
  lstrcpyA(line, "\"");
  lstrcatA(line, temp);
  lstrcatA(line, "\"");
  if (!CreateProcessA(temp, line, nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE | NORMAL_PRIORITY_CLASS,
                      nullptr, nullptr, &si, &pi)) {
    DeleteFileA(temp);
    return Fail(kErrorNoStub);
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  DeleteFileA(temp);
  return 1;
}

}  // namespace

extern "C" void __stdcall LauncherEntry() { ExitProcess(static_cast<UINT>(Launch())); }
