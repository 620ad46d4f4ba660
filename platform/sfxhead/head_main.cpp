// The head program: its trailer, the stamp, the pieces of a volume set, the dialogs.
// The project's headers come before <windows.h>, whose macros they would meet otherwise.
#include "frame/frame.h"
#include "head_runtime.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>
#include <string.h>

#include <initializer_list>

#include "head_ids.h"

using namespace sfxlayout;
namespace st = sfxtrailer;

// The packer writes the padded size of the image behind the tag: where the trailer begins.
extern "C" __attribute__((used)) volatile const uint32_t zk_head_image_size[3] = {
    kImageSizeTag[0], kImageSizeTag[1], 0};

namespace head {

namespace {

enum Exit { kExitDone = 0, kExitFailed = 1, kExitCancelled = 2 };

struct State {
  st::Trailer plain;
  uint32_t blocksChecksum = 0;  // of the blocks as read, the checksum's placeholders in place
  bool stamped = false;
  bool volumes = false;
  uint8_t marker[st::kMarkerBlockSize] = {};
  char self[MAX_PATH + 1] = {};
  char archiveName[MAX_PATH + 1] = {};  // file name of the self-extractor
  Archive archive;
  Sink sink;
  HWND dialog = nullptr;
  bool running = false;
  bool cancel = false;
  uint32_t shownPercent = 101;
  uint8_t buffer[32768];
};

State* g = nullptr;

const char* B3Text(uint32_t at) { return reinterpret_cast<const char*>(g->plain.b3 + at); }
int32_t B3Word(uint32_t at) { return static_cast<int32_t>(Get32(g->plain.b3 + at)); }
int Type() { return B3Word(kB3Type); }

// "%s"-style texts of the text block, with one or two inserts.
void Format(char* out, int slot, const char* a, uint32_t n = 0) {
  wsprintfA(out, Text(slot), a, n);
}
void FormatNumberFirst(char* out, int slot, uint32_t n, const char* a) { wsprintfA(out, Text(slot), n, a); }

// A failure told in a message box: "<title>: <what>".
void Complain(int slot) {
  char text[512];
  Format(text, slot, Text(kTitle));
  MessageBoxA(g->dialog, text, Text(kTitle), MB_OK | MB_ICONERROR);
}

void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (!g->dialog || !IsDialogMessageA(g->dialog, &m)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
}

bool ReadSelf(HANDLE h, uint32_t at, void* buffer, uint32_t count) {
  DWORD done = 0;
  return SetFilePointer(h, static_cast<LONG>(at), nullptr, FILE_BEGIN) == at &&
         ReadFile(h, buffer, count, &done, nullptr) && done == count;
}

bool WriteAll(HANDLE h, const void* data, uint32_t count) {
  DWORD done = 0;
  return WriteFile(h, data, count, &done, nullptr) && done == count;
}

// The trailer and the marker block behind the image.
bool LoadTrailer(HANDLE h, uint32_t imageSize, uint32_t fileSize) {
  static_assert(sizeof(g->buffer) >= st::kTrailerSize + st::kMarkerBlockSize);
  uint32_t n = fileSize - imageSize;
  if (n > st::kTrailerSize + st::kMarkerBlockSize) n = st::kTrailerSize + st::kMarkerBlockSize;
  TrailerView view;
  if (!ReadSelf(h, imageSize, g->buffer, n) || !ReadTrailer(g->buffer, n, view)) return false;
  g->plain = view.plain;
  g->blocksChecksum = view.blocksChecksum;
  g->stamped = view.stamped;
  g->volumes = view.volumes;
  memcpy(g->marker, view.marker, sizeof g->marker);
  return true;
}

// The stamp's checksum over the head, the blocks and the archive, and its size.
bool StampHolds(uint32_t imageSize) {
  TrailerView view;
  view.plain = g->plain;
  view.blocksChecksum = g->blocksChecksum;
  view.stamped = true;
  view.volumes = g->volumes;
  Archive& a = g->archive;
  auto read = [&a](uint32_t at, void* buffer, uint32_t n) { return a.ReadAt(at, buffer, n); };
  return sfxlayout::StampHolds(view, a.size, imageSize, read, g->buffer, sizeof g->buffer);
}

// Copies count bytes from in (at its position) to out with their CRC-32.
bool CopyPart(HANDLE in, HANDLE out, uint32_t count, uint32_t* crc) {
  uint8_t* buffer = g->buffer;
  while (count > 0) {
    uint32_t n = count < sizeof g->buffer ? count : sizeof g->buffer;
    DWORD done = 0;
    if (!ReadFile(in, buffer, n, &done, nullptr) || done != n || !WriteAll(out, buffer, n))
      return false;
    *crc = frame::UpdateCrc32(*crc, buffer, n);
    count -= n;
  }
  return true;
}

struct DiskQuestion {
  char* folder;
  uint32_t piece;
};

INT_PTR CALLBACK DiskProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  static DiskQuestion* q;
  if (msg == WM_INITDIALOG) {
    q = reinterpret_cast<DiskQuestion*>(lp);
    SetWindowTextA(w, Text(kNewDiskTitle));
    char text[512];
    FormatNumberFirst(text, kNewDiskPrompt, q->piece, q->folder);
    SetDlgItemTextA(w, IDC_HEAD_DISK_TEXT, text);
    SetDlgItemTextA(w, IDC_HEAD_DISK_PATH, q->folder);
    SetDlgItemTextA(w, IDOK, Text(kOk));
    SetDlgItemTextA(w, IDCANCEL, Text(kCancel));
    return TRUE;
  }
  if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    if (LOWORD(wp) == IDOK) GetDlgItemTextA(w, IDC_HEAD_DISK_PATH, q->folder, MAX_PATH - 16);
    EndDialog(w, LOWORD(wp));
    return TRUE;
  }
  return FALSE;
}

