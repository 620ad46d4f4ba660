// Putting files into archives: the compress drivers of a finished wizard, the wizard and dialog
// front doors and the request the host fills.
#include "Kmp3ArchivClient.h"

#include "KvxFunctions.h"
#include "KvxPath.h"
#include "KvxResourceGuard.h"
#include "KvxRunSources.h"
#include "Kmp3Dialogs.h"
#include "Kmp3FormatTable.h"
#include "Kmp3Resources.h"
#include "Kmp3Settings.h"
#include "Kmp3Wizard.h"
#include "Kmp3WizardResources.h"
#include "TvoUtil.h"
#include "kmp3_wizard_links.h"
#include "kvx_fileop.h"

namespace {

const IID& kOptions = IID_IKompraArchivOptions3;
const IID& kSfx = IID_IKompraArchivSfx3;

// The options of a compress run, in the order the control takes them.
void PutCompressOptions(IKompraArchivOptions3* o, LPCSTR archive, LPCSTR source, LPCSTR relative, int format,
                        int rate, int memBlock, int recovery, int multimedia, int solid, LPCSTR password) {
  KvxCheck(o->put_ArchivName(CKvxBstr(archive)), kOptions);
  KvxCheck(o->put_SourceFolder(CKvxBstr(source)), kOptions);
  KvxCheck(o->put_RelativeFolder(CKvxBstr(relative)), kOptions);
  KvxCheck(o->put_ArchivFormat2(static_cast<KMP3_FILEFORMAT2>(format)), kOptions);
  KvxCheck(o->put_CompressionRate(static_cast<KMP3_COMPRATE>(rate)), kOptions);
  KvxCheck(o->put_MemBlockSize(static_cast<KMP3_MEMBLOCKSIZE>(memBlock)), kOptions);
  KvxCheck(o->put_RecoveryData(static_cast<KMP3_RECOVERYDATA>(recovery)), kOptions);
  KvxCheck(o->put_MultimediaCompression(multimedia), kOptions);
  KvxCheck(o->put_SolidArchiving(solid), kOptions);
  KvxCheck(o->put_Password(CKvxBstr(password, true)), kOptions);
  KvxCheck(o->put_TargetFolder(CKvxBstr("")), kOptions);
  KvxCheck(o->put_CreateFolders(1), kOptions);
}

// The self-extractor's values. The short form (backup, split, the compress dialog) leaves the
// hint, the information and the installation texts as the control holds them.
struct SfxValues {
  int type = 0;
  int system = 2;
  int volumeSize = 0;
  int language = 0;
  CString hintTitle, hintMsg;
  int hintBtn = 0;
  CString infoAboutMsg;
  int overwrite = 0;
  int autoExtract = 0;
  CString folder, command, installMsg, installCmd, installWaitFor;
  bool full = true;
};

void PutSfx(IKompraArchivSfx3* sfx, const SfxValues& v) {
  KvxCheck(sfx->put_Type(static_cast<KMP3_SFX_TYPE>(v.type)), kSfx);
  KvxCheck(sfx->put_System(static_cast<KMP3_SFX_OS>(v.system)), kSfx);
  KvxCheck(sfx->put_VolumeSize2(static_cast<KMP3_SFX_VOLUMESIZE2>(v.volumeSize)), kSfx);
  KvxCheck(sfx->put_Language(static_cast<KMP3_SFX_LANGUAGE>(v.language)), kSfx);
  if (v.full) {
    KvxCheck(sfx->put_HintTitle(CKvxBstr(v.hintTitle)), kSfx);
    KvxCheck(sfx->put_HintMsg(CKvxBstr(v.hintMsg)), kSfx);
    KvxCheck(sfx->put_HintBtn(static_cast<KMP3_SFX_HINTBTN>(v.hintBtn)), kSfx);
    KvxCheck(sfx->put_InfoAboutMsg(CKvxBstr(v.infoAboutMsg)), kSfx);
  }
  KvxCheck(sfx->put_OverwriteWithoutPrompt(v.overwrite), kSfx);
  KvxCheck(sfx->put_AutoExtract(v.autoExtract), kSfx);
  KvxCheck(sfx->put_Folder(CKvxBstr(v.folder)), kSfx);
  KvxCheck(sfx->put_Command(CKvxBstr(v.command)), kSfx);
  if (v.full) {
    KvxCheck(sfx->put_InstallMsg(CKvxBstr(v.installMsg)), kSfx);
    KvxCheck(sfx->put_InstallCmd(CKvxBstr(v.installCmd)), kSfx);
    KvxCheck(sfx->put_InstallWaitFor(CKvxBstr(v.installWaitFor)), kSfx);
  }
}

SfxValues SheetSfx(const CKmp3DlgWizSheet& s) {
  SfxValues v;
  v.type = s.m_nSfxType;
  v.system = s.m_nSfxSystem;
  v.volumeSize = s.m_nVolumeSize;
  v.language = s.m_nSfxLanguage;
  v.hintTitle = s.m_strHintTitle;
  v.hintMsg = s.m_strHintMsg;
  v.hintBtn = s.m_nHintBtn;
  v.infoAboutMsg = s.m_strInfoAboutMsg;
  v.overwrite = s.m_bOverwrite;
  v.autoExtract = s.m_bAutoExtract;
  v.folder = s.m_strFolder;
  v.command = s.m_strCommand;
  v.installMsg = s.m_strInstallMsg;
  v.installCmd = s.m_strInstallCmd;
  v.installWaitFor = s.m_strInstallWaitFor;
  return v;
}

// The self-extractor values of the "Default" settings, in the short form.
SfxValues DefaultSfx() {
  SfxValues v;
  v.type = g_kmp3Settings.m_nSfxType;
  v.system = g_kmp3Settings.m_nSfxSystem;
  v.volumeSize = g_kmp3Settings.m_nSfxVolumeSize;
  v.language = g_kmp3Settings.m_nSfxLanguage;
  v.overwrite = g_kmp3Settings.m_bSfxOverwrite;
  v.autoExtract = g_kmp3Settings.m_bSfxAutoExtract;
  v.folder = g_kmp3Settings.m_strSfxFolder;
  v.command = g_kmp3Settings.m_strSfxCommand;
  v.full = false;
  return v;
}

// GZIP and UUE take one file: more show the box and end the operation.
BOOL SingleFileCheck(int format, const CStringArray& names) {
  if (!Kmp3IsSingleFileFormat(format) || names.GetSize() < 2) return TRUE;
  CKvxResourceGuard guard;
  AfxMessageBox(IDS_KMP3_SINGLE_FILE_ONLY, MB_ICONWARNING);
  return FALSE;
}

CString FolderOf(LPCSTR path) {
  CKvxPath folder(path);
  folder.RemoveFileSpec();
  return static_cast<LPCSTR>(folder);
}

void CreateFolderOf(LPCSTR path) {
  const CString folder = FolderOf(path);
  if (!folder.IsEmpty() && ::GetFileAttributesA(folder) == INVALID_FILE_ATTRIBUTES) TvoCreateFolderPath(folder);
}

HWND SheetWindow(CKmp3DlgWizSheet* sheet) { return sheet->GetSafeHwnd(); }

// The wizard's picture for the screen's resolution.
UINT WizardPicture(UINT at96, UINT other) {
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  return dpi == 96 ? at96 : other;
}

}  // namespace

