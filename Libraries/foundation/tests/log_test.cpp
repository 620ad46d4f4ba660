// The log trace and the history window under a real Win32 (Wine), with a fixed clock: the
// files byte for byte, the window's cap, its daily files and its lines.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "KvxLog.h"
#include "KvxSysInfo.h"
#include "framework/framework.h"
#include "zk_test.h"

namespace {

SYSTEMTIME g_now = {2026, 12, 0, 27, 5, 8, 1, 0};  // Sunday, 27 December 2026, 05:08:01
void WINAPI FixedClock(SYSTEMTIME* now) { *now = g_now; }

struct Clock {
  Clock() { g_kvxLocalTime = &FixedClock; }
  ~Clock() { g_kvxLocalTime = &::GetLocalTime; }
};

std::string Read(const std::string& path) {
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
  if (h == INVALID_HANDLE_VALUE) return "(missing)";
  std::string out;
  char buffer[4096];
  DWORD n = 0;
  while (::ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n) out.append(buffer, n);
  ::CloseHandle(h);
  return out;
}

const std::string kStars66(66, '*');
const std::string kStars68(68, '*');

TEST(LogTrace, HeaderAndLinesByteForByte) {
  Clock clock;
  zktest::TempDir dir;
  const std::string file = dir.str() + "\\trace.log";
  CKvxLogTrace trace;
  trace.Write("vorher");  // disabled and without a path: nothing
  trace.Start("Kvx-Host", file.c_str(), 1, TRUE);
  EXPECT_EQ(g_kvxSysInfo.m_logTrace, 1u);
  trace.Write("Archiv ge\xf6" "ffnet");
  trace.WriteFormat("%d Dateien", 3);
  trace.WriteFormat("Ziel %s", "C:\\Daten");
  trace.m_timeStamps = FALSE;
  trace.Write("ohne Zeit");
  const std::string stamp = "27.12.2026 05:08:01";
  EXPECT_EQ(Read(file), kStars66 + "\nKvx-Host Log Trace " + stamp + "\n" + kStars66 + "\n" + stamp +
                            "\tArchiv ge\xf6" "ffnet\n" + stamp + "\t3 Dateien\n" + stamp + "\tZiel C:\\Daten\nohne Zeit\n");
  trace.Enable(0);
  EXPECT_EQ(g_kvxSysInfo.m_logTrace, 0u);
  trace.Write("aus");
  EXPECT_EQ(Read(file).find("aus"), std::string::npos);
  trace.ClearFile();
  EXPECT_EQ(Read(file), "");
}

TEST(LogTrace, LinesFromSeveralThreadsAreAllKept) {
  zktest::TempDir dir;
  const std::string file = dir.str() + "\\threads.log";
  CKvxLogTrace trace;
  trace.Start("Kvx-Host", file.c_str(), 1, FALSE);
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&trace, t] {
      for (int i = 0; i < 50; ++i) trace.WriteFormat("Faden %d", t);
    });
  for (std::thread& w : writers) w.join();
  const std::string text = Read(file);
  std::size_t lines = 0;
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(lines, 3u + 4 * 50);
}

TEST(LogTrace, ABareNameGoesToTheProgramsFolder) {
  CKvxLogTrace trace;
  trace.SetFile("spur.log");
  char program[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, program, MAX_PATH);
  std::string folder = program;
  folder.resize(folder.rfind('\\'));
  EXPECT_STREQ(static_cast<LPCSTR>(trace.m_path), (folder + "\\spur.log").c_str());
  trace.SetFile("C:\\Protokolle\\spur.log");
  EXPECT_STREQ(static_cast<LPCSTR>(trace.m_path), "C:\\Protokolle\\spur.log");
}

// A history window of the framework's plain window class.
struct History {
  CKvxHistoryWindow window;
  explicit History(int height = 200, DWORD style = WS_OVERLAPPEDWINDOW) {
    EXPECT_TRUE(window.CreateEx(0, nullptr, "Verlauf", style | WS_VSCROLL | WS_HSCROLL, 0, 0, 300, height, nullptr,
                                nullptr));
  }
  ~History() { window.DestroyWindow(); }
};

TEST(HistoryWindow, CapKeepsTheNewestAndTheLongest) {
  // A window of less than a line: the cap is not raised to a page.
  History h(20, WS_POPUP);
  RECT client;
  h.window.GetClientRect(&client);
  ASSERT_LT(client.bottom / h.window.m_lineHeight, 3);
  h.window.SetMaxLines(3);
  ASSERT_EQ(h.window.m_cap, 3);
  const char* lines[] = {"eins", "eine ganz lange Zeile", "drei", "vier", "f\xfcnf"};
  for (const char* l : lines) EXPECT_TRUE(h.window.AddLine(l, FALSE));
  EXPECT_EQ(h.window.GetLineCount(), 3);
  EXPECT_STREQ(static_cast<LPCSTR>(h.window.GetLineText(0)), "f\xfcnf");
  EXPECT_STREQ(static_cast<LPCSTR>(h.window.GetLineText(2)), "drei");
  EXPECT_EQ(h.window.m_longest, 4);  // the long line dropped out
  EXPECT_EQ(h.window.m_oldestIndex, 2);
}

