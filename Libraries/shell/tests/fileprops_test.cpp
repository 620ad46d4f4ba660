// The file properties sheet under Wine: what it shows for files and folders the host
// describes, that nothing can be changed, and how it ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvx_fileprops.h"
#include "kvx_fileprops_ids.h"
#include "ui_harness.h"

BOOL KvxAttachLibrary(HINSTANCE instance);

namespace {

FILETIME Utc(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  SYSTEMTIME st{year, month, 0, day, hour, minute, second, 0};
  FILETIME ft;
  ::SystemTimeToFileTime(&st, &ft);
  return ft;
}

struct Seen {
  std::string caption, tab, name, type, location, size, modified;
  std::vector<bool> checked, enabled;
  bool help = true, icon = false, changedByClick = false;
};

Seen Show(FilePropertiesInfo& info, int button, BOOL* result) {
  Seen seen;
  zkui::Robot robot;
  robot.WaitFor(IDC_KVX_FP_NAME).Then([&](HWND sheet) {
    seen.caption = zkui::Robot::Text(sheet);
    HWND page = ::GetParent(zkui::Robot::Find(sheet, IDC_KVX_FP_NAME));
    seen.tab = zkui::Robot::Text(page);
    seen.name = zkui::Robot::ItemText(page, IDC_KVX_FP_NAME);
    seen.type = zkui::Robot::ItemText(page, IDC_KVX_FP_TYPE);
    seen.location = zkui::Robot::ItemText(page, IDC_KVX_FP_LOCATION);
    seen.size = zkui::Robot::ItemText(page, IDC_KVX_FP_SIZE);
    seen.modified = zkui::Robot::ItemText(page, IDC_KVX_FP_MODIFIED);
    for (int id : {IDC_KVX_FP_READONLY, IDC_KVX_FP_HIDDEN, IDC_KVX_FP_ARCHIVE, IDC_KVX_FP_SYSTEM}) {
      seen.checked.push_back(::IsDlgButtonChecked(page, id) == BST_CHECKED);
      seen.enabled.push_back(::IsWindowEnabled(::GetDlgItem(page, id)) != 0);
      // A click on a disabled box changes nothing.
      ::SendDlgItemMessageA(page, id, BM_CLICK, 0, 0);
    }
    seen.help = ::IsWindowVisible(::GetDlgItem(sheet, IDHELP)) != 0;
    seen.icon = ::SendDlgItemMessageA(page, IDC_KVX_FP_ICON, STM_GETICON, 0, 0) != 0;
    return true;
  });
  robot.Then([&](HWND sheet) {
    HWND page = ::GetParent(zkui::Robot::Find(sheet, IDC_KVX_FP_NAME));
    for (size_t i = 0; i < 4; ++i) {
      const int id = IDC_KVX_FP_READONLY + static_cast<int>(i);
      if ((::IsDlgButtonChecked(page, id) == BST_CHECKED) != seen.checked[i]) seen.changedByClick = true;
    }
    return true;
  });
  robot.Click(button).Start();
  *result = KvxShowFileProperties(&info);
  EXPECT_TRUE(robot.Done()) << robot.Report();
  return seen;
}

TEST(FileProperties, ShowsTheDescribedEntryReadOnly) {
  ASSERT_TRUE(KvxAttachLibrary(::GetModuleHandleA(nullptr)));
  struct Case {
    FilePropertiesInfo info;
    std::string type;  // empty: whatever the system calls the extension, but not a folder
    std::string size;
    std::vector<bool> checked;
  };
  std::vector<Case> cases;
  cases.push_back({{"Bilder.png", "C:\\Archiv.zip\\Bilder.png", "C:\\Archiv.zip", 1, Utc(2024, 3, 15, 12, 34, 56), 0,
                    FILE_ATTRIBUTE_DIRECTORY},
                   "Dateiordner", "0 Bytes", {false, false, false, false}});
  cases.push_back({{"bericht.qqz", "bericht.qqz", "ftp://server/ordner", 0, Utc(2024, 3, 15, 12, 34, 56), 5ULL << 30,
                    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},
                   "", "5.0 GB", {true, false, true, false}});
  cases.push_back({{"versteckt.txt", "versteckt.txt", "C:\\Daten", 0, Utc(2024, 3, 15, 12, 34, 56), 1536,
                    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
                   "", "1.5 KB", {false, true, false, true}});
  for (Case& c : cases) {
    BOOL result = FALSE;
    const Seen seen = Show(c.info, IDOK, &result);
    EXPECT_TRUE(result);
    EXPECT_EQ(seen.caption, "Eigenschaften von " + std::string(c.info.name));
    EXPECT_EQ(seen.tab, "Allgemein");
    EXPECT_EQ(seen.name, std::string(c.info.name));
    if (c.type.empty()) {
      EXPECT_FALSE(seen.type.empty());
      EXPECT_NE(seen.type, "Dateiordner");
    } else {
      EXPECT_EQ(seen.type, c.type);
    }
    EXPECT_EQ(seen.location, std::string(c.info.location));
    EXPECT_EQ(seen.size, c.size);
    EXPECT_NE(seen.modified.find("2024"), std::string::npos) << seen.modified;
    EXPECT_NE(seen.modified.find("12:34:56"), std::string::npos) << seen.modified;
    EXPECT_EQ(seen.checked, c.checked);
    EXPECT_EQ(seen.enabled, (std::vector<bool>{false, false, false, false}));
    EXPECT_FALSE(seen.changedByClick);
    EXPECT_FALSE(seen.help);
    EXPECT_TRUE(seen.icon);
  }
}

TEST(FileProperties, CancelEndsWithFalseAndAFileWithoutATypeIsADatei) {
  ASSERT_TRUE(KvxAttachLibrary(::GetModuleHandleA(nullptr)));
  FilePropertiesInfo info{"ohne", "", "C:\\", 0, Utc(2020, 1, 2, 3, 4, 5), 10, 0};
  BOOL result = TRUE;
  Show(info, IDCANCEL, &result);
  EXPECT_FALSE(result);
  const KvxFilePropertiesTexts texts = KvxFormatFileProperties(info, nullptr);
  EXPECT_FALSE(texts.type.IsEmpty());
  EXPECT_EQ(std::string(texts.size), "10 Bytes");
}

}  // namespace
