// The archiver control through the system's COM: registered by regsvr32, created by its
// ProgID, driven by name through IDispatch and through its vtable, listing, extracting and
// writing real archives through the real engines; archives it wrote are read by peer tools of
// the Linux side.
#include <cstring>

#include "kompra_test_util.h"

namespace {

using namespace ctltest;
using namespace kmptest;

// Registration.

std::string RegValue(const std::string& key, const char* name = nullptr) {
  HKEY k = nullptr;
  if (::RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "<no key>";
  char value[512] = {};
  DWORD size = sizeof value, type = 0;
  const LONG r = ::RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  ::RegCloseKey(k);
  return r == ERROR_SUCCESS ? std::string(value) : "<no value>";
}

TEST_F(Kompra, RegistrationWritesTheScript) {
  const std::string clsid = "CLSID\\{5C3A1871-6D4E-4B21-9F07-2A8C51E3D690}";
  const std::string module = (zktest::EnginesDir() / "KompraX3.dll").string();
  struct Row {
    std::string key;
    const char* name;
    std::string value;
  };
  const Row rows[] = {
      {"Tarvoni.KompraX.3", nullptr, "Tarvoni KompraX"},
      {"Tarvoni.KompraX.3\\CLSID", nullptr, "{5C3A1871-6D4E-4B21-9F07-2A8C51E3D690}"},
      {"Tarvoni.KompraX", nullptr, "Tarvoni KompraX"},
      {"Tarvoni.KompraX\\CurVer", nullptr, "Tarvoni.KompraX.3"},
      {clsid, nullptr, "Tarvoni KompraX"},
      {clsid + "\\ProgID", nullptr, "Tarvoni.KompraX.3"},
      {clsid + "\\VersionIndependentProgID", nullptr, "Tarvoni.KompraX"},
      {clsid + "\\Programmable", nullptr, "<no value>"},
      {clsid + "\\Control", nullptr, "<no value>"},
      {clsid + "\\Insertable", nullptr, "<no value>"},
      {clsid + "\\InprocServer32", nullptr, module},
      {clsid + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {clsid + "\\ToolboxBitmap32", nullptr, module + ", 1"},
      {clsid + "\\MiscStatus", nullptr, "0"},
      {clsid + "\\MiscStatus\\1", nullptr, "132497"},
      {clsid + "\\TypeLib", nullptr, "{5C3A1870-6D4E-4B21-9F07-2A8C51E3D690}"},
      {clsid + "\\Version", nullptr, "3.0"},
  };
  for (const Row& r : rows) EXPECT_EQ(RegValue(r.key, r.name), r.value) << r.key;

  CLSID id = {};
  ASSERT_EQ(::CLSIDFromProgID(L"Tarvoni.KompraX.3", &id), S_OK);
  EXPECT_TRUE(::IsEqualCLSID(id, CLSID_KompraArchiv));
  // The type library is registered with it.
  ITypeLib* lib = nullptr;
  ASSERT_EQ(::LoadRegTypeLib(LIBID_KmpXLib, 1, 0, 0, &lib), S_OK);
  BSTR help = nullptr;
  lib->GetDocumentation(-1, nullptr, &help, nullptr, nullptr);
  EXPECT_EQ(std::wstring(help ? help : L""), L"Tarvoni KompraX Type Library");
  ::SysFreeString(help);
  lib->Release();
}

TEST_F(Kompra, UnregistrationRemovesWhatItOwnsAndAlwaysSucceeds) {
  HMODULE dll = ::LoadLibraryA((zktest::EnginesDir() / "KompraX3.dll").string().c_str());
  ASSERT_NE(dll, nullptr);
  auto unregister = reinterpret_cast<HRESULT(WINAPI*)()>(reinterpret_cast<void*>(::GetProcAddress(dll, "DllUnregisterServer")));
  auto registerServer = reinterpret_cast<HRESULT(WINAPI*)()>(reinterpret_cast<void*>(::GetProcAddress(dll, "DllRegisterServer")));
  ASSERT_TRUE(unregister && registerServer);
  EXPECT_EQ(unregister(), S_OK);
  EXPECT_EQ(unregister(), S_OK);  // nothing left to remove
  CLSID id = {};
  EXPECT_NE(::CLSIDFromProgID(L"Tarvoni.KompraX.3", &id), S_OK);
  EXPECT_EQ(RegValue("CLSID\\{5C3A1871-6D4E-4B21-9F07-2A8C51E3D690}"), "<no key>");
  EXPECT_NE(RegValue("CLSID"), "<no key>");  // the key CLSID itself stays
  EXPECT_EQ(registerServer(), S_OK);
  EXPECT_EQ(::CLSIDFromProgID(L"Tarvoni.KompraX.3", &id), S_OK);
  ::FreeLibrary(dll);
}

// Defaults of the sub-objects, read by name.

TEST_F(Kompra, NewControlHoldsTheDefaults) {
  CControl c;
  struct Row {
    IDispatch* object;
    LPCWSTR name;
    long value;
  };
  IDispatch* o = c.Options();
  IDispatch* s = c.Sfx();
  IDispatch* i = c.Info();
  const Row rows[] = {
      {o, L"CreateFolders", 1}, {o, L"ArchivFormat", -1}, {o, L"ArchivFormat2", -1}, {o, L"CompressionRate", 0},
      {o, L"MemBlockSize", 3},  {o, L"MultimediaCompression", 0}, {o, L"SolidArchiving", 0}, {o, L"RecoveryData", 0},
      {s, L"Type", 0},          {s, L"System", 2},  {s, L"VolumeSize", 0}, {s, L"Language", 0}, {s, L"HintBtn", 0},
      {s, L"OverwriteWithoutPrompt", 0}, {s, L"AutoExtract", 0}, {s, L"VolumeSize2", 0},
      {i, L"FileFormat", -1},   {i, L"FileFormat2", 0}, {i, L"ArcerMajorVersion", 0}, {i, L"DictionarySize", 0},
      {i, L"TotalFiles", 0},    {i, L"CompressedSize", 0}, {i, L"Ratio", 0}, {i, L"HostOS", 0},
  };
  for (const Row& r : rows) EXPECT_EQ(Get(r.object, r.name).Long(), r.value) << fs::path(r.name).string();
  for (LPCWSTR text : {L"ArchivName", L"SourceFolder", L"TargetFolder", L"RelativeFolder", L"Password"})
    EXPECT_EQ(Get(o, text).Text(), L"");
  EXPECT_EQ(Get(i, L"MainComment").Text(), L"");
  // The UI object takes puts only.
  EXPECT_EQ(Put(c.UI(), L"UIProgressDlg", Var(0L)), S_OK);
  Var none;
  EXPECT_NE(Invoke(c.UI(), L"UIProgressDlg", DISPATCH_PROPERTYGET, {}, &none), S_OK);
}

TEST_F(Kompra, VolumeSizesShareOneCode) {
  CControl c;
  IDispatch* s = c.Sfx();
  struct Row {
    LPCWSTR put;
    long value;
    long volumeSize, volumeSize2;
  };
  const Row rows[] = {
      {L"VolumeSize", 3, 3, 3},  {L"VolumeSize", 5, 0, 0},  // Zip100 of the first form is not kept
      {L"VolumeSize2", 9, 0, 9}, {L"VolumeSize2", 4, 4, 4}, {L"VolumeSize", 0, 0, 0},
  };
  for (const Row& r : rows) {
    ASSERT_EQ(Put(s, r.put, Var(r.value)), S_OK);
    EXPECT_EQ(Get(s, L"VolumeSize").Long(), r.volumeSize) << r.value;
    EXPECT_EQ(Get(s, L"VolumeSize2").Long(), r.volumeSize2) << r.value;
  }
}

TEST_F(Kompra, SettingsOutsideTheirRangesAreRefused) {
  CControl c;
  IDispatch* o = c.Options();
  IDispatch* s = c.Sfx();
  struct Row {
    IDispatch* object;
    LPCWSTR name;
    long low, high;  // the first and last value taken
  };
  const Row rows[] = {
      {o, L"ArchivFormat2", -1, 16}, {o, L"ArchivFormat", -1, 15}, {o, L"CompressionRate", 0, 3},
      {o, L"MemBlockSize", -1, 8},   {o, L"RecoveryData", 0, 5},   {s, L"Type", 0, 2},
      {s, L"System", 0, 3},          {s, L"Language", 0, 1},       {s, L"HintBtn", 0, 2},
      {s, L"VolumeSize2", 0, 13},
  };
  for (const Row& r : rows) {
    const std::string name = fs::path(r.name).string();
    for (long good : {r.low, r.high}) EXPECT_EQ(Put(r.object, r.name, Var(good)), S_OK) << name << " " << good;
    for (long bad : {r.low - 1, r.high + 1, -7L, 99L, 9999L}) {
      if (bad >= r.low && bad <= r.high) continue;
      EXPECT_EQ(Put(r.object, r.name, Var(bad)), E_INVALIDARG) << name << " " << bad;
      EXPECT_EQ(Get(r.object, r.name).Long(), r.high) << name << " keeps its value";
    }
  }
}

TEST_F(Kompra, OptionsOfNamesAndFormats) {
  CControl c;
  IDispatch* o = c.Options();
  char current[MAX_PATH] = {};
  ::GetCurrentDirectoryA(MAX_PATH, current);
  ASSERT_EQ(Put(o, L"ArchivName", Var(std::wstring(L"backup.zip"))), S_OK);
  EXPECT_EQ(Get(o, L"ArchivName").Text(), Wide((fs::path(current) / "backup.zip").string()));
  // The first format form counts one lower than the second.
  ASSERT_EQ(Put(o, L"ArchivFormat", Var(3L)), S_OK);
  EXPECT_EQ(Get(o, L"ArchivFormat2").Long(), 4);
  ASSERT_EQ(Put(o, L"ArchivFormat2", Var(15L)), S_OK);
  EXPECT_EQ(Get(o, L"ArchivFormat").Long(), 14);
  ASSERT_EQ(Put(o, L"ArchivFormat", Var(-1L)), S_OK);
  EXPECT_EQ(Get(o, L"ArchivFormat2").Long(), -1);
}

// Collections.

TEST_F(Kompra, FileNameCollectionsByHandle) {
  CControl c;
  CNames names(c);
  names.Add("first.txt");
  names.Add("docs", true);
  LONG count = 0;
  ASSERT_EQ(names.vtable->get_FileNameCount(&count), S_OK);
  EXPECT_EQ(count, 2);
  BSTR name = nullptr;
  ASSERT_EQ(names.vtable->get_FileName(0, &name), S_OK);
  EXPECT_EQ(std::wstring(name), L"first.txt");
  ::SysFreeString(name);
  EXPECT_EQ(names.vtable->get_FileName(2, &name), E_INVALIDARG);
  EXPECT_EQ(names.vtable->get_FileName(-1, &name), E_INVALIDARG);
  EXPECT_EQ(names.vtable->get_FileName(0, nullptr), E_POINTER);
  // A name longer than a node holds is refused, not cut.
  BSTR tooLong = ::SysAllocString(std::wstring(260, L'a').c_str());
  EXPECT_EQ(names.vtable->AddFileName(tooLong), E_INVALIDARG);
  ::SysFreeString(tooLong);
  EXPECT_EQ(names.vtable->ClearCollection(), S_OK);
  ASSERT_EQ(names.vtable->get_FileNameCount(&count), S_OK);
  EXPECT_EQ(count, 0);
  // By name too.
  EXPECT_EQ(Call(names.dispatch, L"AddFileName2", {Var(std::wstring(L"x")), Var(1L)}), S_OK);
  EXPECT_EQ(Get(names.dispatch, L"FileNameCount").Long(), 1);

  // Handles of no live collection are refused.
  EXPECT_EQ(c.vtable->Extract(0), E_INVALIDARG);
  EXPECT_EQ(c.vtable->Compress(names.handle + 1000), E_INVALIDARG);
  EXPECT_EQ(c.vtable->InitFileNameCollection(nullptr, nullptr), E_POINTER);
}

TEST_F(Kompra, ServerStaysWhileAnObjectItHandedOutLives) {
  HMODULE dll = ::LoadLibraryA((zktest::EnginesDir() / "KompraX3.dll").string().c_str());
  ASSERT_NE(dll, nullptr);
  auto canUnload = reinterpret_cast<HRESULT(WINAPI*)()>(reinterpret_cast<void*>(::GetProcAddress(dll, "DllCanUnloadNow")));
  auto getClass = reinterpret_cast<HRESULT(WINAPI*)(REFCLSID, REFIID, void**)>(
      reinterpret_cast<void*>(::GetProcAddress(dll, "DllGetClassObject")));
  ASSERT_TRUE(canUnload && getClass);
  IClassFactory* factory = nullptr;
  EXPECT_EQ(getClass(IID_IUnknown, IID_IClassFactory, reinterpret_cast<void**>(&factory)), CLASS_E_CLASSNOTAVAILABLE);
  ASSERT_EQ(getClass(CLSID_KompraArchiv, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  IKompraArchiv3* control = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IKompraArchiv3, reinterpret_cast<void**>(&control)), S_OK);
  factory->Release();
  LONG handle = 0;
  Var collection;
  ASSERT_EQ(control->InitFileNameCollection(&handle, &collection.v), S_OK);
  IDispatch* options = nullptr;
  ASSERT_EQ(control->get_KompraArchivOptions(&options), S_OK);
  control->Release();
  EXPECT_EQ(canUnload(), S_FALSE);
  // The sub-object outlives its control.
  EXPECT_EQ(Put(options, L"TargetFolder", Var(std::wstring(L"C:\\"))), S_OK);
  options->Release();
  EXPECT_EQ(canUnload(), S_FALSE);
  ::VariantClear(&collection.v);
  EXPECT_EQ(canUnload(), S_OK);
  ::FreeLibrary(dll);
}

// The control without an archive.

TEST_F(Kompra, MethodsThatNeedAListingRefuseWithout) {
  CControl c;
  Var result;
  BSTR empty = ::SysAllocString(L"");
  const HRESULT notInitialized = static_cast<HRESULT>(0x8004047F);
  EXPECT_EQ(c.vtable->EnumObjects(empty, kmpEnum_Reserved, &result.v), notInitialized);
  EXPECT_EQ(LastErrorText(), "Das Archiv wurde nicht korrekt initialisiert.");
  EXPECT_EQ(c.vtable->CreateSfx2(empty), notInitialized);
  EXPECT_EQ(c.vtable->CreateFolder(empty), notInitialized);
  EXPECT_EQ(c.vtable->SetMainComment(empty), notInitialized);
  EXPECT_EQ(c.vtable->AddDamageShieldrix(), notInitialized);
  EXPECT_EQ(c.vtable->StripDamageShieldrix(), notInitialized);
  EXPECT_EQ(c.vtable->IsValidArchivFolder(empty), notInitialized);
  // By name the same code arrives.
  EXPECT_EQ(Call(c.dispatch, L"AddDamageShieldrix", {}), notInitialized);
  ::SysFreeString(empty);
  // Extract needs a target folder.
  CNames names(c);
  names.Add("*.*");
  EXPECT_EQ(c.vtable->Extract(names.handle), E_INVALIDARG);
  EXPECT_EQ(c.vtable->ExtractArchiv(names.handle, names.handle), E_INVALIDARG);
}

TEST_F(Kompra, InitializeOfWhatIsNoArchive) {
  zktest::TempDir dir;
  zktest::WriteFile(dir.path() / "text.zip", std::vector<unsigned char>(300, 'x'));
  CControl c;
  struct Row {
    fs::path file;
    HRESULT hr;
    const char* text;
  };
  const Row rows[] = {
      {dir.path() / "text.zip", static_cast<HRESULT>(0x80040400), "Das Archiv enth\xe4lt ung\xfcltige Daten."},
      {dir.path() / "missing.rar", static_cast<HRESULT>(0x80040400), "Das Archiv enth\xe4lt ung\xfcltige Daten."},
  };
  for (const Row& r : rows) {
    BSTR name = ::SysAllocString(r.file.wstring().c_str());
    EXPECT_EQ(c.vtable->Initialize(name), r.hr) << r.file;
    EXPECT_EQ(LastErrorText(), r.text);
    ::SysFreeString(name);
  }
  // Still uninitialised.
  Var result;
  BSTR empty = ::SysAllocString(L"");
  EXPECT_EQ(c.vtable->EnumObjects(empty, kmpEnum_Reserved, &result.v), static_cast<HRESULT>(0x8004047F));
  ::SysFreeString(empty);
}

// Listing.

TEST_F(Kompra, EnumObjectsFiltersTheListing) {
  zktest::TempDir dir;
  const fs::path src = dir.path() / "src";
  fs::create_directories(src / "a");
  zktest::WriteFile(src / "a" / "b.txt", zktest::RandomBytes(3000, 1));
  zktest::WriteFile(src / "c.txt", zktest::RandomBytes(500, 2));
  const fs::path archive = dir.path() / "list.zip";
  CControl c;
  ASSERT_EQ(c.CompressQuietly(archive, src, {"a\\b.txt", "c.txt"}), S_OK) << LastErrorText();
  ASSERT_EQ(c.Initialize(archive), S_OK) << LastErrorText();

  struct Row {
    const char* folder;
    long flags;
    std::vector<std::string> names;
  };
  const Row rows[] = {
      {"", 0, {"a", "c.txt"}},
      {"a", 0, {"..", "b.txt"}},
      {"", kmpEnum_IncludeChilds, {"b.txt", "c.txt"}},
      {"", kmpEnum_IncludeChilds | kmpEnum_IncludeParent | kmpEnum_IncludeFolder, {"..", "a", "b.txt", "c.txt"}},
      {"A", kmpEnum_OnlyThisFolder | kmpEnum_FullPathName, {"a\\b.txt"}},
      {"", kmpEnum_OnlyThisFolder | kmpEnum_FullPathName, {"c.txt"}},
  };
  for (const Row& r : rows) {
    std::vector<std::string> got;
    for (const FoundEntry& e : c.Enum(r.folder, r.flags)) got.push_back(e.name);
    EXPECT_EQ(got, r.names) << r.folder << " " << r.flags;
  }
  const auto root = c.Enum("", 0);
  ASSERT_EQ(root.size(), 2u);
  EXPECT_EQ(root[0].isDirectory, 1);
  EXPECT_EQ(root[0].attributes, 0x10);
  EXPECT_EQ(root[0].size, 3000);  // the sum below the folder
  EXPECT_EQ(root[1].isDirectory, 0);
  EXPECT_EQ(root[1].size, 500);
  const auto inside = c.Enum("a", 0);
  ASSERT_EQ(inside.size(), 2u);
  EXPECT_EQ(inside[0].isDirectory, 1);  // the parent link

  BSTR folder = ::SysAllocString(L"A");
  EXPECT_EQ(c.vtable->IsValidArchivFolder(folder), S_OK);
  ::SysFreeString(folder);
  folder = ::SysAllocString(L"b");
  EXPECT_EQ(c.vtable->IsValidArchivFolder(folder), S_FALSE);
  ::SysFreeString(folder);
  EXPECT_EQ(Call(c.dispatch, L"IsValidArchivFolder", {Var(std::wstring())}), S_OK);

  // The information object and the options took the archive's summary and settings.
  EXPECT_EQ(Get(c.Info(), L"FileFormat2").Long(), 1);
  EXPECT_EQ(Get(c.Info(), L"FileFormat").Long(), 0);
  EXPECT_EQ(Get(c.Info(), L"TotalFiles").Long(), 2);
  EXPECT_EQ(Get(c.Info(), L"UncompressedSize").Long(), 3500);
  EXPECT_EQ(Get(c.Options(), L"ArchivFormat2").Long(), 1);
  EXPECT_EQ(Get(c.Options(), L"ArchivName").Text(), archive.wstring());
}

TEST_F(Kompra, FindDataCollectionItemsAndEnumerator) {
  ZK_REQUIRE_FIXTURE(archive, "rar/Rar15.rar");
  CControl c;
  ASSERT_EQ(c.Initialize(archive), S_OK) << LastErrorText();
  Var result;
  BSTR folder = ::SysAllocString(L"");
  ASSERT_EQ(c.vtable->EnumObjects(folder, kmpEnum_Reserved, &result.v), S_OK);
  ::SysFreeString(folder);
  ASSERT_NE(result.Dispatch(), nullptr);
  IKompraFindDataCollection3* list = nullptr;
  ASSERT_EQ(result.Dispatch()->QueryInterface(IID_IKompraFindDataCollection3, reinterpret_cast<void**>(&list)), S_OK);
  LONG count = 0;
  ASSERT_EQ(list->get_Count(&count), S_OK);
  EXPECT_EQ(count, 3);  // EXE, JPG and TECT.TXT
  Var item;
  EXPECT_EQ(list->get_Item(0, &item.v), E_INVALIDARG);
  EXPECT_EQ(item.v.vt, VT_UNKNOWN);
  EXPECT_EQ(list->get_Item(count + 1, &item.v), E_INVALIDARG);
  ASSERT_EQ(list->get_Item(1, &item.v), S_OK);
  ASSERT_NE(item.Dispatch(), nullptr);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(list->get__NewEnum(&unknown), S_OK);
  IEnumVARIANT* each = nullptr;
  ASSERT_EQ(unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&each)), S_OK);
  unknown->Release();
  std::vector<std::wstring> names;
  for (;;) {
    Var element;
    ULONG got = 0;
    if (each->Next(1, &element.v, &got) != S_OK || got != 1) break;
    names.push_back(Get(element.Dispatch(), L"FileName").Text());
  }
  each->Release();
  EXPECT_EQ(names, (std::vector<std::wstring>{L"EXE", L"JPG", L"TECT.TXT"}));
  list->Release();
  // A RAR 1.5 archive: detected as RAR by its extension, reported by the engine as 1.5.
  EXPECT_EQ(Get(c.Options(), L"ArchivFormat2").Long(), 5);
  EXPECT_EQ(Get(c.Options(), L"ArchivFormat").Long(), 4);
}

// Detection.

TEST_F(Kompra, FormatDetectionByExtensionAndProbing) {
  zktest::TempDir dir;
  const fs::path src = dir.path() / "src";
  fs::create_directories(src);
  zktest::WriteFile(src / "f.txt", zktest::RandomBytes(100, 3));
  CControl c;
  ASSERT_EQ(c.CompressQuietly(dir.path() / "made.zip", src, {"f.txt"}), S_OK) << LastErrorText();
  fs::copy_file(dir.path() / "made.zip", dir.path() / "archiv.jar");
  fs::copy_file(dir.path() / "made.zip", dir.path() / "archiv.dat");
  fs::copy_file(dir.path() / "made.zip", dir.path() / "archiv");
  fs::copy_file(dir.path() / "made.zip", dir.path() / "zip.rar");  // its row's engine refuses it
  struct Row {
    const char* file;
    long testAll;
    HRESULT hr;
    long format2;
  };
  const Row rows[] = {
      {"made.zip", 0, S_OK, 1},   {"archiv.jar", 0, S_OK, 15}, {"archiv.dat", 0, S_FALSE, -1},
      {"archiv.dat", 1, S_OK, 1}, {"archiv", 0, S_FALSE, -1},  {"archiv", 1, S_OK, 1},
      {"zip.rar", 1, S_OK, 1},    {"zip.rar", 0, S_FALSE, -1}, {"missing.zip", 1, S_FALSE, -1},
  };
  for (const Row& r : rows) {
    BSTR name = ::SysAllocString((dir.path() / r.file).wstring().c_str());
    KMP3_FILEFORMAT2 format2 = kmpFileFormat2_Zip;
    KMP3_FILEFORMAT format = kmpFileFormat_Zip;
    EXPECT_EQ(c.vtable->IsArchivFormatSupported2(name, r.testAll, 0, &format2), r.hr) << r.file;
    EXPECT_EQ(format2, r.format2) << r.file;
    EXPECT_EQ(c.vtable->IsArchivFormatSupported(name, r.testAll, 0, &format), r.hr) << r.file;
    EXPECT_EQ(format, r.format2 == -1 ? -1 : r.format2 - 1) << r.file;
    ::SysFreeString(name);
  }
  // With the summary read, the information object tells the archive.
  BSTR name = ::SysAllocString((dir.path() / "made.zip").wstring().c_str());
  KMP3_FILEFORMAT2 format2 = kmpFileFormat2_Unknown;
  EXPECT_EQ(c.vtable->IsArchivFormatSupported2(name, 0, 1, &format2), S_OK);
  EXPECT_EQ(Get(c.Info(), L"TotalFiles").Long(), 1);
  EXPECT_EQ(c.vtable->IsArchivFormatSupported2(name, 0, 1, nullptr), E_POINTER);
  ::SysFreeString(name);
}

// Extraction of sample archives of every engine.

struct Sample {
  const char* fixture;
  long format2;
  std::vector<std::pair<const char*, std::uint32_t>> files;  // extracted path, CRC-32
};

TEST_F(Kompra, ExtractsSampleArchivesOfEveryEngine) {
  const Sample samples[] = {
      {"zip/SHRUNK.ZIP", 1, {{"TEST1.XML", 0x393a497a}, {"TEST2.XML", 0xd19abf92}}},
      {"rar/Rar15.rar", 5, {{"EXE/TEST.EXE", 0xcfb109c8}, {"JPG/TEST.JPG", 0x088814e3}, {"TECT.TXT", 0x9bd160fa}}},
      {"lha/lha213-subdir.lzh", 3, {{"SUBDIR/SUBDIR2/HELLO.TXT", 0xaf083b2d}}},
      {"tar/t.tar", 9, {{"t/t.txt", 0x3224b088}}},
      {"arj/ARJM1.ARJ", 2, {{"TEXT.TXT", 0x9bd160fa}, {"EXE/TEST.EXE", 0xcfb109c8}, {"JPG/TEST.JPG", 0x088814e3}}},
      {"cab/simple.cab", 7, {{"hello.c", 0x7ccf384b}, {"welcome.c", 0x5559fa01}}},
      {"ace/onefile.ace", 11, {{"CHANGES.LOG", 0xb8a7cc4e}}},
      {"gz/t.txt.gz", 8, {{"t.txt", 0x3224b088}}},
      {"uu/test_read_filter_uudecode_raw.uu", 10, {{"LICENSE.txt", 0x228dc0f8}}},
  };
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.fixture);
    const fs::path archive = zktest::Fixture(s.fixture);
    ASSERT_FALSE(archive.empty()) << "sample " << s.fixture << " missing";
    zktest::TempDir out;
    CControl c;
    ASSERT_EQ(c.Initialize(archive), S_OK) << LastErrorText();
    EXPECT_EQ(Get(c.Options(), L"ArchivFormat2").Long(), s.format2);
    EXPECT_FALSE(c.Enum("", kmpEnum_IncludeChilds).empty());
    ASSERT_EQ(c.ExtractQuietly(out.path(), {"*.*"}), S_OK) << LastErrorText();
    for (const auto& [path, crc] : s.files) {
      const fs::path file = out.path() / path;
      ASSERT_TRUE(fs::exists(file)) << path;
      EXPECT_EQ(FileCrc(file), crc) << path;
    }
  }
}

