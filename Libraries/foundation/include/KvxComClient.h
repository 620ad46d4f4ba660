// The client side of the controls, shared by every front end of the library: creating a control
// (registering its file from the Common Files folder when its ProgID is unknown), interface
// pointers that release themselves, texts to and from BSTRs, and the COM error that an operation
// raises at its first failing call and shows in one message box at its boundary.
#pragma once
#include "framework/framework.h"

#include <oaidl.h>
#include <ole2.h>

class CKvxComError {
 public:
  explicit CKvxComError(HRESULT hr, const IID& iid = IID_NULL, LPCSTR description = nullptr)
      : m_hr(hr), m_iid(iid), m_description(description ? description : "") {}

  HRESULT Error() const { return m_hr; }
  const IID& Iid() const { return m_iid; }
  // The callee's description of the error; empty when it left none.
  const CString& Description() const { return m_description; }
  // The text the error box shows: the description, else the system's text for the HRESULT
  // (one trailing line break removed), else "IDispatch error #%d" (0x80040201..0x8004FFFF)
  // or "Unknown error 0x%0lX".
  CString ErrorMessage() const;

 private:
  HRESULT m_hr;
  IID m_iid;
  CString m_description;
};

// Raises the error of a failed call with the description the callee left on the thread.
[[noreturn]] void KvxRaiseComError(HRESULT hr, const IID& iid = IID_NULL);
// Raises an error of the client's own (a null pointer, a failed conversion): no description.
[[noreturn]] void KvxThrowComError(HRESULT hr);
inline HRESULT KvxCheck(HRESULT hr, const IID& iid = IID_NULL) {
  if (FAILED(hr)) KvxRaiseComError(hr, iid);
  return hr;
}
// The error box: the error's text in the framework's message box, MB_OK, no icon.
void KvxShowComError(const CKvxComError& error);

// Runs an operation; a raised COM error is shown in the error box and gives FALSE.
template <class F>
BOOL KvxComGuard(F operation) {
  try {
    return operation();
  } catch (const CKvxComError& error) {
    KvxShowComError(error);
    return FALSE;
  }
}

// The parent for a control's dialogs when no window of the caller is given: the foreground
// window while it is one of this program's, else none (a window of another program would be
// disabled by the control's modal progress and questions and tie the two programs' input).
inline HWND KvxForegroundParent() {
  HWND window = ::GetForegroundWindow();
  DWORD process = 0;
  if (window) ::GetWindowThreadProcessId(window, &process);
  return process == ::GetCurrentProcessId() ? window : nullptr;
}

// A BSTR made from an ANSI text (E_OUTOFMEMORY raised when that fails), freed at the end; a
// secret one is wiped first.
class CKvxBstr {
 public:
  explicit CKvxBstr(LPCSTR text, bool secret = false);
  CKvxBstr() = default;
  ~CKvxBstr() { Free(); }
  CKvxBstr(const CKvxBstr&) = delete;
  CKvxBstr& operator=(const CKvxBstr&) = delete;
  operator BSTR() const { return m_bstr; }
  // For an out argument: frees the text held so far.
  BSTR* Out() {
    Free();
    return &m_bstr;
  }
  BSTR* operator&() { return Out(); }
  void MarkSecret() { m_secret = true; }
  CString Ansi() const;

 private:
  void Free();
  BSTR m_bstr = nullptr;
  bool m_secret = false;
};
CString KvxAnsiFromBstr(BSTR text);

// An interface pointer that holds one reference (the interface may be only declared here).
// Calls through a null pointer raise E_POINTER.
template <class T>
class CKvxComPtr {
 public:
  CKvxComPtr() = default;
  ~CKvxComPtr() { Release(); }
  CKvxComPtr(const CKvxComPtr& other) : m_p(other.m_p) {
    if (m_p) Unknown(m_p)->AddRef();
  }
  CKvxComPtr& operator=(const CKvxComPtr& other) {
    if (other.m_p) Unknown(other.m_p)->AddRef();
    Release();
    m_p = other.m_p;
    return *this;
  }
  void Release() {
    if (m_p) Unknown(m_p)->Release();
    m_p = nullptr;
  }
  T* operator->() const {
    if (!m_p) KvxThrowComError(E_POINTER);
    return m_p;
  }
  T** operator&() {
    Release();
    return &m_p;
  }
  T* Get() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }
  // Asks the object for T: E_NOINTERFACE leaves the pointer null, other failures raise.
  void QueryFrom(IUnknown* object, const IID& iid) {
    Release();
    if (!object) KvxThrowComError(E_POINTER);
    const HRESULT hr = object->QueryInterface(iid, reinterpret_cast<void**>(&m_p));
    if (FAILED(hr)) {
      m_p = nullptr;
      if (hr != E_NOINTERFACE) KvxRaiseComError(hr, iid);
    }
  }

 private:
  static IUnknown* Unknown(T* p) { return reinterpret_cast<IUnknown*>(p); }
  T* m_p = nullptr;
};

// A VARIANT that is cleared at the end.
class CKvxVariant {
 public:
  CKvxVariant() { ::VariantInit(&m_v); }
  ~CKvxVariant() { ::VariantClear(&m_v); }
  CKvxVariant(const CKvxVariant&) = delete;
  CKvxVariant& operator=(const CKvxVariant&) = delete;
  VARIANT* operator&() { return &m_v; }
  // The object it holds; null when it holds no object.
  IDispatch* Dispatch() const { return m_v.vt == VT_DISPATCH ? m_v.pdispVal : nullptr; }

 private:
  VARIANT m_v;
};

// Calls each(item) with every object of a control's collection (given as the VARIANT the control
// returned; one without an object is an empty collection). Entries that are no object are passed
// over; a failed call raises.
template <class Collection, class Item, class F>
void KvxForEachItem(const CKvxVariant& collection, const IID& collectionIid, const IID& itemIid, F each) {
  IDispatch* object = collection.Dispatch();
  if (!object) return;
  CKvxComPtr<Collection> items;
  KvxCheck(object->QueryInterface(collectionIid, reinterpret_cast<void**>(&items)));
  long count = 0;
  KvxCheck(items->get_Count(&count));
  for (long i = 1; i <= count; ++i) {
    CKvxVariant entry;
    KvxCheck(items->get_Item(i, &entry));
    IDispatch* entryObject = entry.Dispatch();
    if (!entryObject) continue;
    CKvxComPtr<Item> item;
    KvxCheck(entryObject->QueryInterface(itemIid, reinterpret_cast<void**>(&item)));
    each(item);
  }
}

// Loads the control file below the Common Files folder (such as "Tarvoni\KompraX 3\KompraX3.dll")
// and calls its DllRegisterServer when it has one. FALSE when the folder cannot be read or the
// file cannot be loaded.
BOOL KvxRegisterControlFile(LPCSTR commonFilesPath);
// Creates the in-process control of a ProgID and asks it for iid. An unknown ProgID has the
// control file registered and is looked up once more; when that cannot help, the error raised
// carries the HRESULT of the failed lookup.
void KvxCreateControl(LPCSTR progId, LPCSTR commonFilesPath, const IID& iid, void** object);
