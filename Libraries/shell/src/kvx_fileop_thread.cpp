// The manager's requests: copy, move and delete turned into requests, and the thread
// procedures that run them behind a hidden owner window and tell the host what changed.
#include <cstdlib>
#include <cstring>

#include "KvxFunctions.h"
#include "KvxPath.h"
#include "KvxResourceGuard.h"
#include "TvoUtil.h"
#include "kvx_filefilter.h"
#include "kvx_fileop.h"
#include "kvx_fileop_ids.h"
#include "kvx_fileopdlg.h"

extern LONG g_kvxFileOpBusy;

namespace {

constexpr char kOwnerClass[] = "KvxFileOpWnd";

// A zero-filled, locked block of its own.
template <class T = char>
T* NewBlock(std::size_t size) {
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size ? size : 1);
  if (!block) AfxThrowMemoryException();
  return static_cast<T*>(::GlobalLock(block));
}

void CopyCut(char* out, LPCSTR text, std::size_t size) {
  if (text) lstrcpynA(out, text, static_cast<int>(size));
}

// The paths one after another, each ended by NUL, in places of the given width.
LPSTR PackPaths(const CStringArray& paths, std::size_t width) {
  char* block = NewBlock(static_cast<std::size_t>(paths.GetSize()) * width + 1);
  char* p = block;
  for (INT_PTR i = 0; i < paths.GetSize(); ++i) {
    lstrcpynA(p, paths[i], 260);
    p += std::strlen(p) + 1;
  }
  return block;
}

// A path longer than the request's places is refused with the system's text: cut, it could
// name its parent folder.
bool PathsFit(const CStringArray& paths, LPCSTR target = nullptr) {
  bool fit = !target || lstrlenA(target) < MAX_PATH;
  for (INT_PTR i = 0; fit && i < paths.GetSize(); ++i) fit = paths[i].GetLength() < MAX_PATH;
  if (!fit) {
    ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
    KvxShowLastError();
  }
  return fit;
}

HWND MainWindow() {
  CWnd* main = AfxGetMainWnd();
  return main ? main->GetSafeHwnd() : nullptr;
}

// The hidden owner of a run: the host hides and shows the run's windows through it.
LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KVX_SHOWFILEOP) {
    // The run's progress dialog and questions go and come with their owner.
    if (wParam == SW_MINIMIZE) {
      ::ShowWindow(window, SW_MINIMIZE);
      ::ShowOwnedPopups(window, FALSE);
    } else if (wParam == SW_RESTORE) {
      ::ShowWindow(window, SW_RESTORE);
      ::ShowWindow(window, SW_HIDE);
      ::ShowOwnedPopups(window, TRUE);
    }
    return 0;
  }
  return ::DefWindowProcA(window, message, wParam, lParam);
}

bool RegisterOwnerClass() {
  WNDCLASSA info;
  HINSTANCE instance = AfxGetInstanceHandle();
  if (::GetClassInfoA(instance, kOwnerClass, &info)) return true;
  WNDCLASSA cls = {};
  cls.style = CS_BYTEALIGNWINDOW | CS_DBLCLKS;
  cls.lpfnWndProc = &OwnerProc;
  cls.hInstance = instance;
  cls.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  cls.lpszClassName = kOwnerClass;
  return ::RegisterClassA(&cls) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The full path of a folder field (the current folder for an empty one).
CString FullPath(LPCSTR folder) {
  char full[260] = {};
  if (!_fullpath(full, folder && *folder ? folder : ".", sizeof full)) return CString(folder);
  return CString(full);
}

void PostChange(HWND main, LPCSTR folder) {
  if (!main || !::IsWindow(main)) return;
  const DWORD id = g_kvxFileOperation.AddChangedFolder(FullPath(folder));
  if (!::PostMessageA(main, WM_KVX_LOCATIONCHANGED, KVX_LOCATION_FOLDER, static_cast<LPARAM>(id)))
    g_kvxFileOperation.RemoveChangedFolder(id);
}

void FreeRequest(FileOpRequest* request) {
  delete request->filter;
  KvxFreeRequestBlock(request->sources);
  KvxFreeRequestBlock(request->targetFolder);
  KvxFreeRequestBlock(request->pattern);
  KvxFreeRequestBlock(request->targetNames);
  KvxFreeRequestBlock(request);
}

void ShowUnexpected() {
  CKvxResourceGuard guard;
  CString text;
  text.LoadString(IDS_KVX_FOP_UNEXPECTED);
  AfxMessageBox(text, MB_OK);
}

UINT StartOrRun(AFX_THREADPROC proc, LPVOID request, BOOL async) {
  if (async && AfxBeginThread(proc, request)) return 0;
  return proc(request);
}

}  // namespace