// The compress wizard's links to the client.
BOOL Kmp3WizRunSheet(CKmp3DlgWizSheet* sheet) {
  if (!sheet || !sheet->m_pClient) return FALSE;
  return sheet->m_bSfxFromArchive ? sheet->m_pClient->RunCreateSfx2(sheet) : sheet->m_pClient->RunCompress(sheet);
}

void CKmp3ArchivClient::SettleCompressFolder() {
  if (m_strCompressFolder.IsEmpty()) m_strCompressFolder = PersonalFolder();
  if (!g_kvxFileOperation.FindExistingFolder(m_strCompressFolder, FALSE)) m_strCompressFolder = "C:\\";
}

CString CKmp3ArchivClient::ProposeArchiveName(const CStringArray& files) {
  if (files.GetSize() == 0) return CString();
  CKvxPath container(files[0]);
  if (files[0].Find('*') >= 0) container.RemoveFileSpec();
  container.RemoveFileSpec();
  CKvxPath name(m_strCompressFolder);
  if (files.GetSize() == 1 && !g_kmp3Settings.m_bUseFolderName) {
    name.Append(TvoPathFindFileName(files[0]));
    const DWORD attributes = ::GetFileAttributesA(files[0]);
    CString text = static_cast<LPCSTR>(name);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) text += ".zip";
    return text;
  }
  const CString folder = static_cast<LPCSTR>(container);
  if (folder.IsEmpty() || TvoPathIsRoot(folder)) name.Append("Standard");
  else name.Append(TvoPathFindFileName(folder));
  return static_cast<LPCSTR>(name);
}

