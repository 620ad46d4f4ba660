// What the controls' collections share: the names of a file-name collection and the handles
// that stand for them in a method call, the collection of find-data objects and its
// enumerator.
#pragma once
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ctl_module.h"

// The names a client hands in, in the order of addition.
struct CtlFileName {
  std::string name;
  int directory;
};

class CCtlFileNames {
 public:
  // E_INVALIDARG for a name longer than 259 characters (it would name another file cut).
  HRESULT Add(BSTR name, long directory);
  void Clear() { m_names.clear(); }
  const std::vector<CtlFileName>& Names() const { return m_names; }

 private:
  std::vector<CtlFileName> m_names;
};

// The names a packing operation hands its engine: a file node as it is; a directory node, or a
// name with a wildcard in its last part, as the files below the source folder that it names,
// in that folder and every folder below (a directory node takes all of them). Names keep the
// node's form (relative to the source folder, or whole paths without one); a file named more
// than once goes in once. Answers false, with that node's name in missing, for a directory
// node whose folder is not there or a mask that finds no file.
bool CtlExpandSourceNames(const std::string& sourceFolder, const std::vector<CtlFileName>& nodes,
                          std::vector<CtlFileName>& files, std::string* missing);

// The 32-bit handles of the live collections of one module: a collection takes one when it
// is made and gives it back when it goes; a method looks its argument up and holds a
// reference to the collection while it works. A wrong or stale handle finds nothing.
class CCtlHandleTable {
 public:
  struct Found {
    CCtlFileNames* names = nullptr;
    IUnknown* owner = nullptr;  // referenced; Release when done
  };
  LONG Add(CCtlFileNames* names, IUnknown* owner);
  void Remove(LONG handle);
  Found Lookup(LONG handle);

 private:
  struct Row {
    LONG handle;
    CCtlFileNames* names;
    IUnknown* owner;
  };
  std::mutex m_lock;
  std::vector<Row> m_rows;
  LONG m_next = 1;
};
// The module's table (each control module links its own).
CCtlHandleTable& CtlHandles();

// A collection borrowed for a method call by its handle.
class CCtlBorrowedNames {
 public:
  explicit CCtlBorrowedNames(LONG handle) : m_found(CtlHandles().Lookup(handle)) {}
  ~CCtlBorrowedNames() {
    if (m_found.owner) m_found.owner->Release();
  }
  CCtlBorrowedNames(const CCtlBorrowedNames&) = delete;
  CCtlBorrowedNames& operator=(const CCtlBorrowedNames&) = delete;
  explicit operator bool() const { return m_found.names != nullptr; }
  const CCtlFileNames& operator*() const { return *m_found.names; }
  const CCtlFileNames* operator->() const { return m_found.names; }

 private:
  CCtlHandleTable::Found m_found;
};

// The file-name collection a client fills for one operation of a control (AddFileName,
// AddFileName2, ClearCollection of the control's own interface); the operations take it by its
// handle in the module's table.
template <class Interface, const IID* piid>
class CCtlFileNameCollection : public CFwComObjectRoot, public CFwDispatchImpl<Interface, piid> {
 public:
  explicit CCtlFileNameCollection(CFwComModule& module)
      : CFwComObjectRoot(module), CFwDispatchImpl<Interface, piid>(module.GetInstance()) {
    m_handle = CtlHandles().Add(&m_names, static_cast<Interface*>(this));
  }
  ~CCtlFileNameCollection() override { CtlHandles().Remove(m_handle); }
  void* GetInterface(REFIID iid) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == *piid) return static_cast<Interface*>(this);
    return nullptr;
  }
  FW_COM_UNKNOWN()
  LONG Handle() const { return m_handle; }

  STDMETHODIMP AddFileName(BSTR name) override { return m_names.Add(name, 0); }
  STDMETHODIMP AddFileName2(BSTR name, LONG directory) override { return m_names.Add(name, directory); }
  STDMETHODIMP ClearCollection() override {
    m_names.Clear();
    return S_OK;
  }

 protected:
  CCtlFileNames m_names;
  LONG m_handle;
};

