// Printing an encrypted archive's table of contents: the pages are drawn into metafiles and
// their texts read back with their places.
#include "KvxPath.h"
#include "KvxRegKey.h"
#include "VlrArchivClient.h"
#include "VlrDialogs.h"
#include "VlrPrintJob.h"
#include "VlrResources.h"
#include "VlrSettings.h"
#include "ctl_test_util.h"
#include "ui_harness.h"
#include "zk_print_pages.h"
#include "vlr_test_util.h"

namespace {

using namespace ctltest;
using zktest::PrintPages;

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class VlrPrint : public VlrControlTest {
 protected:
  void SetUp() override {
    VlrControlTest::SetUp();
    const fs::path src = dir.path() / "src";
    fs::create_directories(src / "Unterordner");
    zktest::WriteFile(src / "klein.txt", std::vector<unsigned char>(10, 'k'));
    zktest::WriteFile(src / "gross.bin", std::vector<unsigned char>(123456, 'g'));
    zktest::WriteFile(src / (long_name + ".txt"), std::vector<unsigned char>(100, 'l'));
    zktest::WriteFile(src / "Unterordner" / "mittel.txt", zktest::RandomBytes(2000, 7));
    CVlrArchivClient client(0);
    client.m_strEncryptFolder = dir.path().string().c_str();
    ASSERT_TRUE(client.CreateControl());
    zkui::Robot robot;
    robot.WaitFor(IDC_VLR_ENC_NAME).Type(IDC_VLR_ENC_NAME, archive).Type(IDC_VLR_ENC_PASSWORD, "Kennwort");
    robot.Click(IDOK).WaitFor(IDC_VLR_CONFIRM_PASSWORD).Type(IDC_VLR_CONFIRM_PASSWORD, "Kennwort").Click(IDOK);
    robot.Start();
    const std::string s = src.string();
    ASSERT_TRUE(client.EncryptDialog(
        Paths{s + "\\klein.txt", s + "\\gross.bin", s + "\\" + long_name + ".txt", s + "\\Unterordner"}, nullptr, 0))
        << robot.Report();
  }
  zktest::TempDir dir;
  const std::string long_name = "ein_recht_langer_Dateiname_der_abgeschnitten_wird";
  const std::string archive = (dir.path() / "liste.vlr").string();
  // Letter paper less margins, in twips (y grows upwards).
  const CRect area{0, 0, 11520, -14400};
};

TEST_F(VlrPrint, OnePageWithHeaderRowsAndFooter) {
  CVlrPrintJob job(nullptr, archive.c_str(), 0, FALSE);
  const auto pages = PrintPages(job, area);
  ASSERT_EQ(pages.size(), 1u);
  const auto& t = pages[0];
  // Path, date, heading, dashes, four rows, page number.
  ASSERT_EQ(t.size(), 9u);
  EXPECT_EQ(t[0].text, archive);
  EXPECT_EQ(t[2].text, "Name" + std::string(26, ' ') + "      Gr\xf6\xdf" "e           Datum     Kompr. Ratio Ordner" +
                           std::string(24, ' '));
  EXPECT_EQ(t[3].text, std::string(98, '-'));
  EXPECT_EQ(t[8].text, "Seite 1");
  // Folder, then name, without regard to case: the root's files first.
  std::vector<std::string> names, folders;
  for (int i = 4; i < 8; ++i) {
    ASSERT_GE(t[i].text.size(), 105u) << t[i].text;
    names.push_back(Trimmed(t[i].text.substr(0, 30)));
    folders.push_back(Trimmed(t[i].text.substr(75)));
  }
  EXPECT_EQ(names, (std::vector<std::string>{long_name.substr(0, 30), "gross.bin", "klein.txt", "mittel.txt"}));
  EXPECT_EQ(folders, (std::vector<std::string>{"", "", "", "Unterordner"}));
  // The size column with grouped digits, the ratio with its percent sign.
  EXPECT_EQ(t[5].text.substr(31, 10), "   123.456");
  EXPECT_EQ(t[5].text.substr(69, 5).back(), '%');
  EXPECT_EQ(t[6].text.substr(31, 10), "        10");
  // In twips, y growing upwards: the heading half an inch down and a quarter in, the rows one
  // line apart below it, the page number just above the bottom edge.
  EXPECT_EQ(t[0].x, 0);
  EXPECT_EQ(t[0].y, 0);
  EXPECT_EQ(t[2].x, 360);
  EXPECT_EQ(t[2].y, -720);
  EXPECT_EQ(t[4].x, 360);
  const int line = t[2].y - t[3].y;
  EXPECT_GT(line, 100);
  EXPECT_EQ(t[3].y - t[4].y, line);
  EXPECT_EQ(t[4].y - t[5].y, line);
  EXPECT_EQ(t[8].y, area.bottom + line + 100);
}

TEST_F(VlrPrint, OrderBySizeAndReversed) {
  const struct {
    int column;
    BOOL reverse;
    std::vector<std::string> names;
  } cases[] = {
      {2, FALSE, {"gross.bin", "mittel.txt", long_name.substr(0, 30), "klein.txt"}},
      {2, TRUE, {"klein.txt", long_name.substr(0, 30), "mittel.txt", "gross.bin"}},
  };
  for (const auto& c : cases) {
    CVlrPrintJob job(nullptr, archive.c_str(), c.column, c.reverse);
    const auto pages = PrintPages(job, area);
    ASSERT_EQ(pages.size(), 1u);
    std::vector<std::string> names;
    for (size_t i = 4; i + 1 < pages[0].size(); ++i) names.push_back(Trimmed(pages[0][i].text.substr(0, 30)));
    EXPECT_EQ(names, c.names) << c.column << c.reverse;
  }
}

// A page of a short paper holds fewer rows: the listing goes on on the next page.
TEST_F(VlrPrint, RowsGoOnOnTheNextPage) {
  CVlrPrintJob job(nullptr, archive.c_str(), 0, FALSE);
  const CRect shortPaper{0, 0, 11520, -2700};
  const auto pages = PrintPages(job, shortPaper);
  ASSERT_GE(pages.size(), 2u);
  size_t rows = 0;
  for (size_t p = 0; p < pages.size(); ++p) {
    EXPECT_EQ(pages[p].back().text, "Seite " + std::to_string(p + 1));
    rows += pages[p].size() - 5;
  }
  EXPECT_EQ(rows, 4u);
}

// An archive that cannot be opened prints no page (its error is shown once).
TEST_F(VlrPrint, AnArchiveThatCannotBeOpenedPrintsNothing) {
  zkui::Robot robot;
  robot.Start();
  CVlrPrintJob job(nullptr, (dir.path() / "fehlt.vlr").string().c_str(), 0, FALSE);
  EXPECT_TRUE(PrintPages(job, area).empty());
  EXPECT_EQ(robot.Boxes().size(), 1u);
}

}  // namespace
