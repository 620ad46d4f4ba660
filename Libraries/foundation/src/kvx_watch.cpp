// Watch threads on started programs: waiting, comparing file times, handing the changed list
// to the starting thread through a hidden window of that thread.
#include "KvxWatch.h"

#include <shellapi.h>

#include "KvxFunctions.h"
#include "KvxResourceGuard.h"

namespace {

constexpr UINT kChangedMessage = WM_APP + 0x3A1;
constexpr const char* kWindowClass = "KvxWatchWnd";

HINSTANCE ThisModule() {
  HMODULE module = nullptr;
  ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&ThisModule), &module);
  return module;
}

LRESULT CALLBACK WatchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kChangedMessage) return ::DefWindowProcA(window, message, wParam, lParam);
  auto* record = reinterpret_cast<KvxWatchRecord*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
  if (!record) return 0;
  // The put-back may end this very watch (a reopened archive stops all watches): nothing of the
  // record is touched after the call.
  CStringArray list;
  list.Copy(record->changed);
  record->changed.RemoveAll();
  void* owner = record->owner;
  const KvxPutBackProc putBack = record->putBack;
  if (putBack && list.GetSize() > 1) putBack(owner, list);
  return 0;
}

HWND CreateWatchWindow(KvxWatchRecord* record) {
  const HINSTANCE module = ThisModule();
  WNDCLASSA wc = {};
  if (!::GetClassInfoA(module, kWindowClass, &wc)) {
    wc.lpfnWndProc = &WatchWindowProc;
    wc.hInstance = module;
    wc.lpszClassName = kWindowClass;
    ::RegisterClassA(&wc);
  }
  HWND window = ::CreateWindowExA(0, kWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
  if (window) ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(record));
  return window;
}

UINT WatchThreadProc(LPVOID parameter) {
  auto* record = static_cast<KvxWatchRecord*>(parameter);
  BOOL ended = FALSE;
  if (record->process) {
    const HANDLE handles[2] = {record->stop, record->process};
    ended = ::WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1;
  }
  CStringArray list;
  list.Add(record->relativeFolder);
  for (INT_PTR i = 0; i < record->files.GetSize(); ++i) {
    KvxWatchedFile* file = record->files[i];
    FILETIME now;
    if (ended && KvxReadWriteTime(file->path, now) && ::CompareFileTime(&now, &file->written) != 0)
      list.Add(file->path);
    delete file;
  }
  record->files.RemoveAll();
  if (list.GetSize() > 1 && ::WaitForSingleObject(record->stop, 0) != WAIT_OBJECT_0) {
    record->changed.Copy(list);
    ::PostMessageA(record->window, kChangedMessage, 0, 0);
  }
  return 0;
}

// Each copy with its last-write time now (zero when it cannot be read).
CFwArray<KvxWatchedFile*> ReadTimes(const CStringArray& copies) {
  CFwArray<KvxWatchedFile*> files;
  for (INT_PTR i = 0; i < copies.GetSize(); ++i) {
    auto* file = new KvxWatchedFile{copies[i], {}};
    if (!KvxReadWriteTime(file->path, file->written)) file->written = FILETIME{};
    files.Add(file);
  }
  return files;
}

KvxWatchRecord* StartWatch(HANDLE process, LPCSTR relativeFolder, const CFwArray<KvxWatchedFile*>& files,
                           void* owner, KvxPutBackProc putBack, CWinThread** thread) {
  auto* record = new KvxWatchRecord;
  record->process = process;
  record->relativeFolder = relativeFolder ? relativeFolder : "";
  record->owner = owner;
  record->putBack = putBack;
  for (INT_PTR i = 0; i < files.GetSize(); ++i) record->files.Add(files[i]);
  record->stop = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  record->window = CreateWatchWindow(record);
  CWinThread* started = AfxBeginThread(&WatchThreadProc, record, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  if (started) {
    started->m_bAutoDelete = FALSE;
    started->SetThreadPriority(THREAD_PRIORITY_IDLE);
    started->ResumeThread();
  }
  if (thread) *thread = started;
  return record;
}

void FreeTimes(CFwArray<KvxWatchedFile*>& files) {
  for (INT_PTR i = 0; i < files.GetSize(); ++i) delete files[i];
  files.RemoveAll();
}

// The program started on the files; null on failure (the last error is kept).
HANDLE StartProgram(LPCSTR program, const CStringArray& files, LPCSTR folder) {
  CString line = "\"" + CString(program ? program : "") + "\"";
  for (INT_PTR i = 0; i < files.GetSize(); ++i) line += " \"" + files[i] + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION started = {};
  if (!::CreateProcessA(nullptr, line.GetBuffer(line.GetLength()), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS,
                        nullptr, folder && *folder ? folder : nullptr, &startup, &started))
    return nullptr;
  ::CloseHandle(started.hThread);
  return started.hProcess;
}

}  // namespace