BOOL CKmp3ArchivClient::RunCompress(CKmp3DlgWizSheet* sheet) {
  if (!sheet) return FALSE;
  return RunCompressFor(*sheet, SheetWindow(sheet));
}

BOOL CKmp3ArchivClient::RunCompressFor(CKmp3DlgWizSheet& wizard, HWND parent) {
  CKmp3DlgWizSheet* sheet = &wizard;
  CKvxRunSources run;
  run.Expand(sheet->m_files, sheet->m_bRetainFolders, sheet->m_bIncludeFolders, FALSE, sheet->m_strRelativeFolder,
             sheet->m_bSfx && sheet->m_bNewArchive);
  const CStringArray& names = run.m_names;
  if (!SingleFileCheck(sheet->m_nFormat, names)) return FALSE;
  CreateFolderOf(sheet->m_strArchivName);
  const BOOL ok = KvxComGuard([&] {
    LONG handle = 0;
    auto collection = NewCollection(handle);
    for (INT_PTR i = 0; i < names.GetSize(); ++i) AddFileName(collection.Get(), names[i]);
    PutCompressOptions(Options().Get(), sheet->m_strArchivName, run.m_sourceFolder,
                       sheet->m_strRelativeFolder, sheet->m_nFormat, sheet->m_nCompRate, sheet->m_nMemBlockSize,
                       sheet->m_nRecoveryData, sheet->m_bMultimedia, sheet->m_bSolid, sheet->m_strPassword);
    if (sheet->m_bSfx) PutSfx(Sfx().Get(), SheetSfx(*sheet));
    PutUI(parent, 1, 0, 1);
    KvxRemoveCbtHook();
    if (sheet->m_bSfx && sheet->m_bNewArchive)
      KvxCheck(Control()->CreateSfx(handle), IID_IKompraArchiv3);
    else
      KvxCheck(Control()->Compress(handle), IID_IKompraArchiv3);
    return TRUE;
  });
  if (!ok) return FALSE;
  const BOOL sfx = sheet->m_bSfx && sheet->m_bNewArchive;
  const BOOL moved =
      SettleSources(run, sheet->m_strArchivName, sfx, sfx && sheet->m_nVolumeSize != 0, sheet->m_nFormat,
                    sheet->m_bMoveFiles, sheet->m_strPassword);
  const BOOL settled = SettleCompressed(sheet->m_strArchivName, sheet->m_bSfx && sheet->m_nVolumeSize != 0);
  return moved && settled;
}

BOOL CKmp3ArchivClient::SettleCompressed(LPCSTR archiveName, BOOL volumes) {
  m_strCompressFolder = FolderOf(archiveName);
  if (volumes) {
    m_bVolumes = 1;
    return TRUE;
  }
  if (m_strArchiv.IsEmpty()) m_strArchiv = archiveName;
  if (!OpenArchiv(m_strArchiv, TRUE)) return FALSE;
  NotifyLocation(KVX_LOCATION_FOLDER, m_strCompressFolder);
  NotifyLocation(KVX_LOCATION_ARCHIVE, m_strArchiv);
  return TRUE;
}

