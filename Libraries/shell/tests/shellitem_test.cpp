// Item-ID lists and shell items against Wine's shell, on files in the test's own folder.
#include <objbase.h>

#include <cstring>
#include <vector>

#include "KvxShellItem.h"
#include "zk_test.h"

namespace {

using Bytes = std::vector<BYTE>;

// A shell-allocated list of the given items' bytes (each without its length field).
LPITEMIDLIST MakeRaw(const std::vector<Bytes>& items) {
  size_t size = 2;
  for (const auto& i : items) size += i.size() + 2;
  auto* block = static_cast<BYTE*>(::CoTaskMemAlloc(size));
  BYTE* p = block;
  for (const auto& i : items) {
    const USHORT cb = static_cast<USHORT>(i.size() + 2);
    std::memcpy(p, &cb, 2);
    std::memcpy(p + 2, i.data(), i.size());
    p += cb;
  }
  p[0] = p[1] = 0;
  return reinterpret_cast<LPITEMIDLIST>(block);
}

Bytes RawBytes(LPCITEMIDLIST list) {
  const UINT size = CKvxShellItemIDList::GetSize(list);
  const auto* p = reinterpret_cast<const BYTE*>(list);
  return Bytes(p, p + size);
}

std::string Dump(const CKvxShellItemIDList& list) {
  CString text;
  list.DumpText(text);
  return static_cast<LPCSTR>(text);
}

Bytes Stored(CKvxShellItemIDList& list) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    list.Serialize(ar);
  }
  const UINT size = static_cast<UINT>(file.GetLength());
  BYTE* block = file.Detach();
  Bytes out(block, block + size);
  free(block);
  return out;
}

// Loads a list from stored bytes; false when the load threw an archive exception.
bool Load(CKvxShellItemIDList& list, Bytes stored) {
  CMemFile file(stored.data(), static_cast<UINT>(stored.size()));
  CArchive ar(&file, CArchive::load);
  try {
    list.Serialize(ar);
  } catch (CArchiveException* e) {
    e->Delete();
    return false;
  }
  return true;
}

class ShellTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ::OleInitialize(nullptr); }
  void SetUp() override {
    ::CreateDirectoryA((dir + "\\docs").c_str(), nullptr);
    ::CreateDirectoryA((dir + "\\docs\\deep").c_str(), nullptr);
    zktest::WriteFile(dir + "\\docs\\note.txt", Bytes(1234, 'x'));
    zktest::WriteFile(dir + "\\docs\\other.txt", Bytes(7, 'y'));
  }
  zktest::TempDir temp;
  std::string dir = temp.str();
};

IShellFolder* Desktop() {
  IShellFolder* desktop = nullptr;
  ::SHGetDesktopFolder(&desktop);
  desktop->Release();  // the desktop folder lives as long as the shell
  return desktop;
}