// The pieces of a volume set joined into a temporary file that goes with the handle. 0, or the
// slot of the failure.
int JoinPieces(HANDLE self, uint32_t imageSize) {
  const uint32_t m = imageSize + st::kTrailerSize;
  const uint32_t pieces = Get32(g->marker + kMarkerPieces);
  const uint32_t set = Get32(g->marker + kMarkerSet);
  char temp[MAX_PATH + 1], path[MAX_PATH + 16];
  if (!GetTempPathA(sizeof temp, temp) || !GetTempFileNameA(temp, "zkh", 0, path))
    return kReadWriteError;
  HANDLE out = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    DeleteFileA(path);
    return kReadWriteError;
  }
  g->archive.handle = out;
  // Piece 1 is this file: head, trailer, marker block and data.
  uint32_t crc = 0xFFFFFFFFu;
  uint32_t dataBytes = Get32(g->marker + kMarkerDataBytes);
  uint32_t total = m + st::kMarkerBlockSize;
  uint32_t headCrc = 0;
  if (SetFilePointer(self, 0, nullptr, FILE_BEGIN) != 0 || !CopyPart(self, out, total, &headCrc) ||
      !CopyPart(self, out, dataBytes, &crc))
    return kReadWriteError;
  if (~crc != Get32(g->marker + kMarkerCrc)) return kChecksumError;
  total += dataBytes;

  // The further pieces beside this one, else where the user points.
  char folder[MAX_PATH + 1];
  CopyText(folder, sizeof folder, g->self);
  char* cut = strrchr(folder, '\\');
  char base[MAX_PATH + 1];
  CopyText(base, sizeof base, cut ? cut + 1 : folder);
  if (cut) cut[1] = '\0'; else folder[0] = '\0';
  char* dot = strrchr(base, '.');
  if (dot) *dot = '\0';
  for (uint32_t k = 2; k <= pieces; ++k) {
    for (;;) {
      char ext[12];
      PieceExtension(k, ext);
      if (strlen(folder) + strlen(base) + strlen(ext) + 2 > MAX_PATH) return kReadWriteError;
      strcpy(path, folder);
      if (path[0] && path[strlen(path) - 1] != '\\') strcat(path, "\\");
      strcat(path, base);
      strcat(path, ext);
      HANDLE in = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
      uint8_t mk[st::kMarkerBlockSize];
      DWORD done = 0;
      bool fits = in != INVALID_HANDLE_VALUE &&
                  ReadFile(in, mk, sizeof mk, &done, nullptr) && done == sizeof mk && IsMarker(mk) &&
                  Get32(mk + kMarkerSet) == set && Get32(mk + kMarkerPiece) == k &&
                  Get32(mk + kMarkerPieces) == pieces;
      if (fits) {
        uint32_t n = Get32(mk + kMarkerDataBytes);
        crc = 0xFFFFFFFFu;
        bool ok = static_cast<uint64_t>(total) + n <= 0xFFFFFFFFull && CopyPart(in, out, n, &crc);
        CloseHandle(in);
        if (!ok) return kReadWriteError;
        if (~crc != Get32(mk + kMarkerCrc)) return kChecksumError;
        total += n;
        break;
      }
      if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
      // Ask for the disk or another folder.
      DiskQuestion q{folder, k};
      if (DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_HEAD_DISK), g->dialog,
                          DiskProc, reinterpret_cast<LPARAM>(&q)) != IDOK)
        return kCancelled;
    }
  }
  g->archive.size = total;
  return 0;
}

