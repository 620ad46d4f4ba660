// The folder menus on a real window: filled when they open (WM_INITMENUPOPUP), sorted, in
// columns, with placeholders, and rebuilt after their watcher saw a change.
#include <objbase.h>

#include <algorithm>
#include <string>
#include <vector>

#include "KvxFolderMenu.h"
#include "KvxShellItem.h"
#include "TvoUtil.h"
#include "zk_test.h"

namespace {

// The base's algorithm with items of its own: every file a command (its name), every folder a
// submenu, and two fixed commands.
class TestMenu : public CKvxFavoritesMenuBase {
 public:
  explicit TestMenu(bool fixed) : CKvxFavoritesMenuBase(static_cast<UINT>(-1), static_cast<UINT>(-1), static_cast<UINT>(-1)) {
    m_nFirstItemId = 50000;
    m_strPlaceholder = "(leer)";
    if (fixed) {
      m_nFirstFixedId = 40961;
      m_nSecondFixedId = 40962;
      m_strFirstCommand = "Verwalten";
      m_strSecondCommand = "Hinzuf\xfcgen";
    }
  }
  BOOL GetItemInfo(LPCSTR path, CString& text, CString& target, int& slot, int& image) override {
    text = TvoName(path);
    target = CString("target:") + path;
    slot = 0;
    image = -1;
    return TRUE;
  }
  BOOL GetFolderInfo(LPCSTR path, CString& text, int& slot, int& image) override {
    text = TvoName(path);
    slot = 0;
    image = -1;
    return TRUE;
  }
  void SetSecondFolder(const std::string& folder) { m_strSecondFolder = folder.c_str(); }
  int ColumnLimit() const { return m_nColumnLimit; }
  bool RebuildPending() const { return m_bRebuild != 0; }
  CKvxMenuManager& Manager() { return m_menuManager; }

 private:
  static CString TvoName(LPCSTR path) {
    CString p(path);
    return p.Mid(p.ReverseFind('\\') + 1);
  }
};

class FolderMenuTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ::OleInitialize(nullptr); }
  void SetUp() override {
    owner = ::CreateWindowExA(0, "STATIC", "Men\xfc", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr, nullptr, nullptr,
                              nullptr);
    root = ::CreatePopupMenu();
    ::CreateDirectoryA(first.c_str(), nullptr);
    ::CreateDirectoryA(second.c_str(), nullptr);
  }
  void TearDown() override {
    ::DestroyMenu(root);
    ::DestroyWindow(owner);
  }
  void Open(HMENU menu) { ::SendMessageA(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0); }
  // The texts of a menu's items as the manager draws them ("-" for a separator).
  std::vector<std::string> Texts(TestMenu& menu, HMENU popup) {
    std::vector<std::string> out;
    for (int i = 0; i < ::GetMenuItemCount(popup); ++i) {
      MENUITEMINFOA info = {};
      info.cbSize = sizeof info;
      info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU;
      ::GetMenuItemInfoA(popup, i, TRUE, &info);
      if (info.fType & MFT_SEPARATOR) {
        out.push_back("-");
        continue;
      }
      const UINT key = info.hSubMenu ? static_cast<UINT>(reinterpret_cast<UINT_PTR>(info.hSubMenu)) : info.wID;
      out.push_back(std::string(info.hSubMenu ? ">" : "") + static_cast<LPCSTR>(menu.Manager().GetItemText(key)));
    }
    return out;
  }
  void File(const std::string& path) { zktest::WriteFile(path, {1}); }

  zktest::TempDir temp;
  std::string first = temp.str() + "\\eins", second = temp.str() + "\\zwei";
  HWND owner = nullptr;
  HMENU root = nullptr;
};

