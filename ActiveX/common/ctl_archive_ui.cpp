#include "ctl_archive_ui.h"

#include <process.h>

#include <cstring>

#include "TvoUtil.h"
#include "ctl_format.h"

static_assert(sizeof(win::WIN32_FIND_DATAA) == sizeof(WIN32_FIND_DATAA));

CCtlArchiveUI::CCtlArchiveUI(const CCtlModule& module, const CtlDialogIds& ids)
    : m_module(module), m_ids(ids), m_progress(module.Resources(), ids), m_replace(module.Resources(), ids) {}

std::string CCtlArchiveUI::NamePart(const char* path) { return path ? TvoPathFindFileName(path) : ""; }

HWND CCtlArchiveUI::QuestionOwner() const {
  if (HWND progress = m_progress.Window()) return progress;
  return m_parent;
}

// The worker.

namespace {

struct WorkerStart {
  const std::function<UINT()>* job;
  CKmpProgressDlg* progress;
  UINT result;
};

unsigned __stdcall WorkerThread(void* argument) {
  auto* start = static_cast<WorkerStart*>(argument);
  start->result = (*start->job)();
  // The last act: the dialog ends (when there is one).
  start->progress->EndProgress();
  return 0;
}

// Runs the thread to its end while the calling thread keeps serving its messages (the worker's
// questions are owned by its windows). A WM_QUIT does not end the wait before the worker does:
// it is posted again afterwards.
void WaitWithMessages(HANDLE thread) {
  bool quit = false;
  WPARAM quitCode = 0;
  for (;;) {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = true;
        quitCode = msg.wParam;
        continue;
      }
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
    const DWORD r = ::MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0 + 1) continue;
    if (r == WAIT_OBJECT_0) break;
    ::WaitForSingleObject(thread, INFINITE);  // the wait failed: the worker still ends first
    break;
  }
  if (quit) ::PostQuitMessage(static_cast<int>(quitCode));
}

}  // namespace

UINT CCtlArchiveUI::RunWorker(const std::function<UINT()>& job, UINT templateId, UINT titleId, UINT oneNameId,
                              UINT twoNameId, std::uint64_t total, UINT threadFailure) {
  WorkerStart start = {&job, &m_progress, 0};
  unsigned id = 0;
  auto thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &WorkerThread, &start, CREATE_SUSPENDED, &id));
  if (!thread) return threadFailure;
  HWND focus = ::GetFocus();
  m_progress.Prepare(thread, templateId, titleId, oneNameId, twoNameId);
  m_math.Reset(total, ::GetTickCount());
  bool waited = false;
  if (m_progressDialog) {
    HWND owner = m_parent ? m_parent : ::GetActiveWindow();
    // The dialog resumes the worker once it is up; the worker ends it.
    waited = m_progress.ShowProgress(owner) != -1;
  }
  if (!waited) ::ResumeThread(thread);
  // Also after the dialog: the worker's last instructions run before its state goes.
  WaitWithMessages(thread);
  ::CloseHandle(thread);
  if (focus && ::IsWindow(focus)) ::SetFocus(focus);
  return start.result;
}

// Callbacks.

void CCtlArchiveUI::CbFileName(void* user, const char* first, const char* second) {
  if (user) static_cast<CCtlArchiveUI*>(user)->OnFileName(first, second);
}

int CCtlArchiveUI::CbProgress(void* user, int percent, int bytes) {
  return user ? static_cast<CCtlArchiveUI*>(user)->OnProgress(percent, bytes) : 1;
}

int CCtlArchiveUI::CbReplace(void* user, win::WIN32_FIND_DATAA* existing, win::WIN32_FIND_DATAA* replacement) {
  if (!user || !existing || !replacement) return 0;
  return static_cast<CCtlArchiveUI*>(user)->OnReplace(*reinterpret_cast<WIN32_FIND_DATAA*>(existing),
                                                      *reinterpret_cast<WIN32_FIND_DATAA*>(replacement));
}

int CCtlArchiveUI::CbNextDisk(void* user, char* path, win::DWORD bytesNeeded, int volume, int) {
  if (!user || !path) return 0;
  return static_cast<CCtlArchiveUI*>(user)->OnNextDisk(path, bytesNeeded, volume);
}

int CCtlArchiveUI::CbPassword(void* user, char* buffer, const char* entry) {
  if (!user || !buffer) return 0;
  return static_cast<CCtlArchiveUI*>(user)->OnPassword(buffer, entry);
}

int CCtlArchiveUI::CbSkip(void* user, const char* name) {
  return user ? static_cast<CCtlArchiveUI*>(user)->OnSkip(name) : 1;
}