// Writing, read back by the control and by peer tools.

struct Writer {
  const char* archive;
  long format2;
  const char* peer;  // extracts into "peer" in the work folder
};

TEST_F(Kompra, WritesArchivesThatItAndPeerToolsRead) {
  const Writer writers[] = {
      {"new.zip", 1, "unzip -q new.zip -d peer"},
      {"new.rar", 4, "unar -q -D -o peer new.rar"},
      {"new.lzh", 3, "lhasa -xqw=peer new.lzh"},
      {"new.tar", 9, "mkdir -p peer && bsdtar -xf new.tar -C peer"},
      {"new.arj", 2, "arj x -y new.arj peer/"},
      {"new.cab", 7, "cabextract -q -d peer new.cab"},
  };
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.archive);
    zktest::TempDir work;
    const fs::path src = work.path() / "src";
    MakeTree(src);
    CControl c;
    ASSERT_EQ(c.CompressQuietly(work.path() / w.archive, src, TreeNames()), S_OK) << LastErrorText();
    // The control reads it back.
    ASSERT_EQ(c.Initialize(work.path() / w.archive), S_OK) << LastErrorText();
    EXPECT_EQ(Get(c.Options(), L"ArchivFormat2").Long(), w.format2);
    ASSERT_EQ(c.ExtractQuietly(work.path() / "back", {"*.*"}), S_OK) << LastErrorText();
    ExpectSameTree(src, work.path() / "back");
    // A peer reads it.
    std::string log;
    ASSERT_EQ(RunPeer(w.peer, work.path(), &log), 0) << log;
    ExpectSameTree(src, work.path() / "peer");
  }
}

