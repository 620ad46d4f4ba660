// CFile over a system file handle, and CMemFile over a block of memory.
#pragma once
#include "framework/fw_except.h"
#include "framework/fw_object.h"
#include "framework/fw_string.h"

class FW_API CFile : public CObject {
  DECLARE_DYNAMIC(CFile)
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000
  };
  enum SeekPosition { begin = 0, current = 1, end = 2 };

  CFile();
  explicit CFile(HANDLE file);
  // Throws a CFileException when the file cannot be opened.
  CFile(LPCSTR fileName, UINT openFlags);
  ~CFile() override;

  virtual BOOL Open(LPCSTR fileName, UINT openFlags, CFileException* error = nullptr);
  virtual void Close();
  // Closes without throwing.
  virtual void Abort();
  virtual UINT Read(void* buffer, UINT count);
  virtual void Write(const void* buffer, UINT count);
  virtual ULONGLONG Seek(LONGLONG offset, UINT from);
  virtual ULONGLONG GetLength() const;
  virtual void SetLength(ULONGLONG length);
  virtual ULONGLONG GetPosition() const;
  virtual void Flush();
  void SeekToBegin() { Seek(0, begin); }
  ULONGLONG SeekToEnd() { return Seek(0, end); }
  CString GetFileName() const;
  CString GetFilePath() const { return m_strFileName; }
  HANDLE GetHandle() const { return m_hFile; }

  static const HANDLE hFileNull;
  HANDLE m_hFile;

 protected:
  BOOL m_bCloseOnDelete;
  CString m_strFileName;
};

class FW_API CMemFile : public CFile {
  DECLARE_DYNAMIC(CMemFile)
 public:
  explicit CMemFile(UINT growBytes = 1024);
  // Over a given block; with growBytes 0 the file cannot grow beyond it.
  CMemFile(BYTE* buffer, UINT size, UINT growBytes = 0);
  ~CMemFile() override;

  void Attach(BYTE* buffer, UINT size, UINT growBytes = 0);
  // Hands the block to the caller (free() releases it) and empties the file.
  BYTE* Detach();

  BOOL Open(LPCSTR, UINT, CFileException* = nullptr) override { return FALSE; }
  void Close() override;
  void Abort() override { Close(); }
  UINT Read(void* buffer, UINT count) override;
  void Write(const void* buffer, UINT count) override;
  ULONGLONG Seek(LONGLONG offset, UINT from) override;
  ULONGLONG GetLength() const override { return m_nFileSize; }
  void SetLength(ULONGLONG length) override;
  ULONGLONG GetPosition() const override { return m_nPosition; }
  void Flush() override {}

 protected:
  void GrowFile(ULONGLONG newSize);

  UINT m_nGrowBytes;
  ULONGLONG m_nPosition;
  ULONGLONG m_nBufferSize;
  ULONGLONG m_nFileSize;
  BYTE* m_lpBuffer;
  BOOL m_bAutoDelete;
};