TEST(ShellItemIDList, RawListOperations) {
  CKvxShellItemIDList list;
  list.m_pidl = MakeRaw({{0x01, 0x02}, {0x0A}, {0xFF, 0x00, 0x10}});
  EXPECT_EQ(list.GetItemCount(), 3);
  EXPECT_EQ(CKvxShellItemIDList::GetSize(list.m_pidl), 4u + 3u + 5u + 2u);
  EXPECT_EQ(Dump(list), "{ 01 02 }\\{ 0A }\\{ FF 00 10 }");
  EXPECT_EQ(RawBytes(CKvxShellItemIDList::SkipItems(list.m_pidl, 2)), (Bytes{5, 0, 0xFF, 0, 0x10, 0, 0}));
  EXPECT_EQ(CKvxShellItemIDList::SkipItems(list.m_pidl, 9)->mkid.cb, 0);  // stops at the terminator

  // Item n alone, for every n; out of range gives an object without a list.
  for (int n = 0; n < 3; ++n) {
    std::unique_ptr<CKvxShellItemIDList> item(list.GetItem(n));
    ASSERT_TRUE(item->m_pidl);
    EXPECT_EQ(item->GetItemCount(), 1);
    EXPECT_EQ(RawBytes(item->m_pidl),
              RawBytes(CKvxShellItemIDList::CopyFirstItem(CKvxShellItemIDList::SkipItems(list.m_pidl, n))));
  }
  std::unique_ptr<CKvxShellItemIDList> none(list.GetItem(3));
  EXPECT_EQ(none->m_pidl, nullptr);
  std::unique_ptr<CKvxShellItemIDList> last(list.GetLastItem());
  EXPECT_EQ(Dump(*last), "{ FF 00 10 }");

  // Joining the parts gives the list back, byte for byte.
  CKvxShellItemIDList parent, tail;
  ASSERT_TRUE(list.Split(parent, tail));
  EXPECT_EQ(Dump(parent), "{ 01 02 }\\{ 0A }");
  EXPECT_EQ(Dump(tail), "{ FF 00 10 }");
  CKvxShellItemIDList joined;
  joined.Append(parent);  // an object without a list takes a copy
  joined.Append(tail);
  EXPECT_EQ(RawBytes(joined.m_pidl), RawBytes(list.m_pidl));
  LPITEMIDLIST concat = CKvxShellItemIDList::Concat(parent.m_pidl, tail.m_pidl);
  EXPECT_EQ(RawBytes(concat), RawBytes(list.m_pidl));
  ::CoTaskMemFree(concat);
  LPITEMIDLIST withItem = CKvxShellItemIDList::ConcatItem(parent.m_pidl, list.m_pidl);  // first item only
  EXPECT_EQ(RawBytes(withItem), (Bytes{4, 0, 1, 2, 3, 0, 0x0A, 4, 0, 1, 2, 0, 0}));
  ::CoTaskMemFree(withItem);

  CKvxShellItemIDList first;
  first.SetFirstItem(list.m_pidl);
  first.AppendFirstItem(tail.m_pidl);
  EXPECT_EQ(Dump(first), "{ 01 02 }\\{ FF 00 10 }");
  first.Copy(first);  // itself: unchanged
  EXPECT_EQ(Dump(first), "{ 01 02 }\\{ FF 00 10 }");
  first.SetRaw(first.m_pidl);
  EXPECT_EQ(first.GetItemCount(), 2);
}

TEST(ShellItemIDList, SplitOfShortLists) {
  struct Case {
    std::vector<Bytes> items;
    const char* parent;
    const char* last;
  } cases[] = {
      {{}, "{ Empty }", "{ Empty }"},
      {{{0x41}}, "{ Empty }", "{ 41 }"},
      {{{0x41}, {0x42}}, "{ 41 }", "{ 42 }"},
  };
  for (const auto& c : cases) {
    CKvxShellItemIDList list, parent, last;
    list.m_pidl = MakeRaw(c.items);
    ASSERT_TRUE(list.Split(parent, last));
    ASSERT_TRUE(parent.m_pidl);
    ASSERT_TRUE(last.m_pidl);
    EXPECT_EQ(Dump(parent), c.parent);
    EXPECT_EQ(Dump(last), c.last);
  }
}

TEST(ShellItemIDList, EmptyAndFree) {
  CKvxShellItemIDList list;
  EXPECT_EQ(list.GetItemCount(), 0);
  EXPECT_EQ(Dump(list), "{ Empty }");
  list.MakeEmpty();
  ASSERT_TRUE(list.m_pidl);
  EXPECT_EQ(CKvxShellItemIDList::GetSize(list.m_pidl), 2u);
  EXPECT_EQ(list.GetItemCount(), 0);
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(list.m_pidl, nullptr);
  EXPECT_EQ(CKvxShellItemIDList::GetSize(nullptr), 0u);
  EXPECT_EQ(CKvxShellItemIDList::CopyRaw(nullptr), nullptr);
}

TEST(ShellItemIDList, StoredForm) {
  CKvxShellItemIDList empty;
  empty.MakeEmpty();
  EXPECT_EQ(Stored(empty), (Bytes{2, 0, 0, 0}));

  CKvxShellItemIDList list, back;
  list.m_pidl = MakeRaw({{0x01, 0x02}, {0x0A}});
  const Bytes stored = Stored(list);
  EXPECT_EQ(stored, (Bytes{9, 0, 4, 0, 1, 2, 3, 0, 0x0A, 0, 0}));
  back.m_pidl = MakeRaw({{0x55}});  // replaced by the load
  ASSERT_TRUE(Load(back, stored));
  EXPECT_EQ(RawBytes(back.m_pidl), RawBytes(list.m_pidl));
}