INT_PTR CALLBACK MainProc(HWND w, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: {
      g->dialog = w;
      char text[768];
      Format(text, kTitleFormat, g->archiveName);
      SetWindowTextA(w, text);
      if (Type() != 0 && B3Text(kB3Folder)[0])
        SetDlgItemTextA(w, IDC_HEAD_PROMPT, B3Text(kB3Folder));
      else {
        Format(text, kPrompt, g->archiveName);
        SetDlgItemTextA(w, IDC_HEAD_PROMPT, text);
      }
      SetDlgItemTextA(w, IDC_HEAD_FOLDER_LABEL, Text(kFolderLabel));
      SetDlgItemTextA(w, IDC_HEAD_FOLDER, g->sink.folder);
      SetDlgItemTextA(w, IDC_HEAD_BROWSE, Text(kBrowse));
      SetDlgItemTextA(w, IDC_HEAD_OVERWRITE, Text(kOverwriteCheck));
      CheckDlgButton(w, IDC_HEAD_OVERWRITE, B3Word(kB3Overwrite) ? BST_CHECKED : BST_UNCHECKED);
      const char* command = B3Text(kB3Command);
      if (Type() == 0 && command[0]) {
        Format(text, kRunCheck, command);
        SetDlgItemTextA(w, IDC_HEAD_RUN, text);
        CheckDlgButton(w, IDC_HEAD_RUN, BST_CHECKED);
      } else {
        ShowWindow(GetDlgItem(w, IDC_HEAD_RUN), SW_HIDE);
      }
      SetDlgItemTextA(w, IDOK, Text(Type() == 0 ? kExtract : kInstall));
      SetDlgItemTextA(w, IDC_HEAD_INFO, Text(kInfo));
      if (!B3Text(kB3AboutText)[0]) ShowWindow(GetDlgItem(w, IDC_HEAD_INFO), SW_HIDE);
      SetDlgItemTextA(w, IDCANCEL, Text(kCancel));
      SendDlgItemMessageA(w, IDC_HEAD_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDOK: {
          if (g->running) return TRUE;
          GetDlgItemTextA(w, IDC_HEAD_FOLDER, g->sink.folder, sizeof g->sink.folder - 1);
          g->sink.overwriteAll = IsDlgButtonChecked(w, IDC_HEAD_OVERWRITE) == BST_CHECKED;
          for (int id : {IDOK, IDC_HEAD_FOLDER, IDC_HEAD_BROWSE, IDC_HEAD_OVERWRITE, IDC_HEAD_RUN, IDC_HEAD_INFO})
            EnableWindow(GetDlgItem(w, id), FALSE);
          g->running = true;
          int r = ExtractAll(g->archive, g->sink);
          if (r == kDone && g->sink.Failure()) r = g->sink.Failure();
          g->running = false;
          if (r != kDone) {
            Complain(r);
            EndDialog(w, r == kCancelled ? kExitCancelled : kExitFailed);
            return TRUE;
          }
          bool run = IsDlgButtonChecked(w, IDC_HEAD_RUN) == BST_CHECKED;
          EndDialog(w, run ? 0x100 : kExitDone);
          return TRUE;
        }
        case IDCANCEL:
          if (g->running) {
            g->cancel = true;
            return TRUE;
          }
          EndDialog(w, kExitCancelled);
          return TRUE;
        case IDC_HEAD_INFO:
          MessageBoxA(w, B3Text(kB3AboutText), Text(kInfoTitle), MB_OK | MB_ICONINFORMATION);
          return TRUE;
        case IDC_HEAD_BROWSE: {
          BROWSEINFOA bi{};
          char name[MAX_PATH];
          bi.hwndOwner = w;
          bi.pszDisplayName = name;
          bi.lpszTitle = Text(kChooseFolder);
          bi.ulFlags = BIF_RETURNONLYFSDIRS;
          LPITEMIDLIST id = SHBrowseForFolderA(&bi);
          if (id) {
            char path[MAX_PATH];
            if (SHGetPathFromIDListA(id, path)) SetDlgItemTextA(w, IDC_HEAD_FOLDER, path);
            CoTaskMemFree(id);
          }
          return TRUE;
        }
      }
      break;
    case WM_CLOSE:
      if (g->running) g->cancel = true; else EndDialog(w, kExitCancelled);
      return TRUE;
  }
  return FALSE;
}

