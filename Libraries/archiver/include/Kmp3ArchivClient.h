// CKmp3ArchivClient: the class library's client of the archiver control. The host points it at
// one archive at a time and calls its operations; each turns into property puts and method
// calls on the control, shows every failure in one message box and tells the host which folder
// or archive changed.
#pragma once
#include "framework/framework.h"

#include "KompraX.h"
#include "KvxComClient.h"
#include "KvxTempFileList.h"
#include "kvx_fileoprecords.h"


// The archive information as the control last reported it, one word a property.
struct ArchivInfoBlock {
  DWORD dwFileFormat2;
  DWORD dwArcerMajorVersion;
  DWORD dwArcerMinorVersion;
  DWORD dwDictionarySize;
  DWORD dwComment;
  DWORD dwRecoveryLevel;
  DWORD dwEncryption;
  DWORD dwSolid;
  DWORD dwHostOS;
  DWORD dwTotalFiles;
  DWORD dwCompressedSize;
  DWORD dwUncompressedSize;
  DWORD dwRatio;
};
static_assert(sizeof(ArchivInfoBlock) == 52);

// What the host fills for CompressWithOptions; the constructor gives the defaults.
struct CompressRequest {
  // 1 no subfolders, 2 no progress dialog, 4 no question before replacing, 8 none before deleting
  int nFlags = 0;
  HWND hParentWnd = nullptr;
  CStringArray files;  // files, folders and masks (full paths)
  CString strReserved;
  CString strRelativeFolder;
  CString strArchivName;
  int nFormat = 1;  // KMP3_FILEFORMAT2
  int bSfx = 0;
  int bRetainFolders = 1;
  int nCompRate = 0;
  int nMemBlockSize = 2;
  int nRecoveryData = 0;
  int bMultimedia = 0;
  int bSolid = 0;
  CString strPassword;
  int bMoveFiles = 0;
  int nSfxType = 0;
  int nSfxLanguage = 0;
  CString strHintTitle;
  CString strHintMsg;
  int nHintBtn = 0;
  CString strInfoAboutMsg;
  int nSfxSystem = 2;
  int nVolumeSize = 0;  // KMP3_SFX_VOLUMESIZE2
  CString strFolder;
  CString strCommand;
  int bOverwrite = 0;
  int bAutoExtract = 0;
  CString strInstallMsg;
  CString strInstallCmd;
  CString strInstallWaitFor;
};

class CKmp3DlgWizSheet;

class CKvxRunSources;
class CKmp3ArchivClient : public CObject {
 public:
  explicit CKmp3ArchivClient(DWORD disabledFormats);
  ~CKmp3ArchivClient() override;

  // Registers the control's file from the Common Files folder.
  static BOOL RegisterControl();
  BOOL CreateControl();
  BOOL ReleaseControl();
  BOOL OpenArchiv(LPCSTR path, BOOL showErrors);
  BOOL GetArchivInfo(ArchivInfoBlock& info);
  CString GetArchivName();
  CString GetMainComment();
  CString GetRelativeFolder();

  // Operations on the open archive.
  BOOL CreateFolder(LPCSTR name, BOOL notify);
  BOOL SetFileComment(const CStringArray& names, const CWordArray& folders, LPCSTR comment);
  BOOL SetMainComment(LPCSTR text);
  BOOL AddDamageShieldrix();
  BOOL StripDamageShieldrix();
  BOOL RepairArchiv(LPCSTR repairedName);
  BOOL TestArchiv();
  BOOL DeleteFiles(const CStringArray& names, const CWordArray& folders);
  BOOL ExtractFiles(LPCSTR targetFolder, const CStringArray& names, const CWordArray& folders);
  BOOL ExtractFile(HWND progress, LPCSTR targetFolder, LPCSTR entry);
  // Through the extract dialog: option 2 asks before overwriting, 4 takes the dialog's values
  // without showing it.
  BOOL ExtractWithDialog(const CStringArray& names, const CWordArray& folders, int options);
  // Whole archives into the folder the extract dialog names; no archive needs to be open.
  BOOL ExtractArchives(const CStringArray& archives);
  // One file cut into the volumes of a self-extractor, as the split dialog says.
  BOOL SplitFile(LPCSTR path);

  // Putting files into archives: the host's add command (wizard or dialog by the settings),
  // through the wizard or the dialog, by a filled request, a self-extractor from the open
  // archive, and the drivers that carry out a finished wizard.
  BOOL AddFiles(const CStringArray& files, LPCSTR relativeFolder, int flags);
  BOOL CompressByWizard(const CStringArray& files, LPCSTR relativeFolder, int flags);
  // Flags: 1 delete the source files, 2 replace entries without asking, 4 do not show the dialog.
  BOOL CompressByDialog(const CStringArray& files, LPCSTR relativeFolder, int flags);
  BOOL CompressWithOptions(const CompressRequest& job);
  BOOL CreateSfxByWizard();
  BOOL RunCompress(CKmp3DlgWizSheet* sheet);
  BOOL RunCreateSfx2(CKmp3DlgWizSheet* sheet);

  // Backup sets: the wizard that makes them, and a run of one.
  static INT_PTR ShowBackupWizard();
  BOOL RunBackupSet(LPCSTR setPath);

