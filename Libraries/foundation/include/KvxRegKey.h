// CKvxRegKey: one open registry key with typed values, framework collections and objects
// stored as binary values in the framework's archive form.
#pragma once
#include "framework/framework_core.h"

class CKvxRegKey {
 public:
  CKvxRegKey(HKEY root, BOOL writable);
  virtual ~CKvxRegKey();

  BOOL Open(LPCSTR subkey);
  BOOL Create(LPCSTR subkey);
  void Close();
  BOOL KeyExists(LPCSTR subkey);
  BOOL ValueExists(LPCSTR value);
  BOOL EnumKeys(CStringArray& names);
  BOOL EnumValues(CStringArray& names);
  BOOL DeleteValue(LPCSTR value);
  BOOL DeleteKey(HKEY parent, LPCSTR path);

  BOOL ReadDword(LPCSTR value, DWORD& out);
  BOOL ReadInt(LPCSTR value, int& out);
  BOOL ReadString(LPCSTR value, CString& out);
  BOOL ReadStringList(LPCSTR value, CStringList& list);
  BOOL ReadByteArray(LPCSTR value, CByteArray& array);
  BOOL ReadDWordArray(LPCSTR value, CDWordArray& array);
  BOOL ReadWordArray(LPCSTR value, CWordArray& array);
  BOOL ReadStringArray(LPCSTR value, CStringArray& array);
  BOOL ReadRect(LPCSTR value, RECT& rect);
  BOOL ReadObList(LPCSTR value, CObList& list);
  BOOL ReadObjectData(LPCSTR value, CObject& object);
  BOOL ReadObject(LPCSTR value, CObject*& object);
  // The bytes in a new block (free it with TvoFreeBlock) and their count.
  BOOL ReadBinary(LPCSTR value, BYTE*& data, DWORD& size);

  BOOL WriteDword(LPCSTR value, DWORD data);
  BOOL WriteInt(LPCSTR value, int data);
  BOOL WriteString(LPCSTR value, LPCSTR text);
  // The object (a collection or any serialisable object) stores itself: one behaviour, an
  // entry point for each reader's kind.
  BOOL WriteSerialized(LPCSTR value, CStringList& list);
  BOOL WriteSerialized(LPCSTR value, CByteArray& array);
  BOOL WriteSerialized(LPCSTR value, CDWordArray& array);
  BOOL WriteSerialized(LPCSTR value, CWordArray& array);
  BOOL WriteSerialized(LPCSTR value, CStringArray& array);
  BOOL WriteSerialized(LPCSTR value, CObList& list);
  BOOL WriteSerialized(LPCSTR value, CObject& object);
  BOOL WriteObject(LPCSTR value, const CObject* object);
  BOOL WriteRect(LPCSTR value, const RECT& rect);
  BOOL WriteBinary(LPCSTR value, const void* data, DWORD size);

  HKEY GetKey() const { return m_hKey; }
  LONG GetLastError() const { return m_lLastError; }
  DWORD GetLastType() const { return m_dwLastType; }
  DWORD GetLastSize() const { return m_dwLastSize; }
  const CString& GetPath() const { return m_strPath; }

 protected:
  template <class Load>
  BOOL ReadArchived(LPCSTR value, Load load);
  template <class Store>
  BOOL WriteArchived(LPCSTR value, Store store);
  BOOL Enum(CStringArray& names, bool keys);
  void Reset(DWORD type, DWORD size) {
    m_dwLastType = type;
    m_dwLastSize = size;
  }

  LONG m_lLastError;
  DWORD m_dwLastType;
  DWORD m_dwLastSize;
  HKEY m_hKey;
  CString m_strPath;
  BOOL m_bWritable;
};
#if defined(__i386__)
// The 32-bit record: table, last error, type, size, key, path, writable flag.
static_assert(sizeof(CKvxRegKey) == 28);
#endif
