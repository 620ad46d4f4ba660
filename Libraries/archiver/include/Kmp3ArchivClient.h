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

  // Small calls the operations use: they raise the COM error of a failing call.
  HRESULT AddFileName(IKompraFileNameCollection3* collection, LPCSTR name);
  void TargetFolder(IKompraArchivOptions3* options, LPCSTR folder);

  // Ends the watches of programs started on entries of the archive.
  BOOL StopWatches();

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
  CDWordArray m_watchThreads;
  CDWordArray m_watchRecords;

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
  // Reopens the archive quietly and tells the host the archive changed.
  BOOL ReopenAndNotify();
  static HWND MainWindow();
  // Tells the host's main window that a folder (its full path) or an archive changed.
  static void NotifyLocation(int kind, LPCSTR text);
};
