// CFile and CMemFile.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "framework/fw_file.h"

#if !defined(_WIN32)
using namespace win;
#endif

IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CMemFile, CFile)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace {

[[noreturn]] void ThrowOsError(DWORD error, const CString& name) {
  AfxThrowFileException(CFileException::OsErrorToException(static_cast<LONG>(error)),
                        static_cast<LONG>(error), name);
}

}  // namespace

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

CFile::CFile(HANDLE file) : m_hFile(file), m_bCloseOnDelete(FALSE) {}

CFile::CFile(LPCSTR fileName, UINT openFlags) : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {
  CFileException error;
  if (!Open(fileName, openFlags, &error))
    AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

CFile::~CFile() {
  if (m_hFile != hFileNull && m_bCloseOnDelete) Abort();
}

BOOL CFile::Open(LPCSTR fileName, UINT openFlags, CFileException* error) {
  m_bCloseOnDelete = FALSE;
  m_hFile = hFileNull;
  m_strFileName = fileName;
  DWORD access = 0;
  switch (openFlags & 3) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default: access = GENERIC_READ; break;
  }
  DWORD share = 0;
  switch (openFlags & 0x70) {
    case shareCompat:
    case shareExclusive: share = 0; break;
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: break;
  }
  DWORD disposition = OPEN_EXISTING;
  if (openFlags & modeCreate) disposition = (openFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
  HANDLE h = CreateFileA(fileName, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    if (error) {
      const DWORD os = GetLastError();
      error->m_lOsError = static_cast<LONG>(os);
      error->m_cause = CFileException::OsErrorToException(static_cast<LONG>(os));
      error->m_strFileName = fileName;
    }
    return FALSE;
  }
  m_hFile = h;
  m_bCloseOnDelete = TRUE;
  return TRUE;
}

void CFile::Close() {
  BOOL ok = TRUE;
  if (m_hFile != hFileNull) ok = CloseHandle(m_hFile);
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
  if (!ok) ThrowOsError(GetLastError(), m_strFileName);
}

void CFile::Abort() {
  if (m_hFile != hFileNull) CloseHandle(m_hFile);
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
}

UINT CFile::Read(void* buffer, UINT count) {
  if (count == 0) return 0;
  DWORD done = 0;
  if (!ReadFile(m_hFile, buffer, count, &done, nullptr)) ThrowOsError(GetLastError(), m_strFileName);
  return done;
}

void CFile::Write(const void* buffer, UINT count) {
  if (count == 0) return;
  DWORD done = 0;
  if (!WriteFile(m_hFile, buffer, count, &done, nullptr))
    ThrowOsError(GetLastError(), m_strFileName);
  if (done != count) AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  LARGE_INTEGER result;
  result.QuadPart = 0;
  if (!SetFilePointerEx(m_hFile, distance, &result, from))
    ThrowOsError(GetLastError(), m_strFileName);
  return static_cast<ULONGLONG>(result.QuadPart);
}

ULONGLONG CFile::GetPosition() const {
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  LARGE_INTEGER result;
  result.QuadPart = 0;
  if (!SetFilePointerEx(m_hFile, zero, &result, FILE_CURRENT))
    ThrowOsError(GetLastError(), m_strFileName);
  return static_cast<ULONGLONG>(result.QuadPart);
}

ULONGLONG CFile::GetLength() const {
  LARGE_INTEGER size;
  size.QuadPart = 0;
  if (!GetFileSizeEx(m_hFile, &size)) ThrowOsError(GetLastError(), m_strFileName);
  return static_cast<ULONGLONG>(size.QuadPart);
}

void CFile::SetLength(ULONGLONG length) {
  Seek(static_cast<LONGLONG>(length), begin);
  if (!SetEndOfFile(m_hFile)) ThrowOsError(GetLastError(), m_strFileName);
}

void CFile::Flush() {
  if (m_hFile != hFileNull && !FlushFileBuffers(m_hFile)) ThrowOsError(GetLastError(), m_strFileName);
}

CString CFile::GetFileName() const {
  const int slash = std::max(m_strFileName.ReverseFind('\\'), m_strFileName.ReverseFind('/'));
  return slash < 0 ? m_strFileName : m_strFileName.Mid(slash + 1);
}

CMemFile::CMemFile(UINT growBytes)
    : m_nGrowBytes(growBytes), m_nPosition(0), m_nBufferSize(0), m_nFileSize(0),
      m_lpBuffer(nullptr), m_bAutoDelete(TRUE) {}

CMemFile::CMemFile(BYTE* buffer, UINT size, UINT growBytes) : CMemFile(growBytes) {
  Attach(buffer, size, growBytes);
}

CMemFile::~CMemFile() { Close(); }

void CMemFile::Attach(BYTE* buffer, UINT size, UINT growBytes) {
  Close();
  m_nGrowBytes = growBytes;
  m_nPosition = 0;
  m_nBufferSize = size;
  m_nFileSize = growBytes == 0 ? size : 0;
  m_lpBuffer = buffer;
  m_bAutoDelete = FALSE;
}

BYTE* CMemFile::Detach() {
  BYTE* block = m_lpBuffer;
  m_lpBuffer = nullptr;
  m_nFileSize = m_nBufferSize = m_nPosition = 0;
  return block;
}

void CMemFile::Close() {
  if (m_lpBuffer && m_bAutoDelete) std::free(m_lpBuffer);
  m_lpBuffer = nullptr;
  m_nFileSize = m_nBufferSize = m_nPosition = 0;
}

void CMemFile::GrowFile(ULONGLONG newSize) {
  if (newSize <= m_nBufferSize) return;
  if (m_nGrowBytes == 0) AfxThrowMemoryException();  // a fixed block
  ULONGLONG size = m_nBufferSize;
  while (size < newSize) size += m_nGrowBytes;
  if (size > 0x7FFFFFFF) AfxThrowMemoryException();
  auto* block = static_cast<BYTE*>(std::realloc(m_lpBuffer, static_cast<std::size_t>(size)));
  if (!block) AfxThrowMemoryException();
  m_lpBuffer = block;
  m_nBufferSize = size;
  m_bAutoDelete = TRUE;
}

UINT CMemFile::Read(void* buffer, UINT count) {
  if (m_nPosition >= m_nFileSize || count == 0) return 0;
  const ULONGLONG n = std::min<ULONGLONG>(count, m_nFileSize - m_nPosition);
  std::memcpy(buffer, m_lpBuffer + m_nPosition, static_cast<std::size_t>(n));
  m_nPosition += n;
  return static_cast<UINT>(n);
}

void CMemFile::Write(const void* buffer, UINT count) {
  if (count == 0) return;
  const ULONGLONG end = m_nPosition + count;
  if (end > m_nBufferSize) GrowFile(end);
  std::memcpy(m_lpBuffer + m_nPosition, buffer, count);
  m_nPosition = end;
  if (m_nPosition > m_nFileSize) m_nFileSize = m_nPosition;
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from) {
  LONGLONG base = 0;
  if (from == current) base = static_cast<LONGLONG>(m_nPosition);
  else if (from == end) base = static_cast<LONGLONG>(m_nFileSize);
  const LONGLONG target = base + offset;
  if (target < 0) AfxThrowFileException(CFileException::badSeek);
  m_nPosition = static_cast<ULONGLONG>(target);
  return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG length) {
  if (length > m_nBufferSize) GrowFile(length);
  if (m_nPosition > length) m_nPosition = length;
  m_nFileSize = length;
}