BOOL CKmp3ArchivClient::SettleSources(const CKvxRunSources& run, LPCSTR archiveName, BOOL sfx, BOOL volumes,
                                      int format, BOOL remove, LPCSTR password) {
  // A self-extractor is written under the archive's name with ".exe".
  CKvxPath archive(archiveName);
  if (sfx) {
    archive.RemoveExtension();
    archive += ".exe";
  }
  return run.Settle(
      archive, remove, FALSE,
      [&](LPCSTR whole, const CStringArray& entries, LPCSTR folder) {
        return ReadBack(whole, format, entries, folder, password);
      },
      volumes);
}

BOOL CKmp3ArchivClient::ReadBack(LPCSTR archive, int format, const CStringArray& entries, LPCSTR folder,
                                 LPCSTR password) {
  return KvxComGuard([&] {
    LONG handle = 0;
    auto collection = NewCollection(handle);
    for (INT_PTR i = 0; i < entries.GetSize(); ++i) AddFileName(collection.Get(), entries[i]);
    auto options = Options();
    KvxCheck(options->put_ArchivName(CKvxBstr(archive)), kOptions);
    KvxCheck(options->put_ArchivFormat2(static_cast<KMP3_FILEFORMAT2>(format)), kOptions);
    KvxCheck(options->put_RelativeFolder(CKvxBstr("")), kOptions);
    KvxCheck(options->put_TargetFolder(CKvxBstr(folder)), kOptions);
    KvxCheck(options->put_CreateFolders(1), kOptions);
    KvxCheck(options->put_Password(CKvxBstr(password ? password : "", true)), kOptions);
    PutUI(nullptr, 0, 0, 0);
    KvxRemoveCbtHook();
    const HRESULT extracted = Control()->Extract(handle);
    KvxCheck(options->put_Password(CKvxBstr("", true)), kOptions);
    KvxCheck(extracted, IID_IKompraArchiv3);
    return TRUE;
  });
}

BOOL CKmp3ArchivClient::RunCreateSfx2(CKmp3DlgWizSheet* sheet) {
  if (!sheet) return FALSE;
  CreateFolderOf(sheet->m_strArchivName);
  const BOOL ok = KvxComGuard([&] {
    auto options = Options();
    KvxCheck(options->put_ArchivName(CKvxBstr(m_strArchiv)), kOptions);
    KvxCheck(options->put_ArchivFormat2(static_cast<KMP3_FILEFORMAT2>(sheet->m_nFormat)), kOptions);
    PutSfx(Sfx().Get(), SheetSfx(*sheet));
    KvxCheck(UI()->put_UIParentWnd(static_cast<unsigned int>(reinterpret_cast<UINT_PTR>(SheetWindow(sheet)))),
             IID_IKompraArchivUI3);
    KvxRemoveCbtHook();
    KvxCheck(Control()->CreateSfx2(CKvxBstr(sheet->m_strArchivName)), IID_IKompraArchiv3);
    return TRUE;
  });
  if (!ok) return FALSE;
  m_strCompressFolder = FolderOf(sheet->m_strArchivName);
  NotifyLocation(KVX_LOCATION_FOLDER, m_strCompressFolder);
  return TRUE;
}

