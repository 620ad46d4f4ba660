// OLE data transfer: a data source that offers formats to the clipboard and to drags (cached
// or rendered when asked), a data object that reads what another program offers, and the
// drop source that steers a drag.
#pragma once
#include "framework/fw_wnd.h"

#include <ole2.h>

#include <vector>

// The effects a drop offers or makes (DROPEFFECT_COPY, _MOVE, _LINK).
typedef DWORD DROPEFFECT;

class COleDropSource;

// Reads an IDataObject: one from a drop, or the clipboard's.
class FW_API COleDataObject {
 public:
  COleDataObject();
  ~COleDataObject();
  COleDataObject(const COleDataObject&) = delete;
  COleDataObject& operator=(const COleDataObject&) = delete;

  void Attach(LPDATAOBJECT data, BOOL autoRelease = TRUE);
  LPDATAOBJECT Detach();
  void Release();
  // The clipboard's data object (OleGetClipboard).
  BOOL AttachClipboard();
  BOOL IsDataAvailable(CLIPFORMAT format, LPFORMATETC formatEtc = nullptr);
  // A global block of the format that now belongs to the caller, or null.
  HGLOBAL GetGlobalData(CLIPFORMAT format, LPFORMATETC formatEtc = nullptr);
  BOOL GetData(CLIPFORMAT format, LPSTGMEDIUM medium, LPFORMATETC formatEtc = nullptr);
  LPDATAOBJECT GetIDataObject(BOOL addRef);

  LPDATAOBJECT m_lpDataObject;
  BOOL m_bAutoRelease;
};

// The formats a program offers. The object is owned by its creator; the clipboard and a drag
// hold references to its IDataObject only while they use it (the destructor takes it off the
// clipboard when it is still there).
class FW_API COleDataSource : public CObject {
  DECLARE_DYNAMIC(COleDataSource)
 public:
  COleDataSource();
  ~COleDataSource() override;

  // The data object takes the block (freed by Empty or the destructor).
  void CacheGlobalData(CLIPFORMAT format, HGLOBAL global, LPFORMATETC formatEtc = nullptr);
  void CacheData(CLIPFORMAT format, LPSTGMEDIUM medium, LPFORMATETC formatEtc = nullptr);
  // The format is rendered by OnRenderData / OnRenderGlobalData when a reader asks for it.
  void DelayRenderData(CLIPFORMAT format, LPFORMATETC formatEtc = nullptr);
  // Forgets every format.
  void Empty();
  BOOL IsFormatOffered(CLIPFORMAT format) const;

  // Puts the data object on the clipboard.
  BOOL SetClipboard();
  // Takes it off again, leaving the rendered formats there, when it is still the clipboard's.
  void FlushClipboard();
  // Runs a drag of the offered formats; the effect of the drop, or DROPEFFECT_NONE.
  DROPEFFECT DoDragDrop(DWORD effects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
                        LPCRECT startRect = nullptr, COleDropSource* dropSource = nullptr);

  // IDataObject / IUnknown of this source (no reference added).
  LPUNKNOWN GetInterface(const IID* iid);
  LPDATAOBJECT GetDataObject() { return &m_xDataObject; }

  // Rendering a delayed format: the default hands a global-memory request to
  // OnRenderGlobalData.
  virtual BOOL OnRenderData(LPFORMATETC formatEtc, LPSTGMEDIUM medium);
  // *global is null: allocate and return the block; TRUE when rendered.
  virtual BOOL OnRenderGlobalData(LPFORMATETC formatEtc, HGLOBAL* global);
  // A reader sets data (the shell's drop-effect reports): the default keeps a copy of a
  // global block as a cached format.
  virtual BOOL OnSetData(LPFORMATETC formatEtc, LPSTGMEDIUM medium, BOOL release);

 private:
  struct Entry {
    FORMATETC fmt;
    STGMEDIUM medium;  // tymed TYMED_NULL while delayed
    BOOL delayed;
  };
  Entry* Find(const FORMATETC* fmt, BOOL forGet);
  void Remove(CLIPFORMAT format);
  static void FillFormat(FORMATETC* out, CLIPFORMAT format, LPFORMATETC given, DWORD tymed);

  struct FW_API XDataObject : IDataObject {
    COleDataSource* owner;
    LONG refs;
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP GetData(FORMATETC* fmt, STGMEDIUM* medium) override;
    STDMETHODIMP GetDataHere(FORMATETC* fmt, STGMEDIUM* medium) override;
    STDMETHODIMP QueryGetData(FORMATETC* fmt) override;
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override;
    STDMETHODIMP SetData(FORMATETC* fmt, STGMEDIUM* medium, BOOL release) override;
    STDMETHODIMP EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override;
    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override;
    STDMETHODIMP DUnadvise(DWORD) override;
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override;
  };
  XDataObject m_xDataObject;
  std::vector<Entry> m_entries;
};

// Steers a drag: when it ends and which cursor shows.
class FW_API COleDropSource : public CObject {
  DECLARE_DYNAMIC(COleDropSource)
 public:
  COleDropSource();
  ~COleDropSource() override;

  // Escape cancels; releasing the button that started the drag drops; pressing the other one
  // cancels.
  virtual SCODE QueryContinueDrag(BOOL escapePressed, DWORD keyState);
  // The system's cursors once the drag has started.
  virtual SCODE GiveFeedback(DROPEFFECT dropEffect);
  // Called before the drag: FALSE leaves it out. The default marks the drag as started.
  virtual BOOL OnBeginDrag(CWnd* window);

  LPDROPSOURCE GetDropSource() { return &m_xDropSource; }

  BOOL m_bDragStarted;
  DWORD m_dwButtonDrop;    // MK_LBUTTON or MK_RBUTTON: the button whose release drops
  DWORD m_dwButtonCancel;  // the other one

 private:
  struct FW_API XDropSource : IDropSource {
    COleDropSource* owner;
    LONG refs;
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP QueryContinueDrag(BOOL escapePressed, DWORD keyState) override;
    STDMETHODIMP GiveFeedback(DWORD effect) override;
  };
  XDropSource m_xDropSource;
};
