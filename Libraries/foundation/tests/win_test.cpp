// The foundation's helpers and classes against the real system (Wine): files, deletion and
// wiping, the registry, versions, paths, temporary files and the resource guard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "KvxPath.h"
#include "KvxRegKey.h"
#include "KvxResourceGuard.h"
#include "KvxTempFileList.h"
#include "KvxVersionInfo.h"
#include "TvoUtil.h"
#include "framework/fw_module.h"
#include "zk_test.h"

BOOL KvxAttachLibrary(HINSTANCE instance);

namespace {

std::string Join(const zktest::TempDir& dir, const std::string& name) { return dir.str() + "\\" + name; }

void Write(const std::string& path, const std::string& bytes) {
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
  DWORD done = 0;
  ASSERT_TRUE(::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr));
  ::CloseHandle(h);
}

std::string Read(const std::string& path) {
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "(missing)";
  std::string out;
  char buffer[65536];
  DWORD n = 0;
  while (::ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n) out.append(buffer, n);
  ::CloseHandle(h);
  return out;
}

bool Exists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(FileHelpers, ExistenceSizesAndFolders) {
  zktest::TempDir dir;
  const std::string file = Join(dir, "brief.txt");
  Write(file, std::string(1234, 'x'));
  EXPECT_TRUE(TvoFileExists(file.c_str()));
  EXPECT_FALSE(TvoFileExists(Join(dir, "fehlt.txt").c_str()));
  EXPECT_FALSE(TvoFileExists(Join(dir, "fehlt\\auch.txt").c_str()));
  EXPECT_TRUE(TvoDirectoryExists(dir.str().c_str()));
  EXPECT_FALSE(TvoDirectoryExists(file.c_str()));
  char before[MAX_PATH], after[MAX_PATH];
  ::GetCurrentDirectoryA(MAX_PATH, before);
  TvoDirectoryExists(dir.str().c_str());
  ::GetCurrentDirectoryA(MAX_PATH, after);
  EXPECT_STREQ(before, after);
  DWORD high = 7;
  EXPECT_EQ(TvoGetFileSizeByName(file.c_str(), &high), 1234u);
  EXPECT_EQ(high, 0u);
  EXPECT_EQ(TvoGetFileSizeByName(Join(dir, "*.txt").c_str(), nullptr), 1234u);  // the first match
  EXPECT_EQ(TvoGetFileSizeByName(Join(dir, "*.doc").c_str(), &high), 0xFFFFFFFFu);

  EXPECT_TRUE(TvoCreateFolderPath(Join(dir, "a\\b\\c").c_str()));
  EXPECT_TRUE(TvoDirectoryExists(Join(dir, "a\\b\\c").c_str()));
  EXPECT_TRUE(TvoCreateFolderPath(Join(dir, "a\\b").c_str()));  // all there already
  EXPECT_FALSE(TvoCreateFolderPath(Join(dir, "brief.txt\\sub").c_str()));  // a file in the way
  EXPECT_FALSE(TvoCreateFolderPath("relativ\\ordner"));
}

TEST(FileHelpers, CoarseTimeComparison) {
  auto at = [](int second, int ms) {
    SYSTEMTIME st = {};
    st.wYear = 2003, st.wMonth = 5, st.wDay = 6, st.wHour = 12, st.wSecond = static_cast<WORD>(second);
    st.wMilliseconds = static_cast<WORD>(ms);
    FILETIME ft;
    ::SystemTimeToFileTime(&st, &ft);
    return ft;
  };
  const FILETIME a = at(1, 900), b = at(9, 0), c = at(10, 0);
  EXPECT_EQ(TvoCompareFileTimeCoarse(&a, &b), 0);
  EXPECT_EQ(TvoCompareFileTimeCoarse(&b, &c), -1);
  EXPECT_EQ(TvoCompareFileTimeCoarse(&c, &a), 1);
}

