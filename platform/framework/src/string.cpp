// CString.
#include "framework/fw_string.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/fw_except.h"

namespace {

// Strings are shared across threads (a copy handed to a worker): the count changes atomically.
void AddRef(CStringData* data) { std::atomic_ref<long>(data->nRefs).fetch_add(1); }

// The shared empty string: a header with the marker count and one NUL behind it.
struct EmptyString {
  CStringData header{-1, 0, 0};
  char nul = '\0';
};
EmptyString g_empty;

void Drop(CStringData* data) {
  if (data == &g_empty.header) return;
  if (data->nRefs >= 0 && std::atomic_ref<long>(data->nRefs).fetch_sub(1) <= 1) std::free(data);
}

LPSTR EmptyData() { return g_empty.header.data(); }

int SafeLength(LPCSTR text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

}  // namespace

void CString::Init() { m_pchData = EmptyData(); }

void CString::AllocBuffer(int length) {
  if (length <= 0) {
    Init();
    return;
  }
  auto* data = static_cast<CStringData*>(std::malloc(sizeof(CStringData) + length + 1));
  if (!data) AfxThrowMemoryException();
  data->nRefs = 1;
  data->nDataLength = length;
  data->nAllocLength = length;
  data->data()[length] = '\0';
  m_pchData = data->data();
}

void CString::Release() {
  Drop(GetData());
  Init();
}

CString::CString() { Init(); }

CString::CString(const CString& other) {
  CStringData* data = other.GetData();
  if (data->nRefs >= 0 && data->nRefs != 0x7FFFFFFF) {  // shareable
    m_pchData = other.m_pchData;
    AddRef(data);
  } else if (data->nRefs < 0) {
    Init();
  } else {
    Init();
    AssignCopy(other.GetLength(), other.m_pchData);
  }
}

CString::CString(char ch, int count) {
  Init();
  if (count > 0) {
    AllocBuffer(count);
    std::memset(m_pchData, ch, count);
  }
}

CString::CString(LPCSTR text) {
  Init();
  const int n = SafeLength(text);
  if (n > 0) {
    AllocBuffer(n);
    std::memcpy(m_pchData, text, n);
  }
}

CString::CString(LPCSTR text, int length) {
  Init();
  if (text && length > 0) {
    AllocBuffer(length);
    std::memcpy(m_pchData, text, length);
  }
}

CString::CString(const unsigned char* text) : CString(reinterpret_cast<LPCSTR>(text)) {}

CString::CString(LPCWSTR text) {
  Init();
  *this = text;
}

CString::~CString() { Release(); }

void CString::Empty() {
  if (GetData()->nDataLength == 0) return;
  if (GetData()->nRefs >= 0) Release();
  else Init();
}

char CString::GetAt(int index) const {
  return index >= 0 && index < GetLength() ? m_pchData[index] : '\0';
}

void CString::SetAt(int index, char ch) {
  if (index < 0 || index >= GetLength()) return;
  CopyBeforeWrite();
  m_pchData[index] = ch;
}

void CString::CopyBeforeWrite() {
  CStringData* data = GetData();
  if (data->nRefs > 1) {
    // Copied before the share is given up: another owner may free it once it is.
    const int n = data->nDataLength;
    AllocBuffer(n);
    std::memcpy(m_pchData, data->data(), n + 1);
    Drop(data);
  }
}

void CString::AllocBeforeWrite(int length) {
  CStringData* data = GetData();
  if (data->nRefs > 1 || data->nRefs < 0 || length > data->nAllocLength) {
    Release();
    AllocBuffer(length);
  }
}

void CString::AssignCopy(int length, LPCSTR text) {
  if (length <= 0) {
    Empty();
    return;
  }
  // The source may lie inside this string's own data.
  if (text >= m_pchData && text <= m_pchData + GetLength()) {
    CString copy(text, length);
    *this = copy;
    return;
  }
  AllocBeforeWrite(length);
  std::memcpy(m_pchData, text, length);
  GetData()->nDataLength = length;
  m_pchData[length] = '\0';
}

const CString& CString::operator=(const CString& other) {
  if (m_pchData == other.m_pchData) return *this;
  CStringData* theirs = other.GetData();
  if (theirs->nRefs < 0) {
    Empty();
  } else if (theirs->nRefs == 0x7FFFFFFF || GetData()->nRefs == 0x7FFFFFFF) {
    AssignCopy(other.GetLength(), other.m_pchData);  // a locked buffer is not shared
  } else {
    Release();
    m_pchData = other.m_pchData;
    AddRef(theirs);
  }
  return *this;
}

const CString& CString::operator=(char ch) {
  AssignCopy(1, &ch);
  return *this;
}

const CString& CString::operator=(LPCSTR text) {
  AssignCopy(SafeLength(text), text);
  return *this;
}

const CString& CString::operator=(const unsigned char* text) {
  return *this = reinterpret_cast<LPCSTR>(text);
}

const CString& CString::operator=(LPCWSTR text) {
  if (!text || !*text) {
    Empty();
    return *this;
  }
  const int n = WideCharToMultiByte(0, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) {
    Empty();
    return *this;
  }
  LPSTR buffer = GetBuffer(n);
  WideCharToMultiByte(0, 0, text, -1, buffer, n, nullptr, nullptr);
  ReleaseBuffer();
  return *this;
}

CString CString::Concat(int lenA, LPCSTR a, int lenB, LPCSTR b) {
  CString result;
  const long long total = static_cast<long long>(lenA) + lenB;
  if (total > 0x7FFFFFF0) AfxThrowMemoryException();
  if (total > 0) {
    result.AllocBuffer(static_cast<int>(total));
    if (lenA) std::memcpy(result.m_pchData, a, lenA);
    if (lenB) std::memcpy(result.m_pchData + lenA, b, lenB);
  }
  return result;
}

void CString::ConcatInPlace(int length, LPCSTR text) {
  if (length <= 0) return;
  CStringData* data = GetData();
  if (data->nRefs > 1 || data->nRefs < 0 || data->nDataLength + length > data->nAllocLength) {
    *this = Concat(data->nDataLength, m_pchData, length, text);
  } else {
    std::memmove(m_pchData + data->nDataLength, text, length);
    data->nDataLength += length;
    m_pchData[data->nDataLength] = '\0';
  }
}

const CString& CString::operator+=(const CString& other) {
  const CString keep(other);  // other may be this string
  ConcatInPlace(keep.GetLength(), keep.m_pchData);
  return *this;
}

const CString& CString::operator+=(char ch) {
  ConcatInPlace(1, &ch);
  return *this;
}

const CString& CString::operator+=(LPCSTR text) {
  const CString keep(text);
  ConcatInPlace(keep.GetLength(), keep.m_pchData);
  return *this;
}

CString operator+(const CString& a, const CString& b) {
  return CString::Concat(a.GetLength(), a, b.GetLength(), b);
}
CString operator+(const CString& a, char ch) { return CString::Concat(a.GetLength(), a, 1, &ch); }
CString operator+(char ch, const CString& a) { return CString::Concat(1, &ch, a.GetLength(), a); }
CString operator+(const CString& a, LPCSTR b) {
  return CString::Concat(a.GetLength(), a, SafeLength(b), b);
}
CString operator+(LPCSTR a, const CString& b) {
  return CString::Concat(SafeLength(a), a, b.GetLength(), b);
}

int CString::Compare(LPCSTR text) const { return std::strcmp(m_pchData, text ? text : ""); }
int CString::CompareNoCase(LPCSTR text) const { return lstrcmpiA(m_pchData, text ? text : ""); }
int CString::Collate(LPCSTR text) const { return lstrcmpA(m_pchData, text ? text : ""); }
int CString::CollateNoCase(LPCSTR text) const { return lstrcmpiA(m_pchData, text ? text : ""); }

bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
bool operator==(const CString& a, LPCSTR b) { return a.Compare(b) == 0; }
bool operator==(LPCSTR a, const CString& b) { return b.Compare(a) == 0; }
bool operator!=(const CString& a, const CString& b) { return a.Compare(b) != 0; }
bool operator!=(const CString& a, LPCSTR b) { return a.Compare(b) != 0; }
bool operator!=(LPCSTR a, const CString& b) { return b.Compare(a) != 0; }
bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }

CString CString::Mid(int first) const { return Mid(first, GetLength() - first); }

CString CString::Mid(int first, int count) const {
  const int len = GetLength();
  first = std::clamp(first, 0, len);
  count = std::clamp(count, 0, len - first);
  if (first == 0 && count == len) return *this;
  return CString(m_pchData + first, count);
}

CString CString::Left(int count) const { return Mid(0, count); }

CString CString::Right(int count) const {
  const int len = GetLength();
  count = std::clamp(count, 0, len);
  return Mid(len - count, count);
}

CString CString::SpanIncluding(LPCSTR charSet) const {
  return Left(static_cast<int>(std::strspn(m_pchData, charSet)));
}

CString CString::SpanExcluding(LPCSTR charSet) const {
  return Left(static_cast<int>(std::strcspn(m_pchData, charSet)));
}

void CString::MakeUpper() {
  CopyBeforeWrite();
  if (GetLength()) CharUpperBuffA(m_pchData, GetLength());
}

void CString::MakeLower() {
  CopyBeforeWrite();
  if (GetLength()) CharLowerBuffA(m_pchData, GetLength());
}

void CString::MakeReverse() {
  CopyBeforeWrite();
  std::reverse(m_pchData, m_pchData + GetLength());
}

namespace {
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
}  // namespace

