// The compress wizard and the self-extractor wizard: the sheet that holds what one run collects
// and the pages that edit it.
#pragma once
#include "CCWizard.h"
#include "Kmp3WizFileList.h"
#include "Kmp3WizPages.h"
#include "KvxHistory.h"
#include "framework/framework.h"

class CKmp3ArchivClient;

class CKmp3DlgWizSheet : public CKvxHelpWizSheet {
  DECLARE_DYNAMIC(CKmp3DlgWizSheet)
 public:
  CKmp3DlgWizSheet(CKmp3ArchivClient* client, CWnd* parent, UINT firstPage);
  ~CKmp3DlgWizSheet() override;

  void LoadChoices();
  void SaveChoices();
  // The questions before the run; FALSE keeps the wizard open.
  BOOL CheckFinish();
  // The compress driver for this sheet.
  virtual BOOL RunOperation();
  // For an existing archive: the format whose extension the archive name has (none: as it is).
  void TakeFormatFromName();

  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;

  CKmp3ArchivClient* m_pClient;
  CString m_strRelativeFolder;
  CStringArray m_files;
  CString m_strArchivName;
  int m_nFormat;
  int m_bSfx;
  int m_bNewArchive;
  int m_bNamePage;
  int m_bSfxFromArchive;
  int m_nListView;
  int m_bIncludeFolders;
  int m_bRetainFolders;
  int m_nCompRate;
  int m_nMemBlockSize;
  int m_nRecoveryData;
  int m_bMultimedia;
  int m_bSolid;
  int m_bMoveFiles;
  CString m_strPassword;
  int m_nSfxType;
  int m_nSfxLanguage;
  CString m_strHintTitle;
  CString m_strHintMsg;
  int m_nHintBtn;
  CString m_strInfoAboutMsg;
  CString m_strFolder;
  CString m_strCommand;
  CString m_strInstallMsg;
  CString m_strInstallCmd;
  CString m_strInstallWaitFor;
  int m_nSfxSystem;
  int m_nVolumeSize;
  int m_bOverwrite;
  int m_bAutoExtract;
  int m_bShowWarning;
  CButton m_wizardBox;
  // The client's disabled-formats mask (set by the creator).
  DWORD m_dwMask;

 protected:
  void OnDestroy();
  DECLARE_MESSAGE_MAP()
};

// The finish of the pages with Finish: the sheet's check, then the run when the sheet has no
// parent window; FALSE keeps the page.
BOOL Kmp3WizardFinish(CKmp3DlgWizSheet* sheet);

// A page of the compress wizard: the sheet's values in, and back when the page is left.
class CKmp3WizSheetPage : public CKmp3WizPage {
 public:
  CKmp3WizSheetPage(UINT templateId, UINT pictureId) : CKmp3WizPage(templateId, pictureId) {}
  CKmp3DlgWizSheet* Sheet() const { return static_cast<CKmp3DlgWizSheet*>(m_pSheet); }
  void Buttons(DWORD flags) { Sheet()->SetWizardButtons(flags); }
  BOOL OnSetActive() override;
  LRESULT OnWizardBack() override;
  LRESULT OnWizardNext() override;
  BOOL OnWizardFinish() override;

 protected:
  virtual void Load() {}
  virtual void Save() {}
  // The button flags when the page becomes active.
  virtual DWORD ActiveButtons() { return PSWIZB_BACK | PSWIZB_NEXT; }
  // The page to go to: 0 the neighbour.
  virtual LRESULT BackTarget() { return 0; }
  virtual LRESULT NextTarget() { return 0; }
};

// Name and format (a new archive), and its twin for the self-extractor wizard.
class CKmp3WizPageName : public CKmp3WizSheetPage {
 public:
  explicit CKmp3WizPageName(UINT pictureId, UINT templateId = 17260);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  CKvxHistoryCombo m_nameCombo;
  CComboBox m_formatList;
  CButton m_sfxBox;

 protected:
  void Load() override;
  void Save() override;
  DWORD ActiveButtons() override;
  LRESULT NextTarget() override;
  void OnFormatChange();
  void FixName();
  void UpdateNext();
  virtual BOOL SfxName() const { return FALSE; }
};

class CKmp3WizPageSfxName : public CKmp3WizPageName {
 public:
  explicit CKmp3WizPageSfxName(UINT pictureId);
  BOOL OnInitDialog() override;

