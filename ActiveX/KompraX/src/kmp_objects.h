// The archiver control's automation objects besides the control: the file-name collection,
// the find data of a listing, and the four sub-objects (options, self-extractor settings, UI
// switches with the engine callbacks, archive information).
#pragma once
#include <string>

#include "ctl_archive_ui.h"
#include "ctl_collections.h"
#include "ctl_listing.h"
#include "ctl_sfx_object.h"
#include "kmp_tables.h"

#include "KompraX.h"

// The module of the control.
CCtlModule& KmpModule();
extern const CtlDialogIds kKmpDialogIds;

class CKompraFileNameCollection
    : public CCtlFileNameCollection<IKompraFileNameCollection3, &IID_IKompraFileNameCollection3> {
 public:
  using CCtlFileNameCollection::CCtlFileNameCollection;
  STDMETHODIMP get_FileNameCount(LONG* count) override;
  STDMETHODIMP get_FileName(LONG item, BSTR* name) override;
};

class CKompraFindData : public CFwComObjectRoot, public CFwDispatchImpl<IKompraFindData3, &IID_IKompraFindData3> {
 public:
  CKompraFindData(CFwComModule& module, const CtlListEntry& entry, bool fullPath);
  void* GetInterface(REFIID iid) override;
  FW_COM_UNKNOWN()

  STDMETHODIMP get_FileName(BSTR* v) override { return CtlPutBstr(v, m_name); }
  STDMETHODIMP get_Size(LONG* v) override { return CtlGet(v, m_entry.size); }
  STDMETHODIMP get_Date(DATE* v) override;
  STDMETHODIMP get_IsDirectory(LONG* v) override { return CtlGet(v, m_entry.kind == kCtlFile ? 0 : 1); }
  STDMETHODIMP get_CompressedSize(LONG* v) override { return CtlGet(v, m_entry.packedSize); }
  STDMETHODIMP get_Ratio(LONG* v) override { return CtlGet(v, m_entry.ratio); }
  STDMETHODIMP get_FileAttributes(LONG* v) override { return CtlGet(v, m_entry.attributes); }
  STDMETHODIMP get_FileComment(BSTR* v) override { return CtlPutBstr(v, m_entry.comment); }

 private:
  CtlListEntry m_entry;
  std::string m_name;
};

using CKompraFindDataCollection = CCtlFindDataCollection<IKompraFindDataCollection3, &IID_IKompraFindDataCollection3>;

// The settings of the next operation.
struct KmpOptions {
  std::string archivName, sourceFolder, targetFolder, relativeFolder, password;
  int createFolders = 1;
  int format2 = kmp::kFormatUnknown;
  int compressionRate = 0;
  int memBlockSize = 3;  // 32 KB
  int multimedia = 0;
  int solid = 0;
  int recoveryData = 0;
};

