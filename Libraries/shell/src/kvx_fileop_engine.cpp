// The file-operation engine: one request carried out on an engine thread of its own behind a
// modal progress dialog on the calling thread. A copy goes to a temporary name beside its
// target and takes the target's name only when it is complete; a move removes its source only
// after that.
#include <cstring>
#include <vector>

#include "KvxCoolCtrl.h"
#include "KvxFont.h"
#include "KvxFunctions.h"
#include "KvxMessageBox.h"
#include "KvxPath.h"
#include "KvxResourceGuard.h"
#include "KvxSysInfo.h"
#include "TvoUtil.h"
#include "kvx_filefilter.h"
#include "kvx_filehandle.h"
#include "kvx_fileop.h"
#include "kvx_fileop_core.h"
#include "kvx_fileop_ids.h"
#include "kvx_fileopdlg.h"
#include "kvx_streams.h"

namespace {

// "OK, alle" in an error question: later errors of the run are skipped without asking. Kept
// apart from the request's wipe flag, so that it does not turn the rest of a delete into wiping.
constexpr DWORD kSkipErrors = 0x80000000;
constexpr DWORD kBlock = 128000;

using CopyFileExProc = BOOL(WINAPI*)(LPCSTR, LPCSTR, LPPROGRESS_ROUTINE, LPVOID, LPBOOL, DWORD);

HMODULE g_kernel = nullptr;

CString FolderOf(LPCSTR path) {
  CKvxPath folder(path ? path : "");
  folder.RemoveFileSpec();
  return folder;
}

int Percent(ULONGLONG part, ULONGLONG whole) {
  if (whole == 0) return 100;
  if (part >= whole) return 100;
  return static_cast<int>(part * 100 / whole);
}

ULONGLONG SizeOf(const WIN32_FIND_DATAA& data) {
  return (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool IsDots(LPCSTR name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

bool CanOpen(LPCSTR path) {
  HANDLE h = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(h);
  return true;
}

// "name [n].ext" in the folder: the first n from 1 for which the test finds nothing.
template <class Taken>
CString NumberedName(LPCSTR folder, LPCSTR name, Taken taken) {
  CString stem(name);
  CString extension;
  const int dot = stem.ReverseFind('.');
  if (dot > 0) {
    extension = stem.Mid(dot);
    stem = stem.Left(dot);
  }
  for (unsigned long n = 1;; ++n) {
    CString numbered;
    numbered.Format("%s [%lu]%s", static_cast<LPCSTR>(stem), n, static_cast<LPCSTR>(extension));
    CKvxPath path(folder);
    if (!path.Append(numbered)) return CString();
    if (!taken(path)) return path;
  }
}

// The names of a folder's entries (without "." and ".."), read before anything changes.
bool ListFolder(LPCSTR folder, std::vector<WIN32_FIND_DATAA>& entries) {
  CKvxPath pattern(folder);
  if (!pattern.Append("*.*")) {
    ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  WIN32_FIND_DATAA data;
  HANDLE find = ::FindFirstFileA(pattern, &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  do {
    if (!IsDots(data.cFileName)) entries.push_back(data);
  } while (::FindNextFileA(find, &data));
  ::FindClose(find);
  return true;
}

class Engine {
 public:
  explicit Engine(FileOpRun& run) : r_(run) {}

  void Run() {
    ::Sleep(50);
    if (r_.operation != KVX_FOP_DELETE) r_.targetVolumeFlags = KvxGetVolumeFlags(r_.targetFolder);
    DWORD result = Count() ? SpaceCheck() : KVX_ENTRY_CANCEL;
    if (result == KVX_ENTRY_DONE) result = Work();
    Finish(result);
  }

  void Finish(DWORD result) {
    r_.answers = result;
    if (r_.dialog) r_.dialog->EngineEnded();
    ::InterlockedExchange(&r_.done, 1);
  }

  static DWORD CALLBACK CopyProgress(LARGE_INTEGER totalSize, LARGE_INTEGER transferred, LARGE_INTEGER,
                                     LARGE_INTEGER, DWORD, DWORD, HANDLE, HANDLE, LPVOID data) {
    auto* self = static_cast<Engine*>(data);
    FileOpRun& r = self->r_;
    const ULONGLONG done = static_cast<ULONGLONG>(transferred.QuadPart);
    if (done == 0) r.bytesOfFile = 0;
    if (done > r.bytesOfFile) {
      r.bytesHandled += done - r.bytesOfFile;
      r.bytesOfFile = done;
    }
    if (totalSize.QuadPart) self->Dialog()->SetFileBar(Percent(done, static_cast<ULONGLONG>(totalSize.QuadPart)));
    if (r.bytesTotal) self->Dialog()->SetTotalBar(Percent(r.bytesHandled, r.bytesTotal));
    return self->Cancelled() ? PROGRESS_CANCEL : PROGRESS_CONTINUE;
  }

 private:
  CKvxFileOpProgressDlg* Dialog() { return r_.dialog; }
  bool Cancelled() const { return ::InterlockedCompareExchange(const_cast<LONG*>(&r_.cancel), 0, 0) != 0; }
  bool Passes(const WIN32_FIND_DATAA& data) const { return !r_.filter || r_.filter->Matches(&data); }
  bool Deleting() const { return r_.operation == KVX_FOP_DELETE; }
  bool Moving() const { return r_.operation == KVX_FOP_MOVE; }
  // Delete walks no folder that is a link: the link goes, what it points at stays.
  bool WalksInto(DWORD attributes) const { return !(Deleting() && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)); }

  template <class Each>
  void ForEachSource(Each each) {
    const char* target = r_.targetNames;
    const bool named = (r_.options & KVX_FOP_TARGETNAMES) && target;
    for (const char* s = r_.sources; s && *s; s += std::strlen(s) + 1) {
      CString given;
      if (named && *target) {
        given = KvxFopName(target);
        target += std::strlen(target) + 1;
      }
      if (!each(s, given)) break;
    }
  }

  // The counting phase; false when cancelled.
  bool Count() {
    bool ok = true;
    ForEachSource([&](LPCSTR source, const CString&) {
      const DWORD attributes = ::GetFileAttributesA(source);
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (WalksInto(attributes)) ok = CountFolder(source);
      } else {
        WIN32_FIND_DATAA data;
        HANDLE find = ::FindFirstFileA(source, &data);
        if (find != INVALID_HANDLE_VALUE) {
          ::FindClose(find);
          if (Passes(data)) {
            ++r_.filesCounted;
            r_.bytesTotal += SizeOf(data);
          }
        }
      }
      return ok && !Cancelled();
    });
    return ok && !Cancelled();
  }

  bool CountFolder(LPCSTR folder) {
    std::vector<WIN32_FIND_DATAA> entries;
    ListFolder(folder, entries);
    for (const WIN32_FIND_DATAA& e : entries) {
      if (Cancelled()) return false;
      if (e.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        CKvxPath sub(folder);
        if (WalksInto(e.dwFileAttributes) && sub.Append(e.cFileName) && !CountFolder(sub)) return false;
      } else if (Passes(e)) {
        ++r_.filesCounted;
        r_.bytesTotal += SizeOf(e);
      }
    }
    return !Cancelled();
  }

  DWORD SpaceCheck() {
    if (Deleting()) return KVX_ENTRY_DONE;
    if (Moving() && r_.sources && TvoPathIsSameRoot(r_.targetFolder, r_.sources)) return KVX_ENTRY_DONE;
    for (;;) {
      ULONGLONG free = 0;
      // A drive that cannot be asked is not called too small.
      if (!g_kvxFileOperation.QueryDiskFreeSpaceEx(r_.targetFolder, &free, nullptr, nullptr) || r_.bytesTotal <= free)
        return KVX_ENTRY_DONE;
      const DWORD start = ::GetTickCount();
      CKvxFileOpTooLargeDlg question(&r_, Dialog());
      const INT_PTR answer = question.DoModal();
      r_.pausedMs += ::GetTickCount() - start;
      if (answer == IDC_KVX_FOP_NOALL) return KVX_ENTRY_DONE;
      if (answer != IDC_KVX_FOP_YESALL) return KVX_ENTRY_CANCEL;
    }
  }

  DWORD Work() {
    r_.startTick = ::GetTickCount();
    r_.lastEstimateTick = r_.startTick;
    DWORD last = KVX_ENTRY_DONE;
    ForEachSource([&](LPCSTR source, const CString& given) {
      last = Source(source, given);
      return last != KVX_ENTRY_CANCEL;
    });
    return last;
  }

  DWORD Source(LPCSTR source, const CString& given) {
    const DWORD attributes = ::GetFileAttributesA(source);
    if (attributes == INVALID_FILE_ATTRIBUTES) return ErrorQuestion(source, ::GetLastError());
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (Deleting()) return FolderStep(source, CString(), attributes);
      CKvxPath target(r_.targetFolder);
      if (!target.Append(given.IsEmpty() ? KvxFopName(source) : given)) return ErrorQuestion(source, ERROR_FILENAME_EXCED_RANGE);
      UINT refusal = 0;
      if (TvoIsPathInFolder(r_.targetFolder, source)) refusal = IDS_KVX_FOP_TARGET_INSIDE;
      else if (TvoIsSamePath(r_.targetFolder, source)) refusal = IDS_KVX_FOP_TARGET_SAME;
      if (refusal) {
        CString text;
        text.FormatMessage(IDS_KVX_FOP_ERROR_COPY + r_.operation, source, static_cast<LPCSTR>(KvxFopText(refusal)));
        KvxMessageBox(text, KvxFopText(IDS_KVX_FOP_ERROR_TITLE_COPY + r_.operation), MB_OK | MB_ICONERROR, Dialog());
        return KVX_ENTRY_CANCEL;
      }
      if (TvoIsSamePath(target, source)) {
        target = NumberedName(r_.targetFolder, KvxFopName(source), [](LPCSTR p) { return CanOpen(p) || TvoDirectoryExists(p); });
        if (target.IsEmpty()) return ErrorQuestion(source, ERROR_FILENAME_EXCED_RANGE);
        TvoCreateFolderPath(target);
      }
      return FolderStep(source, target, attributes);
    }
    WIN32_FIND_DATAA data;
    HANDLE find = ::FindFirstFileA(source, &data);
    if (find == INVALID_HANDLE_VALUE) return ErrorQuestion(source, ::GetLastError());
    ::FindClose(find);
    if (!Passes(data)) return KVX_ENTRY_DONE;
    return EntryStep(source, r_.targetFolder, given, SizeOf(data), false);
  }

  DWORD FolderStep(const CString& source, const CString& target, DWORD attributes) {
    const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (Deleting() && link) {
      if (::RemoveDirectoryA(source)) return KVX_ENTRY_DONE;
      return ErrorQuestion(source, ::GetLastError());
    }
    if (!Deleting() && !TvoFileExists(target)) {
      if (!TvoCreateFolderPath(target)) return ErrorQuestion(target, ::GetLastError());
      if (r_.options & KVX_FOP_COPYSECURITY) KvxCopySecurity(source, target);
    }
    std::vector<WIN32_FIND_DATAA> entries;
    if (!ListFolder(source, entries)) return ErrorQuestion(source, ::GetLastError());
    DWORD result = KVX_ENTRY_DONE;
    for (const WIN32_FIND_DATAA& e : entries) {
      CKvxPath child(source);
      if (!child.Append(e.cFileName)) {
        result = ErrorQuestion(source, ERROR_FILENAME_EXCED_RANGE);
      } else if (e.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        CKvxPath sub(target);
        if (!Deleting() && !sub.Append(e.cFileName)) result = ErrorQuestion(child, ERROR_FILENAME_EXCED_RANGE);
        else result = FolderStep(child, Deleting() ? CString() : CString(sub), e.dwFileAttributes);
      } else if (Passes(e)) {
        result = EntryStep(child, target, CString(), SizeOf(e), link);
      }
      if (result != KVX_ENTRY_DONE && result != KVX_ENTRY_SKIPPED) return result;
    }
    if (result == KVX_ENTRY_CANCEL) return result;
    if (Moving() || Deleting()) {
      const DWORD now = ::GetFileAttributesA(source);
      if (now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_READONLY))
        ::SetFileAttributesA(source, now & ~FILE_ATTRIBUTE_READONLY);
      if (!::RemoveDirectoryA(source)) return ErrorQuestion(source, ::GetLastError());
    }
    return result;
  }

  DWORD EntryStep(const CString& source, const CString& targetFolder, const CString& given, ULONGLONG size,
                  bool insideLink) {
    Dialog()->SetFileLine(KvxFopName(source));
    CString line;
    const CString sourceFolder = KvxFopName(FolderOf(source));
    if (Deleting()) line.FormatMessage(Dialog()->m_from, static_cast<LPCSTR>(sourceFolder));
    else line.FormatMessage(Dialog()->m_fromTo, static_cast<LPCSTR>(sourceFolder), static_cast<LPCSTR>(KvxFopName(targetFolder)));
    Dialog()->SetFolderLine(line);
    DWORD result;
    if (Deleting()) {
      result = DeleteStep(source);
    } else {
      Dialog()->SetFileBar(0);
      r_.bytesOfFile = 0;
      result = CopyStep(source, targetFolder, given, insideLink);
      if (result == KVX_ENTRY_SKIPPED) {
        r_.bytesHandled += size;
        Dialog()->SetTotalBar(Percent(r_.bytesHandled, r_.bytesTotal));
        if (Cancelled()) result = KVX_ENTRY_CANCEL;
      }
    }
    ++r_.filesHandled;
    if (Deleting()) Dialog()->SetTotalBar(r_.filesCounted ? ::MulDiv(r_.filesHandled, 100, r_.filesCounted) : 100);
    else Estimate();
    return result;
  }

  void Estimate() {
    const DWORD now = ::GetTickCount();
    if (now - r_.lastEstimateTick <= 5000 || r_.bytesHandled == 0) return;
    const DWORD elapsed = now - r_.pausedMs - r_.startTick;
    const DWORD seconds = KvxEstimateRemainingSeconds(r_.bytesTotal, r_.bytesHandled, elapsed);
    if (elapsed > 5000 && seconds != 0) Dialog()->SetRemainingTime(seconds);
    r_.lastEstimateTick = now;
  }

  DWORD Ask(CKvxFileOpQuestion& question) {
    const DWORD start = ::GetTickCount();
    const INT_PTR answer = question.DoModal();
    r_.pausedMs += ::GetTickCount() - start;
    return static_cast<DWORD>(answer);
  }

  DWORD ErrorQuestion(LPCSTR path, DWORD error) {
    if (r_.options & (KVX_FOP_WIPE | kSkipErrors)) return KVX_ENTRY_SKIPPED;
    CKvxFileOpErrorDlg question(&r_, path, error, Dialog());
    const DWORD answer = Ask(question);
    if (answer == IDCANCEL) return KVX_ENTRY_CANCEL;
    if (answer == IDC_KVX_FOP_YESALL) r_.options |= kSkipErrors;
    return KVX_ENTRY_SKIPPED;
  }

  // Removes a copy that did not complete.
  static void Discard(LPCSTR path) {
    ::SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileA(path);
  }

  DWORD CopyStep(const CString& source, const CString& targetFolder, const CString& given, bool insideLink) {
    CKvxFileHandle in;
    if (!in.Create(source, OPEN_EXISTING, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr))
      return ErrorQuestion(source, ::GetLastError());
    DWORD high = 0;
    const DWORD low = in.GetSize(&high);
    const ULONGLONG size = (static_cast<ULONGLONG>(high) << 32) | low;
    const DWORD attributes = ::GetFileAttributesA(source);
    FILETIME created = {}, accessed = {}, written = {};
    in.GetTime(&created, &accessed, &written);

    CKvxPath target(targetFolder);
    const CString name = given.IsEmpty() ? KvxTargetNameFor(r_.pattern, source) : given;
    if (!target.Append(name)) return ErrorQuestion(source, ERROR_FILENAME_EXCED_RANGE);

    bool replacing = false;
    if (CanOpen(target)) {
      if (r_.options & KVX_FOP_NEWERONLY) {
        CKvxFileHandle old;
        FILETIME oldWritten = {};
        if (old.Create(target, OPEN_EXISTING, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr) &&
            old.GetTime(nullptr, nullptr, &oldWritten) && (written.dwLowDateTime || written.dwHighDateTime) &&
            TvoCompareFileTimeCoarse(&written, &oldWritten) <= 0)
          return KVX_ENTRY_SKIPPED;
      }
      if ((r_.options & KVX_FOP_AUTORENAME) || TvoIsSamePath(source, target)) {
        target = NumberedName(targetFolder, name, [](LPCSTR p) { return CanOpen(p); });
        if (target.IsEmpty()) return ErrorQuestion(source, ERROR_FILENAME_EXCED_RANGE);
      } else if (r_.answers & KVX_ANSWER_SKIPALL) {
        return KVX_ENTRY_SKIPPED;
      } else if (r_.answers & KVX_ANSWER_REPLACEALL) {
        replacing = true;
      } else {
        CKvxFileOpReplaceDlg question(&r_, source, target, Dialog());
        switch (Ask(question)) {
          case IDYES:
            replacing = true;
            break;
          case IDC_KVX_FOP_YESALL:
            r_.answers |= KVX_ANSWER_REPLACEALL;
            replacing = true;
            break;
          case IDC_KVX_FOP_NOALL:
            r_.answers |= KVX_ANSWER_SKIPALL;
            return KVX_ENTRY_SKIPPED;
          case IDNO:
            return KVX_ENTRY_SKIPPED;
          default:
            return KVX_ENTRY_CANCEL;
        }
      }
    }
    if (!TvoFileExists(targetFolder) && !TvoCreateFolderPath(targetFolder)) return ErrorQuestion(target, ::GetLastError());
    if (const DWORD streams = KvxCheckStreams(&r_, source, Dialog())) return streams;
    // Cancelled while a question was open: nothing of this file moves.
    if (Cancelled()) return KVX_ENTRY_CANCEL;

    if (Moving() && !insideLink && TvoPathIsSameRoot(source, target)) {
      in.Close();
      Dialog()->SetFileBar(0);
      BOOL moved;
      if (replacing) {
        const DWORD old = ::GetFileAttributesA(target);
        if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY))
          ::SetFileAttributesA(target, old & ~FILE_ATTRIBUTE_READONLY);
        moved = ::MoveFileExA(source, target, MOVEFILE_REPLACE_EXISTING);
        if (!moved && old != INVALID_FILE_ATTRIBUTES) {
          const DWORD error = ::GetLastError();
          ::SetFileAttributesA(target, old);
          ::SetLastError(error);
        }
      } else {
        moved = ::MoveFileA(source, target);
      }
      if (!moved) {
        const DWORD error = ::GetLastError();
        return Cancelled() ? KVX_ENTRY_CANCEL : ErrorQuestion(target, error);
      }
      Dialog()->SetFileBar(100);
      r_.bytesHandled += size;
      Dialog()->SetTotalBar(Percent(r_.bytesHandled, r_.bytesTotal));
      Settle(target, attributes, source, false);
      return KVX_ENTRY_DONE;
    }

    // The copy goes to a new name beside the target first.
    char temp[MAX_PATH] = {};
    if (!::GetTempFileNameA(targetFolder, "kvx", 0, temp)) return ErrorQuestion(target, ::GetLastError());
    DWORD error = 0;
    bool ok;
    if (Cancelled()) {
      ok = false;
    } else if (r_.copyFileEx) {
      in.Close();
      BOOL cancel = FALSE;
      ok = reinterpret_cast<CopyFileExProc>(reinterpret_cast<void*>(r_.copyFileEx))(source, temp, &Engine::CopyProgress,
                                                                                     this, &cancel, 0) != FALSE;
      if (!ok) error = ::GetLastError();
    } else {
      ok = CopyBlocks(in, temp, size, created, accessed, written, error);
      in.Close();
    }
    // A copy cancelled meanwhile does not take the target's place, even when the system
    // finished it without asking the progress routine.
    if (!ok || Cancelled()) {
      Discard(temp);
      if (Cancelled()) return KVX_ENTRY_CANCEL;
      return ErrorQuestion(target, error);
    }
    // Bytes the progress routine did not report (a system may not call it at all).
    if (r_.copyFileEx && size > r_.bytesOfFile) r_.bytesHandled += size - r_.bytesOfFile;
    r_.bytesOfFile = 0;
    Dialog()->SetFileBar(100);
    Dialog()->SetTotalBar(Percent(r_.bytesHandled, r_.bytesTotal));
    // The complete copy takes the target's name.
    if (replacing && !TvoDeleteFile(target, FALSE, 1, 1, 0)) {
      error = ::GetLastError();
      Discard(temp);
      return ErrorQuestion(target, error);
    }
    if (!::MoveFileA(temp, target)) {
      error = ::GetLastError();
      Discard(temp);
      return ErrorQuestion(target, error);
    }
    Settle(target, attributes, source, true);
    if (Moving() && !TvoDeleteFile(source, FALSE, 1, 1, 0)) return ErrorQuestion(source, ::GetLastError());
    return KVX_ENTRY_DONE;
  }

