// CArchive.
#include "framework/fw_archive.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr WORD kNullTag = 0;
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
constexpr WORD kBigObjectTag = 0x7FFF;
constexpr DWORD kBigClassTag = 0x80000000u;
// Objects inside objects: deeper nesting is damage, not data.
constexpr int kMaxDepth = 256;

}  // namespace

CArchive::CArchive(CFile* file, UINT mode, int bufferSize, void* buffer)
    : m_pFile(file), m_nMode(mode), m_bUserBuffer(buffer != nullptr),
      m_nBufSize(std::max(bufferSize, 128)), m_nObjectSchema(static_cast<UINT>(-1)), m_nDepth(0),
      m_nMapCount(1) {
  if (buffer) {
    m_lpBufStart = static_cast<BYTE*>(buffer);
  } else {
    m_lpBufStart = static_cast<BYTE*>(std::malloc(m_nBufSize));
    if (!m_lpBufStart) AfxThrowMemoryException();
  }
  m_lpBufCur = m_lpBufStart;
  // A loading archive starts empty; a storing one has its whole buffer free.
  m_lpBufMax = IsLoading() ? m_lpBufStart : m_lpBufStart + m_nBufSize;
  m_loadMap.push_back({false, nullptr});  // index 0: the null object
}

CArchive::~CArchive() {
  if (m_pFile && IsStoring() && !(m_nMode & bNoFlushOnDelete)) {
    try {
      Flush();
    } catch (CException* e) {
      e->Delete();
    }
  }
  if (!m_bUserBuffer) std::free(m_lpBufStart);
}

void CArchive::Close() {
  Flush();
  m_pFile = nullptr;
}

void CArchive::Abort() { m_pFile = nullptr; }

void CArchive::Flush() {
  if (!m_pFile) return;
  if (IsStoring()) {
    if (m_lpBufCur != m_lpBufStart)
      m_pFile->Write(m_lpBufStart, static_cast<UINT>(m_lpBufCur - m_lpBufStart));
    m_lpBufCur = m_lpBufStart;
  } else if (m_lpBufCur != m_lpBufMax) {
    // Give back what was read ahead.
    m_pFile->Seek(-(m_lpBufMax - m_lpBufCur), CFile::current);
    m_lpBufCur = m_lpBufMax = m_lpBufStart;
  }
}

void CArchive::FillBuffer() {
  const std::size_t left = m_lpBufMax - m_lpBufCur;
  if (left) std::memmove(m_lpBufStart, m_lpBufCur, left);
  m_lpBufCur = m_lpBufStart;
  m_lpBufMax = m_lpBufStart + left;
  if (m_pFile) {
    const UINT n = m_pFile->Read(m_lpBufMax, static_cast<UINT>(m_nBufSize - left));
    m_lpBufMax += n;
  }
}

UINT CArchive::Read(void* buffer, UINT count) {
  if (!IsLoading()) AfxThrowArchiveException(CArchiveException::writeOnly, m_strFileName);
  auto* out = static_cast<BYTE*>(buffer);
  UINT done = 0;
  while (done < count) {
    if (m_lpBufCur == m_lpBufMax) {
      FillBuffer();
      if (m_lpBufCur == m_lpBufMax) break;
    }
    const UINT n = std::min<UINT>(count - done, static_cast<UINT>(m_lpBufMax - m_lpBufCur));
    std::memcpy(out + done, m_lpBufCur, n);
    m_lpBufCur += n;
    done += n;
  }
  return done;
}

void CArchive::Write(const void* buffer, UINT count) {
  if (!IsStoring()) AfxThrowArchiveException(CArchiveException::readOnly, m_strFileName);
  if (!m_pFile) AfxThrowArchiveException(CArchiveException::generic, m_strFileName);
  const auto* in = static_cast<const BYTE*>(buffer);
  while (count) {
    if (m_lpBufCur == m_lpBufMax) Flush();
    const UINT n = std::min<UINT>(count, static_cast<UINT>(m_lpBufMax - m_lpBufCur));
    std::memcpy(m_lpBufCur, in, n);
    m_lpBufCur += n;
    in += n;
    count -= n;
  }
}