// The compression types of a cabinet's folder records.
std::vector<unsigned> CabFolderTypes(const fs::path& cabinet) {
  const std::vector<unsigned char> b = zktest::ReadFile(cabinet);
  auto word = [&](std::size_t at) { return at + 2 <= b.size() ? unsigned(b[at] | b[at + 1] << 8) : 0u; };
  std::vector<unsigned> types;
  if (b.size() < 36 || std::memcmp(b.data(), "MSCF", 4) != 0) return types;
  const unsigned folders = word(26), flags = word(30);
  std::size_t at = 36, folderReserve = 0;
  if (flags & 4) {
    folderReserve = at + 2 < b.size() ? b[at + 2] : 0;
    at += 4 + word(at);
  }
  // The names of the previous and the next cabinet with their disks.
  for (unsigned flag : {1u, 2u}) {
    if (!(flags & flag)) continue;
    for (int text = 0; text < 2; ++text) {
      while (at < b.size() && b[at]) ++at;
      ++at;
    }
  }
  for (unsigned f = 0; f < folders && at + 8 <= b.size(); ++f, at += 8 + folderReserve) types.push_back(word(at + 6));
  return types;
}

// The variants of a format that share its engine: RAR 1.5 beside 2.0, MSZIP beside LZX.
TEST_F(Kompra, WritesTheVariantTheFormatCodeNames) {
  const struct {
    const char* archive;
    long format2;
    long readBack;   // the format the control reads from the archive
    unsigned method; // of every cabinet folder (0: no cabinet)
    const char* peer;
    const char* listed;  // zkhost's summary line
  } rows[] = {
      {"alt.rar", 5, 5, 0, "unar -q -D -o peer alt.rar", "format RAR 1.5, version 1.5"},
      {"neu.rar", 4, 4, 0, "unar -q -D -o peer neu.rar", "format RAR 2.0, version 2.0"},
      {"mszip.cab", 6, 7, 1, "cabextract -q -d peer mszip.cab", "format CAB"},
      {"lzx.cab", 7, 7, 3, "cabextract -q -d peer lzx.cab", "format CAB"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.archive);
    zktest::TempDir work;
    const fs::path src = work.path() / "src";
    MakeTree(src);
    CControl c;
    ASSERT_EQ(Put(c.Options(), L"ArchivName", Var((work.path() / r.archive).wstring())), S_OK);
    ASSERT_EQ(Put(c.Options(), L"SourceFolder", Var(src.wstring())), S_OK);
    ASSERT_EQ(Put(c.Options(), L"ArchivFormat2", Var(r.format2)), S_OK);
    ASSERT_EQ(Put(c.UI(), L"UIProgressDlg", Var(0L)), S_OK);
    {
      CNames names(c);
      for (const std::string& n : TreeNames()) names.Add(n);
      ASSERT_EQ(c.vtable->Compress(names.handle), S_OK) << LastErrorText();
    }
    ASSERT_EQ(c.Initialize(work.path() / r.archive), S_OK) << LastErrorText();
    EXPECT_EQ(Get(c.Options(), L"ArchivFormat2").Long(), r.readBack);
    if (r.method) {
      const std::vector<unsigned> types = CabFolderTypes(work.path() / r.archive);
      ASSERT_FALSE(types.empty());
      for (unsigned t : types) EXPECT_EQ(t & 0xF, r.method) << std::hex << t;
    }
    std::string log;
    ASSERT_EQ(RunPeer(r.peer, work.path(), &log), 0) << log;
    ExpectSameTree(src, work.path() / "peer");
    // The command-line host names the variant too.
    const fs::path listing = work.path() / "zkhost.txt";
    EXPECT_EQ(RunInto("\"" + (zktest::EnginesDir() / "zkhost.exe").string() + "\" list \"" +
                          (work.path() / r.archive).string() + "\"",
                      listing),
              0);
    EXPECT_NE(Slurp(listing).find(r.listed), std::string::npos) << Slurp(listing);
  }
}

