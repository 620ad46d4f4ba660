// The encryption control: lists, encrypts files into, decrypts files from and deletes files in
// ciphered containers, builds self-extracting containers and hides files in carriers.
#pragma once
#include <cstdint>

#include "ctl_control.h"
#include "vlr_objects.h"

// Operation codes of the worker.
enum VlrArchiveOp { kVlrEncrypt = 1, kVlrDecrypt = 2, kVlrDelete = 3, kVlrSfx = 4 };

class CVeilorArchiv : public CFwComObjectRoot,
                      public CFwDispatchImpl<IVeilorArchiv, &IID_IVeilorArchiv>,
                      public CFwSupportErrorInfoImpl<&IID_IVeilorArchiv>,
                      public CCtlControl {
 public:
  explicit CVeilorArchiv(CFwComModule& module);
  ~CVeilorArchiv() override;
  void* GetInterface(REFIID iid) override;
  FW_COM_UNKNOWN()

  STDMETHODIMP Initialize(BSTR fileName) override;
  STDMETHODIMP EnumObjects(BSTR relFolder, VLR_ENUMOBJECTS flags, VARIANT* result) override;
  STDMETHODIMP Decrypt(LONG collection) override;
  STDMETHODIMP Encrypt(LONG collection) override;
  STDMETHODIMP Delete(LONG collection) override;
  STDMETHODIMP CreateSfx(LONG collection) override;
  STDMETHODIMP Decrypt2(LONG collection, UINT progressWindow) override;
  STDMETHODIMP IsValidArchivFolder(BSTR relFolder) override;
  STDMETHODIMP IsArchivFormatSupported(BSTR fileName) override;
  STDMETHODIMP InitFileNameCollection(LONG* handle, VARIANT* collection) override;

#define VLR_TEXT_PROPERTY(name, field)                                            \
  STDMETHODIMP get_##name(BSTR* v) override { return CtlPutBstr(v, field); }      \
  STDMETHODIMP put_##name(BSTR v) override {                                      \
    field = CtlAnsi(v);                                                           \
    return S_OK;                                                                  \
  }
#define VLR_NUMBER_PROPERTY(name, type, field)  \
  STDMETHODIMP get_##name(type* v) override {   \
    if (!v) return E_POINTER;                   \
    *v = static_cast<type>(field);              \
    return S_OK;                                \
  }                                             \
  STDMETHODIMP put_##name(type v) override {    \
    field = static_cast<long>(v);               \
    return S_OK;                                \
  }
  VLR_TEXT_PROPERTY(ArchivName, m_archivName)
  VLR_TEXT_PROPERTY(SourceFolder, m_sourceFolder)
  VLR_TEXT_PROPERTY(TargetFolder, m_targetFolder)
  VLR_TEXT_PROPERTY(RelativeFolder, m_relativeFolder)
  VLR_NUMBER_PROPERTY(CreateFolders, LONG, m_createFolders)
  VLR_NUMBER_PROPERTY(FileFormat, VLR_FILEFORMAT, m_fileFormat)
  VLR_NUMBER_PROPERTY(EncryptMethod, VLR_ENCRYPTMETHOD, m_encryptMethod)
  VLR_NUMBER_PROPERTY(EncryptHeader, LONG, m_encryptHeader)
  VLR_TEXT_PROPERTY(Password1, m_password1)
  VLR_TEXT_PROPERTY(Password2, m_password2)
  VLR_TEXT_PROPERTY(PasswordHeader, m_passwordHeader)
#undef VLR_TEXT_PROPERTY
#undef VLR_NUMBER_PROPERTY
  STDMETHODIMP get_UIParentWnd(UINT* v) override;
  STDMETHODIMP put_UIParentWnd(UINT v) override;
  STDMETHODIMP get_UIProgressDlg(LONG* v) override { return Flag(v, m_ui.m_progressDialog); }
  STDMETHODIMP put_UIProgressDlg(LONG v) override {
    m_ui.m_progressDialog = v != 0;
    return S_OK;
  }
  STDMETHODIMP get_UIConfirmDeleteDlg(LONG* v) override { return Flag(v, m_ui.m_confirmDelete); }
  STDMETHODIMP put_UIConfirmDeleteDlg(LONG v) override {
    m_ui.m_confirmDelete = v != 0;
    return S_OK;
  }
  STDMETHODIMP get_UIConfirmReplaceDlg(LONG* v) override { return Flag(v, m_confirmReplace); }
  STDMETHODIMP put_UIConfirmReplaceDlg(LONG v) override {
    m_confirmReplace = v != 0;
    return S_OK;
  }
  STDMETHODIMP get_VeilorArchivSfx(IDispatch** out) override;
  STDMETHODIMP get_VeilorStegano(IDispatch** out) override;

 private:
  static HRESULT Flag(LONG* out, bool on) {
    if (!out) return E_POINTER;
    *out = on ? 1 : 0;
    return S_OK;
  }
  HRESULT Result(UINT code) const;
  HRESULT Result(UINT code, const std::string& file) const;
  UINT RunVeilorOperation(int op, LONG collection);
  void FreeListing();

  std::string m_archivName, m_sourceFolder, m_targetFolder, m_relativeFolder;
  long m_createFolders = 1;
  long m_fileFormat = 0;
  long m_encryptMethod = 0;
  long m_encryptHeader = 0;
  std::string m_password1, m_password2, m_passwordHeader;
  bool m_confirmReplace = true;
  CVeilorArchivSfx* m_sfx;
  CVeilorArchivUI m_ui;
  CCtlListing m_listing;
  bool m_initialized = false;
};