BOOL CKmp3ArchivClient::CompressWithOptions(const CompressRequest& job) {
  g_kmp3Settings.Load();
  CKvxRunSources run;
  run.Expand(job.files, job.bRetainFolders, !(job.nFlags & 1), FALSE, job.strRelativeFolder, job.bSfx);
  const CStringArray& names = run.m_names;
  if (!SingleFileCheck(job.nFormat, names)) return FALSE;
  CreateFolderOf(job.strArchivName);
  const BOOL ok = KvxComGuard([&] {
    LONG handle = 0;
    auto collection = NewCollection(handle);
    for (INT_PTR i = 0; i < names.GetSize(); ++i) AddFileName(collection.Get(), names[i]);
    PutCompressOptions(Options().Get(), job.strArchivName, run.m_sourceFolder,
                       job.strRelativeFolder, job.nFormat, job.nCompRate, job.nMemBlockSize, job.nRecoveryData,
                       job.bMultimedia, job.bSolid, job.strPassword);
    if (job.bSfx) {
      SfxValues v;
      v.type = job.nSfxType;
      v.system = job.nSfxSystem;
      v.volumeSize = job.nVolumeSize;
      v.language = job.nSfxLanguage;
      v.hintTitle = job.strHintTitle;
      v.hintMsg = job.strHintMsg;
      v.hintBtn = job.nHintBtn;
      v.infoAboutMsg = job.strInfoAboutMsg;
      v.overwrite = job.bOverwrite;
      v.autoExtract = job.bAutoExtract;
      v.folder = job.strFolder;
      v.command = job.strCommand;
      v.installMsg = job.strInstallMsg;
      v.installCmd = job.strInstallCmd;
      v.installWaitFor = job.strInstallWaitFor;
      PutSfx(Sfx().Get(), v);
    }
    PutUI(job.hParentWnd, (job.nFlags & 2) ? 0 : 1, (job.nFlags & 8) ? 0 : 1, (job.nFlags & 4) ? 0 : 1);
    KvxRemoveCbtHook();
    if (job.bSfx)
      KvxCheck(Control()->CreateSfx(handle), IID_IKompraArchiv3);
    else
      KvxCheck(Control()->Compress(handle), IID_IKompraArchiv3);
    return TRUE;
  });
  if (!ok) return FALSE;
  return SettleSources(run, job.strArchivName, job.bSfx, job.bSfx && job.nVolumeSize != 0, job.nFormat,
                       job.bMoveFiles, job.strPassword);
}

namespace {

// The archive's format and compression values as the control holds them (its options object
// got from the callable); the reading ends quietly at the first failure and the values not read
// keep the sheet's.
template <class GetOptions>
void ReadControlValues(GetOptions getOptions, CKmp3DlgWizSheet& sheet) {
  try {
    const CKvxComPtr<IKompraArchivOptions3> options = getOptions();
    if (!options) KvxThrowComError(E_POINTER);
    KMP3_FILEFORMAT2 format = kmpFileFormat2_Unknown;
    KvxCheck(options->get_ArchivFormat2(&format), kOptions);
    sheet.m_nFormat = format;
    KMP3_COMPRATE rate = kmpCompRate_Normal;
    KvxCheck(options->get_CompressionRate(&rate), kOptions);
    sheet.m_nCompRate = rate;
    KMP3_MEMBLOCKSIZE memBlock = kmpMemBlockSize_0K;
    KvxCheck(options->get_MemBlockSize(&memBlock), kOptions);
    sheet.m_nMemBlockSize = memBlock;
    KMP3_RECOVERYDATA recovery = kmpRecoveryData_None;
    KvxCheck(options->get_RecoveryData(&recovery), kOptions);
    sheet.m_nRecoveryData = recovery;
    LONG value = 0;
    KvxCheck(options->get_MultimediaCompression(&value), kOptions);
    sheet.m_bMultimedia = value;
    KvxCheck(options->get_SolidArchiving(&value), kOptions);
    sheet.m_bSolid = value;
  } catch (const CKvxComError&) {
  }
}

}  // namespace