// A folder node or a mask to compress stands for the files below the source folder that it
// names; one that names nothing fails the compress and writes no archive.
TEST_F(Kompra, CompressTakesFoldersAndMasksAsTheirFiles) {
  zktest::TempDir work;
  const fs::path src = work.path() / "src";
  MakeTree(src);
  zktest::WriteFile(src / "sub" / "extra.log", zktest::RandomBytes(10, 3));  // no mask names it
  CControl c;
  ASSERT_EQ(Put(c.Options(), L"ArchivName", Var((work.path() / "mixed.zip").wstring())), S_OK);
  ASSERT_EQ(Put(c.Options(), L"SourceFolder", Var(src.wstring())), S_OK);
  ASSERT_EQ(Put(c.Options(), L"ArchivFormat2", Var(1L)), S_OK);
  ASSERT_EQ(Put(c.UI(), L"UIProgressDlg", Var(0L)), S_OK);
  {
    CNames names(c);
    names.Add("sub\\deeper", true);
    names.Add("*.txt");
    names.Add("sub\\*.bin");
    names.Add("notes.txt");  // named twice: goes in once
    fs::create_directories(src / "leer");
    names.Add("leer", true);  // a folder without files adds nothing and is no failure
    ASSERT_EQ(c.vtable->Compress(names.handle), S_OK) << LastErrorText();
  }
  std::string log;
  ASSERT_EQ(RunPeer("unzip -q mixed.zip -d peer", work.path(), &log), 0) << log;
  EXPECT_EQ(zktest::FilesBelow(work.path() / "peer"), (std::vector<std::string>{"notes.txt", "sub/data.bin",
                                                                                 "sub/deeper/small.dat"}));
  ASSERT_EQ(RunPeer("unzip -Z1 mixed.zip | grep -c notes.txt", work.path(), &log), 0) << log;
  EXPECT_EQ(log, "1\n");
  for (const std::string& f : TreeNames())
    EXPECT_EQ(zktest::ReadFile(work.path() / "peer" / f), zktest::ReadFile(src / f)) << f;

  const fs::path archive = work.path() / "none.zip";
  ASSERT_EQ(Put(c.Options(), L"ArchivName", Var(archive.wstring())), S_OK);
  for (const auto& [name, directory] : std::vector<std::pair<std::string, bool>>{{"fehlt", true}, {"*.xyz", false}}) {
    SCOPED_TRACE(name);
    CNames names(c);
    names.Add("notes.txt");
    names.Add(name, directory);
    EXPECT_EQ(c.vtable->Compress(names.handle), static_cast<HRESULT>(0x800403EC));
    EXPECT_EQ(LastErrorText(), "Eine Datei konnte nicht gefunden werden.");
    EXPECT_FALSE(fs::exists(archive));
  }
}