ULONGLONG CArchive::Remaining() const {
  ULONGLONG left = static_cast<ULONGLONG>(m_lpBufMax - m_lpBufCur);
  if (!m_pFile) return left;
  try {
    const ULONGLONG length = m_pFile->GetLength();
    const ULONGLONG position = m_pFile->GetPosition();
    if (length > position) left += length - position;
  } catch (CException* e) {
    e->Delete();  // a stream without a length: nothing to check against
    return std::numeric_limits<ULONGLONG>::max();
  }
  return left;
}

void CArchive::CheckCount(DWORD count, UINT elementSize) {
  if (static_cast<ULONGLONG>(count) * elementSize > Remaining())
    AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
}

void CArchive::WriteString(LPCSTR text) {
  if (text) Write(text, static_cast<UINT>(std::strlen(text)));
}

BOOL CArchive::ReadString(CString& text) {
  text.Empty();
  BYTE c = 0;
  bool any = false;
  while (Read(&c, 1) == 1) {
    any = true;
    if (c == '\n') break;
    if (c == '\r') continue;
    text += static_cast<char>(c);
  }
  return any ? TRUE : FALSE;
}

void CArchive::WriteCount(DWORD count) {
  if (count < 0xFFFF) {
    *this << static_cast<WORD>(count);
  } else {
    *this << static_cast<WORD>(0xFFFF) << count;
  }
}

DWORD CArchive::ReadCount() {
  WORD small = 0;
  *this >> small;
  if (small != 0xFFFF) return small;
  DWORD count = 0;
  *this >> count;
  return count;
}

CArchive& CArchive::operator<<(const CString& text) {
  const DWORD n = static_cast<DWORD>(text.GetLength());
  if (n < 0xFF) {
    *this << static_cast<BYTE>(n);
  } else if (n < 0xFFFE) {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(n);
  } else {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << n;
  }
  Write(static_cast<LPCSTR>(text), n);
  return *this;
}

CArchive& CArchive::operator>>(CString& text) {
  bool wide = false;
  DWORD n = 0;
  BYTE b = 0;
  *this >> b;
  n = b;
  if (b == 0xFF) {
    WORD w = 0;
    *this >> w;
    if (w == 0xFFFE) {  // a wide string follows, with a length of its own
      wide = true;
      *this >> b;
      n = b;
      if (b == 0xFF) {
        *this >> w;
        n = w;
        if (w == 0xFFFF) *this >> n;
      }
    } else if (w == 0xFFFF) {
      *this >> n;
    } else {
      n = w;
    }
  }
  const UINT unit = wide ? 2 : 1;
  CheckCount(n, unit);
  if (n > 0x7FFFFFF0u / unit) AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
  if (!wide) {
    LPSTR buffer = text.GetBufferSetLength(static_cast<int>(n));
    if (Read(buffer, n) != n) {
      text.Empty();
      AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
    }
    text.ReleaseBuffer(static_cast<int>(n));
    return *this;
  }
  std::vector<WCHAR> chars(n + 1, 0);
  if (Read(chars.data(), n * 2) != n * 2)
    AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
  text = chars.data();
  return *this;
}

void CArchive::WriteTag(DWORD index, WORD smallFlag) {
  if (index < kBigObjectTag) {
    *this << static_cast<WORD>(smallFlag | index);
  } else {
    *this << kBigObjectTag << (index | (smallFlag ? kBigClassTag : 0));
  }
}

void CArchive::WriteClass(const CRuntimeClass* cls) {
  if (!IsStoring()) AfxThrowArchiveException(CArchiveException::readOnly, m_strFileName);
  if (cls->m_wSchema == 0xFFFF) AfxThrowNotSupportedException();  // not serialisable
  const auto it = m_storeMap.find(cls);
  if (it != m_storeMap.end()) {
    WriteTag(it->second, kClassTag);
    return;
  }
  *this << kNewClassTag;
  cls->Store(*this);
  m_storeMap[cls] = m_nMapCount++;
}

void CArchive::SerializeClass(const CRuntimeClass* cls) {
  if (IsStoring()) WriteClass(cls);
  else ReadClass(cls, &m_nObjectSchema);
}

