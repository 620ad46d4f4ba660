// The encryption control's automation objects besides the control: the file-name collection,
// the find data of a listing, the self-extractor settings and the hiding object; and the UI
// host that answers Custra's callbacks.
#pragma once
#include <string>

#include "ctl_archive_ui.h"
#include "ctl_collections.h"
#include "ctl_listing.h"
#include "ctl_sfx_object.h"
#include "vlr_loader.h"

#include "VeilorX.h"

// The module of the control.
CCtlModule& VlrModule();
extern const CtlDialogIds kVlrDialogIds;

using CVeilorFileNameCollection = CCtlFileNameCollection<IVeilorFileNameCollection, &IID_IVeilorFileNameCollection>;

class CVeilorFindData : public CCtlFindData<IVeilorFindData, &IID_IVeilorFindData> {
 public:
  CVeilorFindData(CFwComModule& module, const CtlListEntry& entry, bool fullPath);

  STDMETHODIMP get_IsDirectory(LONG* v) override { return CtlGet(v, m_isDirectory); }
  STDMETHODIMP put_IsDirectory(LONG v) override { return CtlSet(m_isDirectory, v); }
  STDMETHODIMP get_CompSize(LONG* v) override { return CtlGet(v, m_packedSize); }
  STDMETHODIMP put_CompSize(LONG v) override { return CtlSet(m_packedSize, v); }
  STDMETHODIMP get_Ratio(SHORT* v) override { return CtlGet(v, m_ratio); }
  STDMETHODIMP put_Ratio(SHORT v) override { return CtlSet(m_ratio, v); }
  STDMETHODIMP get_Attr(SHORT* v) override { return CtlGet(v, m_attributes); }
  STDMETHODIMP put_Attr(SHORT v) override { return CtlSet(m_attributes, v); }

 private:
  LONG m_isDirectory, m_packedSize;
  SHORT m_ratio, m_attributes;
};

using CVeilorFindDataCollection = CCtlFindDataCollection<IVeilorFindDataCollection, &IID_IVeilorFindDataCollection>;

struct VlrSfxEnums {
  using Type = VLR_SFX_TYPE;
  using System = VLR_SFX_OS;
  using Language = VLR_SFX_LANGUAGE;
  using HintBtn = VLR_SFX_HINTBTN;
};

class CVeilorArchivSfx : public CCtlArchivSfx<IVeilorArchivSfx, &IID_IVeilorArchivSfx, VlrSfxEnums> {
 public:
  using CCtlArchivSfx::CCtlArchivSfx;

  // The volume code is stored as it is.
  STDMETHODIMP get_VolumeSize(VLR_SFX_VOLUMESIZE* v) override { return CtlGet(v, settings.volumeCode); }
  STDMETHODIMP put_VolumeSize(VLR_SFX_VOLUMESIZE v) override { return CtlSet(settings.volumeCode, v); }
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
