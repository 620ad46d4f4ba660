#include "KvxComClient.h"

#include "KvxFunctions.h"
#include "TvoUtil.h"

CString CKvxComError::ErrorMessage() const {
  if (!m_description.IsEmpty()) return m_description;
  CString text = KvxGetSystemErrorText(static_cast<DWORD>(m_hr));
  const int n = text.GetLength();
  if (n >= 2 && text[n - 2] == '\r' && text[n - 1] == '\n')
    text = text.Left(n - 2);
  else if (n >= 1 && text[n - 1] == '\n')
    text = text.Left(n - 1);
  if (!text.IsEmpty()) return text;
  const auto code = static_cast<unsigned long>(m_hr);
  if (code >= 0x80040201UL && code <= 0x8004FFFFUL)
    text.Format("IDispatch error #%d", static_cast<int>(code - 0x80040200UL));
  else
    text.Format("Unknown error 0x%0lX", code);
  return text;
}

void KvxRaiseComError(HRESULT hr, const IID& iid) {
  CString description;
  IErrorInfo* info = nullptr;
  if (::GetErrorInfo(0, &info) == S_OK && info) {
    BSTR text = nullptr;
    if (SUCCEEDED(info->GetDescription(&text))) description = KvxAnsiFromBstr(text);
    ::SysFreeString(text);
    info->Release();
  }
  throw CKvxComError(hr, iid, description);
}

void KvxThrowComError(HRESULT hr) { throw CKvxComError(hr); }

void KvxShowComError(const CKvxComError& error) { AfxMessageBox(error.ErrorMessage(), MB_OK, 0); }

CKvxBstr::CKvxBstr(LPCSTR text, bool secret) : m_secret(secret) {
  if (!text) text = "";
  const int n = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n > 0) {
    m_bstr = ::SysAllocStringLen(nullptr, static_cast<UINT>(n - 1));
    if (m_bstr) ::MultiByteToWideChar(CP_ACP, 0, text, -1, m_bstr, n);
  }
  if (!m_bstr) KvxThrowComError(E_OUTOFMEMORY);
}

void CKvxBstr::Free() {
  if (!m_bstr) return;
  if (m_secret) ::SecureZeroMemory(m_bstr, ::SysStringByteLen(m_bstr));
  ::SysFreeString(m_bstr);
  m_bstr = nullptr;
}

CString CKvxBstr::Ansi() const { return KvxAnsiFromBstr(m_bstr); }

CString KvxAnsiFromBstr(BSTR text) {
  CString out;
  const int length = text ? static_cast<int>(::SysStringLen(text)) : 0;
  if (length == 0) return out;
  const int n = ::WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return out;
  LPSTR buffer = out.GetBuffer(n);
  ::WideCharToMultiByte(CP_ACP, 0, text, length, buffer, n, nullptr, nullptr);
  out.ReleaseBuffer(n);
  return out;
}

namespace {

// The control file's full path below the Common Files folder.
BOOL CommonFilesPath(LPCSTR relative, char (&path)[kTvoMaxPath + 1]) {
  path[0] = '\0';
  if (!TvoRegReadString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", "CommonFilesDir", "",
                        path, kTvoMaxPath + 1) ||
      !path[0])
    return FALSE;
  return TvoPathAppend(path, relative);
}

}  // namespace

BOOL KvxRegisterControlFile(LPCSTR commonFilesPath) {
  char path[kTvoMaxPath + 1];
  if (!CommonFilesPath(commonFilesPath, path)) return FALSE;
  HMODULE module = ::LoadLibraryA(path);
  if (!module) return FALSE;
  using Register = HRESULT(STDAPICALLTYPE*)();
  if (auto reg = reinterpret_cast<Register>(reinterpret_cast<void*>(::GetProcAddress(module, "DllRegisterServer"))))
    reg();
  ::FreeLibrary(module);
  return TRUE;
}

void KvxCreateControl(LPCSTR progId, LPCSTR commonFilesPath, const IID& iid, void** object) {
  if (!object) KvxThrowComError(E_POINTER);
  *object = nullptr;
  const CKvxBstr name(progId);
  CLSID clsid = {};
  const HRESULT lookup = ::CLSIDFromString(name, &clsid);
  if (FAILED(lookup)) {
    if (!KvxRegisterControlFile(commonFilesPath)) KvxThrowComError(lookup);
    KvxCheck(::CLSIDFromString(name, &clsid));
  }
  CKvxComPtr<IClassFactory> factory;
  KvxCheck(::CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                              reinterpret_cast<void**>(&factory)));
  KvxCheck(factory->CreateInstance(nullptr, iid, object), IID_IClassFactory);
}
