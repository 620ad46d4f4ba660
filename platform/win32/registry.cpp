// The registry: the system's own calls.
#include "platform/win_registry.h"

#include "win32.h"

using platform::detail::DwordOut;
using platform::detail::Same;

namespace win {
namespace {

::HKEY Key(HKEY key) { return reinterpret_cast<::HKEY>(key); }

// A key out-parameter: the caller's win::HKEY* filled from a ::HKEY.
class KeyOut {
 public:
  explicit KeyOut(HKEY* target) : target_(target) {}
  ~KeyOut() {
    if (target_) *target_ = reinterpret_cast<HKEY>(value_);
  }
  KeyOut(const KeyOut&) = delete;
  KeyOut& operator=(const KeyOut&) = delete;
  ::HKEY* get() { return target_ ? &value_ : nullptr; }

 private:
  HKEY* target_;
  ::HKEY value_ = nullptr;
};

}  // namespace

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, HKEY* result) {
  KeyOut out(result);
  return ::RegOpenKeyExA(Key(key), subKey, options, access, out.get());
}

LSTATUS RegOpenKeyA(HKEY key, LPCSTR subKey, HKEY* result) {
  KeyOut out(result);
  return ::RegOpenKeyA(Key(key), subKey, out.get());
}

LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                        REGSAM access, void* security, HKEY* result, DWORD* disposition) {
  KeyOut out(result);
  DwordOut how(disposition);
  return ::RegCreateKeyExA(Key(key), subKey, reserved, keyClass, options, access,
                           static_cast<LPSECURITY_ATTRIBUTES>(security), out.get(), how.get());
}

LSTATUS RegCreateKeyA(HKEY key, LPCSTR subKey, HKEY* result) {
  KeyOut out(result);
  return ::RegCreateKeyA(Key(key), subKey, out.get());
}

LSTATUS RegCloseKey(HKEY key) { return ::RegCloseKey(Key(key)); }

LSTATUS RegFlushKey(HKEY key) { return ::RegFlushKey(Key(key)); }

LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, DWORD* reserved, DWORD* type, BYTE* data,
                         DWORD* size) {
  DwordOut r(reserved), t(type);
  ::DWORD n = size ? *size : 0;
  LSTATUS rc = ::RegQueryValueExA(Key(key), name, r.get(), t.get(), data, size ? &n : nullptr);
  if (size) *size = n;
  return rc;
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD size) {
  return ::RegSetValueExA(Key(key), name, reserved, type, data, size);
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR name) { return ::RegDeleteValueA(Key(key), name); }

LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey) { return ::RegDeleteKeyA(Key(key), subKey); }

LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, DWORD* nameSize, DWORD* reserved,
                      LPSTR keyClass, DWORD* classSize, FILETIME* lastWrite) {
  ::DWORD n = nameSize ? *nameSize : 0, c = classSize ? *classSize : 0;
  DwordOut r(reserved);
  ::FILETIME written{};
  LSTATUS rc = ::RegEnumKeyExA(Key(key), index, name, nameSize ? &n : nullptr, r.get(), keyClass,
                               classSize ? &c : nullptr, lastWrite ? &written : nullptr);
  if (nameSize) *nameSize = n;
  if (classSize) *classSize = c;
  if (lastWrite) *lastWrite = Same<FILETIME>(written);
  return rc;
}

LSTATUS RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD nameSize) {
  return ::RegEnumKeyA(Key(key), index, name, nameSize);
}

LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR name, DWORD* nameSize, DWORD* reserved,
                      DWORD* type, BYTE* data, DWORD* dataSize) {
  ::DWORD n = nameSize ? *nameSize : 0, d = dataSize ? *dataSize : 0;
  DwordOut r(reserved), t(type);
  LSTATUS rc = ::RegEnumValueA(Key(key), index, name, nameSize ? &n : nullptr, r.get(), t.get(),
                               data, dataSize ? &d : nullptr);
  if (nameSize) *nameSize = n;
  if (dataSize) *dataSize = d;
  return rc;
}

LSTATUS RegQueryInfoKeyA(HKEY key, LPSTR keyClass, DWORD* classSize, DWORD* reserved,
                         DWORD* subKeys, DWORD* maxSubKeyLength, DWORD* maxClassLength,
                         DWORD* values, DWORD* maxValueNameLength, DWORD* maxValueLength,
                         DWORD* securityDescriptor, FILETIME* lastWrite) {
  ::DWORD c = classSize ? *classSize : 0;
  DwordOut r(reserved), k(subKeys), kl(maxSubKeyLength), cl(maxClassLength), v(values),
      vn(maxValueNameLength), vl(maxValueLength), sd(securityDescriptor);
  ::FILETIME written{};
  LSTATUS rc = ::RegQueryInfoKeyA(Key(key), keyClass, classSize ? &c : nullptr, r.get(), k.get(),
                                  kl.get(), cl.get(), v.get(), vn.get(), vl.get(), sd.get(),
                                  lastWrite ? &written : nullptr);
  if (classSize) *classSize = c;
  if (lastWrite) *lastWrite = Same<FILETIME>(written);
  return rc;
}

}  // namespace win
