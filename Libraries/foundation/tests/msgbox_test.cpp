// The library's message box and message dialog under a real Win32 (Wine): the style table
// (buttons and their German texts, icon, sound, close box, default button, Escape and Enter),
// the layout, and the message dialog's narrowest width.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "KvxCoolCtrl.h"
#include "KvxFont.h"
#include "KvxMessageBox.h"
#include "framework/framework.h"
#include "ui_harness.h"

BOOL KvxAttachLibrary(HINSTANCE instance);

namespace {

// The library's resources are this program's.
const bool g_attached = KvxAttachLibrary(::GetModuleHandleA(nullptr));

std::vector<UINT> g_beeps;
BOOL WINAPI RecordBeep(UINT type) {
  g_beeps.push_back(type);
  return TRUE;
}

struct Seen {
  std::vector<std::pair<int, std::string>> buttons;  // in their order from left to right
  bool icon = false;
  HICON iconHandle = nullptr;
  bool closeBox = false;
  int focus = 0;
  int defaultId = 0;
  bool active = false;
  std::string font;
  RECT client = {};
  RECT text = {};
  RECT iconRect = {};
  std::vector<RECT> buttonRects;
  SIZE dlu = {};  // 1000 x 1000 dialog units
};

RECT ChildRect(HWND parent, HWND child) {
  RECT r;
  ::GetWindowRect(child, &r);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

Seen Look(HWND box) {
  Seen s;
  ::GetClientRect(box, &s.client);
  RECT d = {0, 0, 1000, 1000};
  ::MapDialogRect(box, &d);
  s.dlu = {d.right, d.bottom};
  for (HWND c = ::GetWindow(box, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    char cls[32] = {};
    ::GetClassNameA(c, cls, sizeof cls);
    const int id = ::GetDlgCtrlID(c);
    if (_stricmp(cls, "Button") == 0) {
      s.buttons.emplace_back(id, zkui::Robot::Text(c));
      s.buttonRects.push_back(ChildRect(box, c));
    } else if (id == 0xFFFF) {
      s.icon = true;
      s.iconHandle = reinterpret_cast<HICON>(::SendMessageA(c, STM_GETICON, 0, 0));
      s.iconRect = ChildRect(box, c);
    } else if (id == 101) {
      s.text = ChildRect(box, c);
      LOGFONTA lf = {};
      ::GetObjectA(reinterpret_cast<HFONT>(::SendMessageA(c, WM_GETFONT, 0, 0)), sizeof lf, &lf);
      s.font = lf.lfFaceName;
    }
  }
  s.closeBox = (::GetWindowLongA(box, GWL_STYLE) & WS_SYSMENU) != 0;
  s.focus = ::GetDlgCtrlID(::GetFocus());
  const LRESULT def = ::SendMessageA(box, DM_GETDEFID, 0, 0);
  s.defaultId = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : 0;
  s.active = ::GetActiveWindow() == box;
  return s;
}

void Key(UINT key) {
  HWND focus = ::GetFocus();
  ::PostMessageA(focus ? focus : zkui::Robot::ActiveWindow(), WM_KEYDOWN, key, 1);
  ::PostMessageA(focus ? focus : zkui::Robot::ActiveWindow(), WM_KEYUP, key, 0xC0000001);
}

// Shows a box, looks at it, presses the key and, when the box is still there afterwards,
// presses Enter. Answers the box's result; *escaped tells whether the key ended it.
int ShowBox(LPCSTR text, LPCSTR caption, UINT style, Seen& seen, UINT key, bool* endedByKey) {
  zkui::Robot robot;
  auto stillOpen = std::make_shared<bool>(true);
  robot.StepsOnBoxes()
      .Then([&](HWND box) {
        seen = Look(box);
        Key(key);
        return true;
      })
      .Wait(150)
      .Then([&](HWND box) {
        *stillOpen = zkui::Robot::IsMessageBox(box);
        if (*stillOpen) Key(VK_RETURN);
        return true;
      })
      .Start();
  const int result = KvxMessageBox(text, caption, style, nullptr);
  EXPECT_FALSE(robot.TimedOut()) << robot.Report();
  if (endedByKey) *endedByKey = !robot.Done() || !*stillOpen;
  return result;
}

TEST(KvxMessageBoxes, StyleTable) {
  g_kvxMessageBeep = &RecordBeep;
  struct Case {
    UINT style;
    std::vector<std::pair<int, std::string>> buttons;
    LPCSTR icon;  // system icon, null for none
    UINT beep;    // 0: none
    bool closeBox;
    int focus;
    int escape;  // -2: Escape does nothing
    int enter;
  };
  const Case cases[] = {
      {MB_OK, {{IDOK, "OK"}}, IDI_WARNING, 0x30, true, IDOK, IDOK, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, {{IDOK, "OK"}, {IDCANCEL, "Abbrechen"}}, IDI_WARNING, 0x30, true, IDCANCEL,
       IDCANCEL, IDCANCEL},
      {MB_ABORTRETRYIGNORE, {{IDABORT, "&Abbrechen"}, {IDRETRY, "&Wiederholen"}, {IDIGNORE, "&Ignorieren"}}, nullptr,
       0, false, IDABORT, -2, IDABORT},
      {MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3, {{IDYES, "&Ja"}, {IDNO, "&Nein"}, {IDCANCEL, "Abbrechen"}},
       IDI_QUESTION, 0x20, true, IDCANCEL, IDCANCEL, IDCANCEL},
      {MB_YESNO, {{IDYES, "&Ja"}, {IDNO, "&Nein"}}, IDI_WARNING, 0x30, false, IDYES, -2, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, {{IDYES, "&Ja"}, {IDNO, "&Nein"}}, IDI_WARNING, 0x30, false, IDNO, -2, IDNO},
      {MB_RETRYCANCEL | MB_ICONERROR, {{IDRETRY, "&Wiederholen"}, {IDCANCEL, "Abbrechen"}}, IDI_ERROR, 0x10, true,
       IDRETRY, IDCANCEL, IDRETRY},
      {MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON3, {{IDYES, "&Ja"}, {IDNO, "&Nein"}}, IDI_INFORMATION, 0x40,
       false, IDYES, -2, IDYES},
      {MB_CANCELTRYCONTINUE, {}, nullptr, 0, false, 0, -2, -1},
  };
  for (const Case& c : cases) {
    for (UINT key : {VK_ESCAPE, VK_RETURN}) {
      SCOPED_TRACE(testing::Message() << "style 0x" << std::hex << c.style << (key == VK_ESCAPE ? " Escape" : " Enter"));
      g_beeps.clear();
      Seen seen;
      bool ended = false;
      const int result = ShowBox("Soll die Datei ersetzt werden?", "Frage", c.style, seen, key, &ended);
      EXPECT_EQ(seen.buttons, c.buttons);
      EXPECT_EQ(seen.icon, c.icon != nullptr);
      if (c.icon) {
        EXPECT_EQ(seen.iconHandle, ::LoadIconA(nullptr, c.icon));
      }
      EXPECT_EQ(g_beeps, c.beep ? std::vector<UINT>{c.beep} : std::vector<UINT>{});
      EXPECT_EQ(seen.closeBox, c.closeBox);
      if (c.focus) {
        EXPECT_EQ(seen.defaultId, c.focus);
        // The focus is the thread's only while the box is active (other programs may be).
        if (seen.active) {
          EXPECT_EQ(seen.focus, c.focus);
        }
      }
      if (key == VK_ESCAPE && c.escape == -2) {
        EXPECT_FALSE(ended) << "Escape ended a box without a cancel button";
        EXPECT_EQ(result, c.enter);
      } else {
        EXPECT_EQ(result, key == VK_ESCAPE ? c.escape : c.enter);
      }
    }
  }
  g_kvxMessageBeep = &::MessageBeep;
}

TEST(KvxMessageBoxes, ClosingByTheCloseBoxAndByClickingAButton) {
  {
    zkui::Robot robot;
    robot.StepsOnBoxes().Then([](HWND box) { return ::PostMessageA(box, WM_CLOSE, 0, 0) != FALSE; }).Start();
    EXPECT_EQ(KvxMessageBox("Abbrechen?", "Frage", MB_OKCANCEL, nullptr), IDCANCEL);
  }
  zkui::Robot robot;
  robot.StepsOnBoxes().Click(IDNO).Start();
  EXPECT_EQ(KvxMessageBox("Ersetzen?", "Frage", MB_YESNOCANCEL, nullptr), IDNO);
  ASSERT_EQ(robot.Boxes().size(), 1u);
  EXPECT_EQ(robot.Boxes()[0].text, "Ersetzen?");
  EXPECT_EQ(robot.Boxes()[0].caption, "Frage");
}

TEST(KvxMessageBoxes, LayoutOfIconTextAndButtons) {
  Seen s;
  ShowBox("Die Datei \"Bericht.txt\" ist schreibgesch\xfctzt.", "Hinweis", MB_YESNOCANCEL | MB_ICONWARNING, s, VK_ESCAPE,
      nullptr);
  auto x = [&](int units) { return units * s.dlu.cx / 1000; };
  auto y = [&](int units) { return units * s.dlu.cy / 1000; };
  ASSERT_EQ(s.buttonRects.size(), 3u);
  // The icon at the left and top margins; the text beside it at the top margin.
  EXPECT_EQ(s.iconRect.left, x(10));
  EXPECT_EQ(s.iconRect.top, y(10));
  EXPECT_EQ(s.text.top, y(10));
  EXPECT_GE(s.text.left, s.iconRect.right + x(10) - 1);
  EXPECT_LE(s.text.right, s.client.right - x(10) + 2);
  // One row of buttons of one size at the bottom margin, centred, the button gap apart.
  const RECT& first = s.buttonRects[0];
  const int w = first.right - first.left, h = first.bottom - first.top;
  EXPECT_GE(w, x(37) + 2 * x(7));
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(s.buttonRects[i].top, first.top);
    EXPECT_EQ(s.buttonRects[i].right - s.buttonRects[i].left, w);
    EXPECT_EQ(s.buttonRects[i].bottom - s.buttonRects[i].top, h);
    if (i) {
      EXPECT_EQ(s.buttonRects[i].left - s.buttonRects[i - 1].right, x(7));
    }
  }
  EXPECT_EQ(s.client.bottom - first.bottom, y(7));
  EXPECT_LE(std::abs((first.left - s.client.left) - (s.client.right - s.buttonRects[2].right)), 1);
  EXPECT_GE(first.top - std::max(s.text.bottom, s.iconRect.bottom), y(10));
  EXPECT_EQ(s.font, "Tahoma");
}

TEST(KvxMessageBoxes, LongTextWrapsAtHalfTheScreen) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "Wort" + std::to_string(i) + " ";
  Seen s;
  ShowBox(text.c_str(), "Lang", MB_OK, s, VK_RETURN, nullptr);
  const int half = ::GetSystemMetrics(SM_CXFULLSCREEN) / 2;
  EXPECT_LE(s.text.right - s.text.left, half + 2);
  EXPECT_GT(s.text.right - s.text.left, half / 2);
  HDC dc = ::GetDC(nullptr);
  TEXTMETRICA tm;
  ::GetTextMetricsA(dc, &tm);
  ::ReleaseDC(nullptr, dc);
  EXPECT_GT(s.text.bottom - s.text.top, 2 * tm.tmHeight / 2);  // more than one line
}

TEST(KvxMessageBoxes, CaptionFallsBackToTheApplicationThenTheProgram) {
  zkui::Robot robot;
  robot.Start();
  KvxMessageBox("Ohne Titel", nullptr, MB_OK, nullptr);
  {
    CWinApp app("Kvx-Testprogramm");
    KvxMessageBox("Ohne Titel", nullptr, MB_OK, nullptr);
  }
  ASSERT_EQ(robot.Boxes().size(), 2u);
  EXPECT_EQ(robot.Boxes()[0].caption, "foundation_msgbox_test.exe");
  EXPECT_EQ(robot.Boxes()[1].caption, "Kvx-Testprogramm");
}

TEST(KvxMessageBoxes, MiddleDotBecomesABulletInTahoma) {
  zkui::Robot robot;
  robot.Start();
  KvxMessageBox("a\xb7" "b", "Punkt", MB_OK, nullptr);
  g_kvxDialogFont.SetTahoma(FALSE);
  KvxMessageBox("a\xb7" "b", "Punkt", MB_OK, nullptr);
  g_kvxDialogFont.SetTahoma(TRUE);
  ASSERT_EQ(robot.Boxes().size(), 2u);
  EXPECT_EQ(robot.Boxes()[0].text, "a\x95" "b");
  EXPECT_EQ(robot.Boxes()[1].text, "a\xb7" "b");
}

TEST(KvxMessageBoxes, CoolLookHookComesBackAsItWas) {
  CKvxCoolCtrlManager* cool = CKvxCoolCtrlManager::GetInstance();
  CKvxCoolCtrlManager::Enable(TRUE);
  cool->InstallHook(DWORD(-1), FALSE);
  bool hookedMeanwhile = true, buttonHandled = false;
  {
    zkui::Robot robot;
    robot.StepsOnBoxes()
      .Then([&](HWND box) {
        hookedMeanwhile = cool->HasHook(DWORD(-1)) != FALSE;
        buttonHandled = cool->FindHandler(::GetDlgItem(box, IDOK)) != nullptr;
        return true;
      })
        .Click(IDOK)
        .Start();
    KvxMessageBox("Mit flachem Aussehen", "Test", MB_OK, nullptr);
  }
  EXPECT_FALSE(hookedMeanwhile);
  EXPECT_TRUE(buttonHandled);  // the box subclassed its own controls
  EXPECT_TRUE(cool->HasHook(DWORD(-1)));
  EXPECT_FALSE(cool->IsDialogsOnly());
  cool->RemoveHook(DWORD(-1));
  // A thread without the hook gets none from a box.
  zkui::Robot robot;
  robot.Start();
  KvxMessageBox("Ohne Haken", "Test", MB_OK, nullptr);
  EXPECT_FALSE(cool->HasHook(DWORD(-1)));
  CKvxCoolCtrlManager::Enable(FALSE);
}

TEST(MsgBoxParams, TheSystemsRecord) {
  CKvxMsgBoxParams empty;
  EXPECT_EQ(empty.cbSize, sizeof(MSGBOXPARAMSA));
  EXPECT_EQ(empty.dwStyle, 0u);
  HINSTANCE self = ::GetModuleHandleA(nullptr);
  CKvxMsgBoxParams byId(nullptr, 0x12345u, 19425u, MB_OK, self);
  EXPECT_EQ(reinterpret_cast<UINT_PTR>(byId.lpszText), 0x2345u);
  EXPECT_EQ(reinterpret_cast<UINT_PTR>(byId.lpszCaption), 19425u);
  byId.SetUserIcon(7u, self);
  EXPECT_EQ(byId.dwStyle, static_cast<DWORD>(MB_OK | MB_USERICON));
  EXPECT_EQ(reinterpret_cast<UINT_PTR>(byId.lpszIcon), 7u);
}

// The message dialog.

struct DialogSeen {
  Seen look;
  int lines = 0;         // at its own width
  int linesAtHalf = 0;   // at half the screen's width
  int linesNarrower = 0; // one pixel narrower than its text width
  int width = 0;
  int textLength = 0;
};

int LinesAt(HWND edit, int width) {
  RECT r = {0, 0, width, 10000};
  ::SendMessageA(edit, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&r));
  return static_cast<int>(::SendMessageA(edit, EM_GETLINECOUNT, 0, 0));
}