  // The target's attributes (and security) after a transfer.
  void Settle(LPCSTR target, DWORD attributes, LPCSTR source, bool copied) {
    if (copied && (r_.options & KVX_FOP_COPYSECURITY)) KvxCopySecurity(source, target);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      DWORD keep = attributes & ~(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_ENCRYPTED |
                                  FILE_ATTRIBUTE_REPARSE_POINT);
      if (r_.options & KVX_FOP_CLEARREADONLY) keep &= ~FILE_ATTRIBUTE_READONLY;
      ::SetFileAttributesA(target, keep ? keep : FILE_ATTRIBUTE_NORMAL);
    }
  }

  // The copy loop of systems without CopyFileExA.
  bool CopyBlocks(CKvxFileHandle& in, LPCSTR temp, ULONGLONG size, const FILETIME& created, const FILETIME& accessed,
                  const FILETIME& written, DWORD& error) {
    CKvxFileHandle out;
    if (!out.Create(temp, CREATE_ALWAYS, GENERIC_WRITE, 0, nullptr)) {
      error = ::GetLastError();
      return false;
    }
    std::vector<BYTE> block(kBlock);
    ULONGLONG done = 0;
    for (;;) {
      DWORD got = 0;
      if (!in.Read(block.data(), kBlock, &got, nullptr)) {
        error = ::GetLastError() ? ::GetLastError() : 4;
        return false;
      }
      if (got == 0) break;
      DWORD wrote = 0;
      if (!out.Write(block.data(), got, &wrote, nullptr) || wrote != got) {
        error = ::GetLastError() ? ::GetLastError() : 5;
        return false;
      }
      done += got;
      r_.bytesHandled += got;
      Dialog()->SetFileBar(Percent(done, size));
      Dialog()->SetTotalBar(Percent(r_.bytesHandled, r_.bytesTotal));
      if (Cancelled()) {
        error = ERROR_REQUEST_ABORTED;
        return false;
      }
    }
    Dialog()->SetFileBar(100);
    if (size == 0) Dialog()->SetTotalBar(Percent(r_.bytesHandled, r_.bytesTotal));
    out.SetTime(&created, &accessed, &written);
    return true;
  }

  DWORD DeleteStep(const CString& path) {
    const DWORD attributes = ::GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) && !(r_.answers & KVX_ANSWER_READONLYALL);
      const bool system = (attributes & (FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN)) && !(r_.answers & KVX_ANSWER_SYSTEMALL);
      if (readOnly || system) {
        CKvxFileOpReadOnlyDlg question(&r_, path, Dialog());
        switch (Ask(question)) {
          case IDCANCEL:
            return KVX_ENTRY_CANCEL;
          case IDC_KVX_FOP_YESALL:
            r_.answers |= (attributes & FILE_ATTRIBUTE_READONLY) ? KVX_ANSWER_READONLYALL : KVX_ANSWER_SYSTEMALL;
            break;
          case IDYES:
            break;
          default:
            return KVX_ENTRY_DONE;
        }
      }
    }
    DWORD result = KVX_ENTRY_DONE;
    if (!TvoDeleteFile(path, (r_.options & KVX_FOP_WIPE) != 0, r_.wipe.quickWipe, r_.wipe.passes, r_.wipe.fillByte))
      result = ErrorQuestion(path, ::GetLastError());
    return Cancelled() ? KVX_ENTRY_CANCEL : result;
  }

  FileOpRun& r_;
};