class CKompraArchivOptions : public CFwComObjectRoot,
                             public CFwDispatchImpl<IKompraArchivOptions3, &IID_IKompraArchivOptions3> {
 public:
  explicit CKompraArchivOptions(CFwComModule& module);
  ~CKompraArchivOptions() override;
  void* GetInterface(REFIID iid) override;
  FW_COM_UNKNOWN()
  void Reset();

  STDMETHODIMP get_ArchivName(BSTR* x) override { return CtlPutBstr(x, v.archivName); }
  STDMETHODIMP put_ArchivName(BSTR x) override;
  STDMETHODIMP get_SourceFolder(BSTR* x) override { return CtlPutBstr(x, v.sourceFolder); }
  STDMETHODIMP put_SourceFolder(BSTR x) override { return CtlSetText(v.sourceFolder, x); }
  STDMETHODIMP get_TargetFolder(BSTR* x) override { return CtlPutBstr(x, v.targetFolder); }
  STDMETHODIMP put_TargetFolder(BSTR x) override { return CtlSetText(v.targetFolder, x); }
  STDMETHODIMP get_RelativeFolder(BSTR* x) override { return CtlPutBstr(x, v.relativeFolder); }
  STDMETHODIMP put_RelativeFolder(BSTR x) override { return CtlSetText(v.relativeFolder, x); }
  STDMETHODIMP get_CreateFolders(LONG* x) override { return CtlGet(x, v.createFolders); }
  STDMETHODIMP put_CreateFolders(LONG x) override { return CtlSet(v.createFolders, x); }
  STDMETHODIMP get_ArchivFormat(KMP3_FILEFORMAT* x) override;
  STDMETHODIMP put_ArchivFormat(KMP3_FILEFORMAT x) override;
  STDMETHODIMP get_CompressionRate(KMP3_COMPRATE* x) override { return CtlGet(x, v.compressionRate); }
  STDMETHODIMP put_CompressionRate(KMP3_COMPRATE x) override { return CtlSetInRange(v.compressionRate, x, 0, 3); }
  STDMETHODIMP get_MemBlockSize(KMP3_MEMBLOCKSIZE* x) override { return CtlGet(x, v.memBlockSize); }
  STDMETHODIMP put_MemBlockSize(KMP3_MEMBLOCKSIZE x) override { return CtlSetInRange(v.memBlockSize, x, -1, 8); }
  STDMETHODIMP get_MultimediaCompression(LONG* x) override { return CtlGet(x, v.multimedia); }
  STDMETHODIMP put_MultimediaCompression(LONG x) override { return CtlSet(v.multimedia, x); }
  STDMETHODIMP get_SolidArchiving(LONG* x) override { return CtlGet(x, v.solid); }
  STDMETHODIMP put_SolidArchiving(LONG x) override { return CtlSet(v.solid, x); }
  STDMETHODIMP get_Password(BSTR* x) override { return CtlPutBstr(x, v.password); }
  STDMETHODIMP put_Password(BSTR x) override { return CtlSetText(v.password, x); }
  STDMETHODIMP get_RecoveryData(KMP3_RECOVERYDATA* x) override { return CtlGet(x, v.recoveryData); }
  STDMETHODIMP put_RecoveryData(KMP3_RECOVERYDATA x) override { return CtlSetInRange(v.recoveryData, x, 0, 5); }
  STDMETHODIMP get_ArchivFormat2(KMP3_FILEFORMAT2* x) override { return CtlGet(x, v.format2); }
  STDMETHODIMP put_ArchivFormat2(KMP3_FILEFORMAT2 x) override {
    return CtlSetInRange(v.format2, x, kmp::kFormatUnknown, kmp::kFormatCount - 1);
  }

  KmpOptions v;
};

// The self-extractor settings.
struct KmpSfxEnums {
  using Type = KMP3_SFX_TYPE;
  using System = KMP3_SFX_OS;
  using Language = KMP3_SFX_LANGUAGE;
  using HintBtn = KMP3_SFX_HINTBTN;
};

class CKompraArchivSfx : public CCtlArchivSfx<IKompraArchivSfx3, &IID_IKompraArchivSfx3, KmpSfxEnums> {
 public:
  using CCtlArchivSfx::CCtlArchivSfx;

  // One stored volume code serves both properties: the first knows the floppy sizes only.
  STDMETHODIMP get_VolumeSize(KMP3_SFX_VOLUMESIZE* v) override;
  STDMETHODIMP put_VolumeSize(KMP3_SFX_VOLUMESIZE v) override;
  STDMETHODIMP get_VolumeSize2(KMP3_SFX_VOLUMESIZE2* v) override { return CtlGet(v, settings.volumeCode); }
  STDMETHODIMP put_VolumeSize2(KMP3_SFX_VOLUMESIZE2 v) override { return CtlSetInRange(settings.volumeCode, v, 0, 13); }
  // Values outside the enumerations are refused.
  STDMETHODIMP put_Type(KMP3_SFX_TYPE v) override { return CtlSetInRange(settings.type, v, 0, 2); }
  STDMETHODIMP put_System(KMP3_SFX_OS v) override { return CtlSetInRange(settings.system, v, 0, 3); }
  STDMETHODIMP put_Language(KMP3_SFX_LANGUAGE v) override { return CtlSetInRange(settings.language, v, 0, 1); }
  STDMETHODIMP put_HintBtn(KMP3_SFX_HINTBTN v) override { return CtlSetInRange(settings.hintBtn, v, 0, 2); }
};