int RunDialog(CKvxMessageDialog& dialog, DialogSeen& seen, UINT key) {
  zkui::Robot robot;
  robot.StepsOnBoxes()
      .Then([&](HWND box) {
        seen.look = Look(box);
        HWND edit = ::GetDlgItem(box, 101);
        GETTEXTLENGTHEX length = {GTL_DEFAULT, CP_ACP};
        seen.textLength = static_cast<int>(::SendMessageA(edit, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0));
        seen.width = dialog.m_textSize.cx;
        seen.lines = LinesAt(edit, seen.width);
        seen.linesAtHalf = LinesAt(edit, ::GetSystemMetrics(SM_CXFULLSCREEN) / 2);
        seen.linesNarrower = LinesAt(edit, seen.width - 1);
        Key(key);
        return true;
      })
      .Wait(150)
      .Then([](HWND box) {
        if (zkui::Robot::IsMessageBox(box)) Key(VK_RETURN);
        return true;
      })
      .Start();
  const int result = static_cast<int>(dialog.DoModal());
  EXPECT_FALSE(robot.TimedOut()) << robot.Report();
  return result;
}

TEST(MessageDialogs, NarrowestWidthWithTheSameLineCount) {
  CKvxMessageDialog dialog(nullptr);
  std::string text;
  for (int i = 0; i < 40; ++i) text += "Der Ordner enth\xe4lt Dateien, die noch ge\xf6" "ffnet sind. ";
  dialog.SetText(text.c_str());
  dialog.AddButton(IDOK, TRUE, FALSE, "Weiter");
  dialog.AddButton(IDCANCEL, FALSE, TRUE, "Abbrechen");
  DialogSeen seen;
  EXPECT_EQ(RunDialog(dialog, seen, VK_RETURN), IDOK);
  EXPECT_GT(seen.linesAtHalf, 1);
  EXPECT_EQ(seen.lines, seen.linesAtHalf);
  EXPECT_GT(seen.linesNarrower, seen.linesAtHalf);
  EXPECT_LE(seen.width, ::GetSystemMetrics(SM_CXFULLSCREEN) / 2);
}