BOOL KvxOpenCopies(int mode, const CStringArray& copies, LPCSTR editor, LPCSTR viewer, LPCSTR folder,
                   LPCSTR relativeFolder, void* owner, KvxPutBackProc putBack, CFwArray<void*>& threads,
                   CFwArray<void*>& records) {
  // The times are read before the program starts: a program that saves at once is still seen.
  auto watch = [&](HANDLE process, CFwArray<KvxWatchedFile*>& watched) {
    CWinThread* started = nullptr;
    KvxWatchRecord* made = StartWatch(process, relativeFolder, watched, owner, putBack, &started);
    watched.RemoveAll();
    if (made) {
      threads.Add(started);
      records.Add(made);
    }
  };
  if (mode == 0) {
    if (copies.GetSize() == 0) return FALSE;
    CStringArray first;
    first.Add(copies[0]);
    CFwArray<KvxWatchedFile*> times = ReadTimes(first);
    SHELLEXECUTEINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = copies[0];
    info.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExA(&info)) {
      FreeTimes(times);
      return FALSE;
    }
    watch(info.hProcess, times);
    return TRUE;
  }
  if (mode != 1 && mode != 2) return TRUE;
  CFwArray<KvxWatchedFile*> times;
  if (mode == 1) times = ReadTimes(copies);
  HANDLE process = StartProgram(mode == 1 ? editor : viewer, copies, folder);
  if (!process) {
    FreeTimes(times);
    KvxShowLastError();
    return mode == 2;
  }
  if (mode == 2)
    ::CloseHandle(process);
  else
    watch(process, times);
  return TRUE;
}

void KvxAskChangedCopies(const CStringArray& list, UINT questionId, CStringArray& chosen) {
  for (INT_PTR i = 1; i < list.GetSize(); ++i) {
    CString text;
    {
      CKvxResourceGuard guard;
      AfxFormatString1(text, questionId, list[i]);
    }
    if (AfxMessageBox(text, MB_ICONQUESTION | MB_YESNO) == IDYES) chosen.Add(list[i]);
  }
}

BOOL KvxReadWriteTime(LPCSTR path, FILETIME& written) {
  HANDLE file = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  const BOOL read = ::GetFileTime(file, nullptr, nullptr, &written);
  ::CloseHandle(file);
  return read;
}

KvxWatchRecord* KvxStartWatch(HANDLE process, LPCSTR relativeFolder, const CStringArray& copies, void* owner,
                              KvxPutBackProc putBack, CWinThread** thread) {
  return StartWatch(process, relativeFolder, ReadTimes(copies), owner, putBack, thread);
}

void KvxStopWatch(CWinThread* thread, KvxWatchRecord* record) {
  if (record && record->stop) ::SetEvent(record->stop);
  // The thread only compares file times once its wait is over: it ends promptly.
  if (thread) {
    ::WaitForSingleObject(thread->m_hThread, INFINITE);
    delete thread;
  } else if (record) {
    for (INT_PTR f = 0; f < record->files.GetSize(); ++f) delete record->files[f];
  }
  if (!record) return;
  if (record->window) ::DestroyWindow(record->window);
  if (record->process) ::CloseHandle(record->process);
  if (record->stop) ::CloseHandle(record->stop);
  delete record;
}

void KvxStartWatch(CFwArray<void*>& threads, CFwArray<void*>& records, HANDLE process, LPCSTR relativeFolder,
                   const CStringArray& copies, void* owner, KvxPutBackProc putBack) {
  CWinThread* thread = nullptr;
  KvxWatchRecord* record = KvxStartWatch(process, relativeFolder, copies, owner, putBack, &thread);
  threads.Add(thread);
  records.Add(record);
}

void KvxStopWatches(CFwArray<void*>& threads, CFwArray<void*>& records) {
  for (INT_PTR i = 0; i < records.GetSize(); ++i)
    KvxStopWatch(i < threads.GetSize() ? static_cast<CWinThread*>(threads[i]) : nullptr,
                 static_cast<KvxWatchRecord*>(records[i]));
  threads.RemoveAll();
  records.RemoveAll();
}
