// The archiver front end's dialogs: compress, extract, split, the item properties sheet, the
// settings sheet and the small dialogs they open.
#pragma once
#include "Kmp3Settings.h"
#include "KvxFrontDialogs.h"
#include "framework/framework.h"

// Edits the archive's main comment.
class CKmp3DlgMainComment : public CKvxHelpDialog {
 public:
  explicit CKmp3DlgMainComment(CWnd* parent = nullptr);
  void DoDataExchange(CDataExchange* dx) override;

  CString m_strComment;
};

// Asks for the password once more.
class CKmp3DlgPassword : public CKvxHelpDialog {
 public:
  explicit CKmp3DlgPassword(CWnd* parent = nullptr);
  void DoDataExchange(CDataExchange* dx) override;

  CString m_strPassword;
};

// The hint that self-extractors for old systems cannot create long names.
class CKmp3DlgLongNames : public CDialog {
 public:
  explicit CKmp3DlgLongNames(CWnd* parent = nullptr);
  void DoDataExchange(CDataExchange* dx) override;

  BOOL m_bDontShowAgain;
};

// The archive name with the extension of the format, or "exe" for a self-extractor of a format
// that makes them.
CString FixArchiveExtension(const CString& name, int format, BOOL selfExtractor);

// The one-page alternative to the compress wizard.
class CKmp3DlgCompress : public CKvxHelpDialog {
 public:
  explicit CKmp3DlgCompress(CWnd* parent = nullptr);
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnFormatChange();
  void OnSelfExtractor();
  void OnNameChange();
  void OnNamePicked();
  void OnOptions();

  CComboBox m_formatList;
  CKvxHistoryCombo m_nameCombo;
  CButton m_sfxBox;
  CEdit m_passwordEdit;

  CString m_strArchiveName;
  int m_nFormatPosition;
  int m_nFormat;
  BOOL m_bDeleteOriginals;
  BOOL m_bSelfExtractor;
  CString m_strPassword;
  BOOL m_bRetainFolders;
  DWORD m_dwDisabledFormats;
  int m_nFileCount;
  BOOL m_bNewArchive;
  CString m_strSourceFolder;
  CString m_strFirstFile;

 private:
  void FixName();
  DECLARE_MESSAGE_MAP()
};

// Where and what to extract; remembers the two check boxes.
class CKmp3DlgExtract : public CKvxTargetFolderDlg {
 public:
  explicit CKmp3DlgExtract(CWnd* parent = nullptr);

 protected:
  void SaveChoices() override;
};

// Splitting one file into volumes of a self-extractor.
class CKmp3DlgSplit : public CKvxHelpDialog {
 public:
  explicit CKmp3DlgSplit(DWORD disabledFormats, CWnd* parent = nullptr);
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  CKvxHistoryCombo m_targetCombo;
  CString m_strTarget;
  CString m_strFileName;
  CString m_strSourceFolder;
  CString m_strPassword;
  int m_nSystem;
  int m_nVolumeSize;
  DWORD m_dwDisabledFormats;

  // The combo's name made a self-extractor's: ".exe", "(1)" before it when it would be the
  // file being split.
  void FixTargetName();
};

// One entry of an archive as the host lists it.
struct Kmp3PropItem {
  CString strName;
  LPCSTR pszTypeSource;  // the name whose extension gives the shell type and icon
  CString strLocation;
  DWORD dwUnused;
  FILETIME ftModified;
  DWORD dwSize;
  DWORD dwCompressed;
  DWORD dwAttributes;
  CString strComment;
};
#ifndef _WIN64
static_assert(sizeof(Kmp3PropItem) == 40);
#endif

class CKmp3PropPage : public CPropertyPage {
 public:
  explicit CKmp3PropPage(UINT templateId);
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  HICON m_hIcon;
  BOOL m_bCommentChanged;
  BOOL m_bCommentEditable;
  CString m_strLocation;
  CString m_strName;
  CString m_strSize;
  CString m_strCompressed;
  CString m_strModified;
  CString m_strType;
  BOOL m_bArchive;
  BOOL m_bHidden;
  BOOL m_bReadOnly;
  BOOL m_bSystem;
  CString m_strComment;
};

class CKmp3PropSheet : public CPropertySheet {
 public:
  CKmp3PropSheet(LPCSTR caption, UINT pageTemplate);
  CKmp3PropPage m_page;
};

// The "Allgemein" page for the entries (a pointer array of Kmp3PropItem); 1 when OK was pressed
// after the comment was edited: the comment is then in the (first) entry.
BOOL ShowArchivProperties(CPtrArray& entries, BOOL commentEditable);

// The settings page: format defaults and self-extractor defaults.
class CKmp3SettingsPage : public CKvxHelpPage {
 public:
  explicit CKmp3SettingsPage(DWORD disabledFormats);
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL OnApply() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnFormatChange();

  int m_nSystem;
  int m_nVolumeSize;
  CString m_strFolder;
  CString m_strCommand;
  BOOL m_bOverwrite;
  BOOL m_bAutoExtract;
  int m_nFormatPosition;
  int m_nMemBlock;
  int m_nRate;
  BOOL m_bMultimedia;
  BOOL m_bSolid;
  BOOL m_bWizard;
  int m_nRecovery;
  int m_nShownFormat;
  Kmp3ArcerDefaults m_arcers[kKmp3FormatCount];
  DWORD m_dwDisabledFormats;

 private:
  CKvxAutoComplete m_folderComplete;
  CKvxAutoComplete m_commandComplete;
  CComboBox m_systemList;
  BOOL m_bStarted;
  void LoadRecord();
  void TakeRecord();
  DECLARE_MESSAGE_MAP()
};

class CKmp3DlgSettingsSheet : public CKvxSettingsSheet {
  DECLARE_DYNAMIC(CKmp3DlgSettingsSheet)
 public:
  CKmp3DlgSettingsSheet(CWnd* parent, DWORD disabledFormats, UINT startPage);

  CKmp3SettingsPage m_page;

 protected:
  void RememberPage(int index) override;
};

// The settings sheet, modal; a start page of -1 opens the page last shown. OK saves every
// section.
INT_PTR ShowArchivSettings(CWnd* parent, DWORD disabledFormats, int startPage);