TEST(MessageDialogs, OneWordIsAsWideAsTheButtonsNeed) {
  CKvxMessageDialog dialog(nullptr);
  dialog.SetText("Fertig");
  dialog.AddButton(IDYES, TRUE, FALSE, "&Ja");
  dialog.AddButton(IDNO, FALSE, FALSE, "&Nein");
  dialog.AddButton(IDRETRY, FALSE, FALSE, "&Wiederholen");
  DialogSeen seen;
  EXPECT_EQ(RunDialog(dialog, seen, VK_ESCAPE), IDYES);  // Escape does nothing, Enter takes the default
  EXPECT_FALSE(seen.look.closeBox);
  ASSERT_EQ(seen.look.buttonRects.size(), 3u);
  EXPECT_EQ(seen.lines, 1);
  EXPECT_LT(seen.width, seen.look.buttonRects[0].right - seen.look.buttonRects[0].left);
  const int gap = 10 * seen.look.dlu.cx / 1000;
  EXPECT_EQ(seen.look.buttonRects[0].left, gap);
  EXPECT_EQ(seen.look.client.right - seen.look.buttonRects[2].right, gap);
}

TEST(MessageDialogs, LongRtfTextShownWhole) {
  CKvxMessageDialog dialog(nullptr);
  std::string plain;
  for (int i = 0; i < 500; ++i) plain += "Zeile " + std::to_string(i) + " ";
  ASSERT_GT(plain.size(), 4096u);
  dialog.m_bRtf = TRUE;
  dialog.SetText(("{\\rtf1\\ansi {\\b Achtung:} " + plain + "}").c_str());
  dialog.AddButton(IDOK, TRUE, TRUE, "OK");
  dialog.SetIcon(IDI_INFORMATION);
  DialogSeen seen;
  EXPECT_EQ(RunDialog(dialog, seen, VK_ESCAPE), IDOK);
  EXPECT_TRUE(seen.look.icon);
  EXPECT_TRUE(seen.look.closeBox);
  EXPECT_EQ(seen.textLength, static_cast<int>(std::string("Achtung: ").size() + plain.size()));
}