TEST_F(Kompra, DeletesAndTestsEntries) {
  zktest::TempDir work;
  const fs::path src = work.path() / "src";
  MakeTree(src);
  const fs::path archive = work.path() / "del.zip";
  CControl c;
  ASSERT_EQ(c.CompressQuietly(archive, src, TreeNames()), S_OK) << LastErrorText();
  ASSERT_EQ(c.Initialize(archive), S_OK);
  ASSERT_EQ(Put(c.UI(), L"UIProgressDlg", Var(0L)), S_OK);
  ASSERT_EQ(Put(c.UI(), L"UIConfirmDeleteDlg", Var(0L)), S_OK);
  CNames names(c);
  names.Add("sub", true);
  ASSERT_EQ(Call(c.dispatch, L"Delete", {Var(static_cast<long>(names.handle))}), S_OK) << LastErrorText();
  ASSERT_EQ(c.Initialize(archive), S_OK);
  std::vector<std::string> left;
  for (const FoundEntry& e : c.Enum("", kmpEnum_IncludeChilds)) left.push_back(e.name);
  EXPECT_EQ(left, std::vector<std::string>{"notes.txt"});
  EXPECT_EQ(Call(c.dispatch, L"Test", {}), S_OK) << LastErrorText();
  std::string log;
  EXPECT_EQ(RunPeer("unzip -tq del.zip", work.path(), &log), 0) << log;
}

