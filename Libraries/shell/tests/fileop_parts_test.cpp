// The parts of the file operations under a real Win32 (Wine): the file filter, the file
// handle, the delete question's secure-delete settings, the replace question's file
// descriptions, the names of property-set streams, and a running operation seen from outside
// (busy, hidden and shown again through its owner window).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/framework.h"
#include "kvx_filefilter.h"
#include "kvx_filehandle.h"
#include "kvx_fileop.h"
#include "kvx_fileop_ids.h"
#include "kvx_fileopdlg.h"
#include "kvx_streams.h"
#include "ui_harness.h"
#include "zk_test.h"

BOOL KvxAttachLibrary(HINSTANCE instance);

namespace fs = std::filesystem;

namespace {

const bool g_attached = KvxAttachLibrary(::GetModuleHandleA(nullptr));

std::string Win(const fs::path& p) {
  std::string s = p.string();
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

WIN32_FIND_DATAA Found(const char* name, ULONGLONG size, DWORD attributes, ULONGLONG written = 0) {
  WIN32_FIND_DATAA d = {};
  lstrcpynA(d.cFileName, name, MAX_PATH);
  d.nFileSizeLow = static_cast<DWORD>(size);
  d.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  d.dwFileAttributes = attributes;
  d.ftLastWriteTime.dwLowDateTime = static_cast<DWORD>(written);
  d.ftLastWriteTime.dwHighDateTime = static_cast<DWORD>(written >> 32);
  return d;
}

FILETIME Time(ULONGLONG t) { return {static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)}; }

TEST(FileFilter, NamesSizesDatesAndAttributes) {
  struct Case {
    const char* what;
    void (*set)(CKvxFileFilter&);
    WIN32_FIND_DATAA file;
    bool passes;
  };
  auto masks = [](CKvxFileFilter& f) {
    f.m_includeMasks = "*.txt;*.doc";
    f.m_excludeMasks = "a*";
  };
  auto sizes = [](CKvxFileFilter& f) { f.m_maxSize = 10; };
  auto bigSizes = [](CKvxFileFilter& f) {
    f.m_minSize = 5;
    f.m_maxSize = 0x100000000ull;
  };
  auto noReadOnly = [](CKvxFileFilter& f) { f.m_readOnly = CKvxFileFilter::kAbsent; };
  auto hiddenOnly = [](CKvxFileFilter& f) { f.m_hidden = CKvxFileFilter::kPresent; };
  auto since = [](CKvxFileFilter& f) {
    f.m_dateKind = CKvxFileFilter::kLastWrite;
    f.m_from = Time(1000);
  };
  auto between = [](CKvxFileFilter& f) {
    f.m_dateKind = CKvxFileFilter::kLastWrite;
    f.m_from = Time(1000);
    f.m_to = Time(2000);
    f.m_upperBound = TRUE;
  };
  const Case cases[] = {
      {"b.doc passes the masks", masks, Found("b.doc", 1, 0), true},
      {"a.txt is excluded", masks, Found("a.txt", 1, 0), false},
      {"b.exe is not included", masks, Found("b.exe", 1, 0), false},
      {"upper case names match", masks, Found("B.DOC", 1, 0), true},
      {"no bounds pass everything", [](CKvxFileFilter&) {}, Found("x", 123456789, 0), true},
      {"maximum 10 passes 10", sizes, Found("x", 10, 0), true},
      {"maximum 10 fails 11", sizes, Found("x", 11, 0), false},
      {"minimum 5 fails 4", bigSizes, Found("x", 4, 0), false},
      {"sizes above 4 GB count whole", bigSizes, Found("x", 0x100000001ull, 0), false},
      {"read-only absent fails read-only", noReadOnly, Found("x", 1, FILE_ATTRIBUTE_READONLY), false},
      {"read-only absent passes others", noReadOnly, Found("x", 1, FILE_ATTRIBUTE_ARCHIVE), true},
      {"read-only untested", [](CKvxFileFilter&) {}, Found("x", 1, FILE_ATTRIBUTE_READONLY), true},
      {"hidden present fails plain", hiddenOnly, Found("x", 1, 0), false},
      {"hidden present passes hidden", hiddenOnly, Found("x", 1, FILE_ATTRIBUTE_HIDDEN), true},
      {"written at the from time", since, Found("x", 1, 0, 1000), true},
      {"written after it", since, Found("x", 1, 0, 99999), true},
      {"written before it", since, Found("x", 1, 0, 999), false},
      {"at the to time", between, Found("x", 1, 0, 2000), true},
      {"after the to time", between, Found("x", 1, 0, 2001), false},
  };
  for (const Case& c : cases) {
    CKvxFileFilter filter;
    c.set(filter);
    EXPECT_EQ(filter.Matches(&c.file) != FALSE, c.passes) << c.what;
  }
}

TEST(FileHandle, ClosesAndForgetsAFailedOpen) {
  zktest::TempDir dir;
  const std::string path = Win(dir.path() / "h.bin");
  CKvxFileHandle h;
  h.Close();
  EXPECT_EQ(h.GetHandle(), INVALID_HANDLE_VALUE);
  ASSERT_TRUE(h.Create(path.c_str(), CREATE_NEW, GENERIC_READ | GENERIC_WRITE, 0, nullptr));
  DWORD wrote = 0;
  EXPECT_TRUE(h.Write("abcdef", 6, &wrote, nullptr));
  EXPECT_EQ(h.Seek(2, nullptr, FILE_BEGIN), 2u);
  EXPECT_TRUE(h.SetEndOfFile());
  DWORD high = 7;
  EXPECT_EQ(h.GetSize(&high), 2u);
  EXPECT_EQ(high, 0u);
  // A failed open after a good one leaves the object closed, and the first handle was closed.
  EXPECT_FALSE(h.Create(Win(dir.path() / "fehlt" / "x").c_str(), OPEN_EXISTING, GENERIC_READ, 0, nullptr));
  EXPECT_EQ(h.GetHandle(), INVALID_HANDLE_VALUE);
  CKvxFileHandle again;
  EXPECT_TRUE(again.Create(path.c_str(), OPEN_EXISTING, GENERIC_READ, 0, nullptr));  // not shared: the first is gone
  char buffer[8] = {};
  DWORD read = 0;
  EXPECT_TRUE(again.Read(buffer, 8, &read, nullptr));
  EXPECT_EQ(std::string(buffer, read), "ab");
}

TEST(DeleteQuestion, RefusesBadSecureDeleteSettingsAndKeepsThePreviousValues) {
  struct Case {
    const char* fill;
    const char* passes;
    const char* warning;  // null: accepted
  };
  const Case cases[] = {
      {"256", "2", "Geben Sie f\xfcr das \xdc""berschreibemuster einen Wert zwischen 0 und 255 ein."},
      {"x1", "2", "Geben Sie f\xfcr das \xdc""berschreibemuster einen Wert zwischen 0 und 255 ein."},
      {"7", "0", "Geben Sie f\xfcr die Anzahl der Durchl\xe4ufe einen Wert zwischen 1 und 10 ein."},
      {"7", "11", "Geben Sie f\xfcr die Anzahl der Durchl\xe4ufe einen Wert zwischen 1 und 10 ein."},
      {"255", "10", nullptr},
  };
  for (const Case& c : cases) {
    CKvxFileOpDeleteDlg dialog(KVX_FOP_WIPE, 2, 1, "C:\\x\\a.txt", 1, 9, 3);
    std::string fillAfter, passesAfter;
    bool fillEnabled = false;
    zkui::Robot robot;
    robot.StepsOnBoxes();
    robot.Then([&](HWND w) {
      if (!zkui::Robot::Find(w, IDC_KVX_FOP_PASSES)) return false;
      fillEnabled = ::IsWindowEnabled(::GetDlgItem(w, IDC_KVX_FOP_FILL)) != FALSE;
      ::SetDlgItemTextA(w, IDC_KVX_FOP_FILL, c.fill);
      ::SetDlgItemTextA(w, IDC_KVX_FOP_PASSES, c.passes);
      ::PostMessageA(::GetDlgItem(w, IDYES), BM_CLICK, 0, 0);
      return true;
    });
    if (c.warning) {
      robot.Then([](HWND w) {
        if (!zkui::Robot::IsMessageBox(w)) return false;
        ::PostMessageA(w, WM_COMMAND, IDOK, 0);
        return true;
      });
      robot.Then([&](HWND w) {
        if (!zkui::Robot::Find(w, IDC_KVX_FOP_PASSES)) return false;
        fillAfter = zkui::Robot::ItemText(w, IDC_KVX_FOP_FILL);
        passesAfter = zkui::Robot::ItemText(w, IDC_KVX_FOP_PASSES);
        ::PostMessageA(::GetDlgItem(w, IDNO), BM_CLICK, 0, 0);
        return true;
      });
    }
    robot.Start();
    const INT_PTR answer = dialog.DoModal();
    EXPECT_TRUE(robot.Done()) << c.fill << "/" << c.passes << ": " << robot.Report();
    EXPECT_TRUE(fillEnabled);
    if (c.warning) {
      EXPECT_EQ(answer, IDNO);
      ASSERT_EQ(robot.Boxes().size(), 1u);
      EXPECT_EQ(robot.Boxes()[0].text, c.warning);
      // The field in fault shows the previous value again; the other keeps what was typed.
      const bool fillBad = std::string(c.warning).find("berschreibemuster") != std::string::npos;
      EXPECT_EQ(fillAfter, fillBad ? "9" : c.fill);
      EXPECT_EQ(passesAfter, fillBad ? c.passes : "3");
      EXPECT_EQ(dialog.m_fillByte, 9u);
      EXPECT_EQ(dialog.m_passes, 3u);
    } else {
      EXPECT_EQ(answer, IDYES);
      EXPECT_TRUE(robot.Boxes().empty());
      EXPECT_EQ(dialog.m_fillByte, 255u);
      EXPECT_EQ(dialog.m_passes, 10u);
      EXPECT_EQ(dialog.m_quickWipe, 1u);
    }
  }
}

TEST(DeleteQuestion, FillFieldFollowsTheChosenMethod) {
  CKvxFileOpDeleteDlg dialog(KVX_FOP_WIPE, 1, 0, "C:\\x\\a.txt", 0, 0, 2);
  bool enabledAtFirst = true, enabledAfterQuick = false, dodAfterQuick = true;
  zkui::Robot robot;
  robot.Then([&](HWND w) {
    if (!zkui::Robot::Find(w, IDC_KVX_FOP_PASSES)) return false;
    enabledAtFirst = ::IsWindowEnabled(::GetDlgItem(w, IDC_KVX_FOP_FILL)) != FALSE;
    ::SendMessageA(::GetDlgItem(w, IDC_KVX_FOP_QUICK), BM_CLICK, 0, 0);
    enabledAfterQuick = ::IsWindowEnabled(::GetDlgItem(w, IDC_KVX_FOP_FILL)) != FALSE;
    dodAfterQuick = ::IsDlgButtonChecked(w, IDC_KVX_FOP_DOD) == BST_CHECKED;
    ::PostMessageA(::GetDlgItem(w, IDYES), BM_CLICK, 0, 0);
    return true;
  }).Start();
  EXPECT_EQ(dialog.DoModal(), IDYES);
  EXPECT_FALSE(enabledAtFirst);
  EXPECT_TRUE(enabledAfterQuick);
  EXPECT_FALSE(dodAfterQuick);
  EXPECT_EQ(dialog.m_quickWipe, 1u);
}

TEST(ReplaceQuestion, FileDescriptionsBySizeAndVersion) {
  zktest::TempDir dir;
  struct Case {
    std::size_t size;
    const char* first;
  };
  for (const Case& c : {Case{0, "0 Bytes"}, Case{1023, "1023 Bytes"}, Case{1024, "1 KB"}, Case{5000, "4 KB"}}) {
    const fs::path p = dir.path() / ("f" + std::to_string(c.size));
    std::ofstream(p, std::ios::binary) << std::string(c.size, 'x');
    const std::string text(KvxDescribeFile(Win(p).c_str()));
    EXPECT_EQ(text.substr(0, text.find('\r')), c.first) << text;
    EXPECT_NE(text.find("ge\xe4ndert am "), std::string::npos) << text;
  }
  // A file with a version resource: this test program carries the library's.
  char self[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, self, MAX_PATH);
  const std::string described(KvxDescribeFile(self));
  EXPECT_NE(described.find(" KB, Version: "), std::string::npos) << described;
  EXPECT_TRUE(std::string(KvxDescribeFile(Win(dir.path() / "fehlt").c_str())).empty());
}

TEST(Streams, PropertySetNamesAndPlainNames) {
  struct Case {
    std::wstring name;
    const char* shown;
  };
  const Case cases[] = {
      {L"\x05SummaryInformation", "Zusammenfassung"},
      {L"\x05""DocumentSummaryInformation", "Dokumentzusammenfassung"},
      {L"\x05" L"aaaaaaaaaaaaaaaaaaaaaaaaaa", "Unbekannte Eigenschaft"},
      {L"Notiz", ""},
      {L"\x05", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::string(KvxPropertySetName(c.name.c_str(), static_cast<int>(c.name.size()))), c.shown);
  // A file of plain data lists no streams.
  zktest::TempDir dir;
  std::ofstream(dir.path() / "s.txt") << "nur Daten";
  CStringArray names;
  EXPECT_FALSE(KvxListStreams(Win(dir.path() / "s.txt").c_str(), names));
  EXPECT_EQ(names.GetSize(), 0);
}

BOOL CALLBACK FindOwner(HWND w, LPARAM found) {
  char cls[32] = {};
  ::GetClassNameA(w, cls, sizeof cls);
  if (std::string(cls) == "KvxFileOpWnd") {
    *reinterpret_cast<HWND*>(found) = w;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK FindProgress(HWND w, LPARAM found) {
  if (::GetDlgItem(w, IDC_KVX_FOP_TOTAL_BAR)) {
    *reinterpret_cast<HWND*>(found) = w;
    return FALSE;
  }
  return TRUE;
}

TEST(RunningOperation, BusyAndHiddenOrShownThroughItsOwnerWindow) {
  zktest::TempDir dir;
  std::ofstream(dir.path() / "a.txt") << "neu";
  fs::create_directories(dir.path() / "z");
  std::ofstream(dir.path() / "z" / "a.txt") << "alt";
  CStringArray list;
  list.Add(Win(dir.path() / "a.txt").c_str());
  bool busy = false, shownFirst = false, hidden = true, shownAgain = false;
  zkui::Robot robot;
  robot.Then([&](HWND w) {
    if (!zkui::Robot::Find(w, IDC_KVX_FOP_TARGET_INFO)) return false;
    busy = CKvxFileOperation::IsBusy() != FALSE;
    HWND owner = nullptr, progress = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), &FindOwner, reinterpret_cast<LPARAM>(&owner));
    ::EnumThreadWindows(::GetCurrentThreadId(), &FindProgress, reinterpret_cast<LPARAM>(&progress));
    if (!owner || !progress) return false;
    shownFirst = ::IsWindowVisible(progress) != FALSE;
    ::SendMessageA(owner, WM_KVX_SHOWFILEOP, SW_MINIMIZE, 0);
    hidden = ::IsWindowVisible(progress) != FALSE;
    ::SendMessageA(owner, WM_KVX_SHOWFILEOP, SW_RESTORE, 0);
    shownAgain = ::IsWindowVisible(progress) != FALSE && !::IsWindowVisible(owner);
    ::PostMessageA(::GetDlgItem(w, IDNO), BM_CLICK, 0, 0);
    return true;
  }).Start();
  CKvxFileOperation::CopyMove(list, Win(dir.path() / "z" / "*.*").c_str(), Win(dir.path()).c_str(), FALSE, 0, nullptr,
                              FALSE);
  EXPECT_TRUE(robot.Done()) << robot.Report();
  EXPECT_TRUE(busy);
  EXPECT_FALSE(CKvxFileOperation::IsBusy());
  EXPECT_TRUE(shownFirst);
  EXPECT_FALSE(hidden);
  EXPECT_TRUE(shownAgain);
}

}  // namespace
