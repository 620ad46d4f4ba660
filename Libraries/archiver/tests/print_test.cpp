// Printing an archive's listing: an archive made by the peer, the pages drawn into metafiles
// and their texts read back.
#include "Kmp3PrintJob.h"
#include "ctl_test_util.h"
#include "ui_harness.h"
#include "zk_print_pages.h"

namespace {

namespace fs = std::filesystem;

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class Kmp3Print : public ctltest::ComApartment {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(ctltest::Register(zktest::EnginesDir() / "KompraX3.dll")); }
  void SetUp() override {
    ComApartment::SetUp();
    fs::create_directories(dir.path() / "src" / "docs");
    zktest::WriteFile(dir.path() / "src" / "klein.txt", std::vector<unsigned char>(10, 'k'));
    zktest::WriteFile(dir.path() / "src" / "gross.bin", zktest::RandomBytes(54321, 3));
    zktest::WriteFile(dir.path() / "src" / "docs" / "mittel.txt", std::vector<unsigned char>(2000, 'm'));
    ASSERT_EQ(ctltest::RunPeer("(cd src && zip -qrD ../liste.zip klein.txt gross.bin docs)", dir.path()), 0);
  }
  std::vector<std::string> Names(const std::vector<zktest::Text>& page) {
    std::vector<std::string> names;
    for (size_t i = 4; i + 1 < page.size(); ++i) names.push_back(Trimmed(page[i].text.substr(0, 30)));
    return names;
  }
  zktest::TempDir dir;
  const std::string archive = (dir.path() / "liste.zip").string();
  const CRect area{0, 0, 11520, -14400};
};

TEST_F(Kmp3Print, EveryFileWithItsFolderInTheViewsOrder) {
  CKmp3PrintJob job(nullptr, archive.c_str(), 0, FALSE);
  const auto pages = zktest::PrintPages(job, area);
  ASSERT_EQ(pages.size(), 1u);
  const auto& t = pages[0];
  ASSERT_EQ(t.size(), 8u);
  EXPECT_EQ(t[0].text, archive);
  EXPECT_EQ(t[2].text, "Name" + std::string(26, ' ') + "      Gr\xf6\xdf" "e           Datum     Kompr. Ratio Ordner" +
                           std::string(24, ' '));
  EXPECT_EQ(t[7].text, "Seite 1");
  // Folder, then name: the root's files first, the subfolder's file with its folder.
  EXPECT_EQ(Names(t), (std::vector<std::string>{"gross.bin", "klein.txt", "mittel.txt"}));
  EXPECT_EQ(Trimmed(t[6].text.substr(75)), "docs");
  EXPECT_EQ(t[4].text.substr(31, 10), "    54.321");
  EXPECT_EQ(t[5].text.substr(31, 10), "        10");

  // By size, largest first; reversed, smallest first.
  CKmp3PrintJob bySize(nullptr, archive.c_str(), 2, FALSE);
  EXPECT_EQ(Names(zktest::PrintPages(bySize, area)[0]), (std::vector<std::string>{"gross.bin", "mittel.txt", "klein.txt"}));
  CKmp3PrintJob reversed(nullptr, archive.c_str(), 2, TRUE);
  EXPECT_EQ(Names(zktest::PrintPages(reversed, area)[0]),
            (std::vector<std::string>{"klein.txt", "mittel.txt", "gross.bin"}));
}

TEST_F(Kmp3Print, AnArchiveThatCannotBeOpenedPrintsNothing) {
  zkui::Robot robot;
  robot.Start();
  CKmp3PrintJob job(nullptr, (dir.path() / "fehlt.zip").string().c_str(), 0, FALSE);
  EXPECT_TRUE(zktest::PrintPages(job, area).empty());
  EXPECT_EQ(robot.Boxes().size(), 1u);
}

}  // namespace
