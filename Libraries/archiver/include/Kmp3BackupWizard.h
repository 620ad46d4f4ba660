// The backup wizard: makes or changes a backup set (which archive, which files, whether
// subfolders count, full or incremental) and offers a shortcut that runs the set.
#pragma once
#include "CCWizard.h"
#include "Kmp3FileLists.h"
#include "Kmp3WizFileList.h"
#include "Kmp3WizPages.h"
#include "framework/framework.h"

class CKmp3DlgBackupSheet : public CKvxHelpWizSheet {
  DECLARE_DYNAMIC(CKmp3DlgBackupSheet)
 public:
  CKmp3DlgBackupSheet(CWnd* parent, UINT firstPage);
  ~CKmp3DlgBackupSheet() override;

  // The set named by the set path; a file that is not a set shows the box and empties the set.
  void LoadBackupSet();
  // A failure shows the box; the wizard goes on.
  void SaveBackupSet();
  // Settings, the set file and the offered shortcut; TRUE.
  BOOL FinishBackup();
  // The arguments of the shortcut that runs the set.
  static CString ShortcutArguments(const CString& setPath);

  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;

  CString m_strSetPath;
  CString m_strArchivePath;
  int m_nMethod;
  CStringArray m_files;
  int m_nListView;
  int m_bIncludeFolders;

 protected:
  DECLARE_MESSAGE_MAP()
};

class CKmp3BackupSheetPage : public CKmp3BackupWizPage {
 public:
  CKmp3BackupSheetPage(UINT templateId, UINT pictureId) : CKmp3BackupWizPage(templateId, pictureId) {}
  CKmp3DlgBackupSheet* Sheet() const { return static_cast<CKmp3DlgBackupSheet*>(m_pSheet); }
};

class CKmp3BackupPageSet : public CKmp3BackupSheetPage {
 public:
  explicit CKmp3BackupPageSet(UINT pictureId);
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  CToolBar m_setBar;
  CToolBar m_archiveBar;

 protected:
  void Load();
  void Save();
  void UpdateButtons();
};

class CKmp3BackupPageMethod : public CKmp3BackupSheetPage {
 public:
  explicit CKmp3BackupPageMethod(UINT pictureId);
  BOOL OnSetActive() override;
  LRESULT OnWizardBack() override;
  LRESULT OnWizardNext() override;
};

class CKmp3BackupPageFiles : public CKmp3BackupSheetPage {
 public:
  explicit CKmp3BackupPageFiles(UINT pictureId);
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardBack() override;
  BOOL OnWizardFinish() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  CKvxWizFileList m_fileList;

 protected:
  void Load();
  void Save();
  void UpdateButtons();
};
