// The archiver control: lists, extracts, compresses, deletes, tests, comments, repairs and
// turns into self-extractors the archives of every format the engines read.
#pragma once
#include <functional>

#include "ctl_control.h"
#include "kmp_loader.h"
#include "kmp_objects.h"

// Operation codes of the worker.
enum KmpArchiveOp { kKmpCompress = 1, kKmpExtract = 2, kKmpDelete = 3, kKmpSfx = 4, kKmpTest = 5 };

class CKompraArchiv : public CFwComObjectRoot,
                      public CFwDispatchImpl<IKompraArchiv3, &IID_IKompraArchiv3>,
                      public CFwSupportErrorInfoImpl<&IID_IKompraArchiv3>,
                      public CCtlControl {
 public:
  explicit CKompraArchiv(CFwComModule& module);
  ~CKompraArchiv() override;
  void* GetInterface(REFIID iid) override;
  FW_COM_UNKNOWN()

  STDMETHODIMP Initialize(BSTR fileName) override;
  STDMETHODIMP EnumObjects(BSTR relFolder, KMP3_ENUMOBJECTS flags, VARIANT* result) override;
  STDMETHODIMP Extract(LONG collection) override;
  STDMETHODIMP Extract2(LONG collection, UINT progressWindow) override;
  STDMETHODIMP Compress(LONG collection) override;
  STDMETHODIMP Delete(LONG collection) override;
  STDMETHODIMP CreateSfx(LONG collection) override;
  STDMETHODIMP CreateSfx2(BSTR fileName) override;
  STDMETHODIMP CreateFolder(BSTR folder) override;
  STDMETHODIMP SetFileComment(LONG collection, BSTR comment) override;
  STDMETHODIMP SetMainComment(BSTR comment) override;
  STDMETHODIMP AddDamageShieldrix() override;
  STDMETHODIMP StripDamageShieldrix() override;
  STDMETHODIMP BuildUnDamagedArchiv(BSTR repairedName, LONG filesGood, LONG filesBad) override;
  STDMETHODIMP Test() override;
  STDMETHODIMP IsValidArchivFolder(BSTR relFolder) override;
  STDMETHODIMP IsArchivFormatSupported(BSTR fileName, LONG testAll, LONG readInfo, KMP3_FILEFORMAT* format) override;
  STDMETHODIMP InitFileNameCollection(LONG* handle, VARIANT* collection) override;
  STDMETHODIMP get_KompraArchivSfx(IDispatch** out) override { return Hand(m_sfx, out); }
  STDMETHODIMP get_KompraArchivUI(IDispatch** out) override { return Hand(m_ui, out); }
  STDMETHODIMP get_KompraArchivOptions(IDispatch** out) override { return Hand(m_options, out); }
  STDMETHODIMP get_KompraArchivInfo(IDispatch** out) override { return Hand(m_info, out); }
  STDMETHODIMP ExtractArchiv(LONG archives, LONG masks) override;
  STDMETHODIMP IsArchivFormatSupported2(BSTR fileName, LONG testAll, LONG readInfo, KMP3_FILEFORMAT2* format) override;

 private:
  template <class T>
  static HRESULT Hand(T* object, IDispatch** out) {
    if (!out) return E_POINTER;
    return object->InternalQueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
  }
  HRESULT Result(UINT code) const;
  // The worker operations.
  UINT RunArchiveOperation(int op, LONG collection);
  UINT Job(int op, CKmpEngineLoader& loader, FileMaskList& masks, bool create, const SfxParams& sfx);
  // A synchronous operation on the archive: a loader, the engine's work, the loader gone.
  UINT Synchronous(bool detect, const std::function<UINT(CKmpEngineLoader&)>& work);
  // The names of a collection as engine masks; folders with "*.*". With a source folder the
  // sizes of the files are added to the total.
  void BuildMasks(CKmpEngineLoader& loader, const std::vector<CtlFileName>& names, FileMaskList& masks,
                  const std::string* sourceFolder, std::uint64_t& total);
  void ResetAfterFailure();
  bool Initialized() const { return m_initialized; }

  CKompraArchivSfx* m_sfx;
  CKompraArchivUI* m_ui;
  CKompraArchivOptions* m_options;
  CKompraArchivInfo* m_info;
  CCtlListing m_listing;
  bool m_initialized = false;
};
