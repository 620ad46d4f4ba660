// CKvxFileHandle: a thin owner of one file handle.
#include "kvx_filehandle.h"

CKvxFileHandle::CKvxFileHandle() : m_hFile(INVALID_HANDLE_VALUE) {}

CKvxFileHandle::~CKvxFileHandle() { Close(); }

BOOL CKvxFileHandle::Create(LPCSTR path, DWORD disposition, DWORD access, DWORD share,
                            LPSECURITY_ATTRIBUTES security) {
  Close();
  m_hFile = ::CreateFileA(path, access, share, security, disposition, 0, nullptr);
  return m_hFile != INVALID_HANDLE_VALUE;
}

void CKvxFileHandle::Close() {
  if (m_hFile != INVALID_HANDLE_VALUE) ::CloseHandle(m_hFile);
  m_hFile = INVALID_HANDLE_VALUE;
}

DWORD CKvxFileHandle::GetSize(DWORD* high) { return ::GetFileSize(m_hFile, high); }

BOOL CKvxFileHandle::GetTime(FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
  return ::GetFileTime(m_hFile, creation, lastAccess, lastWrite);
}

BOOL CKvxFileHandle::SetTime(const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite) {
  return ::SetFileTime(m_hFile, creation, lastAccess, lastWrite);
}

BOOL CKvxFileHandle::Read(void* buffer, DWORD toRead, DWORD* read, LPOVERLAPPED overlapped) {
  return ::ReadFile(m_hFile, buffer, toRead, read, overlapped);
}

BOOL CKvxFileHandle::Write(const void* buffer, DWORD toWrite, DWORD* written, LPOVERLAPPED overlapped) {
  return ::WriteFile(m_hFile, buffer, toWrite, written, overlapped);
}

DWORD CKvxFileHandle::Seek(LONG distance, LONG* high, DWORD method) {
  return ::SetFilePointer(m_hFile, distance, high, method);
}

BOOL CKvxFileHandle::SetEndOfFile() { return ::SetEndOfFile(m_hFile); }

HANDLE CKvxFileHandle::GetHandle() { return m_hFile; }
