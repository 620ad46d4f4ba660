// The encryption wizard: a wizard sheet that carries every choice from its pages to the
// client's encryption run, and its nine pages.
#pragma once
#include "CCWizard.h"
#include "KvxHistory.h"
#include "Kmp3WizFileList.h"
#include "Kmp3WizPages.h"
#include "framework/framework.h"

class CVlrArchivClient;

// Restriction flags of the client that steer the wizard's pages.
constexpr DWORD kVlrNoFilePage = 0x10000;
constexpr DWORD kVlrNoSfxTypePage = 0x20000;

class CVlrDlgWizSheet : public CKvxHelpWizSheet {
  DECLARE_DYNAMIC(CVlrDlgWizSheet)
 public:
  CVlrDlgWizSheet(CVlrArchivClient* client, int flags, CWnd* owner, UINT firstPage = 0);
  ~CVlrDlgWizSheet() override;

  BOOL OnInitDialog() override;
  // The client's encryption run with this sheet's choices.
  BOOL RunEncrypt();
  // Passwords, an existing archive, the confirmations and the long-name hint; on success the
  // choices are remembered.
  BOOL CheckFinish();
  // The finish of a page: the check, and the run at once when the sheet has no owner.
  BOOL Finish();
  void CopyIn();
  void CopyOut();
  // An existing archive takes the format whose extension its name has.
  void TakeFormatFromName();
  DWORD Restrictions() const;
  BOOL IsNewSelfExtractor() const { return m_bSelfExtractor && m_bNewArchive; }

  CVlrArchivClient* m_pClient;
  CString m_strRelativeFolder;
  int m_nEncryptFlags;
  CStringArray m_files;
  CString m_strName;
  int m_nFormat;
  BOOL m_bSelfExtractor;
  BOOL m_bNewArchive;
  BOOL m_bNamePage;
  int m_nFilesView;
  BOOL m_bIncludeFolders;
  BOOL m_bRetainStructure;
  int m_nMethod;
  BOOL m_bEncryptHeader;
  BOOL m_bDeleteSources;
  CString m_strPassword;
  CString m_strSecondText;
  CString m_strHeaderPassword;
  int m_nSfxType;
  int m_nSfxLanguage;
  CString m_strHintTitle;
  CString m_strHintMsg;
  int m_nHintBtn;
  CString m_strInfoAboutMsg;
  CString m_strSfxFolder;
  CString m_strSfxCommand;
  CString m_strInstallMsg;
  CString m_strInstallCmd;
  CString m_strInstallWaitFor;
  int m_nSfxSystem;
  int m_nSfxVolumeSize;
  BOOL m_bOverwriteWOPrompt;
  BOOL m_bAutoDecrypt;
  BOOL m_bShowWarning;
  CButton m_wizardBox;

 protected:
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  HICON m_hIcon;
};

// The page group base of the encryption wizard.
class CVlrWizPage : public CKvxHelpWizPage {
 public:
  CVlrWizPage(UINT templateId, UINT pictureId);
  CVlrDlgWizSheet* Sheet() const { return static_cast<CVlrDlgWizSheet*>(m_pSheet); }
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  LRESULT OnWizardBack() override;
  BOOL OnWizardFinish() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 protected:
  // The buttons the page shows; the pages the moves go to (0: the neighbour).
  virtual DWORD Buttons() { return PSWIZB_BACK | PSWIZB_NEXT; }
  virtual UINT NextPage() { return 0; }
  virtual UINT BackPage() { return 0; }
  // Called before the page's data go into the sheet when the page is left.
  virtual void OnLeave() {}
  void UpdateButtons();
  // The text tool bar of a page at its text field; its commands load or save the text.
  void InitTextTools(UINT fieldId);
  BOOL OnTextCommand(UINT id, CString& text);

  CKvxWizTextTools m_textTools;
};

class CVlrWizNamePage : public CVlrWizPage {
 public:
  explicit CVlrWizNamePage(UINT pictureId);
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnFormatChange();
  void OnNameChange();

  CKvxHistoryCombo m_nameCombo;
  CComboBox m_formatList;
  CButton m_volumesBox;

 protected:
  DWORD Buttons() override;
  UINT NextPage() override;
  void OnLeave() override { OnFormatChange(); }
  DECLARE_MESSAGE_MAP()
};

class CVlrWizFilesPage : public CVlrWizPage {
 public:
  explicit CVlrWizFilesPage(UINT pictureId);
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  CKvxWizFileList m_fileList;

 protected:
  DWORD Buttons() override;
  UINT NextPage() override;
  UINT BackPage() override;
};

class CVlrWizMethodPage : public CVlrWizPage {
 public:
  explicit CVlrWizMethodPage(UINT pictureId);
  ~CVlrWizMethodPage() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnHeader();
  void EnableControls();

  CComboBox m_methodList;

 protected:
  DWORD Buttons() override;
  UINT NextPage() override;
  UINT BackPage() override;
  DECLARE_MESSAGE_MAP()
};

class CVlrWizSfxTypePage : public CVlrWizPage {
 public:
  explicit CVlrWizSfxTypePage(UINT pictureId);
  void DoDataExchange(CDataExchange* dx) override;

 protected:
  UINT NextPage() override;
};

class CVlrWizSfxNormalPage : public CVlrWizPage {
 public:
  explicit CVlrWizSfxNormalPage(UINT pictureId);
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;

  CKvxAutoComplete m_folderComplete;
  CKvxAutoComplete m_commandComplete;

 protected:
  UINT NextPage() override;
  UINT BackPage() override;
  void OnLeave() override;
};

class CVlrWizSfxInstallPage : public CVlrWizPage {
 public:
  explicit CVlrWizSfxInstallPage(UINT pictureId);
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnChange();

  CKvxAutoComplete m_commandComplete;
  CKvxAutoComplete m_waitForComplete;

 protected:
  DWORD Buttons() override;
  UINT BackPage() override;
  void OnLeave() override;
  DECLARE_MESSAGE_MAP()
};

class CVlrWizHintPage : public CVlrWizPage {
 public:
  explicit CVlrWizHintPage(UINT pictureId);
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  CKvxAutoComplete m_titleComplete;

 protected:
  UINT BackPage() override;
  void OnLeave() override;
};

class CVlrWizInfoPage : public CVlrWizPage {
 public:
  explicit CVlrWizInfoPage(UINT pictureId);
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

class CVlrWizSystemPage : public CVlrWizPage {
 public:
  explicit CVlrWizSystemPage(UINT pictureId);
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;

 protected:
  DWORD Buttons() override { return PSWIZB_BACK | PSWIZB_FINISH; }
  UINT BackPage() override;
};

// The nine pages as the wizard holds them; the name page only for a new archive.
struct CVlrWizPages {
  explicit CVlrWizPages(UINT pictureId);
  void AddTo(CVlrDlgWizSheet& sheet);
  CVlrWizNamePage name;
  CVlrWizFilesPage files;
  CVlrWizMethodPage method;
  CVlrWizSfxTypePage sfxType;
  CVlrWizSfxNormalPage sfxNormal;
  CVlrWizSfxInstallPage sfxInstall;
  CVlrWizHintPage hint;
  CVlrWizInfoPage info;
  CVlrWizSystemPage system;
};

// The picture of the pages for the screen's resolution.
UINT VlrWizardPicture();
