// The dialogs of the archiver and the encryption control: delete confirmation, progress with
// one or two bars, replace confirmation, next disk and password. Each runs modally from the
// control's resources (the satellite's when one is loaded); the owner is the caller's.
#pragma once
#include "ctl_base.h"
#include <string>

#include "framework/fw_base.h"

// The template and control identifiers of one control's dialogs.
struct CtlDialogIds {
  UINT deleteFile, deleteFolder, deleteSeveral;
  UINT nextDisk;
  UINT progressTwoBars, progressOneBar;
  UINT replace;
  UINT password;
  UINT progressExtraLine;                // cleared with every new path line
  UINT replaceAll;                       // "&Alle ersetzen"
  UINT replaceNewIcon, replaceNewData;   // the replacement's icon and data
  UINT replaceBytes, replaceKilobytes;   // hidden format texts
  UINT boxTitle;                         // string: title of the control's message boxes
};

// Control identifiers both controls share.
enum : UINT {
  kCtlDeleteText = 2101,
  kCtlProgressFile = 2201,
  kCtlProgressPath = 2202,
  kCtlProgressFileBar = 2203,
  kCtlProgressRemaining = 204,
  kCtlProgressTotalBar = 2205,
  kCtlNextDiskText = 2301,
  kCtlNextDiskPath = 2302,
  kCtlNextDiskBrowse = 2303,
  kCtlPasswordText = 2401,
  kCtlPasswordEdit = 2402,
  kCtlReplacePlain = 2501,
  kCtlReplaceReadOnly = 2502,
  kCtlReplaceSystem = 2503,
  kCtlReplaceOldIcon = 2504,
  kCtlReplaceOldData = 2505,
};

// Strings both controls share.
enum : UINT {
  kCtlStrBrowseTitle = 250,
  kCtlStrNoSpace = 251,
  kCtlStrLocked = 253,
};

constexpr UINT WM_CTL_RESUMEWORKER = 0x8064;

// Base of the modal dialogs: the object reaches its window procedure through the creation
// parameter.
class CCtlDialog {
 public:
  CCtlDialog(HINSTANCE resources, UINT templateId) : m_resources(resources), m_template(templateId) {}
  virtual ~CCtlDialog() = default;
  CCtlDialog(const CCtlDialog&) = delete;
  CCtlDialog& operator=(const CCtlDialog&) = delete;
  // The result of EndDialog, or -1 when the dialog could not be made.
  INT_PTR Run(HWND owner);
  HWND Window() const { return m_hWnd; }

 protected:
  virtual void OnInit() {}
  // True when the command was handled.
  virtual bool OnCommand(WORD id) = 0;
  virtual bool OnMessage(UINT, WPARAM, LPARAM) { return false; }
  std::string ItemText(UINT id) const;
  void SetItemText(UINT id, const std::string& text) const;
  std::string String(UINT id) const;

  HINSTANCE m_resources;
  UINT m_template;
  HWND m_hWnd = nullptr;

 private:
  static INT_PTR CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

// The delete question: one file, one folder or several objects; textId is the control whose
// text is the question's format. TRUE for "Ja".
BOOL CtlConfirmDelete(HINSTANCE resources, const CtlDialogIds& ids, HWND owner, int count,
                      const std::string& name, bool folder, UINT textId = kCtlDeleteText);

// The size-and-date line of a file in the replace and append questions: the byte format
// below 1024 bytes, else the kilobyte one; %1 the long date, %2 the 24-hour time of its last
// write (local), %3 the size.
std::string CtlFileDataLine(const std::string& bytesFormat, const std::string& kilobytesFormat,
                            const WIN32_FIND_DATAA& data);

// The next disk: the folder in and out, the bytes the volume needs and its number.
class CKmpNextDiskDlg : public CCtlDialog {
 public:
  CKmpNextDiskDlg(HINSTANCE resources, const CtlDialogIds& ids) : CCtlDialog(resources, ids.nextDisk), m_ids(ids) {}
  // 1 for OK (the folder in the path buffer), 2 for Abbrechen.
  int AskNextDisk(HWND owner);

