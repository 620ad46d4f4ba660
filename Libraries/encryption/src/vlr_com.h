// Calls into the encryption control: failing results become a CVlrComError that the client's
// operations catch at their boundary, texts go over as BSTRs of the ANSI code page.
#pragma once
#include "framework/framework.h"

#include <oleauto.h>

struct CVlrComError {
  HRESULT hr;
  CString description;
};

// Throws the error for a failing result with the error information the callee left.
void VlrCheck(HRESULT hr);

// A BSTR made from ANSI text; a secret one is wiped before it is freed.
class CVlrBstr {
 public:
  explicit CVlrBstr(LPCSTR text, bool secret = false);
  CVlrBstr() = default;
  ~CVlrBstr() { Free(); }
  CVlrBstr(const CVlrBstr&) = delete;
  CVlrBstr& operator=(const CVlrBstr&) = delete;
  operator BSTR() const { return m_b; }
  BSTR* Out() {
    Free();
    return &m_b;
  }
  CString Ansi() const;
  void MarkSecret() { m_secret = true; }

 private:
  void Free();
  BSTR m_b = nullptr;
  bool m_secret = false;
};

// Wipes a text that held a secret.
void VlrWipe(CString& text);

// The message box text for an error, as the client shows it.
CString VlrComErrorText(const CVlrComError& error);
void VlrShowComError(const CVlrComError& error);
