// FILETIME (100 ns since 1601, UTC), local time and DOS date/time.
#pragma once
#include "platform/win_types.h"

namespace win {

void GetSystemTimeAsFileTime(FILETIME* out);
void GetSystemTime(SYSTEMTIME* out);
void GetLocalTime(SYSTEMTIME* out);
DWORD GetTickCount();
BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local);
BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc);
BOOL FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st);
BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft);
BOOL FileTimeToDosDateTime(const FILETIME* ft, WORD* dosDate, WORD* dosTime);
BOOL DosDateTimeToFileTime(WORD dosDate, WORD dosTime, FILETIME* ft);
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);

}  // namespace win
