// The dialogs of the file operations: the delete question with the secure-delete settings, the
// progress dialog of a run, and the questions the engine thread asks (read-only or system
// file, error, files too large, replace, loss of streams). Each answers with a button id.
#pragma once
#include "framework/framework.h"
#include "kvx_fileoprecords.h"

// The delete question: 6 (the settings taken over) or 7.
class CKvxFileOpDeleteDlg : public CDialog {
 public:
  CKvxFileOpDeleteDlg(DWORD options, DWORD files, DWORD folders, LPCSTR firstPath, DWORD quickWipe,
                      DWORD fillByte, DWORD passes, CWnd* parent = nullptr);
  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  DWORD m_options;
  DWORD m_files;
  DWORD m_folders;
  CString m_firstPath;
  DWORD m_quickWipe;
  DWORD m_fillByte;
  DWORD m_passes;

 private:
  bool WithSettings() const { return (m_options & KVX_FOP_WIPE) != 0; }
  void EnableFill();
  bool TakeSettings();
};

// The progress dialog of one run; its services are called by the engine thread and do nothing
// once the window is gone. Cancel sets the run's cancel flag; the engine's posted IDOK closes it.
class CKvxFileOpProgressDlg : public CDialog {
 public:
  CKvxFileOpProgressDlg(FileOpRun* run, HWND* windowOut, CWnd* parent);
  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT OnResumeEngine(WPARAM, LPARAM);

  void SetFileLine(LPCSTR text);
  void SetFolderLine(LPCSTR text);
  void SetFileBar(int percent);
  void SetTotalBar(int percent);
  void SetRemainingTime(DWORD seconds);
  // The engine's last act: the dialog may close now.
  void EngineEnded();

  FileOpRun* m_run;
  HWND* m_pWindowOut;
  volatile HWND m_hWndSafe;
  volatile LONG m_engineEnded;
  CString m_fromTo;
  CString m_from;
  CString m_minutes;
  CString m_seconds;

 private:
  void SetItemText(int id, LPCSTR text);
  DECLARE_MESSAGE_MAP()
};

// The questions of the engine thread: a beep when they open; with fewer than two files counted
// the "all" buttons go.
class CKvxFileOpQuestion : public CDialog {
 public:
  CKvxFileOpQuestion(UINT templateId, FileOpRun* run, CWnd* parent);
  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 protected:
  void SetIcon(HICON icon);
  // The title, the text with the path's name as its insert (no path: the text as it is) and
  // the icon of a question.
  void Present(const CString& title, UINT textId, LPCSTR path, HICON icon);
  // "Ja", "Nein" and "Abbrechen" move to the three rightmost places.
  void OneFileLayout();
  CString Title(UINT copyId) const;
  FileOpRun* m_run;
};

class CKvxFileOpReadOnlyDlg : public CKvxFileOpQuestion {
 public:
  CKvxFileOpReadOnlyDlg(FileOpRun* run, LPCSTR path, CWnd* parent);
  BOOL OnInitDialog() override;
  CString m_path;
};

class CKvxFileOpErrorDlg : public CKvxFileOpQuestion {
 public:
  CKvxFileOpErrorDlg(FileOpRun* run, LPCSTR path, DWORD error, CWnd* parent);
  BOOL OnInitDialog() override;
  CString m_path;
  DWORD m_error;
};

class CKvxFileOpTooLargeDlg : public CKvxFileOpQuestion {
 public:
  CKvxFileOpTooLargeDlg(FileOpRun* run, CWnd* parent);
  BOOL OnInitDialog() override;
};

class CKvxFileOpReplaceDlg : public CKvxFileOpQuestion {
 public:
  CKvxFileOpReplaceDlg(FileOpRun* run, LPCSTR source, LPCSTR target, CWnd* parent);
  BOOL OnInitDialog() override;
  CString m_source;
  CString m_target;
};

class CKvxFileOpStreamsDlg : public CKvxFileOpQuestion {
 public:
  CKvxFileOpStreamsDlg(FileOpRun* run, LPCSTR path, LPCSTR streams, CWnd* parent);
  BOOL OnInitDialog() override;
  CString m_path;
  CString m_streams;
};

// A string of the library's resources, and the name part of a path.
CString KvxFopText(UINT id);
CString KvxFopName(LPCSTR path);

// The two lines that describe a file in the replace question (size, version, last change);
// empty when the file cannot be found.
CString KvxDescribeFile(LPCSTR path);