void CString::TrimRight() {
  int n = GetLength();
  while (n > 0 && IsBlank(m_pchData[n - 1])) --n;
  if (n != GetLength()) *this = Left(n);
}

void CString::TrimRight(char target) {
  int n = GetLength();
  while (n > 0 && m_pchData[n - 1] == target) --n;
  if (n != GetLength()) *this = Left(n);
}

void CString::TrimRight(LPCSTR targets) {
  int n = GetLength();
  while (n > 0 && std::strchr(targets, m_pchData[n - 1])) --n;
  if (n != GetLength()) *this = Left(n);
}

void CString::TrimLeft() {
  int i = 0;
  while (i < GetLength() && IsBlank(m_pchData[i])) ++i;
  if (i) *this = Mid(i);
}

void CString::TrimLeft(char target) {
  int i = 0;
  while (i < GetLength() && m_pchData[i] == target) ++i;
  if (i) *this = Mid(i);
}

void CString::TrimLeft(LPCSTR targets) {
  int i = 0;
  while (i < GetLength() && std::strchr(targets, m_pchData[i])) ++i;
  if (i) *this = Mid(i);
}

int CString::Replace(char oldCh, char newCh) {
  int count = 0;
  if (oldCh == newCh) return 0;
  for (int i = 0; i < GetLength(); ++i) {
    if (m_pchData[i] == oldCh) {
      if (!count) CopyBeforeWrite();
      m_pchData[i] = newCh;
      ++count;
    }
  }
  return count;
}

int CString::Replace(LPCSTR oldText, LPCSTR newText) {
  const int oldLen = SafeLength(oldText);
  if (oldLen == 0) return 0;
  CString result;
  int count = 0;
  LPCSTR p = m_pchData;
  for (;;) {
    LPCSTR hit = std::strstr(p, oldText);
    if (!hit) break;
    result += CString(p, static_cast<int>(hit - p));
    result += newText;
    p = hit + oldLen;
    ++count;
  }
  if (count) {
    result += p;
    *this = result;
  }
  return count;
}

int CString::Remove(char ch) {
  CopyBeforeWrite();
  int out = 0;
  const int len = GetLength();
  for (int i = 0; i < len; ++i)
    if (m_pchData[i] != ch) m_pchData[out++] = m_pchData[i];
  if (out != len) {
    m_pchData[out] = '\0';
    GetData()->nDataLength = out;
  }
  return len - out;
}

int CString::Insert(int index, char ch) { return Insert(index, CString(ch, 1)); }