BOOL CKmp3ArchivClient::CompressByWizard(const CStringArray& files, LPCSTR relativeFolder, int flags) {
  g_kmp3Settings.Load();
  m_bVolumes = 0;
  SettleCompressFolder();
  CWnd* parent = AfxGetMainWnd();
  CKmp3DlgWizSheet sheet(this, parent, 0);
  sheet.m_dwMask = m_dwDisabledFormats;
  const BOOL open = !m_strArchiv.IsEmpty();
  if (open) {
    sheet.m_strArchivName = m_strArchiv;
    ReadControlValues([this] { return Options(); }, sheet);
  } else {
    sheet.m_strArchivName = ProposeArchiveName(files);
  }
  const UINT picture = WizardPicture(IDR_KMP3_WIZARD_96, IDR_KMP3_WIZARD_120);
  sheet.m_files.Copy(files);
  sheet.m_strRelativeFolder = relativeFolder ? relativeFolder : "";
  sheet.m_bMoveFiles = (flags & 1) ? 1 : 0;
  sheet.m_bNewArchive = open ? 0 : 1;
  CKmp3WizPageName name(picture);
  CKmp3WizPageFiles filePage(picture);
  CKmp3WizPageRate rate(picture);
  CKmp3WizPageSfxType type(picture);
  CKmp3WizPageNormalSfx normal(picture);
  CKmp3WizPageSetupSfx setup(picture);
  CKmp3WizPageHint hint(picture);
  CKmp3WizPageInfo info(picture);
  CKmp3WizPageTarget target(picture);
  if (!open) sheet.AddPage(&name);
  for (CPropertyPage* page : {static_cast<CPropertyPage*>(&filePage), static_cast<CPropertyPage*>(&rate),
                              static_cast<CPropertyPage*>(&type), static_cast<CPropertyPage*>(&normal),
                              static_cast<CPropertyPage*>(&setup), static_cast<CPropertyPage*>(&hint),
                              static_cast<CPropertyPage*>(&info), static_cast<CPropertyPage*>(&target)})
    sheet.AddPage(page);
  sheet.m_bNamePage = open ? 0 : 1;
  if (flags & 4) {
    // Not shown: the driver's progress and questions belong to the foreground window (when it is ours).
    return RunCompressFor(sheet, KvxForegroundParent());
  }
  const INT_PTR result = KvxDoModal(sheet);
  if (result != ID_WIZFINISH) return FALSE;
  if (!parent) return TRUE;  // the last page has run the driver
  return RunCompress(&sheet);
}

BOOL CKmp3ArchivClient::CreateSfxByWizard() {
  g_kmp3Settings.Load();
  m_bVolumes = 0;
  CWnd* parent = AfxGetMainWnd();
  CKmp3DlgWizSheet sheet(this, parent, 0);
  sheet.m_dwMask = m_dwDisabledFormats;
  sheet.m_strArchivName = m_strArchiv;
  ReadControlValues([this] { return Options(); }, sheet);
  if (sheet.m_nFormat < 0 || sheet.m_nFormat > 15 || !Kmp3FormatTable[sheet.m_nFormat].bSfx) {
    CKvxResourceGuard guard;
    AfxMessageBox("SFX nicht moeglich", MB_OK);
    return FALSE;
  }
  const UINT picture = WizardPicture(IDR_KMP3_WIZARD_96, IDR_KMP3_WIZARD_120);
  sheet.m_bMoveFiles = 0;
  sheet.m_bNewArchive = 0;
  sheet.m_bSfxFromArchive = 1;
  CKmp3WizPageSfxName name(picture);
  CKmp3WizPageSfxType type(picture);
  CKmp3WizPageNormalSfx normal(picture);
  CKmp3WizPageSetupSfx setup(picture);
  CKmp3WizPageHint hint(picture);
  CKmp3WizPageInfo info(picture);
  CKmp3WizPageTarget target(picture);
  for (CPropertyPage* page : {static_cast<CPropertyPage*>(&name), static_cast<CPropertyPage*>(&type),
                              static_cast<CPropertyPage*>(&normal), static_cast<CPropertyPage*>(&setup),
                              static_cast<CPropertyPage*>(&hint), static_cast<CPropertyPage*>(&info),
                              static_cast<CPropertyPage*>(&target)})
    sheet.AddPage(page);
  sheet.m_bNamePage = 1;
  const INT_PTR result = KvxDoModal(sheet);
  if (result != ID_WIZFINISH) return FALSE;
  if (!parent) return TRUE;
  return sheet.m_bSfxFromArchive ? RunCreateSfx2(&sheet) : RunCompress(&sheet);
}

BOOL CKmp3ArchivClient::AddFiles(const CStringArray& files, LPCSTR relativeFolder, int flags) {
  g_kmp3Settings.Load();
  if (g_kmp3Settings.m_bWizard) return CompressByWizard(files, relativeFolder, flags);
  return CompressByDialog(files, relativeFolder, flags);
}