 protected:
  void Save() override;
  DWORD ActiveButtons() override { return PSWIZB_NEXT; }
  LRESULT NextTarget() override { return 0; }
  BOOL SfxName() const override { return TRUE; }
};

class CKmp3WizPageFiles : public CKmp3WizSheetPage {
 public:
  explicit CKmp3WizPageFiles(UINT pictureId);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  CKvxWizFileList m_fileList;

 protected:
  void Load() override;
  void Save() override;
  DWORD ActiveButtons() override;
};

class CKmp3WizPageRate : public CKmp3WizSheetPage {
 public:
  explicit CKmp3WizPageRate(UINT pictureId);
  BOOL OnInitDialog() override;

 protected:
  void Load() override;
  void Save() override;
  DWORD ActiveButtons() override;
  LRESULT BackTarget() override;
  LRESULT NextTarget() override;
};

class CKmp3WizPageSfxType : public CKmp3WizSheetPage {
 public:
  explicit CKmp3WizPageSfxType(UINT pictureId);

 protected:
  void Load() override;
  void Save() override;
  LRESULT NextTarget() override;
};

class CKmp3WizPageNormalSfx : public CKmp3WizSheetPage {
 public:
  explicit CKmp3WizPageNormalSfx(UINT pictureId);
  BOOL OnInitDialog() override;

  CKvxAutoComplete m_folderHistory;
  CKvxAutoComplete m_commandHistory;

 protected:
  void Load() override;
  void Save() override;
  LRESULT BackTarget() override;
  LRESULT NextTarget() override;
};

// A page with a message field under the text tool bar: the bar loads the sheet's message from a
// file (the page's controls are then loaded again) or saves it, after the page's values went back.
class CKmp3WizTextPage : public CKmp3WizSheetPage {
 public:
  using CKmp3WizSheetPage::CKmp3WizSheetPage;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  CKvxWizTextTools m_textTools;

 protected:
  // The sheet's message the bar works on.
  virtual CString& Message() = 0;
  // TRUE when the command was the bar's.
  BOOL TextToolCommand(WPARAM wParam);
};

class CKmp3WizPageSetupSfx : public CKmp3WizTextPage {
 public:
  explicit CKmp3WizPageSetupSfx(UINT pictureId);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  CKvxAutoComplete m_commandHistory;
  CKvxAutoComplete m_waitHistory;

 protected:
  void Load() override;
  void Save() override;
  DWORD ActiveButtons() override;
  LRESULT BackTarget() override;
  CString& Message() override { return Sheet()->m_strInstallMsg; }
};

class CKmp3WizPageHint : public CKmp3WizTextPage {
 public:
  explicit CKmp3WizPageHint(UINT pictureId);
  BOOL OnInitDialog() override;
  BOOL OnKillActive() override;

  CKvxAutoComplete m_titleHistory;

 protected:
  void Load() override;
  void Save() override;
  LRESULT BackTarget() override;
  CString& Message() override { return Sheet()->m_strHintMsg; }
};

class CKmp3WizPageInfo : public CKmp3WizTextPage {
 public:
  explicit CKmp3WizPageInfo(UINT pictureId);
  BOOL OnInitDialog() override;

 protected:
  void Load() override;
  void Save() override;
  CString& Message() override { return Sheet()->m_strInfoAboutMsg; }
};

class CKmp3WizPageTarget : public CKmp3WizSheetPage {
 public:
  explicit CKmp3WizPageTarget(UINT pictureId);
  BOOL OnInitDialog() override;

  CComboBox m_systemList;
  CComboBox m_volumeList;

 protected:
  void Load() override;
  void Save() override;
  DWORD ActiveButtons() override { return PSWIZB_BACK | PSWIZB_FINISH; }
  LRESULT BackTarget() override;
};

// The system codes the target page offers for the type and mask, in list order.
std::vector<int> Kmp3OfferedSystems(int sfxType, DWORD mask);
// The page after the compression page and the pages before and after the self-extractor pages
// (template ids; 0 the neighbour in the order the pages were added).
int Kmp3WizNextAfterRate(DWORD mask);
int Kmp3WizBackFromRate(DWORD mask);
int Kmp3WizNextAfterType(int sfxType);
int Kmp3WizNextAfterNormal(BOOL autoExtract);
int Kmp3WizBackFromNormal(DWORD mask);
int Kmp3WizBackFromHint(int sfxType);
int Kmp3WizBackFromTarget(int sfxType, BOOL autoExtract);
