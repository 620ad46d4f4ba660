// Shell folders against Wine's shell: enumeration, context menus driven by keys, verbs,
// column titles.
#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "KvxShellFolder.h"
#include "zk_test.h"

namespace {

using Bytes = std::vector<BYTE>;

class ShellFolderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ::OleInitialize(nullptr); }
  void SetUp() override {
    ::CreateDirectoryA((dir + "\\docs").c_str(), nullptr);
    ::CreateDirectoryA((dir + "\\docs\\sub").c_str(), nullptr);
    ::CreateDirectoryA((dir + "\\empty").c_str(), nullptr);
    ::CreateDirectoryA((dir + "\\onlyfiles").c_str(), nullptr);
    zktest::WriteFile(dir + "\\docs\\a.txt", Bytes(3, 'a'));
    zktest::WriteFile(dir + "\\docs\\b.txt", Bytes(4, 'b'));
    zktest::WriteFile(dir + "\\onlyfiles\\c.txt", Bytes(5, 'c'));
    owner = ::CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPEDWINDOW, 10, 10, 200, 200, nullptr, nullptr,
                              nullptr, nullptr);
  }
  void TearDown() override { ::DestroyWindow(owner); }

  // The relative list of a file of the folder.
  LPITEMIDLIST Child(CKvxShellFolder& folder, const char* name) {
    LPITEMIDLIST child = nullptr;
    ULONG eaten = 0;
    wchar_t wide[MAX_PATH];
    ::MultiByteToWideChar(CP_ACP, 0, name, -1, wide, MAX_PATH);
    folder.m_pFolder->ParseDisplayName(nullptr, nullptr, wide, &eaten, &child, nullptr);
    return child;
  }

  zktest::TempDir temp;
  std::string dir = temp.str();
  HWND owner = nullptr;
};

struct Collected {
  std::vector<std::string> paths;
  bool parentsRight = true;
  IShellFolder* folder = nullptr;
};

BOOL Collect(CKvxShellItem* item, LPARAM user) {
  auto* c = reinterpret_cast<Collected*>(user);
  c->paths.push_back(static_cast<LPCSTR>(item->GetPath()));
  c->parentsRight = c->parentsRight && item->m_pParentFolder == c->folder && item->m_relative.GetItemCount() == 1;
  return FALSE;  // the result is not used
}

// The files named by CF_HDROP on the clipboard.
std::vector<std::string> ClipboardFiles() {
  std::vector<std::string> out;
  IDataObject* data = nullptr;
  if (FAILED(::OleGetClipboard(&data))) return out;
  FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium = {};
  if (SUCCEEDED(data->GetData(&format, &medium))) {
    auto drop = static_cast<HDROP>(medium.hGlobal);
    const UINT n = ::DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < n; ++i) {
      char path[MAX_PATH] = {};
      ::DragQueryFileA(drop, i, path, MAX_PATH);
      out.push_back(path);
    }
    ::ReleaseStgMedium(&medium);
  }
  data->Release();
  return out;
}