// A script passes the handle's variable by reference; compress, extract and delete all take it.
TEST_F(Kompra, ScriptCompressesExtractsAndDeletes) {
  zktest::TempDir work;
  const fs::path src = work.path() / "src";
  MakeTree(src);
  const fs::path archive = work.path() / "script.zip";
  const int rc = RunScript(std::string(KMP_TEST_SCRIPTS) + "/kompra.vbs",
                           "\"" + work.path().string() + "\" script.zip", work.path() / "script.log");
  ASSERT_EQ(rc, 0) << Slurp(work.path() / "script.log");
  ExpectSameTree(src, work.path() / "out");
  // What is left: the file outside the deleted folder, its bytes unchanged.
  std::string log;
  ASSERT_EQ(RunPeer("unzip -q script.zip -d peer", work.path(), &log), 0) << log;
  EXPECT_EQ(zktest::FilesBelow(work.path() / "peer"), std::vector<std::string>{"notes.txt"});
  EXPECT_EQ(zktest::ReadFile(work.path() / "peer" / "notes.txt"), zktest::ReadFile(src / "notes.txt"));
}

TEST_F(Kompra, ExtractArchivStopsAtTheFirstFailure) {
  zktest::TempDir work;
  const fs::path src = work.path() / "src";
  fs::create_directories(src);
  for (const char* n : {"one", "two", "three"}) zktest::WriteFile(src / (std::string(n) + ".txt"), zktest::RandomBytes(50, 4));
  CControl c;
  ASSERT_EQ(c.CompressQuietly(work.path() / "one.zip", src, {"one.txt"}), S_OK);
  zktest::WriteFile(work.path() / "two.zip", std::vector<unsigned char>(200, 'z'));  // no archive
  ASSERT_EQ(c.CompressQuietly(work.path() / "three.zip", src, {"three.txt"}), S_OK);
  CNames archives(c), masks(c);
  for (const char* a : {"one.zip", "two.zip", "three.zip"}) archives.Add((work.path() / a).string());
  masks.Add("*.*");
  ASSERT_EQ(Put(c.Options(), L"TargetFolder", Var((work.path() / "out").wstring())), S_OK);
  ASSERT_EQ(Put(c.UI(), L"UIProgressDlg", Var(0L)), S_OK);
  EXPECT_EQ(c.vtable->ExtractArchiv(archives.handle, masks.handle), static_cast<HRESULT>(0x80040400));
  EXPECT_TRUE(fs::exists(work.path() / "out" / "one.txt"));
  EXPECT_FALSE(fs::exists(work.path() / "out" / "three.txt"));
  EXPECT_EQ(Get(c.Options(), L"ArchivName").Text(), (work.path() / "two.zip").wstring());
  EXPECT_EQ(Get(c.Options(), L"ArchivFormat2").Long(), -1);
}

