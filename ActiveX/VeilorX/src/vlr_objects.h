// The encryption control's automation objects besides the control: the file-name collection,
// the find data of a listing, the self-extractor settings and the hiding object; and the UI
// host that answers Custra's callbacks.
#pragma once
#include <string>

#include "ctl_archive_ui.h"
#include "ctl_collections.h"
#include "ctl_listing.h"
#include "ctl_sfx.h"
#include "vlr_loader.h"

#include "VeilorX.h"

// The module of the control.
CCtlModule& VlrModule();
extern const CtlDialogIds kVlrDialogIds;

using CVeilorFileNameCollection = CCtlFileNameCollection<IVeilorFileNameCollection, &IID_IVeilorFileNameCollection>;

class CVeilorFindData : public CCtlFindData<IVeilorFindData, &IID_IVeilorFindData> {
 public:
  CVeilorFindData(CFwComModule& module, const CtlListEntry& entry, bool fullPath);

  STDMETHODIMP get_IsDirectory(LONG* v) override { return Get(v, m_isDirectory); }
  STDMETHODIMP put_IsDirectory(LONG v) override { return Set(m_isDirectory, v); }
  STDMETHODIMP get_CompSize(LONG* v) override { return Get(v, m_packedSize); }
  STDMETHODIMP put_CompSize(LONG v) override { return Set(m_packedSize, v); }
  STDMETHODIMP get_Ratio(SHORT* v) override { return Get(v, m_ratio); }
  STDMETHODIMP put_Ratio(SHORT v) override { return Set(m_ratio, v); }
  STDMETHODIMP get_Attr(SHORT* v) override { return Get(v, m_attributes); }
  STDMETHODIMP put_Attr(SHORT v) override { return Set(m_attributes, v); }

 private:
  LONG m_isDirectory, m_packedSize;
  SHORT m_ratio, m_attributes;
};

using CVeilorFindDataCollection = CCtlFindDataCollection<IVeilorFindDataCollection, &IID_IVeilorFindDataCollection>;

class CVeilorArchivSfx : public CFwComObjectRoot, public CFwDispatchImpl<IVeilorArchivSfx, &IID_IVeilorArchivSfx> {
 public:
  explicit CVeilorArchivSfx(CFwComModule& module);
  void* GetInterface(REFIID iid) override;
  FW_COM_UNKNOWN()

#define VLR_SFX_NUMBER(name, type, field)     \
  STDMETHODIMP get_##name(type* v) override { \
    if (!v) return E_POINTER;                 \
    *v = static_cast<type>(settings.field);   \
    return S_OK;                              \
  }                                           \
  STDMETHODIMP put_##name(type v) override {  \
    settings.field = static_cast<int>(v);     \
    return S_OK;                              \
  }
#define VLR_SFX_TEXT(name, field)                                                     \
  STDMETHODIMP get_##name(BSTR* v) override { return CtlPutBstr(v, settings.field); } \
  STDMETHODIMP put_##name(BSTR v) override {                                          \
    settings.field = CtlAnsi(v);                                                      \
    return S_OK;                                                                      \
  }
  VLR_SFX_NUMBER(Type, VLR_SFX_TYPE, type)
  VLR_SFX_NUMBER(System, VLR_SFX_OS, system)
  VLR_SFX_NUMBER(VolumeSize, VLR_SFX_VOLUMESIZE, volumeCode)
  VLR_SFX_NUMBER(Language, VLR_SFX_LANGUAGE, language)
  VLR_SFX_TEXT(HintTitle, hintTitle)
  VLR_SFX_TEXT(HintMsg, hintMsg)
  VLR_SFX_NUMBER(HintBtn, VLR_SFX_HINTBTN, hintBtn)
  VLR_SFX_TEXT(InfoAboutMsg, infoAboutMsg)
  VLR_SFX_NUMBER(OverwriteWithoutPrompt, LONG, overwriteWithoutPrompt)
  VLR_SFX_NUMBER(AutoExtract, LONG, autoExtract)
  VLR_SFX_TEXT(Folder, folder)
  VLR_SFX_TEXT(Command, command)
  VLR_SFX_TEXT(InstallMsg, installMsg)
  VLR_SFX_TEXT(InstallCmd, installCmd)
  VLR_SFX_TEXT(InstallWaitFor, installWaitFor)
#undef VLR_SFX_NUMBER
#undef VLR_SFX_TEXT

  CtlSfxSettings settings;
};

// Hiding files in pictures and sound files; no state of its own.
class CVeilorStegano : public CFwComObjectRoot, public CFwDispatchImpl<IVeilorStegano, &IID_IVeilorStegano>,
                       public CFwSupportErrorInfoImpl<&IID_IVeilorStegano> {
 public:
  explicit CVeilorStegano(CFwComModule& module);
  void* GetInterface(REFIID iid) override;
  FW_COM_UNKNOWN()
  STDMETHODIMP HideFile(BSTR carrier, BSTR fileToHide, BSTR password) override;
  STDMETHODIMP UnhideFile(BSTR carrier, BSTR outFile, BSTR password) override;

 private:
  HRESULT Report(UINT code, const std::string& carrier, const std::string& other) const;
};

// The UI host of an operation: the switches of the control's properties, the dialogs, and the
// passwords typed during the operation.
class CVeilorArchivUI : public CCtlArchiveUI, public CVlrCallbacks {
 public:
  CVeilorArchivUI();
  ~CVeilorArchivUI() override;
  CCtlArchiveUI& Host() override { return *this; }
  int OnPassword(char* buffer, const char* entry) override;
  int OnHeadPassword(char* buffer, const char* name) override;
  void ForgetPasswords();

  char m_filePassword[251] = {};
  char m_headPassword[251] = {};
};
