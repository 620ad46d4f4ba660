// CObject and the run-time class records: class names, base chains, dynamic creation and the
// schema numbers that archives store with each class.
#pragma once
#include "framework/fw_base.h"

class CObject;
class CArchive;

struct FW_API CRuntimeClass {
  LPCSTR m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;  // 0xFFFF: not serialisable
  CObject* (*m_pfnCreateObject)();
  CRuntimeClass* (*m_pfnGetBaseClass)();
  CRuntimeClass* m_pNextClass;  // the registry's chain

  CObject* CreateObject();
  BOOL IsDerivedFrom(const CRuntimeClass* base) const;
  // The stored form: schema (16 bits), name length (16 bits), name.
  void Store(CArchive& ar) const;
  // Reads a stored class and finds it among the registered ones; null when unknown.
  // The schema read is returned through *schema.
  static CRuntimeClass* Load(CArchive& ar, UINT* schema);
  // A registered class by name (the process's classes and those of loaded libraries).
  static CRuntimeClass* FromName(LPCSTR name);
  // Adds a class to the registry (done by IMPLEMENT_SERIAL and its siblings).
  static void Register(CRuntimeClass* cls);
  static void Unregister(CRuntimeClass* cls);
};

// Constructed at static initialisation: registers a class; its destruction (the module
// unloads) takes the class out again.
struct FW_API CFwClassInit {
  explicit CFwClassInit(CRuntimeClass* cls) : m_pClass(cls) { CRuntimeClass::Register(cls); }
  ~CFwClassInit() { CRuntimeClass::Unregister(m_pClass); }
  CRuntimeClass* m_pClass;
};

class FW_API CObject {
 public:
  virtual CRuntimeClass* GetRuntimeClass() const;
  virtual ~CObject() = default;
  virtual void Serialize(CArchive& ar);
  virtual void AssertValid() const {}
  virtual void Dump() const {}

  BOOL IsKindOf(const CRuntimeClass* cls) const;
  BOOL IsSerializable() const;

  static CRuntimeClass classCObject;
  static CRuntimeClass* GetThisClass();

 protected:
  CObject() = default;

 private:
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;
};

#define RUNTIME_CLASS(name) (name::GetThisClass())

#define DECLARE_DYNAMIC(name)                 \
 public:                                      \
  static CRuntimeClass class##name;           \
  static CRuntimeClass* GetThisClass();       \
  static CRuntimeClass* _GetBaseClass();      \
  CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(name) \
  DECLARE_DYNAMIC(name)         \
  static CObject* CreateObject();

#define DECLARE_SERIAL(name) \
  DECLARE_DYNCREATE(name)    \
  friend CArchive& operator>>(CArchive& ar, name*& obj);

#define FW_RUNTIME_CLASS(name, base, schema, create)                                          \
  CRuntimeClass* name::_GetBaseClass() { return RUNTIME_CLASS(base); }                        \
  CRuntimeClass name::class##name = {#name, static_cast<int>(sizeof(name)), schema, create, \
                                     &name::_GetBaseClass, nullptr};                          \
  CRuntimeClass* name::GetThisClass() { return &name::class##name; }                          \
  CRuntimeClass* name::GetRuntimeClass() const { return &name::class##name; }

#define IMPLEMENT_DYNAMIC(name, base) FW_RUNTIME_CLASS(name, base, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(name, base)                     \
  CObject* name::CreateObject() { return new name; }        \
  FW_RUNTIME_CLASS(name, base, 0xFFFF, &name::CreateObject) \
  static CFwClassInit fwInit##name(&name::class##name);

#define IMPLEMENT_SERIAL(name, base, schema)                                                  \
  CObject* name::CreateObject() { return new name; }                                          \
  FW_RUNTIME_CLASS(name, base, schema, &name::CreateObject)                                   \
  static CFwClassInit fwInit##name(&name::class##name);                                       \
  CArchive& operator>>(CArchive& ar, name*& obj) {                                            \
    obj = static_cast<name*>(ar.ReadObject(RUNTIME_CLASS(name)));                             \
    return ar;                                                                                \
  }

// Marks a schema as versionable: the reader accepts any stored schema and tells it through
// CArchive::GetObjectSchema.
#define VERSIONABLE_SCHEMA (0x80000000u)