// Starts the command after extraction (installation: waits for it) in the target folder.
bool RunCommand(const char* command, bool wait) {
  char line[MAX_PATH * 2];
  CopyText(line, sizeof line, command);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, g->sink.folder, &si, &pi))
    return false;
  if (wait) WaitForSingleObject(pi.hProcess, INFINITE);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

// A default folder: the parameters' folder, else a fresh one below the temporary folder for an
// installation, else the self-extractor's own folder.
void DefaultFolder() {
  const char* given = Type() == 0 ? B3Text(kB3Folder) : "";
  if (given[0]) {
    CopyText(g->sink.folder, sizeof g->sink.folder, given);
    return;
  }
  if (Type() != 0) {
    char temp[MAX_PATH + 1], path[MAX_PATH + 16];
    if (GetTempPathA(sizeof temp, temp) && GetTempFileNameA(temp, "zki", 0, path)) {
      DeleteFileA(path);
      CopyText(g->sink.folder, sizeof g->sink.folder, path);
      return;
    }
  }
  CopyText(g->sink.folder, sizeof g->sink.folder, g->self);
  char* cut = strrchr(g->sink.folder, '\\');
  if (cut) *cut = '\0';
}

int Run() {
  g = new State();
  InitCommonControls();
  DWORD n = GetModuleFileNameA(nullptr, g->self, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return kExitFailed;
  const char* name = strrchr(g->self, '\\');
  CopyText(g->archiveName, sizeof g->archiveName, name ? name + 1 : g->self);
  const uint32_t imageSize = zk_head_image_size[2];
  HANDLE self = CreateFileA(g->self, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD high = 0;
  DWORD size = self == INVALID_HANDLE_VALUE ? 0 : GetFileSize(self, &high);
  if (self == INVALID_HANDLE_VALUE || high != 0 || size == INVALID_FILE_SIZE ||
      size < imageSize + st::kTrailerSize || !LoadTrailer(self, imageSize, size)) {
    MessageBoxA(nullptr, "The self-extractor is damaged.", nullptr, MB_OK | MB_ICONERROR);
    return kExitFailed;
  }
  const uint32_t tail = g->volumes ? st::kMarkerBlockSize : 0;
  g->archive.handle = self;
  g->archive.size = size;
  g->archive.start = imageSize + st::kTrailerSize + tail;
  if (g->volumes && Get32(g->marker + kMarkerPieces) > 1) {
    int r = JoinPieces(self, imageSize);
    CloseHandle(self);
    if (r != 0) {
      Complain(r);
      return r == kCancelled ? kExitCancelled : kExitFailed;
    }
  }
  if (g->stamped && !StampHolds(imageSize) &&
      MessageBoxA(nullptr, Text(kAuthFailed), Text(kTitle), MB_YESNO | MB_ICONWARNING) != IDYES)
    return kExitCancelled;
  g->sink.archive = &g->archive;
  DefaultFolder();

  const char* hint = B3Text(kB3HintText);
  if (hint[0]) {
    const UINT buttons[3] = {MB_OK, MB_YESNO, MB_OKCANCEL};
    int b = B3Word(kB3HintButtons);
    int answer = MessageBoxA(nullptr, hint, B3Text(kB3HintTitle)[0] ? B3Text(kB3HintTitle) : Text(kTitle),
                             (b >= 0 && b <= 2 ? buttons[b] : MB_OK) | MB_ICONINFORMATION);
    if (answer == IDNO || answer == IDCANCEL) return kExitCancelled;
  }

  INT_PTR result;
  bool run = Type() == 0;
  if (B3Word(kB3AutoExtract)) {
    g->sink.overwriteAll = B3Word(kB3Overwrite) != 0;
    int r = ExtractAll(g->archive, g->sink);
    if (r == kDone && g->sink.Failure()) r = g->sink.Failure();
    if (r != kDone) Complain(r);
    result = r == kDone ? 0x100 : (r == kCancelled ? kExitCancelled : kExitFailed);
  } else {
    result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_HEAD_MAIN), nullptr,
                             MainProc, 0);
    if (result == -1) return kExitFailed;
  }
  g->dialog = nullptr;
  if (result != kExitDone && result != 0x100) return static_cast<int>(result);
  const char* command = B3Text(kB3Command);
  if (command[0] && (Type() != 0 || (run && result == 0x100))) {
    if (!RunCommand(command, Type() != 0)) {
      char text[600];
      wsprintfA(text, Text(kRunFailed), Text(kTitle), command);
      MessageBoxA(nullptr, text, Text(kTitle), MB_OK | MB_ICONERROR);
      return kExitFailed;
    }
  } else if (!B3Word(kB3AutoExtract)) {
    char text[600];
    wsprintfA(text, Text(kDoneMessage), g->archiveName, static_cast<unsigned long>(g->sink.Files()));
    MessageBoxA(nullptr, text, Text(kTitle), MB_OK | MB_ICONINFORMATION);
  }
  return kExitDone;
}

}  // namespace

