// Backup sets: the wizard that makes them, and a run that compresses a set's files into its
// archive, clears their archive attribute and appends a section to the set's backup log.
#include "Kmp3ArchivClient.h"

#include <string>

#include "KvxFunctions.h"
#include "KvxPath.h"
#include "KvxResourceGuard.h"
#include "KvxRunSources.h"
#include "Kmp3BackupWizard.h"
#include "Kmp3FileLists.h"
#include "Kmp3Settings.h"
#include "Kmp3WizardResources.h"
#include "TvoUtil.h"

namespace {

const IID& kOptions = IID_IKompraArchivOptions3;
const IID& kSfx = IID_IKompraArchivSfx3;

UINT BackupPicture() {
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  return dpi == 96 ? IDR_KMP3_BACKUP_96 : IDR_KMP3_BACKUP_120;
}

// The log beside the set: the set's name with its extension replaced by ".kbl" (appended when
// the name has none; a dot in a folder name does not count).
CString LogPath(LPCSTR setPath) {
  CString log = setPath;
  const int slash = log.ReverseFind('\\');
  const int dot = log.ReverseFind('.');
  if (dot > slash) log = log.Left(dot);
  return log + ".kbl";
}

// Appends the run's section; FALSE when the log cannot be opened or written.
BOOL AppendLog(LPCSTR path, const CStringArray& saved) {
  std::string text = "\r\n\r\n";
  const std::string stars(68, '*');
  char date[128] = {}, time[64] = {};
  ::GetDateFormatA(LOCALE_USER_DEFAULT, DATE_LONGDATE, nullptr, nullptr, date, sizeof date);
  ::GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, time, sizeof time);
  text += stars + "\r\n";
  text += std::string("******* Kompra Backup - ") + date + " " + time + "\r\n";
  text += stars + "\r\n\r\n";
  for (INT_PTR i = 0; i < saved.GetSize(); ++i) text += std::string(static_cast<LPCSTR>(saved[i])) + "\r\n";
  HANDLE file = ::CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  DWORD written = 0;
  const BOOL ok = ::SetFilePointer(file, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER &&
                  ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                  written == text.size();
  return ::CloseHandle(file) && ok;
}

}  // namespace

INT_PTR CKmp3ArchivClient::ShowBackupWizard() {
  CKvxResourceGuard guard;
  g_kmp3Settings.Load();
  const UINT picture = BackupPicture();
  CKmp3DlgBackupSheet sheet(AfxGetMainWnd(), 0);
  CKmp3BackupPageSet set(picture);
  CKmp3BackupPageMethod method(picture);
  CKmp3BackupPageFiles files(picture);
  sheet.AddPage(&set);
  sheet.AddPage(&method);
  sheet.AddPage(&files);
  return sheet.DoModal();
}

BOOL CKmp3ArchivClient::RunBackupSet(LPCSTR setPath) {
  g_kmp3Settings.Load();
  Kmp3BackupSet set;
  if (!setPath || !Kmp3ReadBackupSet(setPath, set)) {
    CKvxResourceGuard guard;
    CString text;
    AfxFormatString1(text, IDS_KMP3_SET_INVALID, setPath ? setPath : "");
    AfxMessageBox(text, MB_ICONERROR);
    return FALSE;
  }
  // The first run makes a self-extractor, later runs add to it.
  const BOOL sfx = ::GetFileAttributesA(set.strArchive) == INVALID_FILE_ATTRIBUTES;
  CKvxRunSources run;
  run.Expand(set.files, TRUE, set.bIncludeSubfolders, set.nMethod != 0, "", sfx);
  const CStringArray& names = run.m_names;
  const CString& baseFolder = run.m_sourceFolder;
  if (names.GetSize() > 0) {
    const BOOL ok = KvxComGuard([&] {
      LONG handle = 0;
      auto collection = NewCollection(handle);
      for (INT_PTR i = 0; i < names.GetSize(); ++i) AddFileName(collection.Get(), names[i]);
      auto options = Options();
      KvxCheck(options->put_ArchivName(CKvxBstr(set.strArchive)), kOptions);
      KvxCheck(options->put_SourceFolder(CKvxBstr(baseFolder)), kOptions);
      KvxCheck(options->put_RelativeFolder(CKvxBstr("")), kOptions);
      KvxCheck(options->put_ArchivFormat2(kmpFileFormat2_Zip), kOptions);
      KvxCheck(options->put_CompressionRate(kmpCompRate_Normal), kOptions);
      KvxCheck(options->put_MemBlockSize(kmpMemBlockSize_16K), kOptions);
      KvxCheck(options->put_RecoveryData(kmpRecoveryData_5), kOptions);
      KvxCheck(options->put_MultimediaCompression(0), kOptions);
      KvxCheck(options->put_SolidArchiving(0), kOptions);
      KvxCheck(options->put_Password(CKvxBstr("")), kOptions);
      KvxCheck(options->put_TargetFolder(CKvxBstr("")), kOptions);
      KvxCheck(options->put_CreateFolders(1), kOptions);
      PutUI(KvxForegroundParent(), 1, 0, 0);
      auto sfx = Sfx();
      KvxCheck(sfx->put_Type(kmpSfxType_Normal), kSfx);
      KvxCheck(sfx->put_System(kmpSfxOS_Win32), kSfx);
      KvxCheck(sfx->put_VolumeSize2(kmpSfxVolumeSize2_None), kSfx);
      KvxCheck(sfx->put_Language(static_cast<KMP3_SFX_LANGUAGE>(g_kmp3Settings.m_nSfxLanguage)), kSfx);
      KvxCheck(sfx->put_OverwriteWithoutPrompt(0), kSfx);
      KvxCheck(sfx->put_AutoExtract(0), kSfx);
      KvxCheck(sfx->put_Folder(CKvxBstr("")), kSfx);
      KvxCheck(sfx->put_Command(CKvxBstr("")), kSfx);
      KvxRemoveCbtHook();
      if (sfx)
        KvxCheck(Control()->CreateSfx(handle), IID_IKompraArchiv3);
      else
        KvxCheck(Control()->Compress(handle), IID_IKompraArchiv3);
      return TRUE;
    });
    if (!ok) return FALSE;
  }
  CStringArray saved;
  for (const KvxRunSource& source : run.m_sources) saved.Add(source.path);
  // Only the files the archive holds with their bytes lose the archive attribute: the others
  // stay for the next incremental run.
  CKvxPath written(set.strArchive);
  if (sfx) {
    written.RemoveExtension();
    written += ".exe";
  }
  const BOOL complete =
      names.GetSize() == 0 ||
      run.Settle(
          written, FALSE,
          [&](LPCSTR archive, const CStringArray& entries, LPCSTR folder) {
            return ReadBack(archive, kmpFileFormat2_Zip, entries, folder);
          },
          [](const CString& path) {
            const DWORD attributes = ::GetFileAttributesA(path);
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_ARCHIVE))
              ::SetFileAttributesA(path, (attributes & ~FILE_ATTRIBUTE_ARCHIVE) ? (attributes & ~FILE_ATTRIBUTE_ARCHIVE)
                                                                             : FILE_ATTRIBUTE_NORMAL);
            return FALSE;
          });
  // The archive is complete by now: a log that cannot be written is told, the run stands.
  if (!AppendLog(LogPath(setPath), saved)) KvxShowLastError();
  return complete;
}