  char m_path[MAX_PATH] = {};
  DWORD m_bytesNeeded = 0;
  int m_disk = 0;

 private:
  void OnInit() override;
  bool OnCommand(WORD id) override;
  const CtlDialogIds& m_ids;
};

// The password question for a file (or, with its own text, for the entry headers).
class CKmpPasswordDlg : public CCtlDialog {
 public:
  // textId 0: the template's own text is the format.
  CKmpPasswordDlg(HINSTANCE resources, const CtlDialogIds& ids, UINT textId = 0)
      : CCtlDialog(resources, ids.password), m_textId(textId) {}
  // 1 for OK (the password in m_password), 2 for Abbrechen.
  int AskPassword(HWND owner);

  char m_name[MAX_PATH] = {};
  char m_password[251] = {};

 private:
  void OnInit() override;
  bool OnCommand(WORD id) override;
  UINT m_textId;
};

// The progress dialog of a running operation, shown on the calling thread and updated from
// the worker. It resumes the worker once it is up; the worker ends it.
class CKmpProgressDlg : public CCtlDialog {
 public:
  CKmpProgressDlg(HINSTANCE resources, const CtlDialogIds& ids) : CCtlDialog(resources, 0), m_ids(ids) {}
  // Before the dialog is shown: the worker to resume, the template, the string ids.
  void Prepare(HANDLE worker, UINT templateId, UINT titleId, UINT oneNameId, UINT twoNameId);
  // The ids of a new phase (then ApplyTexts).
  void SetTextIds(UINT titleId, UINT oneNameId, UINT twoNameId);
  // Runs modally; answers the dialog's result, or -1 when it could not be made (the worker
  // is then still suspended).
  INT_PTR ShowProgress(HWND owner);
  bool IsUp() const { return m_hWnd != nullptr; }
  LONG IsCancelled() const { return m_cancel; }

  // From the worker while the dialog is up.
  void SetCurrentFile(const std::string& text);
  void SetPathLine(const char* first, const char* second);
  void SetFileBar(int percent);
  void SetTotalBar(int percent);
  void ShowRemaining(DWORD seconds);
  void ApplyTexts();
  void EndProgress();

 private:
  void OnInit() override;
  bool OnCommand(WORD id) override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  const CtlDialogIds& m_ids;
  HANDLE m_worker = nullptr;
  volatile LONG m_cancel = 0;
  UINT m_titleId = 0, m_oneNameId = 0, m_twoNameId = 0;
  std::string m_oneName, m_twoName;
};

// The replace question, with the "Alle ersetzen" answers kept per category.
class CKmpReplaceDlg : public CCtlDialog {
 public:
  CKmpReplaceDlg(HINSTANCE resources, const CtlDialogIds& ids) : CCtlDialog(resources, ids.replace), m_ids(ids) {}
  // 0 replace, 1 skip, 2 cancel.
  int AskReplace(HWND owner, const WIN32_FIND_DATAA& existing, const WIN32_FIND_DATAA& replacement);
  void ForgetReplaceAll() { m_allPlain = m_allReadOnly = m_allSystem = false; }

 private:
  enum Category { kPlain, kReadOnly, kSystem };
  void OnInit() override;
  bool OnCommand(WORD id) override;
  std::string DataLine(const WIN32_FIND_DATAA& data) const;

  const CtlDialogIds& m_ids;
  WIN32_FIND_DATAA m_existing = {};
  WIN32_FIND_DATAA m_replacement = {};
  std::string m_bytes, m_kilobytes;
  Category m_category = kPlain;
  HICON m_icon = nullptr;
  bool m_allPlain = false, m_allReadOnly = false, m_allSystem = false;
};

// The free bytes of the disk that holds the path (its root); false when they cannot be read.
bool CtlFreeSpace(const char* path, ULONGLONG& freeBytes);