TEST(HistoryWindow, CapBelowAPageKeepsAPage) {
  History h(400);
  h.window.SetMaxLines(2);
  RECT client;
  h.window.GetClientRect(&client);
  const int page = client.bottom / h.window.m_lineHeight;
  ASSERT_GT(page, 3);
  EXPECT_EQ(h.window.m_cap, page);
  for (int i = 0; i < page + 5; ++i) h.window.AddLine(("Zeile " + std::to_string(i)).c_str(), FALSE);
  EXPECT_EQ(h.window.GetLineCount(), page);
  // Without a cap nothing is lost, also when the window changes its size.
  h.window.SetMaxLines(0);
  EXPECT_EQ(h.window.GetLineCount(), 0);
  for (int i = 0; i < page + 5; ++i) h.window.AddLine("x", FALSE);
  h.window.SetWindowPos(nullptr, 0, 0, 300, 150, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(h.window.GetLineCount(), page + 5);
  EXPECT_EQ(h.window.m_vRange, page + 5 - h.window.m_linesPerPage);
}

TEST(HistoryWindow, LinesAndTheirEnds) {
  CKvxHistoryWindow early;
  EXPECT_FALSE(early.AppendToLastLine("nichts", FALSE));
  EXPECT_TRUE(early.AddLine("vor dem Fenster", FALSE));  // no window: no line
  EXPECT_EQ(early.GetLineCount(), 0);
  History h;
  EXPECT_FALSE(h.window.AppendToLastLine("leer", FALSE));
  h.window.AddLine("Kopiere", FALSE);
  EXPECT_TRUE(h.window.AppendToLastLine(" fertig", FALSE));
  EXPECT_STREQ(static_cast<LPCSTR>(h.window.GetLineText(0)), "Kopiere fertig");
  EXPECT_EQ(h.window.m_longest, 14);
  h.window.AddLine("", FALSE);
  EXPECT_FALSE(h.window.AppendToLastLine("an eine leere", FALSE));
  Clock clock;
  EXPECT_TRUE(h.window.SetTimeFormat("%H:%M:%S"));
  EXPECT_FALSE(h.window.SetTimeFormat(""));
  EXPECT_TRUE(h.window.AddTimedLine("gestartet", FALSE));
  EXPECT_STREQ(static_cast<LPCSTR>(h.window.GetLineText(0)), "05:08:01 gestartet");
  char small[17];
  EXPECT_FALSE(h.window.FormatTimeStamp(small, sizeof small));
  char fits[18];
  EXPECT_TRUE(h.window.FormatTimeStamp(fits, sizeof fits));
  EXPECT_STREQ(fits, "05:08:01");
  h.window.SetTimeFormat("%d.%m.%Y %H:%M:%S und noch ein langer Zusatz");
  EXPECT_FALSE(h.window.FormatTimeStamp(fits, sizeof fits));
  EXPECT_STREQ(fits, "");
  EXPECT_TRUE(h.window.Clear());
  EXPECT_EQ(h.window.GetLineCount(), 0);
  EXPECT_EQ(h.window.m_oldestIndex, -1);
}

TEST(HistoryWindow, LogFileHeaderAndDailyFiles) {
  Clock clock;
  zktest::TempDir dir;
  History h;
  EXPECT_FALSE(h.window.SetLogFile(""));
  EXPECT_FALSE(h.window.SetLogFile(std::string(261, 'x').c_str()));
  const std::string base = dir.str() + "\\ver.lauf\\verlauf.log";
  ::CreateDirectoryA((dir.str() + "\\ver.lauf").c_str(), nullptr);
  ASSERT_TRUE(h.window.SetLogFile(base.c_str()));
  h.window.SetDailyLogFile(TRUE);
  h.window.EnableLogFile(TRUE);
  // The date goes before the first dot of the file's name: day, month, years since 1900
  // (three digits since 2000).
  const std::string first = dir.str() + "\\ver.lauf\\verlauf2712126.log";
  EXPECT_STREQ(static_cast<LPCSTR>(h.window.GetOpenLogPath()), first.c_str());
  h.window.AddLine("Zeile eins", TRUE);
  h.window.AddLine("nur im Fenster", FALSE);
  h.window.AppendToLastLine(" und Ende", TRUE);
  const std::string header = "\r\n" + kStars68 + "\r\n******* Sonntag, 27. Dezember 2026 05:08:01" + kStars68 + "\r\n";
  // After midnight the first line opens the next day's file with its own header.
  g_now = {2026, 12, 1, 28, 0, 0, 5, 0};
  h.window.AddLine("neuer Tag", TRUE);
  h.window.EnableLogFile(FALSE);
  EXPECT_EQ(Read(first), header + "\r\nZeile eins und Ende");
  const std::string second = dir.str() + "\\ver.lauf\\verlauf2812126.log";
  EXPECT_EQ(Read(second), "\r\n" + kStars68 + "\r\n******* Montag, 28. Dezember 2026 00:00:05" + kStars68 +
                              "\r\n\r\nneuer Tag");
  g_now = {2026, 12, 0, 27, 5, 8, 1, 0};
  // Without daily files the name is taken as it is.
  h.window.SetDailyLogFile(FALSE);
  h.window.EnableLogFile(TRUE);
  h.window.AddLine("einfach", TRUE);
  h.window.EnableLogFile(FALSE);
  EXPECT_EQ(Read(base), header + "\r\neinfach");
}

}  // namespace