const char* Text(int slot) {
  if (!g || slot < 0 || slot >= kSlotCount) return "";
  return reinterpret_cast<const char*>(g->plain.b1 + kSlots[slot].offset);
}

void CopyText(char* out, uint32_t size, const char* text) {
  uint32_t i = 0;
  for (; i + 1 < size && text[i]; ++i) out[i] = text[i];
  if (size) out[i] = '\0';
}

// ---------------------------------------------------------------------------------------------
// Archive

bool Archive::Seek(uint32_t at) {
  if (SetFilePointer(handle, static_cast<LONG>(at), nullptr, FILE_BEGIN) != at) return false;
  position = at;
  return true;
}

int Archive::Read(void* buffer, uint32_t count) {
  DWORD done = 0;
  if (!ReadFile(handle, buffer, count, &done, nullptr)) return -1;
  position += done;
  return static_cast<int>(done);
}

bool Archive::ReadAt(uint32_t at, void* buffer, uint32_t count) {
  return Seek(at) && Read(buffer, count) == static_cast<int>(count);
}

// ---------------------------------------------------------------------------------------------
// Sink: files and folders below the chosen folder

namespace {

// The entry's name below the folder: '/' as '\', no drive, no leading separator, no "." or
// ".." parts. False when nothing is left or the path would be too long.
bool SafePath(const char* folder, const char* name, char* out) {
  char path[MAX_PATH + 1];
  CopyText(path, sizeof path, folder);
  size_t n = strlen(path);
  if (n == 0) return false;
  if (path[n - 1] != '\\' && path[n - 1] != '/') path[n++] = '\\';
  path[n] = '\0';
  const size_t base = n;
  if (name[0] && name[1] == ':') name += 2;
  while (*name) {
    while (*name == '\\' || *name == '/') ++name;
    const char* end = name;
    while (*end && *end != '\\' && *end != '/') ++end;
    size_t len = static_cast<size_t>(end - name);
    bool dots = (len == 1 && name[0] == '.') || (len == 2 && name[0] == '.' && name[1] == '.');
    if (len > 0 && !dots) {
      if (n + len + 1 >= MAX_PATH) return false;
      if (n > base) path[n++] = '\\';
      memcpy(path + n, name, len);
      n += len;
      path[n] = '\0';
    }
    name = end;
  }
  if (n == base) return false;
  strcpy(out, path);
  return true;
}

bool MakeFolders(const char* path, bool last) {
  char p[MAX_PATH + 1];
  CopyText(p, sizeof p, path);
  size_t n = strlen(p);
  for (size_t i = 3; i <= n; ++i) {
    if (p[i] != '\\' && p[i] != '\0') continue;
    if (p[i] == '\0' && !last) break;
    char c = p[i];
    p[i] = '\0';
    DWORD a = GetFileAttributesA(p);
    if (a == INVALID_FILE_ATTRIBUTES && !CreateDirectoryA(p, nullptr)) return false;
    if (a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY)) return false;
    p[i] = c;
  }
  return true;
}

void DosToFileTime(uint32_t stamp, FILETIME* out) {
  FILETIME local;
  if (stamp == 0 || !DosDateTimeToFileTime(static_cast<WORD>(stamp >> 16), static_cast<WORD>(stamp),
                                           &local) ||
      !LocalFileTimeToFileTime(&local, out))
    GetSystemTimeAsFileTime(out);
}