TEST(ShellItemIDList, DamagedStoredFormsAreRefused) {
  const Bytes cases[] = {
      {9, 0, 4, 0, 1, 2},                    // shorter than its count
      {1, 0, 0},                             // no room for the terminator
      {4, 0, 1, 0, 0, 0},                    // an item of one byte
      {6, 0, 9, 0, 1, 2, 0, 0},              // an item running past the list
      {6, 0, 4, 0, 1, 2, 7, 7},              // no terminator at the end
      {8, 0, 2, 0, 0, 0, 5, 5, 5, 5},        // bytes after the terminator
  };
  for (const auto& stored : cases) {
    CKvxShellItemIDList list;
    EXPECT_FALSE(Load(list, stored)) << stored.size();
    EXPECT_EQ(list.m_pidl, nullptr);
  }
}

TEST_F(ShellTest, ItemOfAFile) {
  const std::string path = dir + "\\docs\\note.txt";
  CKvxShellItem item;
  ASSERT_TRUE(item.InitFromPath(path.c_str(), nullptr));
  ASSERT_TRUE(item.IsValid());
  EXPECT_STREQ(item.GetPath(), path.c_str());
  EXPECT_STREQ(item.GetDisplayName(SHGDN_INFOLDER | SHGDN_FORPARSING), "note.txt");
  EXPECT_FALSE(item.GetTypeName().IsEmpty());
  EXPECT_EQ(item.HasAttributes(SFGAO_FOLDER, FALSE), 0u);
  EXPECT_EQ(item.HasAttributes(SFGAO_FILESYSTEM, TRUE), static_cast<ULONG>(SFGAO_FILESYSTEM));
  WIN32_FIND_DATAA data;
  ASSERT_TRUE(item.GetFindData(&data));
  EXPECT_EQ(data.nFileSizeLow, 1234u);
  EXPECT_STREQ(data.cFileName, "note.txt");
  EXPECT_FALSE(item.GetDetailsText(0).IsEmpty());

  CKvxShellItem folder;
  ASSERT_TRUE(folder.InitFromPath((dir + "\\docs").c_str(), nullptr));
  EXPECT_EQ(item.GetDepth(), folder.GetDepth() + 1);
  EXPECT_NE(folder.HasAttributes(SFGAO_FOLDER, FALSE), 0u);
  CString parentPath;
  ASSERT_TRUE(item.m_parent.GetPath(parentPath));
  EXPECT_STREQ(parentPath, (dir + "\\docs").c_str());
  EXPECT_EQ(item.m_relative.GetItemCount(), 1);

  // The same file through another object compares equal; a sibling does not.
  CKvxShellItem same, sibling;
  ASSERT_TRUE(same.InitFromPath(path.c_str(), nullptr));
  ASSERT_TRUE(sibling.InitFromPath((dir + "\\docs\\other.txt").c_str(), nullptr));
  EXPECT_EQ(item.Compare(same), 0);
  EXPECT_NE(item.Compare(sibling), 0);
  EXPECT_EQ(item.Compare(sibling), -sibling.Compare(item));
  EXPECT_FALSE(CKvxShellItem::IsDesktop(item));

  // Bound to its own folder: a folder item binds, its folder enumerates the children.
  IShellFolder* bound = nullptr;
  ASSERT_TRUE(folder.BindFolder(&bound));
  IEnumIDList* children = nullptr;
  ASSERT_EQ(bound->EnumObjects(nullptr, SHCONTF_NONFOLDERS, &children), S_OK);
  int count = 0;
  for (LPITEMIDLIST child; children->Next(1, &child, nullptr) == S_OK; ++count) ::CoTaskMemFree(child);
  children->Release();
  bound->Release();
  EXPECT_EQ(count, 2);
}

