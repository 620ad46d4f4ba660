// The front doors through the archiver's dialogs: extracting with the extract dialog (entries of
// the open archive, or whole archives) and splitting a file into the volumes of a self-extractor.
#include "Kmp3ArchivClient.h"

#include "KvxFunctions.h"
#include "KvxPath.h"
#include "KvxResourceGuard.h"
#include "KvxTokenizer.h"
#include "Kmp3Dialogs.h"
#include "Kmp3Settings.h"

namespace {

const IID& kOptions = IID_IKompraArchivOptions3;
const IID& kSfx = IID_IKompraArchivSfx3;

void PutExtractOptions(IKompraArchivOptions3* o, LPCSTR archive, LPCSTR target, BOOL createFolders) {
  KvxCheck(o->put_ArchivName(CKvxBstr(archive)), kOptions);
  KvxCheck(o->put_RelativeFolder(CKvxBstr("")), kOptions);
  KvxCheck(o->put_TargetFolder(CKvxBstr(target)), kOptions);
  KvxCheck(o->put_CreateFolders(createFolders ? 1 : 0), kOptions);
}

}  // namespace

BOOL CKmp3ArchivClient::ExtractWithDialog(const CStringArray& names, const CWordArray& folders, int options) {
  if (m_strExtractFolder.IsEmpty()) m_strExtractFolder = PersonalFolder();
  CKmp3DlgExtract dialog(AfxGetMainWnd());
  dialog.m_strTarget = m_strExtractFolder;
  dialog.m_bNoSelection = names.GetSize() == 0;
  if (options & 2) dialog.m_bPromptOverwrite = TRUE;
  if (!(options & 4) && KvxDoModal(dialog) != IDOK) return FALSE;
  m_strExtractFolder = dialog.m_strTarget;
  // Without given entries the choice of them stands for all entries, shown or not.
  const int mode = dialog.m_bNoSelection && dialog.m_nChoice == 0 ? 1 : dialog.m_nChoice;
  const BOOL ok = KvxComGuard([&] {
    LONG handle = 0;
    auto collection = NewCollection(handle);
    if (mode == 0) {
      AddNames(collection.Get(), names, folders);
    } else if (mode == 1) {
      AddFileName(collection.Get(), "*.*");
    } else {
      CKvxTokenizer masks(dialog.m_strPattern, ";");
      while (masks.HasMoreTokens()) {
        const CString mask = masks.NextToken();
        if (!mask.IsEmpty()) AddFileName(collection.Get(), mask);
      }
    }
    auto o = Options();
    PutExtractOptions(o.Get(), m_strArchiv, dialog.m_strTarget, dialog.m_bCreateFolders);
    PutUI(MainWindow(), 1, 0, dialog.m_bPromptOverwrite ? 1 : 0);
    // Given names and masks count from the folder the host shows; all entries from the root.
    if (mode != 1) KvxCheck(o->put_RelativeFolder(CKvxBstr(m_strRelativeFolder)), kOptions);
    KvxRemoveCbtHook();
    KvxCheck(Control()->Extract(handle), IID_IKompraArchiv3);
    return TRUE;
  });
  if (!ok) return FALSE;
  NotifyLocation(KVX_LOCATION_FOLDER, m_strExtractFolder);
  return TRUE;
}

BOOL CKmp3ArchivClient::ExtractArchives(const CStringArray& archives) {
  if (m_strExtractFolder.IsEmpty()) m_strExtractFolder = PersonalFolder();
  CKmp3DlgExtract dialog(AfxGetMainWnd());
  if (!KvxAskTargetForArchives(dialog, m_strExtractFolder)) return FALSE;
  // Whole archives always keep their folders and ask before replacing, whatever the boxes say.
  const BOOL ok = KvxComGuard([&] {
    LONG masksHandle = 0, archivesHandle = 0;
    auto masks = NewCollection(masksHandle);
    AddFileName(masks.Get(), "*.*");
    auto list = NewCollection(archivesHandle);
    for (INT_PTR i = 0; i < archives.GetSize(); ++i) AddFileName(list.Get(), archives[i]);
    PutExtractOptions(Options().Get(), "", m_strExtractFolder, TRUE);
    PutUI(MainWindow(), 1, 0, 1);
    KvxRemoveCbtHook();
    KvxCheck(Control()->ExtractArchiv(archivesHandle, masksHandle), IID_IKompraArchiv3);
    return TRUE;
  });
  if (!ok) return FALSE;
  NotifyLocation(KVX_LOCATION_FOLDER, m_strExtractFolder);
  return TRUE;
}