TEST(Deletion, FilesAndFolderTrees) {
  zktest::TempDir dir;
  const std::string ro = Join(dir, "schreibgeschuetzt.txt");
  Write(ro, "x");
  ::SetFileAttributesA(ro.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(TvoDeleteFile(ro.c_str(), FALSE, 0, 0, 0));
  EXPECT_FALSE(Exists(ro));
  EXPECT_FALSE(TvoDeleteFile(ro.c_str(), FALSE, 0, 0, 0));

  const std::string tree = Join(dir, "baum");
  ASSERT_TRUE(TvoCreateFolderPath((tree + "\\unten\\tiefer").c_str()));
  Write(tree + "\\eins.txt", "1");
  Write(tree + "\\unten\\zwei.txt", "2");
  ::SetFileAttributesA((tree + "\\unten").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(TvoDeleteFolderTree((tree + "\\unten\\..\\unten").c_str(), FALSE, 0, 0, 0));
  EXPECT_FALSE(TvoDeleteFolderTree((dir.str() + "\\.versteckt").c_str(), FALSE, 0, 0, 0));
  EXPECT_TRUE(Exists(tree + "\\unten\\zwei.txt"));
  EXPECT_TRUE(TvoDeleteFolderTree(tree.c_str(), FALSE, 0, 0, 0));
  EXPECT_FALSE(Exists(tree));
}

TEST(Deletion, RootsAndTheTemporaryFolderAreRefused) {
  char temp[MAX_PATH];
  ::GetTempPathA(MAX_PATH, temp);
  EXPECT_FALSE(TvoDeleteFolderTree(temp, TRUE, 1, 1, 0));
  std::string noSlash = temp;
  noSlash.pop_back();
  EXPECT_FALSE(TvoDeleteFolderTree(noSlash.c_str(), FALSE, 0, 0, 0));
  EXPECT_TRUE(Exists(noSlash));
  EXPECT_FALSE(TvoDeleteFolderTree("C:\\", FALSE, 0, 0, 0));
  EXPECT_FALSE(TvoDeleteFile("C:\\", TRUE, 1, 1, 0));
}

std::vector<DWORD> g_percentages;
int CALLBACK Record(DWORD_PTR, DWORD percent) {
  g_percentages.push_back(percent);
  return 1;
}

TEST(Wiping, OverwritesInPlaceSeenThroughAHardLink) {
  zktest::TempDir dir;
  const std::string file = Join(dir, "geheim.dat");
  const std::string link = Join(dir, "zweiter-name.dat");
  Write(file, std::string(100000, 'A'));
  ASSERT_TRUE(::CreateHardLinkA(link.c_str(), file.c_str(), nullptr));
  g_percentages.clear();
  TvoSetWipeProgress(0, &Record);
  EXPECT_TRUE(TvoDeleteFile(file.c_str(), TRUE, 1, 2, 0x5A));
  TvoSetWipeProgress(0, nullptr);
  EXPECT_FALSE(Exists(file));
  // Two passes of 100,000 + 65,536 bytes each: 331,072 of 200,000.
  EXPECT_EQ(g_percentages, (std::vector<DWORD>{32, 50, 82, 115, 132, 165}));
  EXPECT_EQ(Read(link), std::string(100000, 'Z'));  // 0x5A

  // The pattern wipe ends with random words of 15 bits.
  Write(file, std::string(70000, 'B'));
  ::DeleteFileA(link.c_str());
  ASSERT_TRUE(::CreateHardLinkA(link.c_str(), file.c_str(), nullptr));
  EXPECT_TRUE(TvoDeleteFile(file.c_str(), TRUE, 0, 1, 0));
  const std::string left = Read(link);
  ASSERT_EQ(left.size(), 70000u);
  bool fifteenBits = true;
  for (std::size_t i = 0; i + 4 <= left.size(); i += 4) {
    DWORD w;
    std::memcpy(&w, left.data() + i, 4);
    fifteenBits = fifteenBits && w < 32768;
  }
  EXPECT_TRUE(fifteenBits);  // "BBBB" is no 15-bit word: every word was overwritten
}

// A file past 4 GiB (sparse, so it costs nothing to make) is overwritten to its last byte.
TEST(Wiping, FilesPastFourGigabytes) {
  zktest::TempDir dir;
  const std::string file = Join(dir, "gross.dat");
  const std::string link = Join(dir, "gross-zweiter-name.dat");
  const ULONGLONG size = (1ull << 32) + 4096;
  HANDLE h = ::CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  ASSERT_TRUE(::SetFilePointerEx(h, end, nullptr, FILE_BEGIN));
  ASSERT_TRUE(::SetEndOfFile(h));
  ::CloseHandle(h);
  ASSERT_TRUE(::CreateHardLinkA(link.c_str(), file.c_str(), nullptr));
  EXPECT_TRUE(TvoDeleteFile(file.c_str(), TRUE, 1, 1, 0x5A));
  EXPECT_FALSE(Exists(file));
  h = ::CreateFileA(link.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::vector<char> piece(1 << 20);
  ULONGLONG total = 0, other = 0;
  for (DWORD got = 0; ::ReadFile(h, piece.data(), static_cast<DWORD>(piece.size()), &got, nullptr) && got;) {
    for (DWORD i = 0; i < got; ++i) other += piece[i] != 0x5A;
    total += got;
  }
  ::CloseHandle(h);
  EXPECT_EQ(total, size);
  EXPECT_EQ(other, 0u) << "bytes not overwritten";
  ::DeleteFileA(link.c_str());
}

TEST(Wiping, EdgeCases) {
  zktest::TempDir dir;
  TvoWipeRequest missing = {1, 1, 0, {}};
  std::strcpy(missing.path, Join(dir, "fehlt.dat").c_str());
  EXPECT_TRUE(TvoWipeFile(&missing));
  TvoWipeRequest empty = {1, 0, 0, {}};
  EXPECT_TRUE(TvoWipeFile(&empty));  // no path: nothing to do

  const std::string zero = Join(dir, "leer.dat");
  Write(zero, "");
  EXPECT_TRUE(TvoDeleteFile(zero.c_str(), TRUE, 1, 0, 0));
  EXPECT_FALSE(Exists(zero));

  // A file held open by someone else is neither wiped nor deleted, and that is reported.
  const std::string busy = Join(dir, "offen.dat");
  Write(busy, "inhalt");
  HANDLE held = ::CreateFileA(busy.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(TvoDeleteFile(busy.c_str(), TRUE, 1, 1, 0));
  ::CloseHandle(held);
  EXPECT_EQ(Read(busy), "inhalt");
}

// A fresh key below HKCU for each test, removed afterwards.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = "Software\\ZkTest\\Kvx" + std::to_string(::GetCurrentProcessId()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  void TearDown() override { ::RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str()); }
  std::string path_;
};

TEST_F(RegistryTest, OneCallReaders) {
  CKvxRegKey key(HKEY_CURRENT_USER, TRUE);
  ASSERT_TRUE(key.Create(path_.c_str()));
  ASSERT_TRUE(key.WriteDword("Zahl", 42));
  ASSERT_TRUE(key.WriteString("Text", "Gr\xfc\xdf" "e"));
  ASSERT_TRUE(key.WriteBinary("Roh", "\x01\x02\x03", 3));
  EXPECT_EQ(TvoRegReadDword(HKEY_CURRENT_USER, path_.c_str(), "Zahl", 7), 42u);
  EXPECT_EQ(TvoRegReadDword(HKEY_CURRENT_USER, path_.c_str(), "Fehlt", 7), 7u);
  EXPECT_EQ(TvoRegReadDword(HKEY_CURRENT_USER, nullptr, "Zahl", 7), 7u);
  char buffer[16];
  EXPECT_TRUE(TvoRegReadString(HKEY_CURRENT_USER, path_.c_str(), "Text", "vorgabe", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "Gr\xfc\xdf" "e");
  EXPECT_FALSE(TvoRegReadString(HKEY_CURRENT_USER, path_.c_str(), "Fehlt", "vorgabe", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "vorgabe");
  EXPECT_FALSE(TvoRegReadString(HKEY_CURRENT_USER, nullptr, "Text", "vorgabe", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "");
  char tiny[4];
  EXPECT_FALSE(TvoRegReadString(HKEY_CURRENT_USER, path_.c_str(), "Text", "lange vorgabe", tiny, sizeof tiny));
  EXPECT_STREQ(tiny, "lan");  // the default, cut to the buffer
  BYTE* data = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(TvoRegReadBinary(HKEY_CURRENT_USER, path_.c_str(), "Roh", &data, &size));
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(std::memcmp(data, "\x01\x02\x03", 3), 0);
  TvoFreeBlock(data);
  EXPECT_FALSE(TvoRegReadBinary(HKEY_CURRENT_USER, path_.c_str(), "Fehlt", &data, &size));
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0u);
}

TEST_F(RegistryTest, OneCallWriters) {
  const std::string deep = path_ + "\\neu\\tiefer";  // missing keys are created
  ASSERT_TRUE(TvoRegWriteDword(HKEY_CURRENT_USER, deep.c_str(), "Zahl", 0x12345678));
  ASSERT_TRUE(TvoRegWriteBinary(HKEY_CURRENT_USER, deep.c_str(), "Roh", "\x00\x01\xff", 3));
  ASSERT_TRUE(TvoRegWriteBinary(HKEY_CURRENT_USER, deep.c_str(), "Leer", nullptr, 0));
  ASSERT_TRUE(TvoRegWriteDword(HKEY_CURRENT_USER, deep.c_str(), "Zahl", 9));  // replaced
  EXPECT_FALSE(TvoRegWriteDword(HKEY_CURRENT_USER, nullptr, "Zahl", 1));
  EXPECT_FALSE(TvoRegWriteBinary(HKEY_CURRENT_USER, nullptr, "Roh", "x", 1));
  EXPECT_FALSE(TvoRegWriteBinary(HKEY_CURRENT_USER, deep.c_str(), "Ohne", nullptr, 4));
  struct Case {
    const char* value;
    DWORD type;
    std::string bytes;
  };
  const Case cases[] = {
      {"Zahl", REG_DWORD, std::string("\x09\0\0\0", 4)},
      {"Roh", REG_BINARY, std::string("\x00\x01\xff", 3)},
      {"Leer", REG_BINARY, std::string()},
  };
  HKEY key = nullptr;
  ASSERT_EQ(::RegOpenKeyExA(HKEY_CURRENT_USER, deep.c_str(), 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
  for (const Case& c : cases) {
    BYTE data[16] = {};
    DWORD type = 0, size = sizeof data;
    ASSERT_EQ(::RegQueryValueExA(key, c.value, nullptr, &type, data, &size), ERROR_SUCCESS) << c.value;
    EXPECT_EQ(type, c.type) << c.value;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), c.bytes) << c.value;
  }
  EXPECT_NE(::RegQueryValueExA(key, "Ohne", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  ::RegCloseKey(key);
  EXPECT_EQ(TvoRegReadDword(HKEY_CURRENT_USER, deep.c_str(), "Zahl", 7), 9u);
}

TEST_F(RegistryTest, KeyClassEdgeCases) {
  {
    CKvxRegKey writer(HKEY_CURRENT_USER, TRUE);
    ASSERT_TRUE(writer.Create(path_.c_str()));
    EXPECT_EQ(writer.GetPath(), CString());  // Create does not set the path
    ASSERT_TRUE(writer.WriteString("Name", "oben"));
    ASSERT_TRUE(writer.WriteBinary("Lang", "12345678", 8));
    CKvxRegKey child(writer.GetKey(), TRUE);
    ASSERT_TRUE(child.Create("Unten\\Tiefer"));
  }
  CKvxRegKey key(HKEY_CURRENT_USER, FALSE);
  ASSERT_TRUE(key.Open(path_.c_str()));
  EXPECT_STREQ(static_cast<LPCSTR>(key.GetPath()), path_.c_str());
  // A missing subkey leaves the current key: reads go on from it.
  EXPECT_FALSE(key.Open("GibtEsNicht"));
  EXPECT_TRUE(key.GetPath().IsEmpty());
  CString name = "unver\xe4ndert";
  EXPECT_TRUE(key.ReadString("Name", name));
  EXPECT_STREQ(static_cast<LPCSTR>(name), "oben");
  EXPECT_EQ(key.GetLastType(), 1u);
  EXPECT_EQ(key.GetLastSize(), 5u);
  DWORD value = 99;
  EXPECT_FALSE(key.ReadDword("Lang", value));  // more than 4 bytes
  EXPECT_EQ(value, 99u);
  EXPECT_FALSE(key.ReadString("Fehlt", name));
  EXPECT_STREQ(static_cast<LPCSTR>(name), "oben");
  // Without the writable flag nothing is written, and the last error stays.
  const LONG before = key.GetLastError();
  EXPECT_FALSE(key.WriteString("Neu", "x"));
  EXPECT_FALSE(key.WriteDword("Neu", 1));
  EXPECT_FALSE(key.DeleteKey(HKEY_CURRENT_USER, path_.c_str()));
  EXPECT_EQ(key.GetLastError(), before);
  EXPECT_TRUE(key.KeyExists("Unten"));

  CStringArray names;
  names.Add("vorher");
  EXPECT_TRUE(key.EnumKeys(names));
  ASSERT_EQ(names.GetSize(), 2);
  EXPECT_STREQ(static_cast<LPCSTR>(names[1]), "Unten");
  // Opening below an opened key closes that one; the reads go on from the new key.
  CKvxRegKey walker(HKEY_CURRENT_USER, FALSE);
  ASSERT_TRUE(walker.Open(path_.c_str()));
  const HKEY upper = walker.GetKey();
  ASSERT_TRUE(walker.Open("Unten"));
  DWORD size = 0;
  EXPECT_EQ(::RegQueryValueExA(upper, "Name", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(walker.KeyExists("Tiefer"));
  CKvxRegKey leaf(HKEY_CURRENT_USER, FALSE);
  ASSERT_TRUE(leaf.Open((path_ + "\\Unten\\Tiefer").c_str()));
  CStringArray none;
  EXPECT_FALSE(leaf.EnumKeys(none));
  EXPECT_EQ(none.GetSize(), 0);
  CStringArray values;
  EXPECT_TRUE(key.EnumValues(values));
  EXPECT_EQ(values.GetSize(), 2);

  CKvxRegKey remover(HKEY_CURRENT_USER, TRUE);
  EXPECT_TRUE(remover.DeleteKey(HKEY_CURRENT_USER, path_.c_str()));
  EXPECT_FALSE(remover.KeyExists(path_.c_str()));
}

TEST_F(RegistryTest, CollectionsAndObjectsInArchivedValues) {
  CKvxRegKey key(HKEY_CURRENT_USER, TRUE);
  ASSERT_TRUE(key.Create(path_.c_str()));
  CStringArray strings;
  strings.Add("C:\\Daten");
  strings.Add("");
  strings.Add("D:\\Archiv \xe4lter");
  ASSERT_TRUE(key.WriteSerialized("Liste", strings));
  CStringArray back;
  back.Add("alt");
  ASSERT_TRUE(key.ReadStringArray("Liste", back));
  ASSERT_EQ(back.GetSize(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(back[i] == strings[i]) << i;
  // The bytes are the archive's: a count and length-prefixed strings.
  BYTE* raw = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(key.ReadBinary("Liste", raw, size));
  ASSERT_GE(size, 4u);
  EXPECT_EQ(raw[0], 3);
  EXPECT_EQ(raw[2], 8);
  TvoFreeBlock(raw);

  CDWordArray numbers;
  numbers.Add(1);
  numbers.Add(0xDEADBEEF);
  ASSERT_TRUE(key.WriteSerialized("Zahlen", numbers));
  CDWordArray numbersBack;
  ASSERT_TRUE(key.ReadDWordArray("Zahlen", numbersBack));
  ASSERT_EQ(numbersBack.GetSize(), 2);
  EXPECT_EQ(numbersBack[1], 0xDEADBEEFu);

  const RECT rect = {-5, 10, 300, 400};
  ASSERT_TRUE(key.WriteRect("Fenster", rect));
  DWORD rawSize = 0;
  ASSERT_TRUE(key.ReadBinary("Fenster", raw, rawSize));
  EXPECT_EQ(rawSize, 16u);
  TvoFreeBlock(raw);
  RECT rectBack = {1, 1, 1, 1};
  ASSERT_TRUE(key.ReadRect("Fenster", rectBack));
  EXPECT_EQ(rectBack.left, -5);
  EXPECT_EQ(rectBack.bottom, 400);

  CStringList list;
  list.AddTail("eins");
  ASSERT_TRUE(key.WriteObject("Objekt", &list));
  CObject* object = nullptr;
  ASSERT_TRUE(key.ReadObject("Objekt", object));
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(object->IsKindOf(RUNTIME_CLASS(CStringList)));
  EXPECT_EQ(static_cast<CStringList*>(object)->GetCount(), 1);
  delete object;

  // Damaged values answer FALSE.
  ASSERT_TRUE(key.WriteBinary("Kaputt", "\xFF\xFF\x00\x00\x00\x10", 6));
  EXPECT_FALSE(key.ReadStringArray("Kaputt", back));
  CObject* none = reinterpret_cast<CObject*>(1);
  EXPECT_FALSE(key.ReadObject("Kaputt", none));
  EXPECT_EQ(none, reinterpret_cast<CObject*>(1));
  RECT shortRect;
  ASSERT_TRUE(key.WriteBinary("Kurz", "\x01\x02", 2));
  EXPECT_FALSE(key.ReadRect("Kurz", shortRect));
}

TEST(Versions, FileVersionsAndStrings) {
  const std::string library = (zktest::EnginesDir() / "Kvx30.dll").string();
  char text[32] = {};
  DWORD parts[4] = {};
  EXPECT_EQ(TvoGetFileVersion(library.c_str(), text, parts, 4), 0x30000u);
  EXPECT_STREQ(text, "3.0.0.217");
  EXPECT_EQ(parts[3], 217u);
  zktest::TempDir dir;
  const std::string plain = Join(dir, "ohne.txt");
  Write(plain, "keine Version");
  EXPECT_EQ(TvoGetFileVersion(plain.c_str(), text, parts, 4), 0u);
  EXPECT_STREQ(text, "Unknown");
  EXPECT_FALSE(TvoIsSameFileVersion(library.c_str(), Join(dir, "fehlt.dll").c_str()));
  const std::string other = Join(dir, "auch-ohne.txt");
  Write(other, "x");
  EXPECT_TRUE(TvoIsSameFileVersion(plain.c_str(), other.c_str()));  // both 0.0
  EXPECT_TRUE(TvoIsSameFileVersion(library.c_str(), (zktest::EnginesDir() / "satellites" / "Kvx30.loc").string().c_str()));
  EXPECT_FALSE(TvoIsSameFileVersion(library.c_str(),
                                    (zktest::EnginesDir() / "satellites" / "Kvx30-other-build.loc").string().c_str()));

  CKvxVersionInfo info;
  EXPECT_TRUE(info.GetString("FileVersion").IsEmpty());
  ASSERT_TRUE(info.Load(library.c_str()));
  EXPECT_STREQ(static_cast<LPCSTR>(info.GetString("FileVersion")), "3.0.0.217");
  EXPECT_STREQ(static_cast<LPCSTR>(info.GetString("FileDescription")), "Klassenbibliothek");
  EXPECT_TRUE(info.GetString("GibtEsNicht").IsEmpty());
  EXPECT_EQ(info.GetLanguage(), 0x0407);
  EXPECT_EQ(info.GetCodePage(), 1252);
  EXPECT_FALSE(info.Load(plain.c_str()));
  EXPECT_TRUE(info.GetString("FileVersion").IsEmpty());
  EXPECT_EQ(info.GetLanguage(), 0);
}

TEST(Paths, PathClass) {
  CKvxPath p("C:\\Programme\\Mein Ordner");
  EXPECT_TRUE(p.Append("datei.txt"));
  EXPECT_STREQ(static_cast<LPCSTR>(p.FindFileName()), "datei.txt");
  EXPECT_STREQ(static_cast<LPCSTR>(p.FindExtension()), ".txt");
  EXPECT_TRUE(p.RemoveExtension());
  EXPECT_TRUE(p.AddExtension(".doc"));
  EXPECT_TRUE(p.RemoveFileSpec());
  EXPECT_STREQ(static_cast<LPCSTR>(p), "C:\\Programme\\Mein Ordner");
  p.QuoteSpaces();
  EXPECT_STREQ(static_cast<LPCSTR>(p), "\"C:\\Programme\\Mein Ordner\"");
  p.UnquoteSpaces();
  EXPECT_TRUE(p.StripToRoot());
  EXPECT_STREQ(static_cast<LPCSTR>(p), "C:\\");
  EXPECT_TRUE(p.IsRoot());

  CKvxPath full(std::string(250, 'a').c_str());
  full = CString("C:\\") + CString('b', 254) + " c";  // 259 characters with a blank
  ASSERT_EQ(full.GetLength(), 259);
  full.QuoteSpaces();
  EXPECT_EQ(full.GetLength(), 261);

  CKvxPath shared("a/b/c");
  CString copy = shared;
  shared.SlashesToBackslashes();
  EXPECT_STREQ(static_cast<LPCSTR>(shared), "a\\b\\c");
  EXPECT_STREQ(static_cast<LPCSTR>(copy), "a/b/c");

  CKvxPath empty;
  EXPECT_FALSE(empty.FileExists());
  EXPECT_FALSE(empty.DirectoryExists());
  EXPECT_TRUE(empty.IsFileSpec());
  EXPECT_FALSE(empty.IsRelative());
  empty.RemoveBackslash();
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_FALSE(empty.StubQuery(1));
  CKvxPath drive("x");
  EXPECT_FALSE(drive.BuildRoot(30));
  EXPECT_TRUE(drive.BuildRoot(3));
  EXPECT_STREQ(static_cast<LPCSTR>(drive), "D:\\");

  CKvxPath module;
  module.LoadModuleFolder();
  char exe[MAX_PATH];
  ::GetModuleFileNameA(nullptr, exe, MAX_PATH);
  *std::strrchr(exe, '\\') = '\0';
  EXPECT_STREQ(static_cast<LPCSTR>(module), exe);
  EXPECT_EQ(sizeof(CKvxPath), sizeof(void*));
}

TEST(TempFiles, DeletedTogether) {
  zktest::TempDir dir;
  const std::string file = Join(dir, "zwischen.tmp");
  const std::string folder = Join(dir, "entpackt");
  Write(file, std::string(5000, 'q'));
  ASSERT_TRUE(TvoCreateFolderPath((folder + "\\sub").c_str()));
  Write(folder + "\\sub\\a.txt", "a");
  ::SetCurrentDirectoryA(dir.str().c_str());
  Write(Join(dir, "relativ.tmp"), "r");
  {
    CKvxTempFileList list;
    char temp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, temp);
    std::string expected = temp;
    if (expected.size() > 3) expected.pop_back();
    EXPECT_STREQ(static_cast<LPCSTR>(list.GetFolder()), expected.c_str());
    list.Add(file.c_str(), TRUE);
    list.Add(folder.c_str(), FALSE);
    list.Add("relativ.tmp", FALSE);
    list.DeleteAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_FALSE(Exists(file));
    EXPECT_FALSE(Exists(folder));
    EXPECT_TRUE(Exists(Join(dir, "relativ.tmp")));
    Write(file, "neu");
    list.Add(file.c_str(), FALSE);  // its own flag after DeleteAll
  }
  EXPECT_FALSE(Exists(file));  // the destructor deletes
  char tempRoot[MAX_PATH];
  ::GetTempPathA(MAX_PATH, tempRoot);
  ::SetCurrentDirectoryA(tempRoot);
}

TEST(ResourceGuard, SwitchesAndRestores) {
  static bool attached = KvxAttachLibrary(::GetModuleHandleA(nullptr));
  ASSERT_TRUE(attached);
  const HINSTANCE library = KvxGetResourceModule();
  const HINSTANCE host = AfxGetFrameworkHandle();  // any other module stands for the host's
  AfxSetResourceHandle(host);
  {
    CKvxResourceGuard outer;
    EXPECT_EQ(AfxGetResourceHandle(), library);
    {
      CKvxResourceGuard inner;
      EXPECT_EQ(AfxGetResourceHandle(), library);
    }
    EXPECT_EQ(AfxGetResourceHandle(), library);  // the inner one saved the library's
    outer.Restore();
    EXPECT_EQ(AfxGetResourceHandle(), host);
    AfxSetResourceHandle(library);
    outer.Restore();  // nothing held any more
    EXPECT_EQ(AfxGetResourceHandle(), library);
  }
  EXPECT_EQ(AfxGetResourceHandle(), library);  // the destructor after Restore does nothing
  AfxSetResourceHandle(::GetModuleHandleA(nullptr));
}

TEST(Shell, UrlFilesAndStorageNames) {
  zktest::TempDir dir;
  const std::string url = Join(dir, "Seite.url");
  EXPECT_TRUE(TvoWriteUrlFile(url.c_str(), "http://www.example.de/"));
  char buffer[kTvoUrlBuffer];
  EXPECT_TRUE(TvoReadUrlFile(url.c_str(), buffer));
  EXPECT_STREQ(buffer, "http://www.example.de/");
  const std::string other = Join(dir, "leer.url");
  Write(other, "[InternetShortcut]\r\n");
  EXPECT_TRUE(TvoReadUrlFile(other.c_str(), buffer));
  EXPECT_STREQ(buffer, "");

  FMTID id;
  const WCHAR summary[] = L"\x0005SummaryInformation";
  ASSERT_EQ(TvoPropStgNameToFmtId(summary, 19, &id), S_OK);
  EXPECT_EQ(id.Data1, 0xF29F85E0u);
  const WCHAR doc[] = L"\x0005" L"DocumentSummaryInformation";
  ASSERT_EQ(TvoPropStgNameToFmtId(doc, 27, &id), S_OK);
  EXPECT_EQ(id.Data1, 0xD5CDD502u);
  // 26 characters of 5 bits each: "a" is 0; "b" at the first place sets the lowest bit.
  const WCHAR coded[] = L"\x0005" L"baaaaaaaaaaaaaaaaaaaaaaaaa";
  ASSERT_EQ(TvoPropStgNameToFmtId(coded, 27, &id), S_OK);
  EXPECT_EQ(id.Data1, 1u);
  const WCHAR tooMany[] = L"\x0005" L"aaaaaaaaaaaaaaaaaaaaaaaaa5";  // bits beyond the 128th
  EXPECT_EQ(TvoPropStgNameToFmtId(tooMany, 27, &id), E_INVALIDARG);
  const WCHAR noMark[] = L"xSummaryInformation";
  EXPECT_EQ(TvoPropStgNameToFmtId(noMark, 19, &id), E_INVALIDARG);
}

// The forward mapping against the system's own (ole32), and back again.
TEST(Shell, StorageNamesOfPropertySets) {
  const FMTID ids[] = {
      {0xF29F85E0, 0x4FF9, 0x1068, {0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9}},
      {0xD5CDD502, 0x2E9C, 0x101B, {0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE}},
      {0xD5CDD505, 0x2E9C, 0x101B, {0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE}},
      {0xD725EBB0, 0xC9B8, 0x11D1, {0x89, 0xBC, 0x00, 0x00, 0xF8, 0x04, 0xB0, 0x57}},
      {0x6444048F, 0x4C8B, 0x11D1, {0x8B, 0x70, 0x08, 0x00, 0x36, 0xB1, 0x1A, 0x03}},
      {0x00000000, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 0}},
      {0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const FMTID& id : ids) {
    WCHAR mine[kTvoPropStgName] = {}, system[CCH_MAX_PROPSTG_NAME + 1] = {};
    ASSERT_EQ(TvoFmtIdToPropStgName(&id, mine), S_OK);
    ASSERT_EQ(::FmtIdToPropStgName(&id, system), S_OK);
    // Storage names do not depend on case (Wine's spells some letters in capitals).
    EXPECT_EQ(::CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, mine, -1, system, -1), CSTR_EQUAL)
        << std::hex << id.Data1;
    EXPECT_EQ(lstrlenW(mine), lstrlenW(system));
    FMTID back;
    ASSERT_EQ(TvoPropStgNameToFmtId(mine, lstrlenW(mine), &back), S_OK);
    // The user-defined set shares the document summary's stream.
    const bool userDefined = id.Data1 == 0xD5CDD505;
    EXPECT_TRUE(::IsEqualGUID(back, userDefined ? ids[1] : id)) << std::hex << id.Data1;
  }
  WCHAR name[kTvoPropStgName];
  EXPECT_EQ(TvoFmtIdToPropStgName(nullptr, name), E_INVALIDARG);
  EXPECT_EQ(TvoFmtIdToPropStgName(&ids[0], nullptr), E_INVALIDARG);
}

// Each test against the version the system's own calls read from the module.
TEST(Versions, ShellAndCommonControlsTests) {
  auto versionOf = [](const char* module) -> DWORD {
    DWORD handle = 0;
    std::vector<BYTE> data(::GetFileVersionInfoSizeA(module, &handle));
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (data.empty() || !::GetFileVersionInfoA(module, handle, static_cast<DWORD>(data.size()), data.data()) ||
        !::VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&info), &length))
      return 0;
    return info->dwFileVersionMS;
  };
  const DWORD shell = versionOf("SHELL32.DLL"), controls = versionOf("COMCTL32.DLL");
  ASSERT_GT(shell, 0x50000u);
  ASSERT_GT(controls, 0x50000u);
  struct Case {
    BOOL (*test)();
    DWORD version, above;
  };
  const Case cases[] = {
      {&TvoHasShell32_470, shell, 0x40045},    {&TvoHasShell32_471, shell, 0x40046},
      {&TvoHasShell32_500, shell, 0x4FFFF},    {&TvoHasComCtl32_470, controls, 0x40045},
      {&TvoHasComCtl32_471, controls, 0x40046}, {&TvoHasComCtl32_500, controls, 0x4FFFF},
  };
  for (const Case& c : cases) EXPECT_EQ(c.test(), c.version > c.above ? TRUE : FALSE) << std::hex << c.above;
}

TEST(Shell, FoldersLinksAndItemTexts) {
  char folder[MAX_PATH];
  ASSERT_TRUE(TvoGetSpecialFolderPath(nullptr, CSIDL_WINDOWS, folder, sizeof folder));
  char windows[MAX_PATH];
  ::GetWindowsDirectoryA(windows, MAX_PATH);
  EXPECT_EQ(lstrcmpiA(folder, windows), 0);
  EXPECT_TRUE(TvoGetSpecialFolderPath(nullptr, CSIDL_PROGRAM_FILES_COMMON, folder, sizeof folder));
  EXPECT_NE(folder[0], '\0');
  EXPECT_FALSE(TvoGetSpecialFolderPath(nullptr, CSIDL_WINDOWS, nullptr, 0));
  EXPECT_NE(TvoGetSystemImageList(TRUE), nullptr);

  ASSERT_TRUE(SUCCEEDED(::CoInitialize(nullptr)));
  zktest::TempDir dir;
  const std::string link = Join(dir, "Verkn\xfcpfung.lnk");
  const std::string target = Join(dir, "ziel.txt");
  Write(target, "x");
  ASSERT_TRUE(TvoCreateShellLink(link.c_str(), target.c_str(), "Beschreibung", dir.str().c_str(), "/B /F x.kbs"));
  IShellLinkA* shell = nullptr;
  ASSERT_TRUE(SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                           reinterpret_cast<void**>(&shell))));
  IPersistFile* file = nullptr;
  ASSERT_TRUE(SUCCEEDED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))));
  WCHAR wide[MAX_PATH];
  ::MultiByteToWideChar(CP_ACP, 0, link.c_str(), -1, wide, MAX_PATH);
  ASSERT_TRUE(SUCCEEDED(file->Load(wide, STGM_READ)));
  char args[MAX_PATH] = {};
  shell->GetArguments(args, MAX_PATH);
  EXPECT_STREQ(args, "/B /F x.kbs");
  file->Release();
  shell->Release();
  ::CoUninitialize();

  STRRET inline_text = {};
  inline_text.uType = STRRET_CSTR;
  std::strcpy(inline_text.cStr, "Ordner");
  char text[16];
  EXPECT_TRUE(TvoStrRetToText(&inline_text, nullptr, text, sizeof text));
  EXPECT_STREQ(text, "Ordner");
  BYTE item[32] = {};
  std::memcpy(item + 6, "Datei", 6);
  STRRET offset = {};
  offset.uType = STRRET_OFFSET;
  offset.uOffset = 6;
  EXPECT_TRUE(TvoStrRetToText(&offset, reinterpret_cast<LPCITEMIDLIST>(item), text, sizeof text));
  EXPECT_STREQ(text, "Datei");
  STRRET wide_text = {};
  wide_text.uType = STRRET_WSTR;
  wide_text.pOleStr = const_cast<LPWSTR>(L"Gr\u00f6\u00dfe");
  EXPECT_TRUE(TvoStrRetToText(&wide_text, nullptr, text, sizeof text));
  EXPECT_STREQ(text, "Gr\xf6\xdf" "e");
}

TEST(Shell, AcceleratorTexts) {
  ACCEL plain = {0, 'Q', 1};
  char text[64];
  ASSERT_TRUE(TvoGetAccelText(&plain, text, sizeof text));
  EXPECT_STREQ(text, "Q");
  ACCEL combo = {FVIRTKEY | FCONTROL | FSHIFT, VK_F5, 2};
  ASSERT_TRUE(TvoGetAccelText(&combo, text, sizeof text));
  const std::string s = text;
  EXPECT_EQ(std::count(s.begin(), s.end(), '+'), 2) << s;
  EXPECT_NE(s.find("F5"), std::string::npos) << s;
}

}  // namespace
