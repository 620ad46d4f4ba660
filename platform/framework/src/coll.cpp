// Run-time classes and stored forms of the collections.
#include "framework/fw_archive.h"
#include "framework/fw_coll.h"

#include <type_traits>

IMPLEMENT_SERIAL(CByteArray, CObject, 0)
IMPLEMENT_SERIAL(CWordArray, CObject, 0)
IMPLEMENT_SERIAL(CDWordArray, CObject, 0)
IMPLEMENT_SERIAL(CStringArray, CObject, 0)
IMPLEMENT_SERIAL(CObArray, CObject, 0)
IMPLEMENT_DYNAMIC(CUIntArray, CObject)
IMPLEMENT_DYNAMIC(CPtrArray, CObject)
IMPLEMENT_SERIAL(CStringList, CObject, 0)
IMPLEMENT_SERIAL(CObList, CObject, 0)
IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_DYNAMIC(CMapPtrToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapWordToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapStringToPtr, CObject)
IMPLEMENT_SERIAL(CMapStringToOb, CObject, 0)
IMPLEMENT_SERIAL(CMapStringToString, CObject, 0)

namespace {

// Arrays of numbers: the count, then the elements' bytes.
template <class Array>
void SerializeNumbers(Array& array, CArchive& ar) {
  using T = std::remove_reference_t<decltype(array.ElementAt(0))>;
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD>(array.GetSize()));
    if (array.GetSize()) ar.Write(array.GetData(), static_cast<UINT>(array.GetSize() * sizeof(T)));
    return;
  }
  const DWORD count = ar.ReadCount();
  ar.CheckCount(count, sizeof(T));
  array.SetSize(count);
  if (count && ar.Read(array.GetData(), static_cast<UINT>(count * sizeof(T))) != count * sizeof(T))
    AfxThrowArchiveException(CArchiveException::endOfFile);
}

}  // namespace

void CByteArray::Serialize(CArchive& ar) { SerializeNumbers(*this, ar); }
void CWordArray::Serialize(CArchive& ar) { SerializeNumbers(*this, ar); }
void CDWordArray::Serialize(CArchive& ar) { SerializeNumbers(*this, ar); }

void CStringArray::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD>(GetSize()));
    for (INT_PTR i = 0; i < GetSize(); ++i) ar << m_data[i];
    return;
  }
  const DWORD count = ar.ReadCount();
  ar.CheckCount(count, 1);  // each string has at least its length byte
  SetSize(count);
  for (DWORD i = 0; i < count; ++i) ar >> m_data[i];
}

void CObArray::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD>(GetSize()));
    for (INT_PTR i = 0; i < GetSize(); ++i) ar << m_data[i];
    return;
  }
  const DWORD count = ar.ReadCount();
  ar.CheckCount(count, 2);  // each object has at least its tag
  SetSize(count);
  for (DWORD i = 0; i < count; ++i) ar >> m_data[i];
}

void CStringList::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD>(GetCount()));
    for (POSITION pos = GetHeadPosition(); pos;) ar << GetNext(pos);
    return;
  }
  DWORD count = ar.ReadCount();
  ar.CheckCount(count, 1);
  while (count--) {
    CString text;
    ar >> text;
    AddTail(text);
  }
}

void CObList::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD>(GetCount()));
    for (POSITION pos = GetHeadPosition(); pos;) ar << GetNext(pos);
    return;
  }
  DWORD count = ar.ReadCount();
  ar.CheckCount(count, 2);
  while (count--) {
    CObject* object = nullptr;
    ar >> object;
    AddTail(object);
  }
}

void CMapStringToString::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD>(GetCount()));
    CString key;
    CString value;
    for (POSITION pos = GetStartPosition(); pos;) {
      GetNextAssoc(pos, key, value);
      ar << key << value;
    }
    return;
  }
  DWORD count = ar.ReadCount();
  ar.CheckCount(count, 2);
  while (count--) {
    CString key;
    CString value;
    ar >> key >> value;
    SetAt(key, value);
  }
}

void CMapStringToOb::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD>(GetCount()));
    CString key;
    CObject* value = nullptr;
    for (POSITION pos = GetStartPosition(); pos;) {
      GetNextAssoc(pos, key, value);
      ar << key << value;
    }
    return;
  }
  DWORD count = ar.ReadCount();
  ar.CheckCount(count, 3);
  while (count--) {
    CString key;
    CObject* value = nullptr;
    ar >> key >> value;
    SetAt(key, value);
  }
}