// Comments, folders and repair data.

TEST_F(Kompra, CommentsFoldersAndRepairData) {
  zktest::TempDir work;
  const fs::path src = work.path() / "src";
  MakeTree(src);
  const fs::path zip = work.path() / "c.zip";
  CControl c;
  ASSERT_EQ(c.CompressQuietly(zip, src, {"notes.txt"}), S_OK);
  ASSERT_EQ(c.Initialize(zip), S_OK);
  ASSERT_EQ(Call(c.dispatch, L"SetMainComment", {Var(std::wstring(L"Hauptkommentar \u00e4"))}), S_OK) << LastErrorText();
  EXPECT_EQ(Get(c.Info(), L"MainComment").Text(), L"Hauptkommentar \u00e4");
  CNames names(c);
  names.Add("notes.txt");
  ASSERT_EQ(c.vtable->SetFileComment(names.handle, nullptr), S_OK) << LastErrorText();
  BSTR text = ::SysAllocString(L"Notiz");
  ASSERT_EQ(c.vtable->SetFileComment(names.handle, text), S_OK) << LastErrorText();
  ::SysFreeString(text);
  ASSERT_EQ(c.Initialize(zip), S_OK);
  const auto entries = c.Enum("", 0);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].comment, "Notiz");
  EXPECT_EQ(Get(c.Info(), L"MainComment").Text(), L"Hauptkommentar \u00e4");

  BSTR folder = ::SysAllocString(L"neu");
  ASSERT_EQ(c.vtable->CreateFolder(folder), S_OK) << LastErrorText();
  ASSERT_EQ(c.Initialize(zip), S_OK);
  EXPECT_EQ(c.vtable->IsValidArchivFolder(folder), S_OK);
  EXPECT_EQ(c.vtable->CreateFolder(folder), static_cast<HRESULT>(0x8004040A));  // 1034: exists
  ::SysFreeString(folder);

  EXPECT_EQ(c.vtable->AddDamageShieldrix(), S_OK) << LastErrorText();
  ASSERT_EQ(c.Initialize(zip), S_OK);
  EXPECT_NE(Get(c.Info(), L"RecoveryLevel").Long(), 0);
  CNames good(c), bad(c);
  BSTR repaired = ::SysAllocString((work.path() / "repaired.zip").wstring().c_str());
  ASSERT_EQ(c.vtable->BuildUnDamagedArchiv(repaired, good.handle, bad.handle), S_OK) << LastErrorText();
  ::SysFreeString(repaired);
  ASSERT_EQ(Get(good.dispatch, L"FileNameCount").Long(), 1);  // the folder entry is left out
  Var first;
  EXPECT_EQ(Invoke(good.dispatch, L"FileName", DISPATCH_PROPERTYGET, {Var(0L)}, &first), S_OK);
  EXPECT_EQ(first.Text(), L"notes.txt");
  EXPECT_EQ(Get(bad.dispatch, L"FileNameCount").Long(), 0);
  EXPECT_EQ(c.vtable->StripDamageShieldrix(), S_OK) << LastErrorText();
  ASSERT_EQ(c.Initialize(zip), S_OK);
  EXPECT_EQ(Get(c.Info(), L"RecoveryLevel").Long(), 0);
  std::string log;
  EXPECT_EQ(RunPeer("unzip -tq c.zip && unzip -tq repaired.zip", work.path(), &log), 0) << log;

  // What the other engines do not offer.
  const fs::path tar = work.path() / "c.tar";
  ASSERT_EQ(c.CompressQuietly(tar, src, {"notes.txt"}), S_OK);
  ASSERT_EQ(c.Initialize(tar), S_OK);
  EXPECT_EQ(c.vtable->AddDamageShieldrix(), static_cast<HRESULT>(0x80040403));  // 1027
  EXPECT_EQ(LastErrorText(), "Der Archivtyp dieser Datei unterst\xfctzt diese Funktion nicht.");
  BSTR none = ::SysAllocString(L"x");
  EXPECT_EQ(c.vtable->SetMainComment(none), static_cast<HRESULT>(0x80040403));
  ::SysFreeString(none);
  repaired = ::SysAllocString((work.path() / "r2.tar").wstring().c_str());
  EXPECT_EQ(c.vtable->BuildUnDamagedArchiv(repaired, good.handle, bad.handle), static_cast<HRESULT>(0x80040403));
  EXPECT_EQ(c.vtable->BuildUnDamagedArchiv(repaired, 0, bad.handle), E_INVALIDARG);
  ::SysFreeString(repaired);
}