// Handlers.

namespace {

// The last component of a path's folder.
std::string FolderName(const char* path) {
  char copy[kTvoMaxPath] = {};
  lstrcpynA(copy, path ? path : "", sizeof copy);
  if (!TvoPathRemoveFileSpec(copy)) return std::string();
  return TvoPathFindFileName(copy);
}

}  // namespace

void CCtlArchiveUI::OnFileName(const char* first, const char* second) {
  char one[kTvoMaxPath] = {}, two[kTvoMaxPath] = {};
  lstrcpynA(one, first ? first : "", sizeof one);
  lstrcpynA(two, second ? second : "", sizeof two);
  for (char* p : {one, two})
    for (; *p; ++p)
      if (*p == '/') *p = '\\';
  if (m_progress.IsUp()) {
    m_progress.SetCurrentFile(TvoPathFindFileName(one));
    const std::string a = FolderName(one), b = FolderName(two);
    m_progress.SetPathLine(a.c_str(), b.c_str());
  }
  OnNewFile();
}

int CCtlArchiveUI::OnProgress(int percent, int bytes) {
  if (!m_progress.IsUp()) {
    if (m_progressWindow) ::PostMessageA(m_progressWindow, WM_KVX_SETPROGRESS, static_cast<WPARAM>(percent), 0);
    return 1;
  }
  const int totalPercent = m_math.Add(bytes);
  if (percent == -1 || percent == -2) {
    // The engine announces a preparation phase.
    m_progress.SetTextIds(percent == -1 ? kCtlStrTitleUnpack : kCtlStrTitlePack, kCtlStrOneName, kCtlStrTwoNames);
    m_progress.ApplyTexts();
    return 1;
  }
  m_progress.SetFileBar(percent);
  m_progress.SetTotalBar(totalPercent);
  if (const DWORD seconds = m_math.Estimate(::GetTickCount())) m_progress.ShowRemaining(seconds);
  return m_progress.IsCancelled() ? 0 : 1;
}

int CCtlArchiveUI::OnReplace(const WIN32_FIND_DATAA& existing, const WIN32_FIND_DATAA& replacement) {
  if (!m_confirmReplace) return 0;
  return Ask([&] { return m_replace.AskReplace(QuestionOwner(), existing, replacement); });
}

int CCtlArchiveUI::OnNextDisk(char* path, DWORD bytesNeeded, int volume) {
  if (m_progress.IsUp() && volume == 1) {
    m_progress.SetTextIds(kCtlStrTitleSplit, kCtlStrToName, kCtlStrToName);
    m_progress.ApplyTexts();
  }
  char given[kTvoMaxPath] = {};
  lstrcpynA(given, path, sizeof given);
  // Writing, the buffer names the next volume; reading (nothing needed), the folder where the
  // engine looked for it, which the answer replaces as a whole.
  const bool reading = bytesNeeded == 0;
  const std::string name = reading ? std::string() : TvoPathFindFileName(given);
  char folder[kTvoMaxPath] = {};
  lstrcpynA(folder, given, sizeof folder);
  if (reading) TvoPathRemoveBackslash(folder);
  else TvoPathRemoveFileSpec(folder);
  ULONGLONG freeBytes = 0;
  if (!reading && CtlFreeSpace(given, freeBytes) && freeBytes >= bytesNeeded) return 0;

  CKmpNextDiskDlg dialog(Resources(), m_ids);
  lstrcpynA(dialog.m_path, folder, sizeof dialog.m_path);
  dialog.m_bytesNeeded = bytesNeeded;
  dialog.m_disk = volume;
  if (Ask([&] { return dialog.AskNextDisk(QuestionOwner()); }) != 1) return 1;
  char chosen[kTvoMaxPath] = {};
  lstrcpynA(chosen, dialog.m_path, sizeof chosen);
  // A joined name that does not fit the engine's buffer cannot be used.
  if (!reading && !TvoPathAppend(chosen, name.c_str())) return 1;
  lstrcpynA(path, chosen, kTvoMaxPath);
  return 0;
}

int CCtlArchiveUI::OnSkip(const char* name) {
  const std::string text = CtlFormatPrintf(String(kCtlStrLocked), {name ? name : ""});
  const std::string title = String(m_ids.boxTitle);
  auto box = [&] { return ::MessageBoxA(QuestionOwner(), text.c_str(), title.c_str(), MB_OK | MB_ICONINFORMATION); };
  if (m_skipCountsAsPause) Ask(box);
  else box();
  return 1;
}