DWORD WINAPI EngineThread(LPVOID data) {
  auto* run = static_cast<FileOpRun*>(data);
  Engine engine(*run);
  try {
    engine.Run();
  } catch (CException* e) {
    e->Delete();
    engine.Finish(KVX_ENTRY_CANCEL);
  } catch (...) {
    engine.Finish(KVX_ENTRY_CANCEL);
  }
  return 0;
}

}  // namespace

BOOL KvxRunFileOperation(FileOpRequest* request) {
  if (!request) return FALSE;
  FileOpRun run = {};
  DWORD threadId = 0;
  run.thread = ::CreateThread(nullptr, 0, &EngineThread, &run, CREATE_SUSPENDED, &threadId);
  if (!run.thread) return FALSE;
  if (g_kvxSysInfo.m_version.dwPlatformId == VER_PLATFORM_WIN32_NT) {
    FARPROC proc = nullptr;
    KvxLoadProc(&g_kernel, "Kernel32", &proc, "CopyFileExA", FALSE);
    run.copyFileEx = proc;
  }
  run.done = 0;
  CKvxCoolCtrlManager* cool = CKvxCoolCtrlManager::GetInstance();
  const bool coolHook = cool && cool->IsEnabled();
  if (coolHook) cool->InstallHook(threadId, TRUE);
  const bool fontHook = g_kvxDialogFont.UsesTahoma() && g_kvxDialogFont.InstallHook(threadId);
  run.operation = request->operation;
  run.sources = request->sources;
  run.targetFolder = request->targetFolder;
  run.pattern = request->pattern;
  run.targetNames = request->targetNames;
  run.filter = request->filter && request->filter->IsKindOf(RUNTIME_CLASS(CKvxFileFilter))
                   ? static_cast<CKvxFileFilter*>(request->filter)
                   : nullptr;
  run.options = request->options;
  run.wipe = g_kvxFileOperation.m_settings;
  if (run.options & KVX_FOP_YESREADONLY) run.answers |= KVX_ANSWER_READONLYALL;
  if (run.options & KVX_FOP_YESSYSTEM) run.answers |= KVX_ANSWER_SYSTEMALL;
  {
    CKvxResourceGuard guard;
    CKvxFileOpProgressDlg dialog(&run, &request->progress, CWnd::FromHandle(request->owner));
    run.dialog = &dialog;
    if (dialog.DoModal() == -1) {
      // No dialog to resume the engine: it runs cancelled and ends at once.
      ::InterlockedExchange(&run.cancel, 1);
      run.dialog = nullptr;
      ::ResumeThread(run.thread);
    }
    // The engine ends after its last post; the run lives on this stack until then.
    ::WaitForSingleObject(run.thread, INFINITE);
    run.dialog = nullptr;
  }
  if (coolHook) cool->RemoveHook(threadId);
  if (fontHook) g_kvxDialogFont.RemoveHook(threadId);
  ::CloseHandle(run.thread);
  return run.answers == KVX_ENTRY_DONE;
}
