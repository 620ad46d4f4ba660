// CVlrArchivClient: the class library's client of the encryption control. The host constructs
// one per view of an encrypted archive, creates the control once and points the client at one
// archive after another; every operation shows its failure in one message box and returns 0.
#pragma once
#include "framework/framework_core.h"

#include <unknwn.h>

#include "KvxComClient.h"
#include "KvxTempFileList.h"

struct IVeilorArchiv;
class CVlrDlgWizSheet;
class CKvxRunSources;

class CVlrArchivClient : public CObject {
 public:
  explicit CVlrArchivClient(DWORD restrictions);
  ~CVlrArchivClient() override;
  CVlrArchivClient(const CVlrArchivClient&) = delete;
  CVlrArchivClient& operator=(const CVlrArchivClient&) = delete;

  static BOOL RegisterControl();
  BOOL CreateControl();
  BOOL ReleaseControl();
  BOOL SetArchive(LPCSTR path, BOOL showErrors);
  BOOL DeleteEntries(const CStringArray& names, const CWordArray& folderFlags);
  BOOL DecryptDialog(const CStringArray& names, int options);
  BOOL DecryptFiles(LPCSTR targetFolder, const CStringArray& names);
  BOOL DecryptEntry(HWND progressWnd, LPCSTR targetFolder, LPCSTR entryName);
  BOOL DecryptArchives(const CStringArray& archives);
  BOOL HideFile(LPCSTR carrierFile, LPCSTR fileToHide, LPCSTR password);
  BOOL UnhideFile(LPCSTR carrierFile, LPCSTR outputFile, LPCSTR password);
  BOOL IsEncryptedArchive(LPCSTR path);
  BOOL SetRelativeFolder(LPCSTR folder, BOOL set);
  BOOL EnumObjects(VARIANT* out, int flags, LPCSTR folder);
  BOOL Encrypt(const CStringArray& files, LPCSTR relativeFolder, int flags);
  BOOL EncryptWizard(const CStringArray& files, LPCSTR relativeFolder, int flags);
  BOOL EncryptDialog(const CStringArray& files, LPCSTR relativeFolder, int flags);
  // The run of the wizard's choices.
  BOOL RunEncrypt(CVlrDlgWizSheet* sheet, int flags);
  CString GetArchiveName();
  CString GetRelativeFolder();

  // Members in the order the host reaches them.
  BOOL m_bVolumes;
  CKvxComPtr<IVeilorArchiv> m_control;
  CString m_strArchive;
  CString m_strRelativeFolder;
  BOOL m_bControlCreated;
  DWORD m_dwRestrictions;
  CString m_strExtensions;
  CString m_strEncryptFolder;
  CString m_strDecryptFolder;
  CString m_strOpenWithFolder;
  CString m_strViewer;
  CString m_strEditor;
  CKvxTempFileList m_tempFiles;
  CFwArray<void*> m_watchThreads;
  CFwArray<void*> m_watchRecords;

  // Decrypts the entries into the open-with folder and opens them: 0 the first with the shell's
  // program, 1 all with the editor, 2 all with the viewer; 0 and 1 are watched.
  BOOL OpenEntries(const CStringArray& names, int mode);
  // Ends the watches of programs started on decrypted entries.
  void StopWatchers();
  // On the client's thread, for a watch: [relative folder, changed copy, ...]; asks about each
  // copy and encrypts the chosen ones back.
  void AskReEncrypt(const CStringArray& list);

  // The names to encrypt: relative to the common folder, or full paths once the files do not
  // share it (the folder is then emptied). Folders are walked, a wildcard name part is a mask.
  static void ExpandFileList(const CStringArray& files, CStringArray& names, CString& commonFolder,
                             BOOL includeSubfolders, BOOL archiveOnly);
  // The name proposed for a new archive of the files, or the archive path.
  CString ProposeArchiveName(const CStringArray& files);
  // After an archive was written: the sources it holds with their bytes wiped, the folder
  // remembered, the archive reopened and the host told; a self-extractor in volumes is only
  // noted. FALSE also when a source to wipe is missing from the archive (read back with the
  // run's passwords).
  BOOL AfterEncrypt(const CKvxRunSources& run, const CString& archive, BOOL deleteSources, BOOL sfx, BOOL volumes,
                    int flags, const CString& password, const CString& headerPassword);
  // The last target folder, else the personal folder, else the current one.
  void DefaultDecryptFolder();
};

// Options of DecryptDialog.
constexpr int kVlrDecryptAskOverwrite = 2;
constexpr int kVlrDecryptNoDialog = 4;

// Encrypt flags.
constexpr int kVlrEncryptDeleteSources = 1;
constexpr int kVlrEncryptNoReplaceQuestion = 2;
constexpr int kVlrEncryptNoDialog = 4;
constexpr int kVlrEncryptNoReopen = 8;