TEST_F(ShellFolderTest, EnumeratesItsItems) {
  CKvxShellFolder folder;
  ASSERT_TRUE(folder.InitFromPath((dir + "\\docs").c_str(), nullptr));
  Collected all;
  all.folder = folder.m_pFolder;
  EXPECT_EQ(folder.EnumItems(&Collect, reinterpret_cast<LPARAM>(&all), SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, nullptr), 0);
  std::sort(all.paths.begin(), all.paths.end());
  EXPECT_EQ(all.paths, (std::vector<std::string>{dir + "\\docs\\a.txt", dir + "\\docs\\b.txt", dir + "\\docs\\sub"}));
  EXPECT_TRUE(all.parentsRight);

  Collected folders;
  folders.folder = folder.m_pFolder;
  folder.EnumItems(&Collect, reinterpret_cast<LPARAM>(&folders), SHCONTF_FOLDERS, nullptr);
  EXPECT_EQ(folders.paths, (std::vector<std::string>{dir + "\\docs\\sub"}));

  // Hidden files only with the flag.
  ASSERT_TRUE(::SetFileAttributesA((dir + "\\docs\\b.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
  Collected visible, withHidden;
  folder.EnumItems(&Collect, reinterpret_cast<LPARAM>(&visible), SHCONTF_NONFOLDERS, nullptr);
  folder.EnumItems(&Collect, reinterpret_cast<LPARAM>(&withHidden), SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, nullptr);
  EXPECT_EQ(visible.paths.size(), 1u);
  EXPECT_EQ(withHidden.paths.size(), 2u);
}

TEST_F(ShellFolderTest, HasItems) {
  struct Case {
    const char* folder;
    DWORD flags;
    HRESULT result;
  } cases[] = {
      {"\\docs", SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, S_OK},
      {"\\empty", SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, S_FALSE},
      {"\\onlyfiles", SHCONTF_FOLDERS, S_FALSE},
      {"\\onlyfiles", SHCONTF_NONFOLDERS, S_OK},
  };
  for (const auto& c : cases) {
    CKvxShellFolder folder;
    ASSERT_TRUE(folder.InitFromPath((dir + c.folder).c_str(), nullptr)) << c.folder;
    EXPECT_EQ(folder.HasItems(c.flags, nullptr), c.result) << c.folder << " " << c.flags;
  }
}

TEST_F(ShellFolderTest, BindingAndItsFailures) {
  CKvxShellFolder folder;
  EXPECT_FALSE(folder.InitFromPath((dir + "\\missing").c_str(), nullptr));
  EXPECT_EQ(folder.m_pFolder, nullptr);
  EXPECT_EQ(folder.HasItems(SHCONTF_FOLDERS, nullptr), E_FAIL);
  EXPECT_EQ(folder.EnumItems(&Collect, 0, SHCONTF_FOLDERS, nullptr), E_FAIL);
  CStringArray titles;
  EXPECT_FALSE(folder.GetColumnTitles(titles));
  EXPECT_FALSE(folder.InitFromPath((dir + "\\docs\\a.txt").c_str(), nullptr));  // a file is no folder

  // The desktop and a folder below it, from their items.
  ASSERT_TRUE(folder.Init(*CKvxShellItem::GetDesktopItem()));
  EXPECT_EQ(folder.HasItems(SHCONTF_FOLDERS, nullptr), S_OK);
  CKvxShellItem item;
  ASSERT_TRUE(item.InitFromPath((dir + "\\docs").c_str(), nullptr));
  ASSERT_TRUE(folder.Init(item));
  ASSERT_TRUE(folder.Init(folder.m_item));  // its own item: bound again
  EXPECT_EQ(folder.HasItems(SHCONTF_NONFOLDERS, nullptr), S_OK);
  ASSERT_TRUE(folder.InitFromCsidl(CSIDL_DRIVES, nullptr));
  EXPECT_EQ(folder.HasItems(SHCONTF_FOLDERS, nullptr), S_OK);
}

TEST_F(ShellFolderTest, ColumnTitles) {
  for (const auto& where : {dir + "\\docs", std::string()}) {
    CKvxShellFolder folder;
    ASSERT_TRUE(where.empty() ? folder.InitFromCsidl(CSIDL_DRIVES, nullptr)
                              : folder.InitFromPath(where.c_str(), nullptr));
    CStringArray titles;
    ASSERT_TRUE(folder.GetColumnTitles(titles)) << where;
    ASSERT_GE(titles.GetSize(), 2) << where;
    for (INT_PTR i = 0; i < titles.GetSize(); ++i) EXPECT_FALSE(titles[i].IsEmpty()) << where << " " << i;
  }
}

TEST_F(ShellFolderTest, VerbsByName) {
  CKvxShellFolder folder;
  ASSERT_TRUE(folder.InitFromPath((dir + "\\docs").c_str(), nullptr));
  LPITEMIDLIST items[] = {Child(folder, "a.txt"), Child(folder, "b.txt")};
  ASSERT_TRUE(items[0] && items[1]);
  LPCITEMIDLIST both[] = {items[0], items[1]};
  ASSERT_TRUE(folder.InvokeVerb(owner, 2, both, "copy"));
  EXPECT_EQ(ClipboardFiles(), (std::vector<std::string>{dir + "\\docs\\a.txt", dir + "\\docs\\b.txt"}));
  EXPECT_FALSE(folder.InvokeVerb(owner, 1, both, "no-such-verb"));
  EXPECT_FALSE(folder.InvokeVerb(owner, 0, both, "copy"));
  for (auto* i : items) ::CoTaskMemFree(i);
}

// Keys posted into the menu's loop from a timer: down to the item of a verb, then Enter, or
// Escape at once.
struct MenuKeys {
  CKvxShellFolder* folder;
  std::string verb;  // empty: Escape
  HWND owner;
  int ticks = 0;
};
MenuKeys* g_keys = nullptr;

void CALLBACK OnMenuTimer(HWND, UINT, UINT_PTR id, DWORD) {
  MenuKeys& k = *g_keys;
  if (++k.ticks > 100 || (k.folder->m_hMenu && ::GetMenuItemCount(k.folder->m_hMenu) > 0)) {
    ::KillTimer(nullptr, id);
  } else {
    return;
  }
  int downs = -1;
  if (!k.verb.empty()) {
    int selectable = 0;
    for (int i = 0; i < ::GetMenuItemCount(k.folder->m_hMenu); ++i) {
      MENUITEMINFOA info = {};
      info.cbSize = sizeof info;
      info.fMask = MIIM_FTYPE | MIIM_ID;
      ::GetMenuItemInfoA(k.folder->m_hMenu, i, TRUE, &info);
      if (info.fType & MFT_SEPARATOR) continue;
      ++selectable;
      char verb[MAX_PATH] = {};
      if (info.wID >= 1 &&
          SUCCEEDED(k.folder->m_pContextMenu->GetCommandString(info.wID - 1, GCS_VERBA, nullptr, verb, MAX_PATH)) &&
          k.verb == verb) {
        downs = selectable;
        break;
      }
    }
  }
  if (downs < 0) {
    ::PostMessageA(k.owner, WM_KEYDOWN, VK_ESCAPE, 0);
    return;
  }
  for (int i = 0; i < downs; ++i) ::PostMessageA(k.owner, WM_KEYDOWN, VK_DOWN, 0);
  ::PostMessageA(k.owner, WM_KEYDOWN, VK_RETURN, 0);
}

TEST_F(ShellFolderTest, ContextMenu) {
  CKvxShellFolder folder;
  ASSERT_TRUE(folder.InitFromPath((dir + "\\docs").c_str(), nullptr));
  LPITEMIDLIST item = Child(folder, "b.txt");
  ASSERT_TRUE(item);
  LPCITEMIDLIST items[] = {item};
  ::ShowWindow(owner, SW_SHOW);
  ::SetForegroundWindow(owner);
  const LONG_PTR ownData = 0x5A5A;
  ::SetWindowLongPtrA(owner, GWLP_USERDATA, ownData);
  const LONG_PTR ownProc = ::GetWindowLongPtrA(owner, GWLP_WNDPROC);

  struct Case {
    const char* choose;  // "" closes the menu without a choice
    const char* verb;
  } cases[] = {{"", ""}, {"copy", "copy"}};
  for (const auto& c : cases) {
    ::OleSetClipboard(nullptr);
    MenuKeys keys{&folder, c.choose, owner};
    g_keys = &keys;
    ::SetTimer(nullptr, 0, 30, &OnMenuTimer);
    ASSERT_TRUE(folder.ShowContextMenu(owner, 1, items, 20, 20)) << c.choose;
    EXPECT_STREQ(folder.GetLastVerb(), c.verb);
    EXPECT_EQ(::GetWindowLongPtrA(owner, GWLP_USERDATA), ownData);  // the owner as it was
    EXPECT_EQ(::GetWindowLongPtrA(owner, GWLP_WNDPROC), ownProc);
    if (*c.verb) {
      EXPECT_EQ(ClipboardFiles(), (std::vector<std::string>{dir + "\\docs\\b.txt"}));
    } else {
      EXPECT_TRUE(ClipboardFiles().empty());
    }
  }
  EXPECT_FALSE(folder.ShowContextMenu(owner, 0, items, 20, 20));
  EXPECT_EQ(folder.m_hMenu, nullptr);
  ::CoTaskMemFree(item);
}

}  // namespace