BOOL CKmp3ArchivClient::CompressByDialog(const CStringArray& files, LPCSTR relativeFolder, int flags) {
  g_kmp3Settings.Load();
  m_bVolumes = 0;
  if (files.GetSize() == 0) return FALSE;
  CKvxRunSources run;
  // Only the base folder is wanted here: the dialog names it.
  run.Expand(files, g_kmp3Settings.m_bRetainFolders, FALSE, FALSE, "");
  SettleCompressFolder();
  const CString relative = relativeFolder ? CString(relativeFolder) : m_strRelativeFolder;

  const BOOL open = !m_strArchiv.IsEmpty();
  CKmp3DlgCompress dlg(AfxGetMainWnd());
  dlg.m_nFileCount = static_cast<int>(files.GetSize());
  dlg.m_strSourceFolder = run.m_baseFolder;
  dlg.m_strFirstFile = TvoPathFindFileName(files[0]);
  dlg.m_dwDisabledFormats = m_dwDisabledFormats;
  dlg.m_bNewArchive = !open;
  dlg.m_bRetainFolders = g_kmp3Settings.m_bRetainFolders;
  dlg.m_bSelfExtractor = g_kmp3Settings.m_bMultiVolume;
  dlg.m_bDeleteOriginals = (g_kmp3Settings.m_bMoveFiles || (flags & 1)) ? TRUE : FALSE;
  if (open) {
    dlg.m_bSelfExtractor = CKvxPath(m_strArchiv).FindExtension().CompareNoCase(".exe") == 0;
    dlg.m_strArchiveName = m_strArchiv;
    try {
      KMP3_FILEFORMAT2 format = kmpFileFormat2_Unknown;
      KvxCheck(Options()->get_ArchivFormat2(&format), kOptions);
      dlg.m_nFormat = format;
    } catch (const CKvxComError&) {
    }
  } else {
    dlg.m_strArchiveName = ProposeArchiveName(files);
    dlg.m_nFormat = g_kmp3Settings.m_nFormat;
  }
  if (!(flags & 4) && KvxDoModal(dlg) != IDOK) return FALSE;

  run.Expand(files, dlg.m_bRetainFolders, TRUE, FALSE, relative, dlg.m_bSelfExtractor && dlg.m_bNewArchive);
  const CStringArray& names = run.m_names;
  const int format = dlg.m_nFormat;
  if (!SingleFileCheck(format, names)) return FALSE;
  CreateFolderOf(dlg.m_strArchiveName);
  const Kmp3ArcerDefaults& arcer = g_kmp3Settings.m_arcers[format >= 0 && format < kKmp3FormatCount ? format : 0];
  const BOOL ok = KvxComGuard([&] {
    LONG handle = 0;
    auto collection = NewCollection(handle);
    for (INT_PTR i = 0; i < names.GetSize(); ++i) AddFileName(collection.Get(), names[i]);
    PutCompressOptions(Options().Get(), dlg.m_strArchiveName, run.m_sourceFolder, relative,
                       format, arcer.nCompRate, arcer.nMemBlockSize, arcer.nRecoveryData, arcer.bMultimedia,
                       arcer.bSolid, dlg.m_strPassword);
    PutUI(MainWindow(), 1, 0, (flags & 2) ? 0 : 1);
    if (dlg.m_bSelfExtractor) PutSfx(Sfx().Get(), DefaultSfx());
    KvxRemoveCbtHook();
    if (dlg.m_bSelfExtractor && dlg.m_bNewArchive)
      KvxCheck(Control()->CreateSfx(handle), IID_IKompraArchiv3);
    else
      KvxCheck(Control()->Compress(handle), IID_IKompraArchiv3);
    return TRUE;
  });
  if (!ok) return FALSE;
  const BOOL newSfx = dlg.m_bSelfExtractor && dlg.m_bNewArchive;
  const BOOL moved = SettleSources(run, dlg.m_strArchiveName, newSfx, newSfx && g_kmp3Settings.m_nSfxVolumeSize != 0,
                                   format, dlg.m_bDeleteOriginals, dlg.m_strPassword);
  const BOOL settled =
      SettleCompressed(dlg.m_strArchiveName, dlg.m_bSelfExtractor && g_kmp3Settings.m_nSfxVolumeSize != 0);
  return moved && settled;
}