int CString::Insert(int index, LPCSTR text) {
  index = std::clamp(index, 0, GetLength());
  const CString keep(text);
  *this = Left(index) + keep + Mid(index);
  return GetLength();
}

int CString::Delete(int index, int count) {
  const int len = GetLength();
  if (index < 0 || index >= len || count <= 0) return len;
  count = std::min(count, len - index);
  *this = Left(index) + Mid(index + count);
  return GetLength();
}

int CString::Find(char ch, int start) const {
  if (start < 0 || start >= GetLength()) return -1;
  LPCSTR hit = std::strchr(m_pchData + start, ch);
  return hit && ch ? static_cast<int>(hit - m_pchData) : -1;
}

int CString::Find(LPCSTR sub, int start) const {
  if (!sub || start < 0 || start > GetLength()) return -1;
  LPCSTR hit = std::strstr(m_pchData + start, sub);
  return hit ? static_cast<int>(hit - m_pchData) : -1;
}

int CString::ReverseFind(char ch) const {
  LPCSTR hit = std::strrchr(m_pchData, ch);
  return hit && ch ? static_cast<int>(hit - m_pchData) : -1;
}

int CString::FindOneOf(LPCSTR charSet) const {
  LPCSTR hit = std::strpbrk(m_pchData, charSet);
  return hit ? static_cast<int>(hit - m_pchData) : -1;
}

void CString::Format(LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CString::FormatV(LPCSTR format, va_list args) {
  va_list probe;
  va_copy(probe, args);
  const int n = std::vsnprintf(nullptr, 0, format, probe);
  va_end(probe);
  if (n <= 0) {
    Empty();
    return;
  }
  LPSTR buffer = GetBuffer(n);
  std::vsnprintf(buffer, n + 1, format, args);
  ReleaseBuffer(n);
}

LPSTR CString::GetBuffer(int minLength) {
  CStringData* data = GetData();
  if (data->nRefs > 1 || data->nRefs < 0 || minLength > data->nAllocLength) {
    const CString old(*this);
    const int oldLen = old.GetLength();
    Release();
    AllocBuffer(std::max(minLength, oldLen));
    std::memcpy(m_pchData, old.m_pchData, oldLen + 1);
    GetData()->nDataLength = oldLen;
  }
  return m_pchData;
}

LPSTR CString::GetBufferSetLength(int length) {
  GetBuffer(length);
  GetData()->nDataLength = std::max(length, 0);
  m_pchData[GetData()->nDataLength] = '\0';
  return m_pchData;
}

void CString::ReleaseBuffer(int newLength) {
  CStringData* data = GetData();
  if (data->nRefs < 0) return;
  if (data->nRefs == 0x7FFFFFFF) data->nRefs = 1;
  if (newLength < 0) newLength = static_cast<int>(strnlen(m_pchData, data->nAllocLength));
  newLength = std::min(newLength, data->nAllocLength);
  data->nDataLength = newLength;
  m_pchData[newLength] = '\0';
}

void CString::FreeExtra() {
  if (GetData()->nDataLength != GetData()->nAllocLength && GetData()->nRefs >= 0) {
    const CString copy(m_pchData, GetLength());
    *this = copy;
  }
}

LPSTR CString::LockBuffer() {
  LPSTR p = GetBuffer(0);
  if (GetData()->nRefs > 0) GetData()->nRefs = 0x7FFFFFFF;
  return p;
}

void CString::UnlockBuffer() {
  if (GetData()->nRefs == 0x7FFFFFFF) GetData()->nRefs = 1;
}

BOOL AfxExtractSubString(CString& out, LPCSTR full, int index, char sep) {
  out.Empty();
  if (!full) return FALSE;
  while (index-- > 0) {
    full = std::strchr(full, sep);
    if (!full) return FALSE;
    ++full;
  }
  LPCSTR end = std::strchr(full, sep);
  const int n = end ? static_cast<int>(end - full) : static_cast<int>(std::strlen(full));
  out = CString(full, n);
  return TRUE;
}
