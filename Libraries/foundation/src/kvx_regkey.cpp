// CKvxRegKey.
#include "KvxRegKey.h"

#include <cstdlib>
#include <cstring>

#include "TvoUtil.h"

namespace {

REGSAM AccessOf(BOOL writable) {
  return writable ? KEY_ALL_ACCESS : (KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY);
}

}  // namespace

CKvxRegKey::CKvxRegKey(HKEY root, BOOL writable)
    : m_lLastError(0), m_dwLastType(0), m_dwLastSize(0), m_hKey(root), m_bWritable(writable) {}

CKvxRegKey::~CKvxRegKey() { Close(); }

BOOL CKvxRegKey::Open(LPCSTR subkey) {
  HKEY opened = nullptr;
  m_lLastError = ::RegOpenKeyExA(m_hKey, subkey, 0, AccessOf(m_bWritable), &opened);
  Reset(0, 0);
  if (m_lLastError != ERROR_SUCCESS) {
    m_strPath.Empty();
    return FALSE;
  }
  // A key this object opened before goes; a root or the caller's key (no path) stays open.
  if (!m_strPath.IsEmpty() && m_hKey) ::RegCloseKey(m_hKey);
  m_hKey = opened;
  m_strPath = subkey;
  return TRUE;
}

BOOL CKvxRegKey::Create(LPCSTR subkey) {
  if (!m_bWritable) return FALSE;
  HKEY created = nullptr;
  m_lLastError = ::RegCreateKeyExA(m_hKey, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_ALL_ACCESS, nullptr, &created, nullptr);
  Reset(0, 0);
  if (m_lLastError != ERROR_SUCCESS) return FALSE;
  m_hKey = created;
  return TRUE;
}

void CKvxRegKey::Close() {
  // The predefined roots are the caller's: an object made on a root that opened nothing
  // leaves it open.
  static const HKEY kRoots[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE,
                                HKEY_USERS, HKEY_PERFORMANCE_DATA, HKEY_CURRENT_CONFIG, HKEY_DYN_DATA};
  bool root = false;
  for (HKEY r : kRoots) root = root || r == m_hKey;
  if (m_hKey && !root) ::RegCloseKey(m_hKey);
  m_hKey = nullptr;
  m_strPath.Empty();
}

BOOL CKvxRegKey::KeyExists(LPCSTR subkey) {
  HKEY opened = nullptr;
  m_lLastError = ::RegOpenKeyExA(m_hKey, subkey, 0, AccessOf(m_bWritable), &opened);
  Reset(0, 0);
  if (m_lLastError != ERROR_SUCCESS) return FALSE;
  ::RegCloseKey(opened);
  return TRUE;
}

BOOL CKvxRegKey::ValueExists(LPCSTR value) {
  DWORD type = 0;
  DWORD size = 0;
  m_lLastError = ::RegQueryValueExA(m_hKey, value, nullptr, &type, nullptr, &size);
  Reset(0, 0);
  return m_lLastError == ERROR_SUCCESS;
}

BOOL CKvxRegKey::Enum(CStringArray& names, bool keys) {
  char name[1024];
  for (DWORD index = 0;; ++index) {
    DWORD length = sizeof name;
    const LONG r = keys ? ::RegEnumKeyExA(m_hKey, index, name, &length, nullptr, nullptr, nullptr, nullptr)
                        : ::RegEnumValueA(m_hKey, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (r != ERROR_SUCCESS) {
      m_lLastError = r;
      // Nothing at all: FALSE only when there is none; another first failure answers TRUE.
      if (index == 0) return r == ERROR_NO_MORE_ITEMS ? FALSE : TRUE;
      return TRUE;
    }
    names.Add(CString(name, static_cast<int>(length < sizeof name ? length : sizeof name - 1)));
  }
}

BOOL CKvxRegKey::EnumKeys(CStringArray& names) { return Enum(names, true); }
BOOL CKvxRegKey::EnumValues(CStringArray& names) { return Enum(names, false); }

BOOL CKvxRegKey::DeleteValue(LPCSTR value) {
  if (!m_bWritable) return FALSE;
  m_lLastError = ::RegDeleteValueA(m_hKey, value);
  Reset(0, 0);
  return m_lLastError == ERROR_SUCCESS;
}

BOOL CKvxRegKey::DeleteKey(HKEY parent, LPCSTR path) {
  if (!m_bWritable) return FALSE;
  HKEY key = nullptr;
  m_lLastError = ::RegOpenKeyExA(parent, path, 0, KEY_ALL_ACCESS, &key);
  if (m_lLastError != ERROR_SUCCESS) return FALSE;
  DWORD subkeys = 0;
  DWORD longest = 0;
  m_lLastError = ::RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, &longest, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr);
  if (m_lLastError != ERROR_SUCCESS) {
    ::RegCloseKey(key);
    return FALSE;
  }
  // Depth first: the first subkey again and again until none is left.
  const CString base(path);
  for (DWORD left = subkeys; left > 0; --left) {
    CString name;
    LPSTR buffer = name.GetBuffer(static_cast<int>(longest) + 1);
    m_lLastError = ::RegEnumKeyA(key, 0, buffer, longest + 1);
    name.ReleaseBuffer();
    if (m_lLastError != ERROR_SUCCESS || !DeleteKey(parent, base + "\\" + name)) {
      ::RegCloseKey(key);
      return FALSE;
    }
  }
  ::RegCloseKey(key);
  m_lLastError = ::RegDeleteKeyA(parent, path);
  Reset(0, 0);
  return m_lLastError == ERROR_SUCCESS;
}

