// CArchive: the framework's binary stream of values, strings and objects over a CFile.
// The stored form: numbers little-endian; a string as its length (one byte below 255, else
// 0xFF and a 16-bit length below 0xFFFE, else 0xFF 0xFFFF and a 32-bit length) and its bytes;
// counts as 16 bits (0xFFFF and 32 bits for larger ones); objects with class tags: 0 for null,
// 0xFFFF then schema, name length and name for a class met the first time, 0x8000 | index
// for a class met before, the index alone for an object met before (0x7FFF and 32 bits for
// indices from 0x7FFF on). Classes and objects share one index count from 1.
// Every read is bounded: damaged input ends in a CArchiveException.
#pragma once
#include <unordered_map>
#include <vector>

#include "framework/fw_file.h"

class FW_API CArchive {
 public:
  enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

  CArchive(CFile* file, UINT mode, int bufferSize = 4096, void* buffer = nullptr);
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  BOOL IsLoading() const { return (m_nMode & load) != 0; }
  BOOL IsStoring() const { return (m_nMode & load) == 0; }
  CFile* GetFile() const { return m_pFile; }

  UINT Read(void* buffer, UINT count);
  void Write(const void* buffer, UINT count);
  void Flush();
  void Close();
  void Abort();

  // Text lines: WriteString writes the text as it is; ReadString reads up to a line end
  // (dropped) and answers FALSE at the end of the file.
  void WriteString(LPCSTR text);
  BOOL ReadString(CString& text);

  void WriteCount(DWORD count);
  DWORD ReadCount();
  // Throws unless count elements of elementSize bytes can still be in the input.
  void CheckCount(DWORD count, UINT elementSize);

  void WriteObject(const CObject* object);
  CObject* ReadObject(const CRuntimeClass* requested);
  void WriteClass(const CRuntimeClass* cls);
  CRuntimeClass* ReadClass(const CRuntimeClass* requested = nullptr, UINT* schema = nullptr,
                           DWORD* objectTag = nullptr);
  void SerializeClass(const CRuntimeClass* cls);
  // The schema of the class whose object is being read (-1 once asked).
  UINT GetObjectSchema();
  void SetObjectSchema(UINT schema) { m_nObjectSchema = schema; }
  // Registers an object as read or written without storing it.
  void MapObject(const CObject* object);

  CArchive& operator<<(BYTE v) { return WriteValue(v); }
  CArchive& operator<<(WORD v) { return WriteValue(v); }
  CArchive& operator<<(LONG v) { return WriteValue(v); }
  CArchive& operator<<(DWORD v) { return WriteValue(v); }
#if defined(_WIN32)  // there LONG and DWORD are not int and unsigned
  CArchive& operator<<(int v) { return WriteValue(static_cast<LONG>(v)); }
  CArchive& operator<<(unsigned v) { return WriteValue(static_cast<DWORD>(v)); }
#endif
  CArchive& operator<<(short v) { return WriteValue(v); }
  CArchive& operator<<(char v) { return WriteValue(v); }
  CArchive& operator<<(float v) { return WriteValue(v); }
  CArchive& operator<<(double v) { return WriteValue(v); }
  CArchive& operator<<(LONGLONG v) { return WriteValue(v); }
  CArchive& operator<<(ULONGLONG v) { return WriteValue(v); }
  CArchive& operator<<(const CString& text);
  CArchive& operator<<(const CObject* object) {
    WriteObject(object);
    return *this;
  }

  CArchive& operator>>(BYTE& v) { return ReadValue(v); }
  CArchive& operator>>(WORD& v) { return ReadValue(v); }
  CArchive& operator>>(LONG& v) { return ReadValue(v); }
  CArchive& operator>>(DWORD& v) { return ReadValue(v); }
#if defined(_WIN32)
  CArchive& operator>>(int& v) {
    LONG l = 0;
    ReadValue(l);
    v = l;
    return *this;
  }
  CArchive& operator>>(unsigned& v) {
    DWORD d = 0;
    ReadValue(d);
    v = d;
    return *this;
  }
#endif
  CArchive& operator>>(short& v) { return ReadValue(v); }
  CArchive& operator>>(char& v) { return ReadValue(v); }
  CArchive& operator>>(float& v) { return ReadValue(v); }
  CArchive& operator>>(double& v) { return ReadValue(v); }
  CArchive& operator>>(LONGLONG& v) { return ReadValue(v); }
  CArchive& operator>>(ULONGLONG& v) { return ReadValue(v); }
  CArchive& operator>>(CString& text);
  CArchive& operator>>(CObject*& object) {
    object = ReadObject(nullptr);
    return *this;
  }

  CString m_strFileName;

 private:
  template <class T>
  CArchive& WriteValue(T v) {
    Write(&v, sizeof v);  // the machines are little-endian
    return *this;
  }
  template <class T>
  CArchive& ReadValue(T& v) {
    T value{};
    if (Read(&value, sizeof value) != sizeof value)
      AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
    v = value;
    return *this;
  }
  void FillBuffer();
  ULONGLONG Remaining() const;
  void WriteTag(DWORD index, WORD smallFlag);

  CFile* m_pFile;
  UINT m_nMode;
  BOOL m_bUserBuffer;
  int m_nBufSize;
  BYTE* m_lpBufStart;
  BYTE* m_lpBufCur;
  BYTE* m_lpBufMax;
  UINT m_nObjectSchema;
  int m_nDepth;
  DWORD m_nMapCount;
  std::unordered_map<const void*, DWORD> m_storeMap;
  struct LoadEntry {
    bool isClass;
    void* pointer;
  };
  std::vector<LoadEntry> m_loadMap;
};

// Writes and reads objects of a class declared with DECLARE_SERIAL.
inline CArchive& operator<<(CArchive& ar, const CObject& object) {
  ar.WriteObject(&object);
  return ar;
}
