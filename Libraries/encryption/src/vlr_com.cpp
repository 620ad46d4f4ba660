// COM plumbing of the encryption front end's client.
#include "vlr_com.h"

#include "KvxFunctions.h"

void VlrCheck(HRESULT hr) {
  if (SUCCEEDED(hr)) return;
  CVlrComError error{hr, CString()};
  IErrorInfo* info = nullptr;
  if (::GetErrorInfo(0, &info) == S_OK && info) {
    BSTR text = nullptr;
    if (SUCCEEDED(info->GetDescription(&text)) && text) {
      CVlrBstr held;
      *held.Out() = text;
      error.description = held.Ansi();
    }
    info->Release();
  }
  throw error;
}

CVlrBstr::CVlrBstr(LPCSTR text, bool secret) : m_secret(secret) {
  const char* source = text ? text : "";
  const int n = ::MultiByteToWideChar(CP_ACP, 0, source, -1, nullptr, 0);
  if (n > 0) {
    m_b = ::SysAllocStringLen(nullptr, static_cast<UINT>(n - 1));
    if (m_b) ::MultiByteToWideChar(CP_ACP, 0, source, -1, m_b, n);
  }
  if (!m_b) throw CVlrComError{E_OUTOFMEMORY, CString()};
}

void CVlrBstr::Free() {
  if (!m_b) return;
  if (m_secret) ::SecureZeroMemory(m_b, ::SysStringByteLen(m_b));
  ::SysFreeString(m_b);
  m_b = nullptr;
}

CString CVlrBstr::Ansi() const {
  CString out;
  if (!m_b) return out;
  const int length = static_cast<int>(::SysStringLen(m_b));
  if (length == 0) return out;
  const int n = ::WideCharToMultiByte(CP_ACP, 0, m_b, length, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return out;
  LPSTR buffer = out.GetBuffer(n);
  ::WideCharToMultiByte(CP_ACP, 0, m_b, length, buffer, n, nullptr, nullptr);
  out.ReleaseBuffer(n);
  return out;
}

void VlrWipe(CString& text) {
  const int n = text.GetLength();
  if (n > 0) ::SecureZeroMemory(text.GetBuffer(n), static_cast<size_t>(n));
  text.ReleaseBuffer(0);
}

CString VlrComErrorText(const CVlrComError& error) {
  if (!error.description.IsEmpty()) return error.description;
  CString text = KvxGetSystemErrorText(static_cast<DWORD>(error.hr));
  const int n = text.GetLength();
  if (n >= 2 && text[n - 2] == '\r' && text[n - 1] == '\n')
    text = text.Left(n - 2);
  else if (n >= 1 && text[n - 1] == '\n')
    text = text.Left(n - 1);
  if (!text.IsEmpty()) return text;
  const DWORD code = static_cast<DWORD>(error.hr);
  if (code >= 0x80040201u && code <= 0x8004FFFFu)
    text.Format("IDispatch error #%d", static_cast<int>(code - 0x80040200u));
  else
    text.Format("Unknown error 0x%0lX", static_cast<unsigned long>(code));
  return text;
}

void VlrShowComError(const CVlrComError& error) { AfxMessageBox(VlrComErrorText(error), MB_OK); }