void CArchive::MapObject(const CObject* object) {
  if (IsStoring()) {
    if (object && m_storeMap.find(object) == m_storeMap.end()) m_storeMap[object] = m_nMapCount++;
  } else {
    m_loadMap.push_back({false, const_cast<CObject*>(object)});
  }
}

void CArchive::WriteObject(const CObject* object) {
  if (!IsStoring()) AfxThrowArchiveException(CArchiveException::readOnly, m_strFileName);
  if (!object) {
    *this << kNullTag;
    return;
  }
  const auto it = m_storeMap.find(object);
  if (it != m_storeMap.end()) {
    WriteTag(it->second, 0);
    return;
  }
  WriteClass(object->GetRuntimeClass());
  m_storeMap[object] = m_nMapCount++;
  if (++m_nDepth > kMaxDepth) {
    m_nDepth = 0;
    AfxThrowArchiveException(CArchiveException::generic, m_strFileName);
  }
  const_cast<CObject*>(object)->Serialize(*this);
  --m_nDepth;
}

CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* requested, UINT* schema,
                                   DWORD* objectTag) {
  if (!IsLoading()) AfxThrowArchiveException(CArchiveException::writeOnly, m_strFileName);
  WORD tag = 0;
  *this >> tag;
  DWORD index = 0;
  bool isClass = false;
  if (tag == kNewClassTag) {
    UINT stored = 0;
    CRuntimeClass* cls = CRuntimeClass::Load(*this, &stored);
    if (!cls) AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
    if (cls->m_wSchema & VERSIONABLE_SCHEMA) {
      if (schema) *schema = stored;
    } else {
      if (stored != (cls->m_wSchema & 0xFFFF))
        AfxThrowArchiveException(CArchiveException::badSchema, m_strFileName);
      if (schema) *schema = stored;
    }
    m_loadMap.push_back({true, cls});
    ++m_nMapCount;
    if (requested && !cls->IsDerivedFrom(requested))
      AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
    return cls;
  }
  if (tag == kBigObjectTag) {
    DWORD big = 0;
    *this >> big;
    isClass = (big & kBigClassTag) != 0;
    index = big & ~kBigClassTag;
  } else {
    isClass = (tag & kClassTag) != 0;
    index = tag & ~kClassTag;
  }
  if (!isClass) {
    // An object (or null): no class is read.
    if (objectTag) *objectTag = index;
    return nullptr;
  }
  if (index == 0 || index >= m_loadMap.size() || !m_loadMap[index].isClass)
    AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
  auto* cls = static_cast<CRuntimeClass*>(m_loadMap[index].pointer);
  if (schema) *schema = cls->m_wSchema & 0xFFFF;
  if (requested && !cls->IsDerivedFrom(requested))
    AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
  return cls;
}

CObject* CArchive::ReadObject(const CRuntimeClass* requested) {
  UINT schema = 0;
  DWORD objectTag = 0;
  CRuntimeClass* cls = ReadClass(requested, &schema, &objectTag);
  if (!cls) {
    if (objectTag >= m_loadMap.size() || m_loadMap[objectTag].isClass)
      AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
    auto* object = static_cast<CObject*>(m_loadMap[objectTag].pointer);
    if (object && requested && !object->IsKindOf(requested))
      AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
    return object;
  }
  CObject* object = cls->CreateObject();
  if (!object) AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
  m_loadMap.push_back({false, object});
  ++m_nMapCount;
  if (++m_nDepth > kMaxDepth) {
    m_nDepth = 0;
    m_loadMap.back().pointer = nullptr;
    delete object;
    AfxThrowArchiveException(CArchiveException::generic, m_strFileName);
  }
  const UINT saved = m_nObjectSchema;
  m_nObjectSchema = schema;
  try {
    object->Serialize(*this);
  } catch (...) {
    // The half-read object is not handed out; the map forgets it.
    for (auto& entry : m_loadMap)
      if (entry.pointer == object) entry.pointer = nullptr;
    delete object;
    m_nObjectSchema = saved;
    --m_nDepth;
    throw;
  }
  m_nObjectSchema = saved;
  --m_nDepth;
  return object;
}

UINT CArchive::GetObjectSchema() {
  const UINT schema = m_nObjectSchema;
  m_nObjectSchema = static_cast<UINT>(-1);
  return schema;
}