  // Small calls the operations use: they raise the COM error of a failing call.
  HRESULT AddFileName(IKompraFileNameCollection3* collection, LPCSTR name);
  void TargetFolder(IKompraArchivOptions3* options, LPCSTR folder);

  // Extracts the entries into the open-with folder and opens them: mode 0 the first with the
  // shell's program, 1 all with the editor, 2 all with the viewer, other values extract only.
  // Modes 0 and 1 watch the program and offer changed copies back when it has ended.
  BOOL OpenWithProgram(const CStringArray& names, int mode);
  // Ends the watches of programs started on entries of the archive.
  void StopWatches();
  // Asks about each changed copy of [relative folder, path, ...] and adds the chosen ones.
  void PutBackChangedFiles(const CStringArray& list);

  // Queries.
  BOOL CheckArchivFile(LPCSTR path);
  BOOL FindValidFolder(LPCSTR folder, BOOL store);
  BOOL EnumObjects(VARIANT* result, int flags, LPCSTR folder);

  // The host's selection as names for the control, relative to the base folder while they can
  // be; the base folder comes back empty when they are full paths.
  static void ExpandFileList(const CStringArray& files, CStringArray& names, CString& baseFolder,
                             BOOL includeFolders, BOOL archiveOnly);
  static void CollectFolderFiles(CStringArray& names, LPCSTR folder, LPCSTR mask, LPCSTR prefix,
                                 BOOL includeFolders, BOOL archiveOnly);
  static void MakePathsAbsolute(CStringArray& names, LPCSTR baseFolder);

  // The members, in the order the host reaches them.
  int m_bVolumes;
  CKvxComPtr<IKompraArchiv3> m_pControl;
  CString m_strArchiv;
  CString m_strRelativeFolder;
  int m_bControlCreated;
  ArchivInfoBlock m_info;
  CString m_strMainComment;
  DWORD m_dwDisabledFormats;
  CString m_strCompressFolder;
  CString m_strExtractFolder;
  CString m_strOpenWithFolder;
  CString m_strViewer;
  CString m_strEditor;
  CKvxTempFileList m_tempFiles;
  // The running watches' thread objects and records, at the same index.
  CFwArray<void*> m_watchThreads;
  CFwArray<void*> m_watchRecords;

 protected:
  BOOL ReadArchivInfo();
  // The main-comment dialog with the current comment; FALSE unless OK.
  BOOL EditMainComment(CString& comment);
  static void ShowComError(const CKvxComError& error);

  // The operation frame's pieces.
  IKompraArchiv3* Control();
  CKvxComPtr<IKompraArchivOptions3> Options();
  CKvxComPtr<IKompraArchivUI3> UI();
  CKvxComPtr<IKompraArchivSfx3> Sfx();
  // A new file-name collection and its handle.
  CKvxComPtr<IKompraFileNameCollection3> NewCollection(LONG& handle);
  void AddNames(IKompraFileNameCollection3* collection, const CStringArray& names, const CWordArray& folders);
  void PutUI(HWND parent, long progress, long confirmDelete, long confirmReplace);
  // Extracts the collection's entries of the open archive, from the shown folder, into a folder
  // (made with the entries' folders; copies there replaced without a question).
  void ExtractCollection(LONG handle, LPCSTR targetFolder);
  // Reopens the archive quietly and tells the host the archive changed.
  BOOL ReopenAndNotify();
  // A call of the control without arguments on the open archive, then ReopenAndNotify; FALSE
  // with the error box when the call fails.
  BOOL ChangeArchiv(HRESULT (STDMETHODCALLTYPE IKompraArchiv3::*change)());
  static HWND MainWindow();
  // The personal folder, or the current directory when there is none.
  static CString PersonalFolder();
  // The compress folder kept, or the personal folder, shortened to its deepest existing folder.
  void SettleCompressFolder();
  // The name proposed for a new archive of the files.
  CString ProposeArchiveName(const CStringArray& files);
  // RunCompress with the window the control's progress and questions belong to.
  BOOL RunCompressFor(CKmp3DlgWizSheet& sheet, HWND parent);
  // After a compress front door wrote the archive: the compress folder follows it; unless it
  // was written in volumes, the archive (the new one when none was open) is reopened and the
  // host told of the folder and the archive.
  BOOL SettleCompressed(LPCSTR archiveName, BOOL volumes);
  // After a compress run: reads the written archive (the self-extractor with sfx, its whole
  // volume set with volumes) back with the run's password; FALSE when a file is missing from it.
  // With remove (a move) deletes the sources it holds with their bytes.
  BOOL SettleSources(const CKvxRunSources& run, LPCSTR archiveName, BOOL sfx, BOOL volumes, int format,
                     BOOL remove, LPCSTR password);
  // Extracts entries of the written archive (in the format) into a folder, quietly; an entry that
  // needs a password gets the one given first.
  BOOL ReadBack(LPCSTR archive, int format, const CStringArray& entries, LPCSTR folder, LPCSTR password = "");
  // Tells the host's main window that a folder (its full path) or an archive changed.
  static void NotifyLocation(int kind, LPCSTR text);
};