void KvxFreeRequestBlock(void* block) {
  if (!block) return;
  HGLOBAL handle = ::GlobalHandle(block);
  if (!handle) return;
  ::GlobalUnlock(handle);
  ::GlobalFree(handle);
}

UINT FileOpThreadProc(LPVOID data) {
  auto* request = static_cast<FileOpRequest*>(data);
  if (!request) return static_cast<UINT>(-1);
  KvxInitControls(kKvxRegisterChildClass);
  HWND main = request->owner;
  RECT frame = {};
  DWORD exStyle = 0;
  if (main && ::IsWindow(main)) {
    ::GetWindowRect(main, &frame);
    exStyle = static_cast<DWORD>(::GetWindowLongA(main, GWL_EXSTYLE));
  } else {
    main = nullptr;
  }
  HWND hidden = RegisterOwnerClass()
                    ? ::CreateWindowExA(exStyle & WS_EX_TOPMOST, kOwnerClass, "", WS_OVERLAPPEDWINDOW, frame.left,
                                        frame.top + 20, 20, 20, main, nullptr, AfxGetInstanceHandle(), nullptr)
                    : nullptr;
  if (!hidden) {
    FreeRequest(request);
    return static_cast<UINT>(-1);
  }
  request->owner = hidden;
  ::InterlockedIncrement(&g_kvxFileOpBusy);
  BOOL ok = FALSE;
  try {
    ok = KvxRunFileOperation(request);
  } catch (CException* e) {
    e->Delete();
    ShowUnexpected();
  } catch (...) {
    ShowUnexpected();
  }
  ::InterlockedDecrement(&g_kvxFileOpBusy);
  if (ok) {
    if (request->operation == KVX_FOP_MOVE) {
      PostChange(main, request->sourceFolder);
      PostChange(main, request->destFolder);
    } else if (request->operation == KVX_FOP_DELETE) {
      PostChange(main, request->sourceFolder);
    } else {
      PostChange(main, request->destFolder);
    }
  }
  FreeRequest(request);
  if (main && ::GetForegroundWindow() != main) ::SetForegroundWindow(main);
  ::DestroyWindow(hidden);
  return ok ? 0 : static_cast<UINT>(-1);
}