TEST_F(ShellTest, ValidatingAnItemThatIsGone) {
  CKvxShellItem folder;
  ASSERT_TRUE(folder.InitFromPath((dir + "\\docs\\deep").c_str(), nullptr));
  EXPECT_NE(folder.HasAttributes(SFGAO_FOLDER, TRUE), 0u);
  ASSERT_TRUE(::RemoveDirectoryA((dir + "\\docs\\deep").c_str()));
  EXPECT_EQ(folder.HasAttributes(SFGAO_FOLDER, TRUE), 0u);
  EXPECT_NE(folder.HasAttributes(SFGAO_FOLDER, FALSE), 0u);  // the stored answer
}

TEST_F(ShellTest, UnknownPathsAndInvalidItems) {
  CKvxShellItem item;
  EXPECT_FALSE(item.InitFromPath((dir + "\\missing\\file.txt").c_str(), nullptr));
  EXPECT_FALSE(item.InitFromPath("", nullptr));
  EXPECT_FALSE(item.IsValid());
  EXPECT_TRUE(item.GetPath().IsEmpty());
  EXPECT_TRUE(item.GetDisplayName(SHGDN_NORMAL).IsEmpty());
  EXPECT_TRUE(item.GetDetailsText(0).IsEmpty());
  EXPECT_EQ(item.GetAttributes(SFGAO_FOLDER, FALSE), 0u);
  WIN32_FIND_DATAA data;
  EXPECT_FALSE(item.GetFindData(&data));
  EXPECT_FALSE(item.SetName(nullptr, "x"));
  IShellFolder* folder = reinterpret_cast<IShellFolder*>(1);
  EXPECT_FALSE(item.BindFolder(&folder));
  EXPECT_EQ(folder, nullptr);
  EXPECT_EQ(item.Compare(*CKvxShellItem::GetDesktopItem()), 0);
  EXPECT_FALSE(CKvxShellItem::IsDesktop(item));
}

TEST_F(ShellTest, SpecialFolders) {
  // The desktop: no items, the desktop folder its parent.
  CKvxShellItem* desktop = CKvxShellItem::GetDesktopItem();
  ASSERT_TRUE(desktop->IsValid());
  EXPECT_EQ(desktop->GetDepth(), 0);
  EXPECT_EQ(desktop->m_pParentFolder, Desktop());
  EXPECT_TRUE(desktop->m_relative.IsEmptyList());
  EXPECT_TRUE(CKvxShellItem::IsDesktop(*desktop));
  EXPECT_TRUE(CKvxShellItem::IsDesktopIDList(desktop->m_absolute));
  EXPECT_FALSE(CKvxShellItem::IsNetwork(*desktop));
  EXPECT_EQ(CKvxShellItem::GetDesktopItem(), desktop);  // made once

  CKvxShellItem* network = CKvxShellItem::GetNetworkItem();
  ASSERT_TRUE(network->IsValid());
  EXPECT_TRUE(CKvxShellItem::IsNetwork(*network));
  EXPECT_TRUE(CKvxShellItem::IsNetworkIDList(network->m_absolute));
  EXPECT_FALSE(CKvxShellItem::IsDesktop(*network));

  struct Case {
    int csidl;
    bool wholeListRelative;  // the desktop is the parent whatever the depth
  } cases[] = {{CSIDL_DRIVES, false}, {CSIDL_PRINTERS, true}, {CSIDL_CONTROLS, true}};
  for (const auto& c : cases) {
    CKvxShellItem item;
    ASSERT_TRUE(item.InitFromCsidl(c.csidl, nullptr)) << c.csidl;
    EXPECT_EQ(item.m_pParentFolder, Desktop()) << c.csidl;
    EXPECT_TRUE(item.m_parent.IsEmptyList()) << c.csidl;
    ASSERT_TRUE(item.m_parent.m_pidl) << c.csidl;
    if (c.wholeListRelative) {
      EXPECT_EQ(RawBytes(item.m_relative.m_pidl), RawBytes(item.m_absolute.m_pidl)) << c.csidl;
    } else {
      EXPECT_EQ(item.GetDepth(), 1) << c.csidl;  // one item: the desktop is its parent
      EXPECT_EQ(item.m_relative.GetItemCount(), 1);
    }
    EXPECT_FALSE(item.GetDisplayName(SHGDN_NORMAL).IsEmpty()) << c.csidl;
    EXPECT_FALSE(CKvxShellItem::IsDesktop(item)) << c.csidl;
    IShellFolder* bound = nullptr;
    EXPECT_TRUE(item.BindFolder(&bound)) << c.csidl;
    if (bound) bound->Release();
  }
}

