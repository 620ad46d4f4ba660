// The archiver control in the tests: registered once, created by its ProgID (or from a copy of
// its file without the registry), with short ways to its sub-objects, its collections and its
// listing.
#pragma once
#include <algorithm>
#include <cstdlib>
#include <map>

#include "KompraX.h"
#include "ctl_test_util.h"

namespace kmptest {

using namespace ctltest;

inline fs::path Server() { return zktest::EnginesDir() / "KompraX3.dll"; }

class Kompra : public ComApartment {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(Register(Server())); }
};

struct FoundEntry {
  std::string name;
  long isDirectory;
  long size;
  long attributes;
  std::string comment;
};

inline std::string Narrow(const std::wstring& w) {
  char buffer[1024] = {};
  ::WideCharToMultiByte(CP_ACP, 0, w.c_str(), -1, buffer, sizeof buffer - 1, nullptr, nullptr);
  return buffer;
}

// The format code a new archive gets from its extension.
inline long FormatForNewArchive(const fs::path& archive) {
  static const std::map<std::string, long> formats = {{".zip", 1}, {".arj", 2}, {".lzh", 3}, {".rar", 4},
                                                       {".cab", 6}, {".gz", 8},  {".tar", 9}, {".uue", 10},
                                                       {".ace", 11}};
  auto it = formats.find(archive.extension().string());
  return it == formats.end() ? -1 : it->second;
}

class CControl;

// A file-name collection of a control: its handle and its two faces.
struct CNames {
  explicit CNames(CControl& control);
  ~CNames() {
    if (vtable) vtable->Release();
  }
  CNames(const CNames&) = delete;
  CNames& operator=(const CNames&) = delete;
  void Add(const std::string& name, bool directory = false) {
    BSTR text = ::SysAllocString(Wide(name).c_str());
    EXPECT_EQ(vtable->AddFileName2(text, directory ? 1 : 0), S_OK) << name;
    ::SysFreeString(text);
  }
  LONG handle = 0;
  Var collection;
  IDispatch* dispatch = nullptr;
  IKompraFileNameCollection3* vtable = nullptr;
};

class CControl {
 public:
  CControl() {
    CLSID clsid = {};
    EXPECT_EQ(::CLSIDFromProgID(L"Tarvoni.KompraX.3", &clsid), S_OK);
    EXPECT_EQ(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IKompraArchiv3,
                                 reinterpret_cast<void**>(&vtable)), S_OK);
    Bind();
  }
  // From a factory the caller got (a private copy of the module).
  explicit CControl(IKompraArchiv3* created) : vtable(created) { Bind(); }
  ~CControl() {
    for (IDispatch* d : {m_options, m_sfx, m_ui, m_info, dispatch})
      if (d) d->Release();
    if (vtable) vtable->Release();
  }
  CControl(const CControl&) = delete;
  CControl& operator=(const CControl&) = delete;

  IDispatch* Options() const { return m_options; }
  IDispatch* Sfx() const { return m_sfx; }
  IDispatch* UI() const { return m_ui; }
  IDispatch* Info() const { return m_info; }

  HRESULT Initialize(const fs::path& archive) {
    BSTR name = ::SysAllocString(archive.wstring().c_str());
    const HRESULT hr = vtable->Initialize(name);
    ::SysFreeString(name);
    return hr;
  }
  // Compress without progress dialog; a new archive's format from its extension.
  HRESULT CompressQuietly(const fs::path& archive, const fs::path& source, const std::vector<std::string>& names) {
    EXPECT_EQ(Put(m_options, L"ArchivName", Var(archive.wstring())), S_OK);
    EXPECT_EQ(Put(m_options, L"SourceFolder", Var(source.wstring())), S_OK);
    if (!fs::exists(archive)) {
      EXPECT_EQ(Put(m_options, L"ArchivFormat2", Var(FormatForNewArchive(archive))), S_OK);
    }
    EXPECT_EQ(Put(m_ui, L"UIProgressDlg", Var(0L)), S_OK);
    CNames list(*this);
    for (const std::string& n : names) list.Add(n);
    return vtable->Compress(list.handle);
  }
  HRESULT ExtractQuietly(const fs::path& target, const std::vector<std::string>& masks) {
    EXPECT_EQ(Put(m_options, L"TargetFolder", Var(target.wstring())), S_OK);
    EXPECT_EQ(Put(m_options, L"CreateFolders", Var(1L)), S_OK);
    EXPECT_EQ(Put(m_ui, L"UIProgressDlg", Var(0L)), S_OK);
    CNames list(*this);
    for (const std::string& m : masks) list.Add(m);
    return vtable->Extract(list.handle);
  }
  std::vector<FoundEntry> Enum(const std::string& folder, long flags) {
    std::vector<FoundEntry> out;
    Var collection;
    EXPECT_EQ(Call(dispatch, L"EnumObjects", {Var(Wide(folder)), Var(flags)}, &collection), S_OK);
    if (!collection.Dispatch()) return out;
    const long count = Get(collection.Dispatch(), L"Count").Long();
    for (long i = 1; i <= count; ++i) {
      Var item;
      EXPECT_EQ(Invoke(collection.Dispatch(), L"Item", DISPATCH_PROPERTYGET, {Var(i)}, &item), S_OK);
      IDispatch* d = item.Dispatch();
      if (!d) continue;
      out.push_back({Narrow(Get(d, L"FileName").Text()), Get(d, L"IsDirectory").Long(), Get(d, L"Size").Long(),
                     Get(d, L"FileAttributes").Long(), Narrow(Get(d, L"FileComment").Text())});
    }
    return out;
  }

  IKompraArchiv3* vtable = nullptr;
  IDispatch* dispatch = nullptr;

 private:
  void Bind() {
    if (!vtable) return;
    vtable->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    vtable->get_KompraArchivOptions(&m_options);
    vtable->get_KompraArchivSfx(&m_sfx);
    vtable->get_KompraArchivUI(&m_ui);
    vtable->get_KompraArchivInfo(&m_info);
  }
  IDispatch* m_options = nullptr;
  IDispatch* m_sfx = nullptr;
  IDispatch* m_ui = nullptr;
  IDispatch* m_info = nullptr;
};