BOOL CKmp3ArchivClient::SplitFile(LPCSTR path) {
  g_kmp3Settings.Load();
  CKvxPath source(path ? path : "");
  const CString fileName = source.FindFileName();
  source.RemoveFileSpec();
  SettleCompressFolder();
  CKvxPath proposed(m_strCompressFolder);
  proposed.Append(fileName);
  CKmp3DlgSplit dialog(m_dwDisabledFormats, AfxGetMainWnd());
  dialog.m_strSourceFolder = source;
  dialog.m_strFileName = fileName;
  dialog.m_strTarget = proposed;
  if (KvxDoModal(dialog) != IDOK) return FALSE;
  const BOOL ok = KvxComGuard([&] {
    LONG handle = 0;
    auto collection = NewCollection(handle);
    AddFileName(collection.Get(), fileName);
    auto o = Options();
    KvxCheck(o->put_ArchivName(CKvxBstr(dialog.m_strTarget)), kOptions);
    KvxCheck(o->put_SourceFolder(CKvxBstr(source)), kOptions);
    KvxCheck(o->put_RelativeFolder(CKvxBstr("")), kOptions);
    KvxCheck(o->put_ArchivFormat2(kmpFileFormat2_Zip), kOptions);
    KvxCheck(o->put_CompressionRate(kmpCompRate_Normal), kOptions);
    KvxCheck(o->put_MemBlockSize(kmpMemBlockSize_32K), kOptions);
    KvxCheck(o->put_RecoveryData(kmpRecoveryData_None), kOptions);
    KvxCheck(o->put_MultimediaCompression(0), kOptions);
    KvxCheck(o->put_SolidArchiving(0), kOptions);
    KvxCheck(o->put_Password(CKvxBstr(dialog.m_strPassword, true)), kOptions);
    KvxCheck(o->put_TargetFolder(CKvxBstr("")), kOptions);
    KvxCheck(o->put_CreateFolders(1), kOptions);
    PutUI(MainWindow(), 1, 0, 1);
    auto sfx = Sfx();
    KvxCheck(sfx->put_Type(kmpSfxType_Normal), kSfx);
    KvxCheck(sfx->put_System(static_cast<KMP3_SFX_OS>(dialog.m_nSystem)), kSfx);
    // The dialog's sizes start at the first real one: the control's list starts with none.
    KvxCheck(sfx->put_VolumeSize2(static_cast<KMP3_SFX_VOLUMESIZE2>(dialog.m_nVolumeSize + 1)), kSfx);
    KvxCheck(sfx->put_Language(static_cast<KMP3_SFX_LANGUAGE>(g_kmp3Settings.m_nSfxLanguage)), kSfx);
    KvxCheck(sfx->put_OverwriteWithoutPrompt(0), kSfx);
    KvxCheck(sfx->put_AutoExtract(0), kSfx);
    KvxCheck(sfx->put_Folder(CKvxBstr("")), kSfx);
    KvxCheck(sfx->put_Command(CKvxBstr("")), kSfx);
    KvxRemoveCbtHook();
    KvxCheck(Control()->CreateSfx(handle), IID_IKompraArchiv3);
    return TRUE;
  });
  if (!ok) return FALSE;
  CKvxPath folder(dialog.m_strTarget);
  folder.RemoveFileSpec();
  m_strCompressFolder = folder;
  NotifyLocation(KVX_LOCATION_FOLDER, m_strCompressFolder);
  NotifyLocation(KVX_LOCATION_ARCHIVE, m_strArchiv);
  if (m_strArchiv.IsEmpty()) m_strArchiv = dialog.m_strTarget;
  return TRUE;
}