BOOL CKvxRegKey::ReadDword(LPCSTR value, DWORD& out) {
  DWORD data = 0;
  DWORD size = sizeof data;
  DWORD type = 0;
  m_lLastError = ::RegQueryValueExA(m_hKey, value, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
  Reset(type, size);
  if (m_lLastError != ERROR_SUCCESS) return FALSE;
  out = data;
  return TRUE;
}

BOOL CKvxRegKey::ReadInt(LPCSTR value, int& out) {
  DWORD data = 0;
  if (!ReadDword(value, data)) return FALSE;
  out = static_cast<int>(data);
  return TRUE;
}

BOOL CKvxRegKey::ReadString(LPCSTR value, CString& out) {
  DWORD type = 0;
  DWORD size = 0;
  m_lLastError = ::RegQueryValueExA(m_hKey, value, nullptr, &type, nullptr, &size);
  if (m_lLastError != ERROR_SUCCESS) {
    Reset(1, 0);
    return FALSE;
  }
  if (size > 0x100000) {  // a string value of a megabyte is damage
    m_lLastError = ERROR_MORE_DATA;
    return FALSE;
  }
  CString text;
  LPSTR buffer = text.GetBuffer(static_cast<int>(size) + 1);
  DWORD read = size;
  m_lLastError = ::RegQueryValueExA(m_hKey, value, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &read);
  Reset(1, read);
  if (m_lLastError != ERROR_SUCCESS) {
    text.ReleaseBuffer(0);
    return FALSE;
  }
  buffer[read < size + 1 ? read : size] = '\0';  // a value stored without its NUL ends here
  text.ReleaseBuffer();
  if (type == REG_EXPAND_SZ) {
    char expanded[kTvoMaxPath + 1] = {};
    const DWORD n = ::ExpandEnvironmentStringsA(text, expanded, kTvoMaxPath);
    if (n > 0 && n <= kTvoMaxPath) text = expanded;
  }
  out = text;
  return TRUE;
}

BOOL CKvxRegKey::ReadBinary(LPCSTR value, BYTE*& data, DWORD& size) {
  data = nullptr;
  size = 0;
  DWORD type = 0;
  DWORD length = 0;
  m_lLastError = ::RegQueryValueExA(m_hKey, value, nullptr, &type, nullptr, &length);
  if (m_lLastError != ERROR_SUCCESS) {
    Reset(3, 0);
    return FALSE;
  }
  auto* block = static_cast<BYTE*>(std::malloc(length ? length : 1));
  if (!block) return FALSE;
  DWORD read = length;
  m_lLastError = ::RegQueryValueExA(m_hKey, value, nullptr, &type, block, &read);
  Reset(3, read);
  if (m_lLastError != ERROR_SUCCESS || read > length) {
    std::free(block);
    return FALSE;
  }
  data = block;
  size = read;
  return TRUE;
}

template <class Load>
BOOL CKvxRegKey::ReadArchived(LPCSTR value, Load load) {
  BYTE* data = nullptr;
  DWORD size = 0;
  if (!ReadBinary(value, data, size)) return FALSE;
  BOOL ok = TRUE;
  try {
    CMemFile file(data, size);
    CArchive ar(&file, CArchive::load, 4096);
    load(ar);
  } catch (CMemoryException* e) {
    e->Delete();
    ok = FALSE;
  } catch (CArchiveException* e) {
    e->Delete();
    ok = FALSE;
  } catch (CException* e) {
    // Damage can also show as another framework exception (a file error from a seek).
    e->Delete();
    ok = FALSE;
  }
  std::free(data);
  return ok;
}

BOOL CKvxRegKey::ReadStringList(LPCSTR value, CStringList& list) {
  list.RemoveAll();
  return ReadArchived(value, [&](CArchive& ar) { list.Serialize(ar); });
}

BOOL CKvxRegKey::ReadByteArray(LPCSTR value, CByteArray& array) {
  array.SetSize(0);
  return ReadArchived(value, [&](CArchive& ar) { array.Serialize(ar); });
}

BOOL CKvxRegKey::ReadDWordArray(LPCSTR value, CDWordArray& array) {
  array.SetSize(0);
  return ReadArchived(value, [&](CArchive& ar) { array.Serialize(ar); });
}

BOOL CKvxRegKey::ReadWordArray(LPCSTR value, CWordArray& array) {
  array.SetSize(0);
  return ReadArchived(value, [&](CArchive& ar) { array.Serialize(ar); });
}

BOOL CKvxRegKey::ReadStringArray(LPCSTR value, CStringArray& array) {
  array.SetSize(0);
  return ReadArchived(value, [&](CArchive& ar) { array.Serialize(ar); });
}

BOOL CKvxRegKey::ReadRect(LPCSTR value, RECT& rect) {
  rect = RECT{0, 0, 0, 0};
  return ReadArchived(value, [&](CArchive& ar) {
    RECT r;
    if (ar.Read(&r, sizeof r) != sizeof r) AfxThrowArchiveException(CArchiveException::endOfFile);
    rect = r;
  });
}

BOOL CKvxRegKey::ReadObList(LPCSTR value, CObList& list) {
  while (!list.IsEmpty()) delete list.RemoveHead();
  return ReadArchived(value, [&](CArchive& ar) { list.Serialize(ar); });
}

BOOL CKvxRegKey::ReadObjectData(LPCSTR value, CObject& object) {
  return ReadArchived(value, [&](CArchive& ar) { object.Serialize(ar); });
}

BOOL CKvxRegKey::ReadObject(LPCSTR value, CObject*& object) {
  CObject* read = nullptr;
  if (!ReadArchived(value, [&](CArchive& ar) { read = ar.ReadObject(nullptr); })) return FALSE;
  object = read;
  return TRUE;
}

BOOL CKvxRegKey::WriteDword(LPCSTR value, DWORD data) {
  if (!m_bWritable) return FALSE;
  m_lLastError = ::RegSetValueExA(m_hKey, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
  Reset(4, sizeof data);
  return m_lLastError == ERROR_SUCCESS;
}

BOOL CKvxRegKey::WriteInt(LPCSTR value, int data) { return WriteDword(value, static_cast<DWORD>(data)); }

BOOL CKvxRegKey::WriteString(LPCSTR value, LPCSTR text) {
  if (!m_bWritable) return FALSE;
  const DWORD size = static_cast<DWORD>(std::strlen(text ? text : "") + 1);
  m_lLastError = ::RegSetValueExA(m_hKey, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text ? text : ""), size);
  Reset(1, size);
  return m_lLastError == ERROR_SUCCESS;
}

BOOL CKvxRegKey::WriteBinary(LPCSTR value, const void* data, DWORD size) {
  if (!m_bWritable) return FALSE;
  m_lLastError = ::RegSetValueExA(m_hKey, value, 0, REG_BINARY, static_cast<const BYTE*>(data), size);
  Reset(3, size);
  return m_lLastError == ERROR_SUCCESS;
}

template <class Store>
BOOL CKvxRegKey::WriteArchived(LPCSTR value, Store store) {
  if (!m_bWritable) return FALSE;
  BYTE* block = nullptr;
  DWORD length = 0;
  try {
    CMemFile file(1024);
    {
      CArchive ar(&file, CArchive::store, 4096);
      store(ar);
      ar.Close();
    }
    length = static_cast<DWORD>(file.GetLength());
    block = file.Detach();
  } catch (CException* e) {
    e->Delete();
    return FALSE;
  }
  if (!block) return FALSE;
  const BOOL ok = WriteBinary(value, block, length);
  std::free(block);
  return ok;
}

BOOL CKvxRegKey::WriteSerialized(LPCSTR value, CObject& object) {
  return WriteArchived(value, [&](CArchive& ar) { object.Serialize(ar); });
}
BOOL CKvxRegKey::WriteSerialized(LPCSTR value, CStringList& list) {
  return WriteSerialized(value, static_cast<CObject&>(list));
}
BOOL CKvxRegKey::WriteSerialized(LPCSTR value, CByteArray& array) {
  return WriteSerialized(value, static_cast<CObject&>(array));
}
BOOL CKvxRegKey::WriteSerialized(LPCSTR value, CDWordArray& array) {
  return WriteSerialized(value, static_cast<CObject&>(array));
}
BOOL CKvxRegKey::WriteSerialized(LPCSTR value, CWordArray& array) {
  return WriteSerialized(value, static_cast<CObject&>(array));
}
BOOL CKvxRegKey::WriteSerialized(LPCSTR value, CStringArray& array) {
  return WriteSerialized(value, static_cast<CObject&>(array));
}
BOOL CKvxRegKey::WriteSerialized(LPCSTR value, CObList& list) {
  return WriteSerialized(value, static_cast<CObject&>(list));
}

BOOL CKvxRegKey::WriteObject(LPCSTR value, const CObject* object) {
  return WriteArchived(value, [&](CArchive& ar) { ar.WriteObject(object); });
}

BOOL CKvxRegKey::WriteRect(LPCSTR value, const RECT& rect) {
  return WriteArchived(value, [&](CArchive& ar) { ar.Write(&rect, sizeof rect); });
}
