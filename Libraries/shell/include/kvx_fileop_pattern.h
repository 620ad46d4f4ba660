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
