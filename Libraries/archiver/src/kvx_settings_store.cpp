#include "KvxSettingsStore.h"

#include <cstring>

#include "KvxRegKey.h"
#include "TvoUtil.h"

void KvxReadSettingsSection(LPCSTR key, const KvxSettingsValue* values, int count) {
  CKvxRegKey reg(HKEY_CURRENT_USER, FALSE);
  if (!reg.Open(key)) return;
  for (int i = 0; i < count; ++i) {
    const KvxSettingsValue& v = values[i];
    switch (v.kind) {
      case KvxSettingsValue::kInt: {
        int value = 0;  // a value of another size is not a number of this store
        if (reg.ReadInt(v.name, value) && reg.GetLastSize() == sizeof(DWORD)) *static_cast<int*>(v.field) = value;
        break;
      }
      case KvxSettingsValue::kString: {
        CString text;
        if (reg.ReadString(v.name, text)) *static_cast<CString*>(v.field) = text;
        break;
      }
      case KvxSettingsValue::kBinary: {
        BYTE* data = nullptr;
        DWORD size = 0;
        if (reg.ReadBinary(v.name, data, size) && size == v.size) std::memcpy(v.field, data, size);
        if (data) TvoFreeBlock(data);
        break;
      }
    }
  }
}

BOOL KvxWriteSettingsSection(LPCSTR key, const KvxSettingsValue* values, int count) {
  CKvxRegKey reg(HKEY_CURRENT_USER, TRUE);
  if (!reg.Create(key)) return FALSE;
  BOOL ok = TRUE;
  for (int i = 0; i < count; ++i) {
    const KvxSettingsValue& v = values[i];
    switch (v.kind) {
      case KvxSettingsValue::kInt:
        ok &= reg.WriteInt(v.name, *static_cast<const int*>(v.field));
        break;
      case KvxSettingsValue::kString:
        ok &= reg.WriteString(v.name, *static_cast<const CString*>(v.field));
        break;
      case KvxSettingsValue::kBinary:
        ok &= reg.WriteBinary(v.name, v.field, v.size);
        break;
    }
  }
  return ok;
}

void KvxDeleteSettingsKey(LPCSTR key) {
  CKvxRegKey reg(HKEY_CURRENT_USER, TRUE);
  reg.DeleteKey(HKEY_CURRENT_USER, key);
}