inline CNames::CNames(CControl& control) {
  EXPECT_EQ(control.vtable->InitFileNameCollection(&handle, &collection.v), S_OK);
  dispatch = collection.Dispatch();
  if (dispatch) dispatch->QueryInterface(IID_IKompraFileNameCollection3, reinterpret_cast<void**>(&vtable));
}

// The control from a copy of its file, through the file's own class factory (no registry).
class CPrivateControl {
 public:
  explicit CPrivateControl(const fs::path& file) : m_dll(::LoadLibraryW(file.wstring().c_str())) {
    if (!m_dll) return;
    auto getClass = reinterpret_cast<HRESULT(WINAPI*)(REFCLSID, REFIID, void**)>(
        reinterpret_cast<void*>(::GetProcAddress(m_dll, "DllGetClassObject")));
    IClassFactory* factory = nullptr;
    if (!getClass || getClass(CLSID_KompraArchiv, IID_IClassFactory, reinterpret_cast<void**>(&factory)) != S_OK) return;
    factory->CreateInstance(nullptr, IID_IKompraArchiv3, reinterpret_cast<void**>(&vtable));
    factory->Release();
  }
  ~CPrivateControl() {
    if (vtable) vtable->Release();
    if (m_dll) ::FreeLibrary(m_dll);
  }
  CPrivateControl(const CPrivateControl&) = delete;
  CPrivateControl& operator=(const CPrivateControl&) = delete;
  IKompraArchiv3* vtable = nullptr;

 private:
  HMODULE m_dll;
};

// The sources of the archives that the tests write, by name below the source folder.
inline const std::vector<std::string>& TreeNames() {
  static const std::vector<std::string> names = {"notes.txt", "sub\\data.bin", "sub\\deeper\\small.dat"};
  return names;
}

inline void MakeTree(const fs::path& root) {
  fs::create_directories(root / "sub" / "deeper");
  std::string text;
  for (int i = 0; i < 300; ++i) text += "Zeile " + std::to_string(i) + " des Beispieltexts\r\n";
  zktest::WriteFile(root / "notes.txt", std::vector<unsigned char>(text.begin(), text.end()));
  zktest::WriteFile(root / "sub" / "data.bin", zktest::RandomBytes(70000, 7));
  zktest::WriteFile(root / "sub" / "deeper" / "small.dat", zktest::RandomBytes(33, 8));
}

inline void ExpectSameTree(const fs::path& expected, const fs::path& actual) {
  ASSERT_TRUE(fs::exists(actual)) << actual;
  EXPECT_EQ(zktest::FilesBelow(expected), zktest::FilesBelow(actual)) << actual;
  for (const std::string& f : zktest::FilesBelow(expected))
    EXPECT_EQ(zktest::ReadFile(expected / f), zktest::ReadFile(actual / f)) << f;
}

}  // namespace kmptest
