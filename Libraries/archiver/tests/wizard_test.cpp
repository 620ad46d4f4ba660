// The wizard bases driven in a real wizard sheet: button control in both layouts, pictures with
// their palettes, finishing.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "CCWizard.h"
#include "Kmp3WizPages.h"
#include "framework/fw_resource.h"
#include "ui_harness.h"
#include "wizard_test_ids.h"

namespace {

struct Buttons {
  bool backEnabled, nextEnabled, nextVisible, finishEnabled, finishVisible;
};

Buttons Read(HWND sheet) {
  auto enabled = [&](int id) { return ::IsWindowEnabled(::GetDlgItem(sheet, id)) != FALSE; };
  auto visible = [&](int id) { return ::IsWindowVisible(::GetDlgItem(sheet, id)) != FALSE; };
  return {enabled(ID_WIZBACK), enabled(ID_WIZNEXT), visible(ID_WIZNEXT), enabled(ID_WIZFINISH),
          visible(ID_WIZFINISH)};
}

RECT ChildRect(HWND sheet, int id) {
  RECT r{};
  ::GetWindowRect(::GetDlgItem(sheet, id), &r);
  ::MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

int PaletteEntries(HPALETTE palette) {
  WORD count = 0;
  return palette && ::GetObjectA(palette, sizeof count, &count) ? count : -1;
}

// Three pages; the sheet runs the test's steps and is cancelled at the end.
class Wizard : public ::testing::Test {
 protected:
  Wizard()
      : one(IDD_TEST_PAGE_ONE, 0, IDB_TEST_4BIT), two(IDD_TEST_PAGE_TWO, 0, IDB_TEST_24BIT),
        three(IDD_TEST_PAGE_THREE, IDR_TEST_PACKED) {
    sheet.AddPage(&one);
    sheet.AddPage(&two);
    sheet.AddPage(&three);
  }
  // Runs the sheet with the steps; the last step cancels unless the steps end it.
  INT_PTR Run(const std::function<void(zkui::Robot&)>& steps, bool cancel = true) {
    zkui::Robot robot;
    robot.Wait(100);
    steps(robot);
    if (cancel) robot.Then([this](HWND) {
      sheet.PressButton(PSBTN_CANCEL);
      return true;
    });
    robot.Start();
    const INT_PTR result = sheet.DoModal();
    EXPECT_FALSE(robot.TimedOut()) << robot.Report();
    return result;
  }
  CCWizardSheet sheet{"Assistent", nullptr, 0};
  CCWizardPage one, two;
  CKmp3WizPage three;
};

TEST_F(Wizard, TheSheetIsAWizardWithTheNormalLayout) {
  EXPECT_TRUE(sheet.m_psh.dwFlags & PSH_WIZARD);
  EXPECT_FALSE(sheet.IsFinishButtonShown());
  CCWizardSheet plain;
  EXPECT_TRUE(plain.IsWizard());
  EXPECT_STREQ(plain.m_strCaption, " ");
}

TEST_F(Wizard, ButtonFlagsInTheNormalLayoutTakeEffectAfterTheMessage) {
  Buttons before{}, finish{}, next{};
  Run([&](zkui::Robot& r) {
    r.Then([&](HWND w) {
      sheet.SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
      before = Read(w);  // posted: nothing changed yet
      return true;
    });
    r.Wait(100).Then([&](HWND w) {
      finish = Read(w);
      sheet.SetWizardButtons(PSWIZB_NEXT);
      return true;
    });
    r.Wait(100).Then([&](HWND w) {
      next = Read(w);
      return true;
    });
  });
  EXPECT_FALSE(before.finishVisible);
  EXPECT_TRUE(finish.backEnabled);
  EXPECT_TRUE(finish.finishVisible);
  EXPECT_TRUE(finish.finishEnabled);
  EXPECT_FALSE(finish.nextVisible);
  EXPECT_FALSE(next.backEnabled);
  EXPECT_TRUE(next.nextVisible);
  EXPECT_TRUE(next.nextEnabled);
}

TEST_F(Wizard, ThreeButtonLayoutMovesOnceAndSetsEachButtonAtOnce) {
  RECT back0{}, next0{}, back1{}, next1{}, back2{}, back3{};
  BOOL first = FALSE, second = TRUE, off = FALSE;
  Buttons five{}, twelve{}, after{};
  char nextText[32] = {};
  Run([&](zkui::Robot& r) {
    r.Then([&](HWND w) {
      back0 = ChildRect(w, ID_WIZBACK);
      next0 = ChildRect(w, ID_WIZNEXT);
      first = sheet.ShowFinishButton(TRUE);
      back1 = ChildRect(w, ID_WIZBACK);
      next1 = ChildRect(w, ID_WIZNEXT);
      second = sheet.ShowFinishButton(TRUE);
      back2 = ChildRect(w, ID_WIZBACK);
      sheet.SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
      five = Read(w);
      sheet.SetWizardButtons(PSWIZB_FINISH | PSWIZB_DISABLEDFINISH);
      twelve = Read(w);
      off = sheet.ShowFinishButton(FALSE);
      back3 = ChildRect(w, ID_WIZBACK);
      ::GetWindowTextA(::GetDlgItem(w, ID_WIZNEXT), nextText, sizeof nextText);
      after = Read(w);
      return true;
    });
  });
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  EXPECT_TRUE(off);
  const int width = back0.right - back0.left;
  EXPECT_EQ(back1.left, back0.left - width - 10);
  EXPECT_EQ(next1.left, next0.left - (next0.right - next0.left) - 10);
  EXPECT_EQ(back1.top, back0.top);
  EXPECT_EQ(back2.left, back1.left) << "the second call moves nothing";
  EXPECT_EQ(back3.left, back1.right + 10);
  EXPECT_TRUE(sheet.IsFinishButtonShown() == FALSE);
  EXPECT_TRUE(five.backEnabled);
  EXPECT_FALSE(five.nextEnabled);
  EXPECT_TRUE(five.nextVisible);
  EXPECT_TRUE(five.finishEnabled);
  EXPECT_TRUE(five.finishVisible);
  EXPECT_FALSE(twelve.finishEnabled) << "bit 8 wins over bit 4";
  EXPECT_STREQ(nextText, "Next >");
  EXPECT_FALSE(after.finishVisible);
  EXPECT_FALSE(after.finishEnabled);
}

TEST_F(Wizard, ButtonsThatAreNotThereAreNeitherEnabledNorTouched) {
  BOOL missing = TRUE, cancel = FALSE;
  Run([&](zkui::Robot& r) {
    r.Then([&](HWND) {
      missing = sheet.IsButtonEnabled(4711);
      sheet.EnableButton(4711, TRUE);
      sheet.EnableButton(IDCANCEL, FALSE);
      cancel = sheet.IsButtonEnabled(IDCANCEL);
      sheet.EnableButton(IDCANCEL, TRUE);
      return true;
    });
  });
  EXPECT_FALSE(missing);
  EXPECT_FALSE(cancel);
}

TEST_F(Wizard, PicturesGetTheirPalettesAndAreDrawnInThePane) {
  int fourBit = 0, trueColour = 0;
  COLORREF green = 0, red = 0, packed = 0, outside = 0;
  HWND parent = nullptr;
  bool compressedLoaded = false;
  Run([&](zkui::Robot& r) {
    r.Then([&](HWND w) {
      fourBit = PaletteEntries(one.GetPalette());
      green = zkui::Picture::OfClient(one.m_hWnd).Pixel(4, 4);
      outside = zkui::Picture::OfClient(one.m_hWnd).Pixel(300, 100);
      parent = one.GetParentSheet()->m_hWnd == w ? w : nullptr;
      sheet.PressButton(PSBTN_NEXT);
      return true;
    });
    r.Wait(300).Then([&](HWND) {
      trueColour = PaletteEntries(two.GetPalette());
      red = zkui::Picture::OfClient(two.m_hWnd).Pixel(4, 4);
      sheet.PressButton(PSBTN_NEXT);
      return true;
    });
    r.Wait(300).Then([&](HWND) {
      compressedLoaded = three.GetPicture() != nullptr;
      packed = zkui::Picture::OfClient(three.m_hWnd).Pixel(4, 4);
      return three.m_hWnd != nullptr;
    });
  });
  EXPECT_EQ(fourBit, 16);
  EXPECT_GT(trueColour, 16) << "a halftone palette";
  EXPECT_EQ(green, RGB(0, 255, 0));
  EXPECT_EQ(red, RGB(255, 0, 0));
  EXPECT_NE(outside, RGB(0, 255, 0));
  EXPECT_TRUE(compressedLoaded);
  EXPECT_EQ(packed, RGB(0, 255, 0));
  EXPECT_NE(parent, nullptr);
}

TEST_F(Wizard, AMissingPictureLeavesThePaneEmptyAndZeroClearsIt) {
  HBITMAP afterMissing = reinterpret_cast<HBITMAP>(1), afterZero = reinterpret_cast<HBITMAP>(1);
  UINT id = 0;
  COLORREF cleared = 0;
  Run([&](zkui::Robot& r) {
    r.Then([&](HWND) {
      one.SetBitmap(4711);
      afterMissing = one.GetPicture();
      id = one.m_nPictureId;
      one.SetBitmap(IDB_TEST_24BIT);
      one.SetBitmap(0);
      afterZero = one.GetPicture();
      cleared = zkui::Picture::OfClient(one.m_hWnd).Pixel(4, 4);
      return true;
    });
  });
  EXPECT_EQ(afterMissing, nullptr);
  EXPECT_EQ(id, 4711u);
  EXPECT_EQ(afterZero, nullptr);
  EXPECT_NE(cleared, RGB(255, 0, 0));
}

TEST_F(Wizard, FinishingEndsTheSheetWithTheFinishId) {
  const INT_PTR result = Run(
      [&](zkui::Robot& r) {
        r.Then([&](HWND) {
          sheet.SetWizardButtons(PSWIZB_FINISH);
          return true;
        });
        r.Wait(100).Then([&](HWND) {
          sheet.PressButton(PSBTN_FINISH);
          return true;
        });
      },
      false);
  EXPECT_EQ(result, ID_WIZFINISH);
  EXPECT_EQ(result, 12325);
}

}  // namespace
