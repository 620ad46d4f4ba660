// The FTP control's UI host: the modal progress dialog of a transfer (shown on the calling
// thread, updated and ended by the worker) and the replace, append and delete questions.
#pragma once
#include <string>

#include "ctl_collections.h"
#include "ctl_dialogs.h"

class CCtlProgressDlg : public CCtlDialog {
 public:
  explicit CCtlProgressDlg(HINSTANCE resources) : CCtlDialog(resources, 3004) {}
  void Reset(HANDLE worker, UINT titleId, UINT oneId, UINT twoId);
  bool IsUp() const { return m_hWnd != nullptr; }
  LONG Cancelled() const { return m_cancel; }
  // From the worker.
  void SetPaths(const char* source, const char* target);
  void SetPercent(int percent);
  void SetRate(DWORD bytesPerSecond);
  void SetTimeLeft(std::int32_t seconds, DWORD bytes);
  void End();

 private:
  void OnInit() override;
  bool OnCommand(WORD id) override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  HANDLE m_worker = nullptr;
  volatile LONG m_cancel = 0;
  UINT m_titleId = 0, m_oneId = 0, m_twoId = 0;
  std::string m_one, m_two;
};

// The replace (3005) and the append (3006) question: the same steps with their own ids.
class CCtlFileQuestionDlg : public CCtlDialog {
 public:
  struct Ids {
    UINT templateId, text, oldIcon, oldData, newIcon, newData, bytes, kilobytes, all;
  };
  CCtlFileQuestionDlg(HINSTANCE resources, const Ids& ids) : CCtlDialog(resources, ids.templateId), m_ids(ids) {}
  // 0 yes, 1 no, 2 cancel.
  int Ask(HWND owner, const WIN32_FIND_DATAA& existing, const WIN32_FIND_DATAA& other);
  void ResetAll() { m_all = 0; }

 private:
  void OnInit() override;
  bool OnCommand(WORD id) override;
  Ids m_ids;
  WIN32_FIND_DATAA m_existing = {}, m_other = {};
  LONG m_all = 0;
  HICON m_icon = nullptr;
};

class CCtlUI {
 public:
  explicit CCtlUI(HINSTANCE resources);
  void SetParentWnd(HWND window) { m_parent = window; }
  HWND ParentWnd() const { return m_parent; }

  BOOL PrepareProgress(HANDLE thread, int kind);
  // False when the dialog could not be made (the worker is then still suspended).
  bool ShowProgress();
  void EndProgress() { m_progress.End(); }
  void ResetReplaceAll() { m_replace.ResetAll(); }
  void ResetAppendAll() { m_append.ResetAll(); }
  void SetPaths(const char* source, const char* target) { m_progress.SetPaths(source, target); }
  // The cancel flag (0 while no dialog is up).
  LONG SetPercent(int percent);
  void SetRate(DWORD bytesPerSecond) { m_progress.SetRate(bytesPerSecond); }
  void SetTimeLeft(std::int32_t seconds, DWORD bytes) { m_progress.SetTimeLeft(seconds, bytes); }
  LONG IsCancelled() const { return m_progress.IsUp() ? m_progress.Cancelled() : 0; }
  bool ProgressUp() const { return m_progress.IsUp(); }
  int AskReplace(const WIN32_FIND_DATAA& existing, const WIN32_FIND_DATAA& other);
  int AskAppend(const WIN32_FIND_DATAA& existing, const WIN32_FIND_DATAA& other);
  BOOL ConfirmDelete(const CCtlFileNames& names);

 private:
  HWND QuestionOwner() const { return m_progress.IsUp() ? m_progress.Window() : m_parent; }
  HINSTANCE m_resources;
  HWND m_parent = nullptr;
  CCtlProgressDlg m_progress;
  CCtlFileQuestionDlg m_replace, m_append;
};
