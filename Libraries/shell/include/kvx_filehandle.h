// CKvxFileHandle: the owner of one Win32 file handle, closed by the destructor. Each member
// forwards to the system function of the same purpose and returns its result.
#pragma once
#include "framework/fw_base.h"

class CKvxFileHandle {
 public:
  CKvxFileHandle();
  ~CKvxFileHandle();
  CKvxFileHandle(const CKvxFileHandle&) = delete;
  CKvxFileHandle& operator=(const CKvxFileHandle&) = delete;

  // Closes an open handle first; TRUE when the new one is valid.
  BOOL Create(LPCSTR path, DWORD disposition, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security);
  void Close();
  DWORD GetSize(DWORD* high);
  BOOL GetTime(FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
  BOOL SetTime(const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite);
  BOOL Read(void* buffer, DWORD toRead, DWORD* read, LPOVERLAPPED overlapped);
  BOOL Write(const void* buffer, DWORD toWrite, DWORD* written, LPOVERLAPPED overlapped);
  DWORD Seek(LONG distance, LONG* high, DWORD method);
  BOOL SetEndOfFile();
  HANDLE GetHandle();

 private:
  HANDLE m_hFile;
};
static_assert(sizeof(CKvxFileHandle) == sizeof(HANDLE));
