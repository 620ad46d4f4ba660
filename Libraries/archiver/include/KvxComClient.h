// The client side of the controls: interface pointers that release themselves, texts to and
// from BSTRs, and the COM error that an operation raises at its first failing call and shows in
// one message box at its boundary. The front ends of all three controls use them.
#pragma once
#include "framework/framework.h"

#include <oaidl.h>
#include <ole2.h>

class CKvxComError {
 public:
  CKvxComError(HRESULT hr, const IID& iid, IErrorInfo* info);
  CKvxComError(const CKvxComError& other);
  CKvxComError& operator=(const CKvxComError& other);
  ~CKvxComError();

  HRESULT Error() const { return m_hr; }
  const IID& Iid() const { return m_iid; }
  // The control's description of the error; empty when it left none.
  CString Description() const;
  // The text the error box shows: the description, else the system's text for the HRESULT,
  // else "IDispatch error #%d" (0x80040201..0x8004FFFF) or "Unknown error 0x%0lX".
  CString ErrorMessage() const;

 private:
  HRESULT m_hr;
  IID m_iid;
  IErrorInfo* m_pInfo;
};

// Raises the error of a failed call with the error information the callee left on the thread.
[[noreturn]] void KvxRaiseComError(HRESULT hr, const IID& iid = IID_NULL);
inline HRESULT KvxCheck(HRESULT hr, const IID& iid = IID_NULL) {
  if (FAILED(hr)) KvxRaiseComError(hr, iid);
  return hr;
}
// The error box: the error's text in the framework's message box, MB_OK.
void KvxShowComError(const CKvxComError& error);

// A BSTR made from an ANSI text (E_OUTOFMEMORY raised when that fails), freed at the end.
class CKvxBstr {
 public:
  explicit CKvxBstr(LPCSTR text);
  CKvxBstr() : m_bstr(nullptr) {}
  ~CKvxBstr() { ::SysFreeString(m_bstr); }
  CKvxBstr(const CKvxBstr&) = delete;
  CKvxBstr& operator=(const CKvxBstr&) = delete;
  operator BSTR() const { return m_bstr; }
  BSTR* operator&() {
    ::SysFreeString(m_bstr);
    m_bstr = nullptr;
    return &m_bstr;
  }
  CString Ansi() const;

 private:
  BSTR m_bstr;
};
CString KvxAnsiFromBstr(BSTR text);

// An interface pointer that holds one reference. Calls through a null pointer raise E_POINTER.
template <class T>
class CKvxComPtr {
 public:
  CKvxComPtr() : m_p(nullptr) {}
  ~CKvxComPtr() { Release(); }
  CKvxComPtr(const CKvxComPtr& other) : m_p(other.m_p) {
    if (m_p) m_p->AddRef();
  }
  CKvxComPtr& operator=(const CKvxComPtr& other) {
    if (other.m_p) other.m_p->AddRef();
    Release();
    m_p = other.m_p;
    return *this;
  }
  void Release() {
    if (m_p) m_p->Release();
    m_p = nullptr;
  }
  T* operator->() const {
    if (!m_p) KvxRaiseComError(E_POINTER);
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
    if (!object) KvxRaiseComError(E_POINTER);
    const HRESULT hr = object->QueryInterface(iid, reinterpret_cast<void**>(&m_p));
    if (FAILED(hr)) {
      m_p = nullptr;
      if (hr != E_NOINTERFACE) KvxRaiseComError(hr, iid);
    }
  }

 private:
  T* m_p;
};