// "%3!d! Bytes\ngeändert am %1, %2" for a file.
void Describe(char* out, uint32_t size, const FILETIME& utc) {
  FILETIME local;
  SYSTEMTIME t;
  FileTimeToLocalFileTime(&utc, &local);
  FileTimeToSystemTime(&local, &t);
  char date[64], time[64];
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &t, nullptr, date, sizeof date);
  GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &t, nullptr, time, sizeof time);
  DWORD_PTR args[3] = {reinterpret_cast<DWORD_PTR>(date), reinterpret_cast<DWORD_PTR>(time),
                       size >= 10240 ? size / 1024 : size};
  if (!FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                      Text(size >= 10240 ? kSizeKb : kSizeBytes), 0, 0, out, 200,
                      reinterpret_cast<va_list*>(args)))
    out[0] = '\0';
}

struct ReplaceQuestion {
  const char* name;
  WIN32_FIND_DATAA existing;
  uint32_t size;
  FILETIME time;
};

INT_PTR CALLBACK ReplaceProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    auto* q = reinterpret_cast<ReplaceQuestion*>(lp);
    SetWindowTextA(w, Text(kReplaceTitle));
    char text[600];
    DWORD_PTR args[1] = {reinterpret_cast<DWORD_PTR>(q->name)};
    if (!FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                        Text(kReplaceExists), 0, 0, text, sizeof text,
                        reinterpret_cast<va_list*>(args)))
      text[0] = '\0';
    SetDlgItemTextA(w, IDC_HEAD_REPLACE_TEXT, text);
    SetDlgItemTextA(w, IDC_HEAD_REPLACE_QUESTION, Text(kReplaceQuestion1));
    Describe(text, q->existing.nFileSizeLow, q->existing.ftLastWriteTime);
    SetDlgItemTextA(w, IDC_HEAD_REPLACE_OLD, text);
    SetDlgItemTextA(w, IDC_HEAD_REPLACE_MIDDLE, Text(kReplaceQuestion2));
    Describe(text, q->size, q->time);
    SetDlgItemTextA(w, IDC_HEAD_REPLACE_NEW, text);
    SetDlgItemTextA(w, IDYES, Text(kYes));
    SetDlgItemTextA(w, IDNO, Text(kNo));
    SetDlgItemTextA(w, IDC_HEAD_REPLACE_ALL, Text(kReplaceAll));
    SetDlgItemTextA(w, IDCANCEL, Text(kCancel));
    return TRUE;
  }
  if (msg == WM_COMMAND) {
    int id = LOWORD(wp);
    if (id == IDYES || id == IDNO || id == IDCANCEL || id == IDC_HEAD_REPLACE_ALL) {
      EndDialog(w, id);
      return TRUE;
    }
  }
  return FALSE;
}

INT_PTR CALLBACK PasswordProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  static char* out;
  if (msg == WM_INITDIALOG) {
    out = reinterpret_cast<char*>(lp);
    SetWindowTextA(w, Text(kPasswordTitle));
    char text[600];
    Format(text, kPasswordPrompt, g ? g->archiveName : "");
    SetDlgItemTextA(w, IDC_HEAD_PASSWORD_TEXT, text);
    SetDlgItemTextA(w, IDC_HEAD_PASSWORD_LABEL, Text(kPasswordLabel));
    SetDlgItemTextA(w, IDOK, Text(kOk));
    SetDlgItemTextA(w, IDCANCEL, Text(kCancel));
    SendDlgItemMessageA(w, IDC_HEAD_PASSWORD, EM_LIMITTEXT, 249, 0);
    return TRUE;
  }
  if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    if (LOWORD(wp) == IDOK) GetDlgItemTextA(w, IDC_HEAD_PASSWORD, out, 250);
    EndDialog(w, LOWORD(wp));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

