#include "KvxComClient.h"

#include <cstdio>

CKvxComError::CKvxComError(HRESULT hr, const IID& iid, IErrorInfo* info) : m_hr(hr), m_iid(iid), m_pInfo(info) {
  if (m_pInfo) m_pInfo->AddRef();
}

CKvxComError::CKvxComError(const CKvxComError& other) : m_hr(other.m_hr), m_iid(other.m_iid), m_pInfo(other.m_pInfo) {
  if (m_pInfo) m_pInfo->AddRef();
}

CKvxComError& CKvxComError::operator=(const CKvxComError& other) {
  if (other.m_pInfo) other.m_pInfo->AddRef();
  if (m_pInfo) m_pInfo->Release();
  m_hr = other.m_hr;
  m_iid = other.m_iid;
  m_pInfo = other.m_pInfo;
  return *this;
}

CKvxComError::~CKvxComError() {
  if (m_pInfo) m_pInfo->Release();
}

CString CKvxComError::Description() const {
  if (!m_pInfo) return CString();
  BSTR text = nullptr;
  CString result;
  if (SUCCEEDED(m_pInfo->GetDescription(&text))) result = KvxAnsiFromBstr(text);
  ::SysFreeString(text);
  return result;
}

CString CKvxComError::ErrorMessage() const {
  CString text = Description();
  if (!text.IsEmpty()) return text;
  char* system = nullptr;
  const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, static_cast<DWORD>(m_hr), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                   reinterpret_cast<LPSTR>(&system), 0, nullptr);
  if (n > 0 && system) {
    text = system;
    ::LocalFree(system);
    const int length = text.GetLength();
    if (length >= 2 && text.Right(2) == "\r\n") text = text.Left(length - 2);
    else if (length >= 1 && text.Right(1) == "\n") text = text.Left(length - 1);
    return text;
  }
  if (system) ::LocalFree(system);
  char buffer[64];
  const auto code = static_cast<unsigned long>(m_hr);
  if (code >= 0x80040201UL && code <= 0x8004FFFFUL)
    std::snprintf(buffer, sizeof buffer, "IDispatch error #%d", static_cast<int>(code - 0x80040200UL));
  else
    std::snprintf(buffer, sizeof buffer, "Unknown error 0x%0lX", code);
  return buffer;
}

void KvxRaiseComError(HRESULT hr, const IID& iid) {
  IErrorInfo* info = nullptr;
  if (::GetErrorInfo(0, &info) != S_OK) info = nullptr;
  CKvxComError error(hr, iid, info);
  if (info) info->Release();
  throw error;
}

void KvxShowComError(const CKvxComError& error) { AfxMessageBox(error.ErrorMessage(), MB_OK, 0); }

CKvxBstr::CKvxBstr(LPCSTR text) : m_bstr(nullptr) {
  if (!text) text = "";
  const int n = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n > 0) {
    m_bstr = ::SysAllocStringLen(nullptr, static_cast<UINT>(n - 1));
    if (m_bstr) ::MultiByteToWideChar(CP_ACP, 0, text, -1, m_bstr, n);
  }
  if (!m_bstr) KvxRaiseComError(E_OUTOFMEMORY);
}

CString CKvxBstr::Ansi() const { return KvxAnsiFromBstr(m_bstr); }

CString KvxAnsiFromBstr(BSTR text) {
  if (!text) return CString();
  const int n = ::WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return CString();
  CString result;
  LPSTR buffer = result.GetBuffer(n);
  ::WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, n, nullptr, nullptr);
  result.ReleaseBuffer();
  return result;
}
