// Settings sections of the front ends: a registry key under HKEY_CURRENT_USER and a table of its
// values, each bound to a field of a settings object. The archiver's and the encryption front
// end's stores both read and write their sections through these helpers.
#pragma once
#include "framework/framework_core.h"

struct KvxSettingsValue {
  enum Kind { kInt, kString, kBinary };
  LPCSTR name;
  Kind kind;
  void* field;  // int, CString, or a block of `size` bytes
  DWORD size;   // a binary value is taken only when it has exactly this size

  static KvxSettingsValue Int(LPCSTR name, int& field) { return {name, kInt, &field, sizeof(int)}; }
  static KvxSettingsValue String(LPCSTR name, CString& field) { return {name, kString, &field, 0}; }
  static KvxSettingsValue Binary(LPCSTR name, void* field, DWORD size) { return {name, kBinary, field, size}; }
};

// Reads the values that are present into their fields; a missing key or value, or a binary value
// of another size, leaves the field as it was. Strings of type REG_EXPAND_SZ come expanded.
void KvxReadSettingsSection(LPCSTR key, const KvxSettingsValue* values, int count);
// Creates or opens the key and writes every value in table order; FALSE (nothing written) when
// the key cannot be created.
BOOL KvxWriteSettingsSection(LPCSTR key, const KvxSettingsValue* values, int count);
// Deletes the key with all its values and subkeys.
void KvxDeleteSettingsKey(LPCSTR key);

template <int N>
void KvxReadSettingsSection(LPCSTR key, const KvxSettingsValue (&values)[N]) {
  KvxReadSettingsSection(key, values, N);
}
template <int N>
BOOL KvxWriteSettingsSection(LPCSTR key, const KvxSettingsValue (&values)[N]) {
  return KvxWriteSettingsSection(key, values, N);
}