TEST(MessageDialogs, TextsFromResourcesAndFormats) {
  CKvxMessageDialog dialog(nullptr);
  EXPECT_TRUE(dialog.SetText("bleibt"));
  EXPECT_FALSE(dialog.SetText(12345u));
  EXPECT_STREQ(static_cast<LPCSTR>(dialog.m_strText), "bleibt");
  EXPECT_TRUE(dialog.SetText(19314u));
  EXPECT_STREQ(static_cast<LPCSTR>(dialog.m_strText), "Dateiordner");
  EXPECT_TRUE(dialog.FormatText("%d Dateien in %s", 3, "C:\\Daten"));
  EXPECT_STREQ(static_cast<LPCSTR>(dialog.m_strText), "3 Dateien in C:\\Daten");
  EXPECT_FALSE(dialog.FormatText(12345u, 1));
  EXPECT_FALSE(dialog.SetTextFromResource("FEHLT", "TEXT"));
  dialog.AddButton(IDCANCEL, FALSE, TRUE, 19425);
  dialog.AddButton(19424, FALSE, FALSE, -1);
  ASSERT_EQ(dialog.m_buttons.size(), 2u);
  EXPECT_STREQ(static_cast<LPCSTR>(dialog.m_buttons[0].text), "Abbrechen");
  EXPECT_STREQ(static_cast<LPCSTR>(dialog.m_buttons[1].text), "OK");
  EXPECT_EQ(dialog.m_cancelId, IDCANCEL);
}

}  // namespace