UINT ShellFileOpThreadProc(LPVOID data) {
  auto* request = static_cast<ShellFileOpRequest*>(data);
  if (!request) return static_cast<UINT>(-1);
  KvxInitControls(kKvxRegisterChildClass);
  HWND main = request->op.hwnd && ::IsWindow(request->op.hwnd) ? request->op.hwnd : nullptr;
  RECT frame = {};
  if (main) ::GetWindowRect(main, &frame);
  HWND hidden = ::CreateWindowExA(0, "KvxChild", "", WS_OVERLAPPEDWINDOW, frame.left, frame.top,
                                  frame.right - frame.left, frame.bottom - frame.top, main, nullptr,
                                  AfxGetInstanceHandle(), nullptr);
  const UINT function = request->op.wFunc;
  if (hidden) {
    const UINT icon = function == FO_DELETE ? IDI_KVX_FOP_DELETE : function == FO_MOVE ? IDI_KVX_FOP_MOVE : IDI_KVX_FOP_COPY;
    HICON big = static_cast<HICON>(::LoadImageA(KvxGetResourceModule(), MAKEINTRESOURCEA(icon), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
    ::SendMessageA(hidden, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    request->op.hwnd = hidden;
  }
  ::InterlockedIncrement(&g_kvxFileOpBusy);
  const int result = ::SHFileOperationA(&request->op);
  ::InterlockedDecrement(&g_kvxFileOpBusy);
  const bool ok = result == 0;
  if (ok) {
    if (function == FO_MOVE) {
      PostChange(main, request->sourceFolder);
      PostChange(main, request->destFolder);
    } else if (function == FO_DELETE) {
      PostChange(main, request->sourceFolder);
    } else if (function == FO_COPY) {
      PostChange(main, request->destFolder);
    }
  }
  KvxFreeRequestBlock(const_cast<char*>(request->op.pFrom));
  KvxFreeRequestBlock(const_cast<char*>(request->op.pTo));
  KvxFreeRequestBlock(request);
  if (hidden) ::DestroyWindow(hidden);
  return ok ? 0 : static_cast<UINT>(-1);
}

BOOL CKvxFileOperation::CopyMove(const CStringArray& sources, LPCSTR target, LPCSTR sourceFolder, BOOL move,
                                 DWORD options, CKvxFileFilter* filter, BOOL async) {
  if (!PathsFit(sources, target)) return FALSE;
  CKvxPath folder(target ? target : "");
  const CString pattern = folder.FindFileName();
  folder.RemoveFileSpec();
  auto* request = NewBlock<FileOpRequest>(sizeof(FileOpRequest));
  request->sources = PackPaths(sources, 260);
  request->targetFolder = NewBlock(static_cast<std::size_t>(sources.GetSize() ? sources.GetSize() : 1) * 260);
  CopyCut(request->targetFolder, folder, 260);
  request->pattern = NewBlock(261);
  CopyCut(request->pattern, pattern, 261);
  request->owner = MainWindow();
  request->operation = move ? KVX_FOP_MOVE : KVX_FOP_COPY;
  request->options = options;
  request->filter = filter;
  CopyCut(request->sourceFolder, sourceFolder, 260);
  CopyCut(request->destFolder, folder, 260);
  StartOrRun(&FileOpThreadProc, request, async);
  return TRUE;
}

BOOL CKvxFileOperation::Delete(const CStringArray& sources, LPCSTR folder, DWORD options, BOOL async) {
  if (sources.GetSize() == 0 || !PathsFit(sources)) return FALSE;
  HWND main = MainWindow();
  if (options & KVX_FOP_RECYCLE) {
    auto* request = NewBlock<ShellFileOpRequest>(sizeof(ShellFileOpRequest));
    request->op.hwnd = main;
    request->op.wFunc = FO_DELETE;
    request->op.pFrom = PackPaths(sources, 260);
    request->op.fFlags = FOF_ALLOWUNDO;
    CopyCut(request->sourceFolder, folder, 260);
    StartOrRun(&ShellFileOpThreadProc, request, async);
    return TRUE;
  }
  DWORD files = 0, folders = 0;
  for (INT_PTR i = 0; i < sources.GetSize(); ++i) {
    const DWORD attributes = ::GetFileAttributesA(sources[i]);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) ++folders;
    else ++files;
  }
  LoadSettings();
  CKvxFileOpDeleteDlg question(options, files, folders, sources[0], m_settings.quickWipe, m_settings.fillByte,
                               m_settings.passes, CWnd::FromHandle(main));
  if (question.DoModal() != IDYES) return FALSE;
  m_settings.quickWipe = question.m_quickWipe;
  m_settings.fillByte = question.m_fillByte;
  m_settings.passes = question.m_passes;
  auto* request = NewBlock<FileOpRequest>(sizeof(FileOpRequest));
  request->sources = PackPaths(sources, 261);
  request->operation = KVX_FOP_DELETE;
  request->owner = main;
  request->options = options;
  CopyCut(request->sourceFolder, folder, 260);
  if (async) {
    StartOrRun(&FileOpThreadProc, request, TRUE);
    return TRUE;
  }
  return FileOpThreadProc(request) == 0;
}

BOOL CKvxFileOperation::RunRequest(HWND owner, DWORD operation, DWORD options, LPSTR sources, LPSTR targetFolder,
                                   LPSTR pattern, LPSTR targetNames) {
  auto* request = NewBlock<FileOpRequest>(sizeof(FileOpRequest));
  request->sources = sources;
  request->targetFolder = targetFolder;
  request->pattern = pattern;
  request->targetNames = targetNames;
  request->operation = operation;
  request->options = targetNames ? options | KVX_FOP_TARGETNAMES : options;
  request->owner = owner;
  CopyCut(request->destFolder, targetFolder, 260);
  return FileOpThreadProc(request) == 0;
}