// An IEnumVARIANT over copies of VARIANTs; counts in the module's lock count.
class CCtlEnumVariant : public CFwComObjectRoot, public IEnumVARIANT {
 public:
  CCtlEnumVariant(CFwComModule& module, const std::vector<VARIANT>& items);
  ~CCtlEnumVariant() override;
  void* GetInterface(REFIID iid) override;
  FW_COM_UNKNOWN()
  STDMETHODIMP Next(ULONG count, VARIANT* out, ULONG* fetched) override;
  STDMETHODIMP Skip(ULONG count) override;
  STDMETHODIMP Reset() override;
  STDMETHODIMP Clone(IEnumVARIANT** out) override;

 private:
  std::vector<VARIANT> m_items;
  std::size_t m_at = 0;
};

// A local file time as an automation date (UTC); 0 when it does not convert.
DATE CtlVariantDate(const FILETIME& local);

// What the find-data objects of a listing share: the COM identity of their interface, the
// name, size and date of the entry with their accessors.
template <class Interface, const IID* piid>
class CCtlFindData : public CFwComObjectRoot, public CFwDispatchImpl<Interface, piid> {
 public:
  CCtlFindData(CFwComModule& module, std::string name, LONG size)
      : CFwComObjectRoot(module), CFwDispatchImpl<Interface, piid>(module.GetInstance()), m_name(std::move(name)),
        m_size(size) {}
  void* GetInterface(REFIID iid) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == *piid) return static_cast<Interface*>(this);
    return nullptr;
  }
  FW_COM_UNKNOWN()

  STDMETHODIMP get_FileName(BSTR* v) override { return CtlPutBstr(v, m_name); }
  STDMETHODIMP put_FileName(BSTR v) override { return CtlSetText(m_name, v); }
  STDMETHODIMP get_Size(LONG* v) override { return CtlGet(v, m_size); }
  STDMETHODIMP put_Size(LONG v) override { return CtlSet(m_size, v); }
  STDMETHODIMP get_Date(DATE* v) override { return CtlGet(v, m_date); }
  STDMETHODIMP put_Date(DATE v) override { return CtlSet(m_date, v); }

 protected:
  std::string m_name;
  LONG m_size = 0;
  DATE m_date = 0;
};

// A collection of find-data objects (each element VT_DISPATCH): Count, Item counting from 1,
// and an enumerator over a copy.
template <class Interface, const IID* piid>
class CCtlFindDataCollection : public CFwComObjectRoot,
                               public CFwDispatchImpl<Interface, piid> {
 public:
  explicit CCtlFindDataCollection(CFwComModule& module)
      : CFwComObjectRoot(module), CFwDispatchImpl<Interface, piid>(module.GetInstance()) {}
  ~CCtlFindDataCollection() override {
    for (VARIANT& v : m_items) ::VariantClear(&v);
  }
  void* GetInterface(REFIID iid) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == *piid) return static_cast<Interface*>(this);
    return nullptr;
  }
  FW_COM_UNKNOWN()

  // Takes over the object's reference.
  void Append(IDispatch* element) {
    VARIANT v;
    ::VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = element;
    m_items.push_back(v);
  }

  STDMETHODIMP get_Count(LONG* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<LONG>(m_items.size());
    return S_OK;
  }
  STDMETHODIMP get_Item(LONG index, VARIANT* item) override {
    if (!item) return E_POINTER;
    ::VariantInit(item);
    item->vt = VT_UNKNOWN;
    item->punkVal = nullptr;
    if (index < 1 || index > static_cast<LONG>(m_items.size())) return E_INVALIDARG;
    return ::VariantCopy(item, &m_items[static_cast<std::size_t>(index - 1)]);
  }
  STDMETHODIMP get__NewEnum(IUnknown** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    auto* e = new (std::nothrow) CCtlEnumVariant(GetModule(), m_items);
    if (!e) return E_OUTOFMEMORY;
    return e->InternalQueryInterface(IID_IUnknown, reinterpret_cast<void**>(out));
  }

 private:
  std::vector<VARIANT> m_items;
};

// Makes an object of class T(module) with one reference for the caller, or null.
template <class T, class... Args>
T* CtlNew(CFwComModule& module, Args&&... args) {
  T* object = new (std::nothrow) T(module, std::forward<Args>(args)...);
  if (object) object->InternalAddRef();
  return object;
}
