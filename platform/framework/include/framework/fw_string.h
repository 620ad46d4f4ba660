// CString: a reference-counted ANSI string of one pointer. Copies share the data until one
// of them changes. Data made by any module of the process can be released by any other.
#pragma once
#include <cstdarg>

#include "framework/fw_base.h"

struct CStringData {
  long nRefs;  // -1: the shared empty string, never freed
  int nDataLength;
  int nAllocLength;
  char* data() { return reinterpret_cast<char*>(this + 1); }
};

class FW_API CString {
 public:
  CString();
  CString(const CString& other);
  CString(char ch, int count = 1);
  CString(LPCSTR text);
  CString(LPCSTR text, int length);
  CString(const unsigned char* text);
  CString(LPCWSTR text);
  ~CString();

  int GetLength() const { return GetData()->nDataLength; }
  BOOL IsEmpty() const { return GetData()->nDataLength == 0; }
  void Empty();
  char GetAt(int index) const;
  char operator[](int index) const { return GetAt(index); }
  void SetAt(int index, char ch);
  operator LPCSTR() const { return m_pchData; }

  const CString& operator=(const CString& other);
  const CString& operator=(char ch);
  const CString& operator=(LPCSTR text);
  const CString& operator=(const unsigned char* text);
  const CString& operator=(LPCWSTR text);
  const CString& operator+=(const CString& other);
  const CString& operator+=(char ch);
  const CString& operator+=(LPCSTR text);

  friend FW_API CString operator+(const CString& a, const CString& b);
  friend FW_API CString operator+(const CString& a, char ch);
  friend FW_API CString operator+(char ch, const CString& a);
  friend FW_API CString operator+(const CString& a, LPCSTR b);
  friend FW_API CString operator+(LPCSTR a, const CString& b);

  int Compare(LPCSTR text) const;
  int CompareNoCase(LPCSTR text) const;
  int Collate(LPCSTR text) const;
  int CollateNoCase(LPCSTR text) const;

  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Left(int count) const;
  CString Right(int count) const;
  CString SpanIncluding(LPCSTR charSet) const;
  CString SpanExcluding(LPCSTR charSet) const;

  void MakeUpper();
  void MakeLower();
  void MakeReverse();
  void TrimRight();
  void TrimRight(char target);
  void TrimRight(LPCSTR targets);
  void TrimLeft();
  void TrimLeft(char target);
  void TrimLeft(LPCSTR targets);

  int Replace(char oldCh, char newCh);
  int Replace(LPCSTR oldText, LPCSTR newText);
  int Remove(char ch);
  int Insert(int index, char ch);
  int Insert(int index, LPCSTR text);
  int Delete(int index, int count = 1);

  int Find(char ch) const { return Find(ch, 0); }
  int Find(char ch, int start) const;
  int Find(LPCSTR sub) const { return Find(sub, 0); }
  int Find(LPCSTR sub, int start) const;
  int ReverseFind(char ch) const;
  int FindOneOf(LPCSTR charSet) const;

  // printf forms; the result is cut at nothing (the buffer grows as needed).
  void Format(LPCSTR format, ...);
  void FormatV(LPCSTR format, va_list args);
#if defined(_WIN32)
  void Format(UINT formatId, ...);
  // "%1", "%2!d!" inserts (FormatMessage).
  void FormatMessage(LPCSTR format, ...);
  void FormatMessage(UINT formatId, ...);
  // The string resource of the framework's current resource search.
  BOOL LoadString(UINT id);
  BSTR AllocSysString() const;
  BSTR SetSysString(BSTR* target) const;
  void AnsiToOem();
  void OemToAnsi();
#endif

  // Direct access: GetBuffer makes the data this string's own with room for minLength
  // characters; ReleaseBuffer takes the new length (-1: up to the first NUL).
  LPSTR GetBuffer(int minLength);
  LPSTR GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);
  void FreeExtra();
  LPSTR LockBuffer();
  void UnlockBuffer();

 private:
  CStringData* GetData() const { return reinterpret_cast<CStringData*>(m_pchData) - 1; }
  void Init();
  void Release();
  void AllocBuffer(int length);
  void AssignCopy(int length, LPCSTR text);
  void ConcatInPlace(int length, LPCSTR text);
  void CopyBeforeWrite();
  void AllocBeforeWrite(int length);
  static CString Concat(int lenA, LPCSTR a, int lenB, LPCSTR b);

  LPSTR m_pchData;
};

FW_API bool operator==(const CString& a, const CString& b);
FW_API bool operator==(const CString& a, LPCSTR b);
FW_API bool operator==(LPCSTR a, const CString& b);
FW_API bool operator!=(const CString& a, const CString& b);
FW_API bool operator!=(const CString& a, LPCSTR b);
FW_API bool operator!=(LPCSTR a, const CString& b);
FW_API bool operator<(const CString& a, const CString& b);
FW_API bool operator>(const CString& a, const CString& b);
FW_API bool operator<=(const CString& a, const CString& b);
FW_API bool operator>=(const CString& a, const CString& b);

// The n-th part of a text split at a separator; FALSE when there are fewer parts.
FW_API BOOL AfxExtractSubString(CString& out, LPCSTR full, int index, char sep = '\n');
#if defined(_WIN32)
// The string resource with "%1" (and "%2") replaced.
FW_API void AfxFormatString1(CString& out, UINT id, LPCSTR insert1);
FW_API void AfxFormatString2(CString& out, UINT id, LPCSTR insert1, LPCSTR insert2);
#endif