TEST_F(ShellTest, RenameThroughTheShell) {
  const std::string from = dir + "\\docs\\note.txt", to = dir + "\\docs\\renamed.txt";
  CKvxShellItem item;
  ASSERT_TRUE(item.InitFromPath(from.c_str(), nullptr));
  ASSERT_TRUE(item.SetName(nullptr, "renamed.txt"));
  EXPECT_STREQ(item.GetPath(), to.c_str());
  EXPECT_EQ(::GetFileAttributesA(from.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(::GetFileAttributesA(to.c_str()), INVALID_FILE_ATTRIBUTES);
  CKvxShellItem again;
  ASSERT_TRUE(again.InitFromPath(to.c_str(), nullptr));
  EXPECT_EQ(item.Compare(again), 0);
  // A name the file system refuses leaves the item as it was.
  EXPECT_FALSE(item.SetName(nullptr, "bad:name?"));
  EXPECT_STREQ(item.GetPath(), to.c_str());
}

TEST_F(ShellTest, ProgramTypes) {
  zktest::WriteFile(dir + "\\dos.com", Bytes{0xB4, 0x4C, 0xCD, 0x21});  // a DOS program
  char self[MAX_PATH] = {}, windows[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, self, MAX_PATH);
  ::GetWindowsDirectoryA(windows, MAX_PATH);
  struct Case {
    std::string path;
    int type;
  } cases[] = {
      {std::string(windows) + "\\notepad.exe", 1},  // graphical
      {self, 3},                                     // console
      {dir + "\\dos.com", 4},
      {dir + "\\docs\\note.txt", 0},
      {dir + "\\docs", 0},  // folders are no programs
  };
  for (const auto& c : cases) {
    CKvxShellItem item;
    ASSERT_TRUE(item.InitFromPath(c.path.c_str(), nullptr)) << c.path;
    int major = -1, minor = -1;
    EXPECT_EQ(item.GetExeType(&major, &minor), c.type) << c.path;
    if (c.type == 1) {
      EXPECT_GE(major, 3) << c.path;
    }
  }
}

TEST_F(ShellTest, ItemsKeptInArchivesAndProfiles) {
  CKvxShellItem item;
  ASSERT_TRUE(item.InitFromPath((dir + "\\docs\\deep").c_str(), nullptr));
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    item.Serialize(ar);
  }
  file.SeekToBegin();
  CKvxShellItem back;
  {
    CArchive ar(&file, CArchive::load);
    back.Serialize(ar);
  }
  ASSERT_TRUE(back.IsValid());
  EXPECT_EQ(back.Compare(item), 0);
  EXPECT_STREQ(back.GetPath(), item.GetPath());

  CWinApp app("ShellItemTest");
  app.SetRegistryKey("KvxShellTests");
  ASSERT_TRUE(item.WriteProfile("Places", "Deep"));
  CKvxShellItem fromProfile;
  ASSERT_TRUE(fromProfile.GetProfile("Places", "Deep"));
  EXPECT_EQ(fromProfile.Compare(item), 0);
  EXPECT_STREQ(fromProfile.GetPath(), (dir + "\\docs\\deep").c_str());

  CKvxShellItemIDList list;
  EXPECT_FALSE(list.GetProfile("Places", "Missing"));
  const BYTE damaged[] = {4, 0, 1, 2};  // no terminator
  ASSERT_TRUE(app.WriteProfileBinary("Places", "Damaged", damaged, sizeof damaged));
  EXPECT_FALSE(list.GetProfile("Places", "Damaged"));
  ASSERT_TRUE(app.WriteProfileBinary("Places", "Nothing", damaged, 0));
  EXPECT_FALSE(list.GetProfile("Places", "Nothing"));
  EXPECT_EQ(list.m_pidl, nullptr);
  ::RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\KvxShellTests");
}

}  // namespace
