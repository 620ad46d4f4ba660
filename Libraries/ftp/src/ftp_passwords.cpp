#include "ftp_passwords.h"

#include <windows.h>
#include <wincrypt.h>

#include <cstring>

BOOL FtpProtectPassword(const CString& password, CByteArray& block) {
  block.SetSize(0);
  DATA_BLOB in{static_cast<DWORD>(password.GetLength()),
               reinterpret_cast<BYTE*>(const_cast<char*>(static_cast<LPCSTR>(password)))};
  DATA_BLOB out{0, nullptr};
  if (!::CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return FALSE;
  block.SetSize(sizeof kFtpProtectedMark + out.cbData);
  std::memcpy(block.GetData(), kFtpProtectedMark, sizeof kFtpProtectedMark);
  std::memcpy(block.GetData() + sizeof kFtpProtectedMark, out.pbData, out.cbData);
  ::LocalFree(out.pbData);
  return TRUE;
}

BOOL FtpUnprotectPassword(const BYTE* data, DWORD size, CString& password) {
  password.Empty();
  if (!data || size <= sizeof kFtpProtectedMark ||
      std::memcmp(data, kFtpProtectedMark, sizeof kFtpProtectedMark) != 0)
    return FALSE;
  DATA_BLOB in{size - static_cast<DWORD>(sizeof kFtpProtectedMark), const_cast<BYTE*>(data) + sizeof kFtpProtectedMark};
  DATA_BLOB out{0, nullptr};
  if (!::CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return FALSE;
  password = CString(reinterpret_cast<LPCSTR>(out.pbData), static_cast<int>(out.cbData));
  ::SecureZeroMemory(out.pbData, out.cbData);
  ::LocalFree(out.pbData);
  return TRUE;
}

CString FtpRecoverSitePassword(const BYTE* data, DWORD size) {
  CString password;
  if (!data) return password;
  // An older value starting with its zero holds the empty password, so the mark is unambiguous.
  if (size >= sizeof kFtpProtectedMark && std::memcmp(data, kFtpProtectedMark, sizeof kFtpProtectedMark) == 0)
    return FtpUnprotectPassword(data, size, password) ? password : CString();
  if (size < 1 || size > kFtpObscuredSiteMax) return CString();
  for (DWORD i = 0; i < size; ++i) {
    if (data[i] == 0) return password;  // the terminating zero, not combined
    password += static_cast<char>(data[i] ^ kFtpSiteObscureByte);
  }
  return CString();  // no terminator: not a stored password
}

CString FtpRecoverFirewallPassword(const CString& stored) {
  CString password;
  for (int i = 0; i < stored.GetLength(); ++i)
    password += static_cast<char>(stored[i] ^ kFtpFirewallObscureBytes[0] ^ kFtpFirewallObscureBytes[1]);
  return password;
}
