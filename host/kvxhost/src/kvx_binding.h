// The class library's exports as the host binds them: by ordinal, into a table of typed
// entry points. Members take the object first (thiscall on 32-bit Windows).
#pragma once
#include <vector>

#include "framework/framework.h"

class CKvxSysInfo;
class CKvxSplashThread;
struct FilePropertiesInfo;
class CKvxFileFilter;
class CFtpSite;

class CWnd;

template <class R, class... A>
using KvxMember = R(FW_THISCALL*)(void*, A...);

struct KvxBinding {
  HMODULE module = nullptr;
  // CKvxVersionInfo (block 1200)
  KvxMember<void> versionInfoConstruct = nullptr;
  KvxMember<void> versionInfoDestroy = nullptr;
  KvxMember<BOOL, LPCSTR> versionInfoLoad = nullptr;
  KvxMember<CString, LPCSTR> versionInfoGetString = nullptr;
  KvxMember<WORD> versionInfoGetLanguage = nullptr;
  KvxMember<WORD> versionInfoGetCodePage = nullptr;
  // CKvxPath (block 700)
  KvxMember<void, LPCSTR> pathConstruct = nullptr;
  KvxMember<void> pathDestroy = nullptr;
  KvxMember<BOOL, LPCSTR> pathAppend = nullptr;
  KvxMember<void> pathLoadModuleFolder = nullptr;
  // CKvxSysInfo (block 200) and the library's object (export 10)
  CString (*fileTypeName)() = nullptr;
  CString (*folderTypeName)() = nullptr;
  CKvxSysInfo* sysInfo = nullptr;
  // CKvxFileDialog (block 2250)
  KvxMember<void, BOOL, LPCSTR, LPCSTR, DWORD, LPCSTR, CWnd*> fileDialogConstruct = nullptr;
  KvxMember<void> fileDialogDestroy = nullptr;
  // CKvxDocManager (block 2450)
  KvxMember<void> docManagerConstruct = nullptr;
  KvxMember<void> docManagerDestroy = nullptr;
  KvxMember<BOOL, CString&, UINT, DWORD, BOOL, CDocTemplate*> docManagerPromptFileName = nullptr;
  // CKvxBrowseEdit (block 2050)
  KvxMember<void, BOOL, int> browseEditConstruct = nullptr;
  KvxMember<void> browseEditDestroy = nullptr;
  KvxMember<void, BOOL> browseEditSetOpenFileMode = nullptr;
  // CKvxHistoryCombo (block 2800)
  KvxMember<void, BOOL, int> historyComboConstruct = nullptr;
  KvxMember<void> historyComboDestroy = nullptr;
  KvxMember<void, BOOL> historyComboSetFolderMode = nullptr;
  KvxMember<void, LPCSTR, LPCSTR> historyComboSetHistoryKey = nullptr;
  // CKvxEditListBox and CKvxEditListCtrl (blocks 2300, 2350)
  KvxMember<void> editListConstruct = nullptr;
  KvxMember<void> editListDestroy = nullptr;
  KvxMember<BOOL, UINT> editListCreateButtons = nullptr;
  KvxMember<int, LPCSTR, DWORD, int> editListInsertItem = nullptr;
  // CKvxPrintJob (block 1300)
  KvxMember<void, CWnd*> printJobConstruct = nullptr;
  KvxMember<void> printJobDestroy = nullptr;
  KvxMember<BOOL, LPCSTR, BOOL> printJobPrint = nullptr;
  BOOL (*printJobDoPreparePrinting)(CPrintInfo*) = nullptr;
  // CKvxStarFieldView (block 1850)
  CObject* (*starFieldCreateObject)() = nullptr;
  KvxMember<void, LPCSTR, COLORREF, int> starFieldAddLine = nullptr;
  // CKvxHexEdit, CKvxBinaryEdit, CKvxNumEdit (blocks 2600, 2650, 1500)
  KvxMember<void> hexEditConstruct = nullptr;
  KvxMember<void> hexEditDestroy = nullptr;
  void (*hexEditValidateBytes)(CDataExchange*, CString) = nullptr;
  KvxMember<void> binaryEditConstruct = nullptr;
  KvxMember<void> binaryEditDestroy = nullptr;
  void (*binaryEditValidateBytes)(CDataExchange*, CString) = nullptr;
  KvxMember<void, int, int, LPCSTR, int> numEditConstruct = nullptr;
  KvxMember<void> numEditDestroy = nullptr;
  KvxMember<void, HWND, int> numEditAttachUpDown = nullptr;
  // CKvxSubclassWnd and CKvxTrayIcon (blocks 350, 2850)
  KvxMember<BOOL, HWND> subclassHookWindow = nullptr;
  KvxMember<void, HINSTANCE, int, LPCSTR> trayConstruct = nullptr;
  KvxMember<void> trayDestroy = nullptr;
  KvxMember<void> trayMinimize = nullptr;
  KvxMember<void, BOOL> trayShowIcon = nullptr;
  // CKvxScrollTip (block 2700)
  KvxMember<void> scrollTipConstruct = nullptr;
  KvxMember<void> scrollTipDestroy = nullptr;
  KvxMember<BOOL, CWnd*> scrollTipCreate = nullptr;
  KvxMember<void, UINT> scrollTipShowPage = nullptr;
  KvxMember<void> scrollTipHide = nullptr;
  // KvxShowSplash (export 118)
  CKvxSplashThread* (*showSplash)(int, int, BOOL) = nullptr;
  // CKvxAboutDlg (block 2200)
  KvxMember<void, UINT, CWnd*> aboutConstruct = nullptr;
  KvxMember<void> aboutDestroy = nullptr;
  KvxMember<void, LPCSTR> aboutAddModule = nullptr;
  // CKvxFileOperation (block 3400) and the library's manager (export 3400)
  // CKmp3ArchivClient (block 5100)
  KvxMember<void, DWORD> kmp3Construct = nullptr;
  KvxMember<void> kmp3Destroy = nullptr;
  KvxMember<BOOL> kmp3CreateControl = nullptr;
  KvxMember<BOOL, LPCSTR, BOOL> kmp3OpenArchiv = nullptr;
  KvxMember<BOOL, const CStringArray&, LPCSTR, int> kmp3CompressByWizard = nullptr;
  KvxMember<BOOL> kmp3CreateSfxByWizard = nullptr;
  INT_PTR (*kmp3ShowBackupWizard)() = nullptr;
  KvxMember<BOOL, LPCSTR> kmp3RunBackupSet = nullptr;
  KvxMember<BOOL, const CStringArray&, LPCSTR, int> kmp3CompressByDialog = nullptr;
  KvxMember<BOOL, const CStringArray&, const CWordArray&, int> kmp3ExtractWithDialog = nullptr;
  KvxMember<BOOL, const CStringArray&> kmp3ExtractArchives = nullptr;
  KvxMember<BOOL, LPCSTR> kmp3SplitFile = nullptr;
  // CVlrArchivClient (block 4100)
  KvxMember<void, DWORD> vlrConstruct = nullptr;
  KvxMember<void> vlrDestroy = nullptr;
  KvxMember<BOOL> vlrCreateControl = nullptr;
  KvxMember<BOOL, LPCSTR, BOOL> vlrSetArchive = nullptr;
  KvxMember<BOOL, const CStringArray&, LPCSTR, int> vlrEncrypt = nullptr;
  KvxMember<BOOL, const CStringArray&, LPCSTR, int> vlrEncryptWizard = nullptr;
  KvxMember<BOOL, const CStringArray&, LPCSTR, int> vlrEncryptDialog = nullptr;
  KvxMember<BOOL, const CStringArray&, int> vlrDecryptDialog = nullptr;
  INT_PTR (*vlrSettingsDialog)(CWnd*, DWORD, int) = nullptr;
  // The FTP front end's dialogs (6050, 6051, 6053)
  KvxMember<void> ftpSiteConstruct = nullptr;
  KvxMember<void> ftpSiteDestroy = nullptr;
  INT_PTR (*ftpConnectDialog)(CFtpSite*, LPCSTR, CWnd*) = nullptr;
  INT_PTR (*ftpSettingsDialog)(CWnd*, int) = nullptr;
  int (*ftpPropertiesDialog)(CPtrArray*, DWORD*, DWORD*) = nullptr;
  // CPortixClient (block 6100): a connection through the FTP control
  KvxMember<void> ptxConstruct = nullptr;
  KvxMember<void> ptxDestroy = nullptr;
  KvxMember<BOOL> ptxCreateControl = nullptr;
  KvxMember<BOOL> ptxClose = nullptr;
  KvxMember<BOOL, const CFtpSite&> ptxConnect = nullptr;
  KvxMember<BOOL> ptxIsConnected = nullptr;
  KvxMember<BOOL, VARIANT*, long, long> ptxList = nullptr;
  KvxMember<BOOL, const char*> ptxSetWorkingDirectory = nullptr;
  KvxMember<BOOL, CString&> ptxGetWorkingDirectory = nullptr;
  // The archiver front end's settings sheet (5050) and item properties (5053)
  INT_PTR (*showArchivSettings)(CWnd*, DWORD, int) = nullptr;
  BOOL (*showArchivProperties)(CPtrArray&, BOOL) = nullptr;
  void* fileOperation = nullptr;
  BOOL (*fileOpCopyMove)(const CStringArray&, LPCSTR, LPCSTR, BOOL, DWORD, CKvxFileFilter*, BOOL) = nullptr;
  KvxMember<BOOL, const CStringArray&, LPCSTR, DWORD, BOOL> fileOpDelete = nullptr;
  KvxMember<CString, DWORD, BOOL> fileOpGetChangedFolder = nullptr;
  // KvxMessageBox (121)
  int (*messageBox)(LPCSTR text, LPCSTR caption, UINT style, CWnd* owner) = nullptr;
  // KvxContextHelp (122)
  void (*contextHelp)(CWnd* window, UINT helpId, BOOL withMenu) = nullptr;
  // CKvxMessageDialog (block 1150)
  KvxMember<void, CWnd*> messageDialogConstruct = nullptr;
  KvxMember<void> messageDialogDestroy = nullptr;
  KvxMember<INT_PTR> messageDialogDoModal = nullptr;
  KvxMember<void, UINT, BOOL, BOOL, LPCSTR> messageDialogAddButton = nullptr;
  KvxMember<BOOL, LPCSTR> messageDialogSetText = nullptr;
  KvxMember<void, LPCSTR> messageDialogSetIcon = nullptr;
  // CKvxCoolCtrlManager (block 300): the library's one manager
  void* (*coolInstance)() = nullptr;
  KvxMember<void, DWORD, BOOL> coolInstallHook = nullptr;
  KvxMember<void, DWORD> coolRemoveHook = nullptr;
  void (*coolEnable)(BOOL) = nullptr;
  // CKvxMenuManager (block 650)
  KvxMember<void> menuManagerConstruct = nullptr;
  KvxMember<void> menuManagerDestroy = nullptr;
  KvxMember<void, int, HIMAGELIST, BOOL> menuManagerSetImageList = nullptr;
  KvxMember<void, int, UINT, int, LPCSTR> menuManagerSetItem = nullptr;
  // CKvxMenu (block 1250)
  KvxMember<void> popupConstruct = nullptr;
  KvxMember<void> popupDestroy = nullptr;
  KvxMember<BOOL, UINT> popupLoad = nullptr;
  // CKvxProgressStatusBar (block 1550)
  KvxMember<void> statusBarConstruct = nullptr;
  KvxMember<void> statusBarDestroy = nullptr;
  KvxMember<int, int> statusBarSetProgress = nullptr;
  KvxMember<void> statusBarStartMarquee = nullptr;
  KvxMember<void> statusBarStopMarquee = nullptr;
  // CKvxHistoryWindow (block 1900)
  KvxMember<void> historyConstruct = nullptr;
  KvxMember<void> historyDestroy = nullptr;
  KvxMember<BOOL, HFONT> historySetFont = nullptr;
  KvxMember<BOOL, int> historySetMaxLines = nullptr;
  KvxMember<BOOL, COLORREF> historySetLineTextColor = nullptr;
  KvxMember<BOOL, LPCSTR, BOOL> historyAddLine = nullptr;
  KvxMember<BOOL, LPCSTR, BOOL> historyAddTimedLine = nullptr;

  // CKvxQuickView (block 1350)
  KvxMember<void> quickViewConstruct = nullptr;
  KvxMember<void> quickViewDestroy = nullptr;
  KvxMember<BOOL, CWnd*, BOOL> quickViewCreate = nullptr;
  KvxMember<int, LPCSTR, BOOL, BOOL> quickViewShowPath = nullptr;
  // KvxShowFileProperties (1800)
  BOOL (*showFileProperties)(FilePropertiesInfo*) = nullptr;

  // Loads the library from the folder and binds the table; false names what is missing.
  bool Load(LPCSTR folder, CString& missing);
  void Unload();
};

// Every ordinal the library exports in this version, for the self-check.
const std::vector<unsigned>& KvxExportedOrdinals();
