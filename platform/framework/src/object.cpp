// CObject and the registry of run-time classes.
#include <cstring>
#include <mutex>

#include "framework/fw_archive.h"
#include "framework/fw_object.h"

namespace {

std::mutex& RegistryLock() {
  static auto* lock = new std::mutex;  // lives as long as the process: modules unload late
  return *lock;
}
CRuntimeClass* g_firstClass = nullptr;

CRuntimeClass* NoBase() { return nullptr; }

}  // namespace

CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF,
                                       nullptr, &NoBase, nullptr};

CRuntimeClass* CObject::GetThisClass() { return &classCObject; }
CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }
void CObject::Serialize(CArchive&) {}

BOOL CObject::IsKindOf(const CRuntimeClass* cls) const {
  return GetRuntimeClass()->IsDerivedFrom(cls);
}

BOOL CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }

CObject* CRuntimeClass::CreateObject() {
  if (!m_pfnCreateObject) return nullptr;
  return m_pfnCreateObject();
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  for (const CRuntimeClass* c = this; c; c = c->m_pfnGetBaseClass ? c->m_pfnGetBaseClass() : nullptr)
    if (c == base) return TRUE;
  return FALSE;
}

void CRuntimeClass::Register(CRuntimeClass* cls) {
  std::lock_guard<std::mutex> hold(RegistryLock());
  cls->m_pNextClass = g_firstClass;
  g_firstClass = cls;
}

void CRuntimeClass::Unregister(CRuntimeClass* cls) {
  std::lock_guard<std::mutex> hold(RegistryLock());
  for (CRuntimeClass** link = &g_firstClass; *link; link = &(*link)->m_pNextClass) {
    if (*link == cls) {
      *link = cls->m_pNextClass;
      cls->m_pNextClass = nullptr;
      return;
    }
  }
}

CRuntimeClass* CRuntimeClass::FromName(LPCSTR name) {
  std::lock_guard<std::mutex> hold(RegistryLock());
  for (CRuntimeClass* c = g_firstClass; c; c = c->m_pNextClass)
    if (std::strcmp(c->m_lpszClassName, name) == 0) return c;
  return nullptr;
}

void CRuntimeClass::Store(CArchive& ar) const {
  const WORD length = static_cast<WORD>(std::strlen(m_lpszClassName));
  ar << static_cast<WORD>(m_wSchema) << length;
  ar.Write(m_lpszClassName, length);
}

CRuntimeClass* CRuntimeClass::Load(CArchive& ar, UINT* schema) {
  WORD storedSchema = 0;
  WORD length = 0;
  ar >> storedSchema >> length;
  // Class names are identifiers: a longer one is damage.
  char name[64];
  if (length >= sizeof name) AfxThrowArchiveException(CArchiveException::badClass);
  if (ar.Read(name, length) != length) AfxThrowArchiveException(CArchiveException::endOfFile);
  name[length] = '\0';
  if (schema) *schema = storedSchema;
  return FromName(name);
}