TEST_F(FolderMenuTest, RootFromTwoFolders) {
  File(first + "\\beta.txt");
  File(first + "\\Alpha.txt");
  File(first + "\\versteckt.txt");
  ::SetFileAttributesA((first + "\\versteckt.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
  ::CreateDirectoryA((first + "\\Ordner b").c_str(), nullptr);
  ::CreateDirectoryA((first + "\\ordner A").c_str(), nullptr);
  ::CreateDirectoryA((first + "\\Geheim").c_str(), nullptr);
  ::SetFileAttributesA((first + "\\Geheim").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY);
  File(second + "\\gemeinsam.txt");
  TestMenu menu(true);
  menu.m_hRootMenu = root;
  menu.SetSecondFolder(second);
  ASSERT_TRUE(menu.Attach(TRUE, owner));
  EXPECT_EQ(menu.SetFolder(first.c_str()), owner);
  Open(root);
  EXPECT_EQ(Texts(menu, root), (std::vector<std::string>{"Verwalten", "Hinzuf\xfcgen", "-", ">ordner A", ">Ordner b",
                                                         "Alpha.txt", "beta.txt", "-", "gemeinsam.txt"}));
  EXPECT_EQ(::GetMenuItemID(root, 0), 40961u);
  for (int i : {5, 6, 8}) {
    EXPECT_GE(::GetMenuItemID(root, i), 50000u);  // from the first item id on, one each
    EXPECT_LT(::GetMenuItemID(root, i), 50003u);
  }
  EXPECT_STREQ(menu.GetCommandTarget(::GetMenuItemID(root, 5)), ("target:" + first + "\\Alpha.txt").c_str());
  EXPECT_STREQ(menu.GetCommandTarget(::GetMenuItemID(root, 8)), ("target:" + second + "\\gemeinsam.txt").c_str());
  EXPECT_TRUE(menu.GetCommandTarget(40961).IsEmpty());
  EXPECT_FALSE(menu.RebuildPending());

  // A submenu is filled when it opens; an empty one shows the grayed placeholder.
  HMENU sub = ::GetSubMenu(root, 3);
  ASSERT_TRUE(sub);
  EXPECT_EQ(::GetMenuItemCount(sub), 0);
  Open(sub);
  EXPECT_EQ(Texts(menu, sub), (std::vector<std::string>{"(leer)"}));
  EXPECT_EQ(::GetMenuItemID(sub, 0), 1u);
  EXPECT_TRUE(::GetMenuState(sub, 0, MF_BYPOSITION) & MF_GRAYED);
  Open(sub);  // filled once
  EXPECT_EQ(::GetMenuItemCount(sub), 1);
  menu.Attach(FALSE, owner);
}

TEST_F(FolderMenuTest, EmptyFoldersLeaveNoSeparator) {
  TestMenu menu(true);
  menu.m_hRootMenu = root;
  menu.SetSecondFolder(second);
  menu.Attach(TRUE, owner);
  menu.SetFolder(first.c_str());
  Open(root);
  EXPECT_EQ(Texts(menu, root), (std::vector<std::string>{"Verwalten", "Hinzuf\xfcgen"}));
  menu.Attach(FALSE, owner);
}

TEST_F(FolderMenuTest, ColumnsWhenTheScreenIsFull) {
  TestMenu menu(false);
  menu.m_hRootMenu = root;
  menu.Attach(TRUE, owner);
  menu.SetFolder(first.c_str());
  Open(root);  // learns its column limit
  const int limit = menu.ColumnLimit();
  ASSERT_GT(limit, 1);
  for (int i = 0; i < 2 * limit + 5; ++i) File(first + "\\f" + std::to_string(1000 + i) + ".txt");
  menu.SetValue(7);  // marks it for rebuilding
  EXPECT_EQ(menu.GetValue(), 7u);
  Open(root);
  const int count = ::GetMenuItemCount(root);
  ASSERT_EQ(count, 2 * limit + 5);
  for (int i = 0; i < count; ++i) {
    MENUITEMINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE;
    ::GetMenuItemInfoA(root, i, TRUE, &info);
    EXPECT_EQ((info.fType & MFT_MENUBARBREAK) != 0, i > 0 && i % (limit + 1) == 0) << i;
    EXPECT_TRUE(info.fType & MFT_OWNERDRAW) << i;
  }
  menu.Attach(FALSE, owner);
}

TEST_F(FolderMenuTest, WatcherMarksTheMenuAfterAChange) {
  File(first + "\\alt.txt");
  TestMenu menu(false);
  menu.m_hRootMenu = root;
  menu.Attach(TRUE, owner);
  menu.SetFolder(first.c_str());
  Open(root);
  ASSERT_EQ(Texts(menu, root), (std::vector<std::string>{"alt.txt"}));
  ASSERT_FALSE(menu.RebuildPending());
  // New entries, again until the watcher, which may not be watching yet, has seen one.
  ::CreateDirectoryA((first + "\\tief").c_str(), nullptr);
  int made = 0;
  for (; made < 100 && !menu.RebuildPending(); ++made) {
    File(first + "\\neu" + std::to_string(made) + ".txt");
    ::Sleep(50);
  }
  ASSERT_TRUE(menu.RebuildPending());
  Open(root);
  const std::vector<std::string> texts = Texts(menu, root);
  ASSERT_EQ(texts.size(), 2u + made);
  EXPECT_EQ(texts[0], ">tief");
  EXPECT_EQ(texts[1], "alt.txt");
  EXPECT_EQ(texts[2], "neu0.txt");
  menu.Attach(FALSE, owner);  // stops the watcher
  File(first + "\\danach.txt");
  ::Sleep(200);
  EXPECT_FALSE(menu.RebuildPending());
}

TEST_F(FolderMenuTest, DesktopMenuShowsTheFolder) {
  File(first + "\\Notiz.txt");
  ::CreateDirectoryA((first + "\\Projekte").c_str(), nullptr);
  CKvxDesktopMenu menu(static_cast<UINT>(-1));
  menu.m_hRootMenu = root;
  menu.Attach(TRUE, owner);
  menu.SetFolder(first.c_str());
  Open(root);
  // The common desktop may hold items of its own; ours come first, sorted, with their ids.
  ASSERT_GE(::GetMenuItemCount(root), 2);
  EXPECT_TRUE(::GetSubMenu(root, 0));
  EXPECT_EQ(::GetMenuItemID(root, 1), 43018u);
  EXPECT_STREQ(menu.GetCommandTarget(43018), (first + "\\Notiz.txt").c_str());
  menu.Attach(FALSE, owner);
}

struct Favorites : CKvxFavoritesMenu {
  Favorites() : CKvxFavoritesMenu(static_cast<UINT>(-1), static_cast<UINT>(-1), static_cast<UINT>(-1)) {}
  HIMAGELIST Images() const { return m_hImageList; }
};

TEST_F(FolderMenuTest, FavoritesMenu) {
  Favorites menu;
  ASSERT_TRUE(menu.Images());  // folder, shortcut and common folder, 16 pixels each
  EXPECT_EQ(::ImageList_GetImageCount(menu.Images()), 3);
  menu.m_hRootMenu = root;
  menu.Attach(TRUE, owner);
  menu.SetFolder(first.c_str());
  Open(root);
  // An empty favourites folder: the two commands, no separator below them.
  ASSERT_EQ(::GetMenuItemCount(root), 2);
  EXPECT_EQ(::GetMenuItemID(root, 0), 40961u);
  EXPECT_EQ(::GetMenuItemID(root, 1), 40962u);

  TvoWriteUrlFile((first + "\\Zeitung.url").c_str(), "http://127.0.0.1/zeitung");
  TvoWriteUrlFile((first + "\\archiv.URL").c_str(), "ftp://127.0.0.1/archiv");
  File(first + "\\notiz.txt");  // no shortcut: left out
  ::CreateDirectoryA((first + "\\Reisen").c_str(), nullptr);
  menu.SetValue(1);
  Open(root);
  ASSERT_EQ(::GetMenuItemCount(root), 6);
  EXPECT_TRUE(::GetMenuState(root, 2, MF_BYPOSITION) & MF_SEPARATOR);
  EXPECT_TRUE(::GetSubMenu(root, 3));
  const UINT archive = ::GetMenuItemID(root, 4), paper = ::GetMenuItemID(root, 5);
  EXPECT_STREQ(menu.GetCommandTarget(archive), "ftp://127.0.0.1/archiv");
  EXPECT_STREQ(menu.GetCommandTarget(paper), "http://127.0.0.1/zeitung");
  EXPECT_GE(std::min(archive, paper), 40970u);
  menu.Attach(FALSE, owner);
}

// The texts a manager keeps for a menu's items, in order.
std::vector<std::string> ManagerTexts(CKvxMenuManager& manager, HMENU popup) {
  std::vector<std::string> out;
  for (int i = 0; i < ::GetMenuItemCount(popup); ++i) {
    HMENU sub = ::GetSubMenu(popup, i);
    const UINT key = sub ? static_cast<UINT>(reinterpret_cast<UINT_PTR>(sub)) : ::GetMenuItemID(popup, i);
    out.push_back(static_cast<LPCSTR>(manager.GetItemText(key)));
  }
  return out;
}

class TestShellItemMenu : public CKvxShellItemMenu {
 public:
  using CKvxShellItemMenu::CKvxShellItemMenu;
  CKvxMenuManager& Manager() { return m_menuManager; }
  bool RebuildPending() const { return m_bRebuild != 0; }
};

TEST_F(FolderMenuTest, ShellNamespaceMenu) {
  TestShellItemMenu menu(static_cast<UINT>(-1), CSIDL_DRIVES, 45000);
  menu.Attach(TRUE, owner);
  menu.SetMenu(root);
  EXPECT_EQ(menu.GetMenu(), root);
  Open(root);
  // The drives: folders, each a submenu with the shell's name of the drive.
  CKvxShellItem drives;
  ASSERT_TRUE(drives.InitFromCsidl(CSIDL_DRIVES, nullptr));
  const int count = ::GetMenuItemCount(root);
  ASSERT_GE(count, 1);
  const std::vector<std::string> texts = ManagerTexts(menu.Manager(), root);
  int drive = -1;
  for (int i = 0; i < count; ++i) {
    if (::GetSubMenu(root, i) && texts[i].find("C:") != std::string::npos) drive = i;
  }
  ASSERT_GE(drive, 0);
  EXPECT_FALSE(menu.RebuildPending());

  // Drive C: opens with its folders first, then its files, each command with its item.
  HMENU c = ::GetSubMenu(root, drive);
  Open(c);
  const int inC = ::GetMenuItemCount(c);
  ASSERT_GE(inC, 1);
  bool commands = false;
  for (int i = 0; i < inC; ++i) {
    HMENU sub = ::GetSubMenu(c, i);
    if (!sub) {
      commands = true;
      CKvxShellItem* item = menu.GetItem(::GetMenuItemID(c, i));
      ASSERT_TRUE(item && item->IsValid()) << i;
      EXPECT_EQ(item->HasAttributes(SFGAO_FOLDER, FALSE), 0u) << i;
    } else {
      EXPECT_FALSE(commands) << "a submenu after a command at " << i;
    }
  }
  EXPECT_EQ(menu.GetItem(1), nullptr);

  // Closing the menu marks it: it is read afresh when it opens again.
  ::SendMessageA(owner, WM_EXITMENULOOP, 0, 0);
  EXPECT_TRUE(menu.RebuildPending());
  Open(root);
  EXPECT_EQ(ManagerTexts(menu.Manager(), root), texts);
  menu.Attach(FALSE, owner);
}

}  // namespace