// Design-time drawing.

TEST_F(Kompra, DrawsItsCaptionIntoTheContainersRectangle) {
  CControl c;
  IViewObject* view = nullptr;
  ASSERT_EQ(c.vtable->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view)), S_OK);
  HDC dc = ::CreateCompatibleDC(nullptr);
  BITMAPINFO bi = {};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 200, -40, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  ::PatBlt(dc, 0, 0, 200, 40, WHITENESS);
  RECTL bounds = {10, 5, 190, 35};
  ASSERT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0), S_OK);
  ::GdiFlush();
  const auto* px = static_cast<const DWORD*>(bits);
  auto at = [&](int x, int y) { return px[y * 200 + x] & 0xFFFFFF; };
  EXPECT_EQ(at(10, 20), 0u);   // the frame in the default black pen
  EXPECT_EQ(at(100, 5), 0u);
  EXPECT_EQ(at(5, 20), 0xFFFFFFu);  // outside
  int ink = 0, left = 200, right = 0;
  for (int y = 8; y < 32; ++y)
    for (int x = 12; x < 188; ++x)
      if (at(x, y) != 0xFFFFFFu) ++ink, left = std::min(left, x), right = std::max(right, x);
  EXPECT_GT(ink, 50);                          // the caption is written
  EXPECT_LT(std::abs((left + right) / 2 - 100), 8);  // centred
  EXPECT_EQ(view->Draw(DVASPECT_ICON, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0), DV_E_DVASPECT);
  ::SelectObject(dc, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);
  view->Release();
  // The other parts a container asks for.
  for (REFIID iid : {IID_IOleObject, IID_IPersistStreamInit, IID_IPersistStorage, IID_IQuickActivate,
                     IID_IProvideClassInfo2, IID_ISpecifyPropertyPages, IID_IOleControl, IID_IConnectionPointContainer,
                     IID_ISupportErrorInfo}) {
    IUnknown* part = nullptr;
    EXPECT_EQ(c.vtable->QueryInterface(iid, reinterpret_cast<void**>(&part)), S_OK);
    if (part) part->Release();
  }
  IProvideClassInfo* classInfo = nullptr;
  ASSERT_EQ(c.vtable->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void**>(&classInfo)), S_OK);
  ITypeInfo* info = nullptr;
  ASSERT_EQ(classInfo->GetClassInfo(&info), S_OK);
  BSTR help = nullptr;
  info->GetDocumentation(MEMBERID_NIL, nullptr, &help, nullptr, nullptr);
  EXPECT_EQ(std::wstring(help ? help : L""), L"Tarvoni KompraArchiv");
  ::SysFreeString(help);
  info->Release();
  classInfo->Release();
}

// The satellite: used only when its file version is the control's.

TEST_F(Kompra, SatelliteOfTheSameVersionReplacesTheTexts) {
  struct Row {
    const char* satellite;  // copied beside the control as KompraX3.loc, or none
    const char* text;
  };
  const Row rows[] = {
      {nullptr, "Das Archiv wurde nicht korrekt initialisiert."},
      {"KompraX3.loc", "The archive was not initialized correctly."},
      {"KompraX3-other-build.loc", "Das Archiv wurde nicht korrekt initialisiert."},
  };
  for (const Row& r : rows) {
    zktest::TempDir dir;
    fs::copy_file(zktest::EnginesDir() / "KompraX3.dll", dir.path() / "KompraX3.dll");
    if (r.satellite) fs::copy_file(zktest::EnginesDir() / "satellites" / r.satellite, dir.path() / "KompraX3.loc");
    {
      CPrivateControl c(dir.path() / "KompraX3.dll");
      ASSERT_NE(c.vtable, nullptr);
      EXPECT_EQ(c.vtable->AddDamageShieldrix(), static_cast<HRESULT>(0x8004047F));
      EXPECT_EQ(LastErrorText(), r.text) << (r.satellite ? r.satellite : "none");
    }
  }
}

}  // namespace