// The user-interface switches; the user pointer of every engine callback.
class CKompraArchivUI : public CFwComObjectRoot,
                        public CFwDispatchImpl<IKompraArchivUI3, &IID_IKompraArchivUI3>,
                        public CCtlArchiveUI {
 public:
  explicit CKompraArchivUI(CFwComModule& module);
  ~CKompraArchivUI() override;
  void* GetInterface(REFIID iid) override;
  FW_COM_UNKNOWN()

  STDMETHODIMP put_UIParentWnd(UINT window) override;
  STDMETHODIMP put_UIProgressDlg(LONG on) override;
  STDMETHODIMP put_UIConfirmDeleteDlg(LONG on) override;
  STDMETHODIMP put_UIConfirmReplaceDlg(LONG on) override;

  int OnPassword(char* buffer, const char* entry) override;
  // The options' password of an extraction, offered once per file before the one typed last and
  // the question; empty: none.
  void GivePassword(const std::string& password);

 protected:
  void OnNewFile() override { m_reuse = m_givenTried = false; }

 private:
  char m_password[251] = {};
  bool m_reuse = false;
  char m_given[251] = {};
  bool m_givenTried = false;
};

// The summary of the open archive.
class CKompraArchivInfo : public CFwComObjectRoot, public CFwDispatchImpl<IKompraArchivInfo3, &IID_IKompraArchivInfo3> {
 public:
  explicit CKompraArchivInfo(CFwComModule& module);
  void* GetInterface(REFIID iid) override;
  FW_COM_UNKNOWN()
  void Reset();
  void Take(const ArcExtraInfo& summary, const std::string& comment);

  STDMETHODIMP get_FileFormat(KMP3_FILEFORMAT* v) override { return Word(v, m_summary.word[0] - 1); }
  STDMETHODIMP get_ArcerMajorVersion(LONG* v) override { return Word(v, m_summary.word[1]); }
  STDMETHODIMP get_ArcerMinorVersion(LONG* v) override { return Word(v, m_summary.word[2]); }
  STDMETHODIMP get_DictionarySize(KMP3_MEMBLOCKSIZE* v) override { return Word(v, kmp::MemBlockFromKb(m_summary.word[3])); }
  STDMETHODIMP get_Comment(KMP3_COMMENT* v) override { return Word(v, m_summary.word[4]); }
  STDMETHODIMP get_RecoveryLevel(KMP3_RECOVERYLEVEL* v) override { return Word(v, m_summary.word[5]); }
  STDMETHODIMP get_Encryption(LONG* v) override { return Word(v, m_summary.word[6]); }
  STDMETHODIMP get_Solid(KMP3_SOLID* v) override { return Word(v, m_summary.word[7]); }
  STDMETHODIMP get_HostOS(KMP3_HOSTOS* v) override { return Word(v, m_summary.word[8]); }
  STDMETHODIMP get_TotalFiles(LONG* v) override { return Word(v, m_summary.word[9]); }
  STDMETHODIMP get_CompressedSize(LONG* v) override { return Word(v, m_summary.word[10]); }
  STDMETHODIMP get_UncompressedSize(LONG* v) override { return Word(v, m_summary.word[11]); }
  STDMETHODIMP get_Ratio(LONG* v) override { return Word(v, m_summary.word[12]); }
  STDMETHODIMP get_MainComment(BSTR* v) override { return CtlPutBstr(v, m_comment); }
  STDMETHODIMP get_FileFormat2(KMP3_FILEFORMAT2* v) override { return Word(v, m_summary.word[0]); }

 private:
  template <class T>
  static HRESULT Word(T* out, int value) {
    if (!out) return E_POINTER;
    *out = static_cast<T>(value);
    return S_OK;
  }
  ArcExtraInfo m_summary = {};
  std::string m_comment;
};
