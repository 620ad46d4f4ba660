// Stored forms of the FTP passwords: protected for the current user, and the older obscured
// forms that are still read.
#pragma once
#include "framework/framework_core.h"

constexpr BYTE kFtpSiteObscureByte = 0x1F;
constexpr BYTE kFtpFirewallObscureBytes[2] = {0x3C, 0x69};
// The older site form: characters and one terminating zero, at most this many bytes.
constexpr DWORD kFtpObscuredSiteMax = 254;

// A protected value: this mark, then the platform's protected block.
constexpr BYTE kFtpProtectedMark[4] = {0x00, 'K', 'v', 'P'};

// The protected value of a password; FALSE when the platform cannot protect it.
BOOL FtpProtectPassword(const CString& password, CByteArray& block);
// The password of a protected block; FALSE when the block is not one of this user's.
BOOL FtpUnprotectPassword(const BYTE* data, DWORD size, CString& password);
// A site password as stored in "Password2"/"FirewallPassword2": protected, or the older form.
CString FtpRecoverSitePassword(const BYTE* data, DWORD size);
// The older form of the default firewall password (a string value).
CString FtpRecoverFirewallPassword(const CString& stored);
