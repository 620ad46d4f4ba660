// The shell folder tree on a real window against Wine's shell, with folders of the test's own.
#include <objbase.h>

#include <functional>
#include <string>

#include "KvxShellTree.h"
#include "zk_test.h"

namespace {

class ShellTreeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ::OleInitialize(nullptr); }
  void SetUp() override {
    ::CreateDirectoryA((dir + "\\docs").c_str(), nullptr);
    ::CreateDirectoryA((dir + "\\docs\\sub").c_str(), nullptr);
    zktest::WriteFile(dir + "\\docs\\a.txt", {1, 2, 3});
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "Baum", WS_OVERLAPPEDWINDOW, 0, 0, 400, 500, nullptr, nullptr));
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                            CRect(0, 0, 380, 480), &parent, 100));
    tree.SetSystemImageList();
    tree.FillFromDesktop();
  }
  void TearDown() override {
    tree.DestroyWindow();
    parent.DestroyWindow();
  }

  // Every tree item met depth-first below (and including) the given one and its siblings.
  void Walk(HTREEITEM from, const std::function<void(HTREEITEM)>& visit) {
    for (HTREEITEM at = from; at; at = tree.GetNextSiblingItem(at)) {
      visit(at);
      Walk(tree.GetChildItem(at), visit);
    }
  }
  int CountEqual(const CKvxShellItem& item) {
    int n = 0;
    Walk(tree.GetRootItem(), [&](HTREEITEM at) {
      if (item.Compare(*tree.GetShellItem(at)) == 0) ++n;
    });
    return n;
  }

  zktest::TempDir temp;
  std::string dir = temp.str();
  CWnd parent;
  CKvxShellTreeCtrl tree;
};

TEST_F(ShellTreeTest, FilledFromTheDesktop) {
  HTREEITEM first = tree.GetRootItem();
  ASSERT_TRUE(first);
  EXPECT_EQ(tree.GetSelectedItem(), first);
  EXPECT_TRUE(tree.GetItemState(first, TVIS_EXPANDED) & TVIS_EXPANDED);
  // Every root item is a file-system folder or holds some, and each carries its shell item.
  for (HTREEITEM at = first; at; at = tree.GetNextSiblingItem(at)) {
    CKvxShellItem* item = tree.GetShellItem(at);
    ASSERT_TRUE(item && item->IsValid());
    EXPECT_NE(item->HasAttributes(SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR, FALSE), 0u);
    EXPECT_STREQ(tree.GetItemText(at), item->GetDisplayName(SHGDN_FORADDRESSBAR));
    tree.Expand(at, TVE_EXPAND);
  }
  // The computer's drives are there, the control panel and the printers are not.
  CKvxShellItem drives, controls, printers;
  ASSERT_TRUE(drives.InitFromCsidl(CSIDL_DRIVES, nullptr));
  ASSERT_TRUE(controls.InitFromCsidl(CSIDL_CONTROLS, nullptr));
  ASSERT_TRUE(printers.InitFromCsidl(CSIDL_PRINTERS, nullptr));
  EXPECT_EQ(CountEqual(drives), 1);
  EXPECT_EQ(CountEqual(controls), 0);
  EXPECT_EQ(CountEqual(printers), 0);
  // Root items are in the shell's order.
  for (HTREEITEM at = first; tree.GetNextSiblingItem(at); at = tree.GetNextSiblingItem(at))
    EXPECT_LT(tree.GetShellItem(at)->Compare(*tree.GetShellItem(tree.GetNextSiblingItem(at))), 0);
}

TEST_F(ShellTreeTest, SelectsPaths) {
  struct Case {
    std::string path;
    std::string selected;  // empty: refused, the selection unchanged
  } cases[] = {
      {dir + "\\docs\\sub", dir + "\\docs\\sub"},
      {dir + "\\docs", dir + "\\docs"},
      {dir + "\\docs\\a.txt", dir + "\\docs"},  // files are not in the tree: the deepest folder
      {dir + "\\docs\\missing\\deeper", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    const CString before = tree.GetSelectedPath();
    const BOOL ok = tree.SelectPath(c.path.c_str());
    if (c.selected.empty()) {
      EXPECT_FALSE(ok) << c.path;
      EXPECT_STREQ(tree.GetSelectedPath(), before) << c.path;
    } else {
      EXPECT_TRUE(ok) << c.path;
      EXPECT_STREQ(tree.GetSelectedPath(), c.selected.c_str()) << c.path;
    }
  }
  // The folder's children were read once: one tree item for it.
  CKvxShellItem sub;
  ASSERT_TRUE(sub.InitFromPath((dir + "\\docs\\sub").c_str(), nullptr));
  EXPECT_EQ(CountEqual(sub), 1);
}

TEST_F(ShellTreeTest, FolderMadeAfterItsParentWasExpanded) {
  ASSERT_TRUE(tree.SelectPath((dir + "\\docs\\sub").c_str()));
  ASSERT_TRUE(::CreateDirectoryA((dir + "\\docs\\later").c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryA((dir + "\\docs\\later\\inner").c_str(), nullptr));
  ASSERT_TRUE(tree.SelectPath((dir + "\\docs\\later\\inner").c_str()));
  EXPECT_STREQ(tree.GetSelectedPath(), (dir + "\\docs\\later\\inner").c_str());
  CKvxShellItem sub, later;
  ASSERT_TRUE(sub.InitFromPath((dir + "\\docs\\sub").c_str(), nullptr));
  ASSERT_TRUE(later.InitFromPath((dir + "\\docs\\later").c_str(), nullptr));
  EXPECT_EQ(CountEqual(sub), 1);  // read afresh, not twice
  EXPECT_EQ(CountEqual(later), 1);
}

}  // namespace
