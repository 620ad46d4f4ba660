#include "ctl_collections.h"

#include <cstring>
#include <set>

HRESULT CCtlFileNames::Add(BSTR name, long directory) {
  std::string text = CtlAnsi(name);
  if (text.size() > 259) return E_INVALIDARG;
  m_names.push_back({std::move(text), directory ? 1 : 0});
  return S_OK;
}

namespace {

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (name.empty()) return folder;
  const char last = folder.back();
  return last == '\\' || last == '/' ? folder + name : folder + "\\" + name;
}

// The files matching the mask in folder (below root) and in every folder below it.
void AddMatchingFiles(const std::string& root, const std::string& folder, const std::string& mask,
                      std::vector<CtlFileName>& files) {
  const std::string place = JoinPath(root, folder);
  WIN32_FIND_DATAA found;
  HANDLE find = ::FindFirstFileA(JoinPath(place, mask).c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back({JoinPath(folder, found.cFileName), 0});
    } while (::FindNextFileA(find, &found));
    ::FindClose(find);
  }
  find = ::FindFirstFileA(JoinPath(place, "*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    if (std::strcmp(found.cFileName, ".") == 0 || std::strcmp(found.cFileName, "..") == 0) continue;
    AddMatchingFiles(root, JoinPath(folder, found.cFileName), mask, files);
  } while (::FindNextFileA(find, &found));
  ::FindClose(find);
}

}  // namespace

bool CtlExpandSourceNames(const std::string& sourceFolder, const std::vector<CtlFileName>& nodes,
                          std::vector<CtlFileName>& files, std::string* missing) {
  files.clear();
  for (const CtlFileName& node : nodes) {
    std::string folder = node.name, mask = "*";
    if (!node.directory) {
      const std::size_t cut = node.name.find_last_of("\\/");
      const std::string last = cut == std::string::npos ? node.name : node.name.substr(cut + 1);
      if (last.find_first_of("*?") == std::string::npos) {
        files.push_back({node.name, 0});
        continue;
      }
      folder = cut == std::string::npos ? std::string() : node.name.substr(0, cut);
      mask = last;
    }
    std::vector<CtlFileName> found;
    AddMatchingFiles(sourceFolder, folder, mask, found);
    // A folder that is there may hold no file; a missing one, or a mask that finds nothing, fails.
    const DWORD attributes = ::GetFileAttributesA(JoinPath(sourceFolder, folder).c_str());
    const bool folderThere = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (found.empty() && !(node.directory && folderThere)) {
      if (missing) *missing = node.name;
      return false;
    }
    files.insert(files.end(), found.begin(), found.end());
  }
  // A file named on its own and again through its folder or a mask goes in once.
  std::vector<CtlFileName> unique;
  std::set<std::string> seen;
  for (const CtlFileName& f : files) {
    std::string key = f.name;
    if (!key.empty()) ::CharLowerBuffA(key.data(), static_cast<DWORD>(key.size()));
    if (seen.insert(key).second) unique.push_back(f);
  }
  files = std::move(unique);
  return true;
}

LONG CCtlHandleTable::Add(CCtlFileNames* names, IUnknown* owner) {
  std::lock_guard<std::mutex> hold(m_lock);
  LONG handle = m_next;
  // Never 0, never one in use; after the last positive value it starts again at 1.
  for (;;) {
    if (handle <= 0) handle = 1;
    bool used = false;
    for (const Row& r : m_rows) used = used || r.handle == handle;
    if (!used) break;
    ++handle;
  }
  m_next = handle == 0x7FFFFFFF ? 1 : handle + 1;
  m_rows.push_back({handle, names, owner});
  return handle;
}

void CCtlHandleTable::Remove(LONG handle) {
  std::lock_guard<std::mutex> hold(m_lock);
  for (auto it = m_rows.begin(); it != m_rows.end(); ++it) {
    if (it->handle == handle) {
      m_rows.erase(it);
      return;
    }
  }
}

CCtlHandleTable::Found CCtlHandleTable::Lookup(LONG handle) {
  std::lock_guard<std::mutex> hold(m_lock);
  for (const Row& r : m_rows) {
    if (r.handle == handle) {
      r.owner->AddRef();
      return {r.names, r.owner};
    }
  }
  return {};
}

CCtlHandleTable& CtlHandles() {
  static CCtlHandleTable table;
  return table;
}

CCtlEnumVariant::CCtlEnumVariant(CFwComModule& module, const std::vector<VARIANT>& items)
    : CFwComObjectRoot(module) {
  m_items.reserve(items.size());
  for (const VARIANT& item : items) {
    VARIANT copy;
    ::VariantInit(&copy);
    ::VariantCopy(&copy, const_cast<VARIANT*>(&item));
    m_items.push_back(copy);
  }
}

CCtlEnumVariant::~CCtlEnumVariant() {
  for (VARIANT& v : m_items) ::VariantClear(&v);
}

void* CCtlEnumVariant::GetInterface(REFIID iid) {
  if (iid == IID_IUnknown || iid == IID_IEnumVARIANT) return static_cast<IEnumVARIANT*>(this);
  return nullptr;
}

STDMETHODIMP CCtlEnumVariant::Next(ULONG count, VARIANT* out, ULONG* fetched) {
  if (!out || (count > 1 && !fetched)) return E_POINTER;
  ULONG n = 0;
  for (; n < count && m_at < m_items.size(); ++n, ++m_at) {
    ::VariantInit(&out[n]);
    ::VariantCopy(&out[n], &m_items[m_at]);
  }
  if (fetched) *fetched = n;
  return n == count ? S_OK : S_FALSE;
}

STDMETHODIMP CCtlEnumVariant::Skip(ULONG count) {
  const std::size_t left = m_items.size() - m_at;
  const bool all = count <= left;
  m_at += all ? count : left;
  return all ? S_OK : S_FALSE;
}

STDMETHODIMP CCtlEnumVariant::Reset() {
  m_at = 0;
  return S_OK;
}

STDMETHODIMP CCtlEnumVariant::Clone(IEnumVARIANT** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto* e = new (std::nothrow) CCtlEnumVariant(GetModule(), m_items);
  if (!e) return E_OUTOFMEMORY;
  e->m_at = m_at;
  return e->InternalQueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(out));
}

DATE CtlVariantDate(const FILETIME& local) {
  DATE date = 0;
  FILETIME utc = {};
  SYSTEMTIME st = {};
  if (::LocalFileTimeToFileTime(&local, &utc) && ::FileTimeToSystemTime(&utc, &st)) ::SystemTimeToVariantTime(&st, &date);
  return date;
}
