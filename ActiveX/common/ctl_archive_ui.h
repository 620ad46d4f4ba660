// The user-interface host of an archive or container operation: it owns the progress and
// replace dialogs, keeps the progress arithmetic and answers the engine's callbacks (file
// name, progress, replace, next disk, password, skip) on the worker thread. The worker is
// created suspended; the progress dialog resumes it once it is up, and the worker's last act
// ends the dialog.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "ctl_dialogs.h"
#include "ctl_module.h"
#include "ctl_progress.h"
#include "frame/engine_api.h"

// Strings of the progress phases (both controls).
enum : UINT {
  kCtlStrTitlePack = 201,    // "Komprimieren..." / "Verschlüsseln..."
  kCtlStrTwoNames = 202,     // "Von '%1' nach '%2'"
  kCtlStrOneName = 203,      // "Aus '%1' "
  kCtlStrTitleDelete = 205,  // "Löschen..."
  kCtlStrTitleUnpack = 206,  // "Entpacken..." / "Entschlüsseln..."
  kCtlStrTitleSplit = 207,   // "Aufteilen..."
  kCtlStrToName = 208,       // "Nach '%1'"
  kCtlStrTitleTest = 209,    // "Testen..."
};

constexpr UINT WM_KVX_SETPROGRESS = 0x0402;

class CCtlArchiveUI {
 public:
  CCtlArchiveUI(const CCtlModule& module, const CtlDialogIds& ids);
  virtual ~CCtlArchiveUI() = default;
  CCtlArchiveUI(const CCtlArchiveUI&) = delete;
  CCtlArchiveUI& operator=(const CCtlArchiveUI&) = delete;

  // The switches of the control's UI properties.
  HWND m_parent = nullptr;
  bool m_progressDialog = true;
  bool m_confirmDelete = true;
  bool m_confirmReplace = true;
  // The window given to Extract2 / Decrypt2 for the time of that call.
  HWND m_progressWindow = nullptr;

  CKmpReplaceDlg& ReplaceDialog() { return m_replace; }
  const CtlDialogIds& Ids() const { return m_ids; }
  HINSTANCE Resources() const { return m_module.Resources(); }

  // Runs the job on a worker thread: behind the modal progress dialog (template and string
  // ids, byte total) when the progress switch is on, else waiting with the message loop.
  // Answers the job's code, or 1001-style `threadFailure` when no thread was made.
  UINT RunWorker(const std::function<UINT()>& job, UINT templateId, UINT titleId, UINT oneNameId,
                 UINT twoNameId, std::uint64_t total, UINT threadFailure);

  // The owner of a question: the progress dialog when it is up, else the parent.
  HWND QuestionOwner() const;

  // The engine callbacks with this object as user pointer (null answers without asking).
  static void CbFileName(void* user, const char* first, const char* second);
  static int CbProgress(void* user, int percent, int bytes);
  static int CbReplace(void* user, win::WIN32_FIND_DATAA* existing, win::WIN32_FIND_DATAA* replacement);
  static int CbNextDisk(void* user, char* path, win::DWORD bytesNeeded, int volume, int volumeAgain);
  static int CbPassword(void* user, char* buffer, const char* entry);
  static int CbSkip(void* user, const char* name);

  // The handlers.
  void OnFileName(const char* first, const char* second);
  int OnProgress(int percent, int bytes);
  int OnReplace(const WIN32_FIND_DATAA& existing, const WIN32_FIND_DATAA& replacement);
  int OnNextDisk(char* path, DWORD bytesNeeded, int volume);
  virtual int OnPassword(char* buffer, const char* entry) = 0;
  int OnSkip(const char* name);

 protected:
  // A new file is handled (the password may be offered again).
  virtual void OnNewFile() {}
  // Whether the time spent in the skip message is left out of the estimate.
  bool m_skipCountsAsPause = true;
  // A question: the time spent in it is left out of the estimate.
  template <class F>
  auto Ask(F&& question) {
    const DWORD start = ::GetTickCount();
    auto answer = question();
    m_math.Pause(::GetTickCount() - start);
    return answer;
  }
  std::string String(UINT id) const { return m_module.String(id); }
  static std::string NamePart(const char* path);

  const CCtlModule& m_module;
  const CtlDialogIds& m_ids;
  CKmpProgressDlg m_progress;
  CKmpReplaceDlg m_replace;
  CCtlProgressMath m_math;
};