Answer Sink::Begin(const Entry& e) {
  if (failure_) return Answer::kCancel;
  if (!SafePath(folder, e.name, target_)) return Answer::kSkip;
  if (g && g->dialog) {
    SetDlgItemTextA(g->dialog, IDC_HEAD_FILE, target_);
    Pump();
  }
  if (g && g->cancel) {
    failure_ = kCancelled;
    return Answer::kCancel;
  }
  if (e.folder) {
    if (!MakeFolders(target_, true)) {
      failure_ = kReadWriteError;
      return Answer::kCancel;
    }
    return Answer::kSkip;
  }
  if (!MakeFolders(target_, false)) {
    failure_ = kReadWriteError;
    return Answer::kCancel;
  }
  WIN32_FIND_DATAA existing;
  HANDLE find = FindFirstFileA(target_, &existing);
  if (find != INVALID_HANDLE_VALUE) {
    FindClose(find);
    if (existing.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Answer::kSkip;
    if (!overwriteAll) {
      ReplaceQuestion q{e.name, existing, e.size, {}};
      DosToFileTime(e.dosStamp, &q.time);
      INT_PTR a = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_HEAD_REPLACE),
                                  g ? g->dialog : nullptr, ReplaceProc, reinterpret_cast<LPARAM>(&q));
      if (a == IDNO) return Answer::kSkip;
      if (a == IDC_HEAD_REPLACE_ALL) overwriteAll = true;
      if (a != IDYES && a != IDC_HEAD_REPLACE_ALL) {
        failure_ = kCancelled;
        return Answer::kCancel;
      }
    }
  }
  char dir[MAX_PATH + 1];
  CopyText(dir, sizeof dir, target_);
  char* cut = strrchr(dir, '\\');
  if (cut) *cut = '\0';
  if (!GetTempFileNameA(dir, "zkx", 0, temp_)) {
    failure_ = kReadWriteError;
    return Answer::kCancel;
  }
  out_ = CreateFileA(temp_, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out_ == INVALID_HANDLE_VALUE) {
    DeleteFileA(temp_);
    out_ = nullptr;
    failure_ = kReadWriteError;
    return Answer::kCancel;
  }
  dosStamp_ = e.dosStamp;
  attributes_ = e.attributes;
  return Answer::kWrite;
}

bool Sink::Write(const void* data, uint32_t count) {
  if (!out_) return false;
  if (!WriteAll(out_, data, count)) {
    failure_ = kDiskFull;
    return false;
  }
  if (g && g->dialog && archive && archive->size > archive->start) {
    uint32_t done = archive->position > archive->start ? archive->position - archive->start : 0;
    uint32_t percent = static_cast<uint32_t>(static_cast<uint64_t>(done) * 100 /
                                             (archive->size - archive->start));
    if (percent != g->shownPercent) {
      g->shownPercent = percent;
      SendDlgItemMessageA(g->dialog, IDC_HEAD_PROGRESS, PBM_SETPOS, percent, 0);
    }
    Pump();
  }
  if (g && g->cancel) {
    failure_ = kCancelled;
    return false;
  }
  return true;
}

void Sink::End(bool ok) {
  if (!out_) return;
  if (ok) {
    FILETIME t;
    DosToFileTime(dosStamp_, &t);
    SetFileTime(out_, nullptr, nullptr, &t);
  }
  CloseHandle(out_);
  out_ = nullptr;
  if (ok && MoveFileExA(temp_, target_, MOVEFILE_REPLACE_EXISTING)) {
    SetFileAttributesA(target_, attributes_ & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                               FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE));
    ++files_;
    return;
  }
  DeleteFileA(temp_);
  if (ok) failure_ = kReadWriteError;
}

bool Sink::Password(char* out, uint32_t size, bool again, int which) {
  which = which ? 1 : 0;
  if (havePassword_[which] && !again) {
    CopyText(out, size, password_[which]);
    return true;
  }
  char typed[256] = {};
  if (DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_HEAD_PASSWORD),
                      g ? g->dialog : nullptr, PasswordProc, reinterpret_cast<LPARAM>(typed)) != IDOK) {
    failure_ = kCancelled;
    return false;
  }
  CopyText(password_[which], sizeof password_[which], typed);
  SecureZeroMemory(typed, sizeof typed);
  havePassword_[which] = true;
  CopyText(out, size, password_[which]);
  return true;
}

}  // namespace head

// The static constructors the linker gathered: a count or -1, the constructors, a null.
extern "C" void (*__CTOR_LIST__[])();

extern "C" void __stdcall HeadEntry() {
  size_t n = 0;
  while (__CTOR_LIST__[n + 1]) ++n;
  for (size_t i = n; i >= 1; --i) __CTOR_LIST__[i]();
  ExitProcess(static_cast<UINT>(head::Run()));
}
