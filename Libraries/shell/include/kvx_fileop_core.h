// Target name patterns of copies and moves: a pattern such as "*.bak" becomes a name pattern
// and an extension pattern, which give each source name its target name. Window-free.
#pragma once
#include "framework/framework_core.h"

// Each part holds at most 259 characters and ends with "|" when shorter.
void KvxSplitTargetPattern(LPCSTR pattern, CString& namePattern, CString& extensionPattern);
// The name part of the path agrees with the patterns (case-sensitive).
BOOL KvxMatchTargetPattern(LPCSTR namePattern, LPCSTR extensionPattern, LPCSTR path);
// The target name of a source file name; a pattern "*.*" keeps the name.
CString KvxApplyTargetPattern(LPCSTR namePattern, LPCSTR extensionPattern, LPCSTR sourceName);
CString KvxTargetNameFor(LPCSTR pattern, LPCSTR sourceName);

// The remaining-time line: below 60 seconds the seconds rounded up to a multiple of 5 (at
// least 5); from 60 seconds whole minutes plus one unless the seconds are a multiple of 30.
DWORD KvxRemainingTimeValue(DWORD seconds, BOOL* minutes);
// The seconds left when handled of total bytes took elapsed milliseconds (0 when unknown).
DWORD KvxEstimateRemainingSeconds(ULONGLONG total, ULONGLONG handled, DWORD elapsedMs);
