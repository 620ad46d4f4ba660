// The log trace and the history window.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "KvxLog.h"
#include "KvxSysInfo.h"
#include "TvoUtil.h"
#include "framework/fw_dialog.h"

void(WINAPI* g_kvxLocalTime)(SYSTEMTIME* now) = &::GetLocalTime;

CString KvxLocaleDateTime(const SYSTEMTIME& t) {
  char date[80] = {}, time[80] = {};
  ::GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &t, nullptr, date, sizeof date);
  ::GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &t, nullptr, time, sizeof time);
  return CString(date) + " " + time;
}

namespace {

class Lock {
 public:
  explicit Lock(CRITICAL_SECTION& cs) : m_cs(cs) { ::EnterCriticalSection(&m_cs); }
  ~Lock() { ::LeaveCriticalSection(&m_cs); }

 private:
  CRITICAL_SECTION& m_cs;
};

char* Copy(LPCSTR text) {
  const std::size_t n = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(std::malloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

bool WriteAll(HANDLE file, const CString& text) {
  DWORD done = 0;
  return ::WriteFile(file, static_cast<LPCSTR>(text), static_cast<DWORD>(text.GetLength()), &done, nullptr) &&
         done == static_cast<DWORD>(text.GetLength());
}

SYSTEMTIME Now() {
  SYSTEMTIME t = {};
  g_kvxLocalTime(&t);
  return t;
}

}  // namespace

// The log trace.

CKvxLogTrace::CKvxLogTrace() : m_enabled(0), m_timeStamps(TRUE) {}

CKvxLogTrace::~CKvxLogTrace() = default;

DWORD CKvxLogTrace::Enable(DWORD enabled) {
  m_enabled = enabled;
  g_kvxSysInfo.m_logTrace = enabled;
  return enabled;
}

void CKvxLogTrace::SetFile(LPCSTR path) {
  CKvxPath file(path ? path : "");
  if (!file.IsEmpty() && file.IsRelative()) {
    CKvxPath folder;
    folder.LoadModuleFolder();
    folder.Append(file);
    file = folder;
  }
  m_path = file;
}

void CKvxLogTrace::Start(LPCSTR applicationName, LPCSTR path, DWORD enabled, BOOL timeStamps) {
  Enable(enabled);
  SetFile(path);
  m_appName = applicationName ? applicationName : "";
  m_timeStamps = timeStamps;
  const CString stars('*', 66);
  CString title;
  title.Format("%s Log Trace %s", static_cast<LPCSTR>(m_appName), static_cast<LPCSTR>(KvxLocaleDateTime(Now())));
  Append(stars + "\n");
  Append(title + "\n");
  Append(stars + "\n");
}

void CKvxLogTrace::ClearFile() {
  if (m_path.IsEmpty()) return;
  HANDLE file = ::CreateFileA(m_path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
}

void CKvxLogTrace::Append(const CString& line) {
  if (!m_enabled || m_path.IsEmpty()) return;
  // Threads write one at a time: a second opening of the file would fail and lose its line.
  static std::mutex writing;
  std::lock_guard<std::mutex> hold(writing);
  HANDLE file = ::CreateFileA(m_path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;  // the line is lost
  ::SetFilePointer(file, 0, nullptr, FILE_END);
  WriteAll(file, line);
  ::CloseHandle(file);
}

void CKvxLogTrace::Write(LPCSTR text) {
  if (!m_enabled || m_path.IsEmpty()) return;
  CString line;
  if (m_timeStamps) line.Format("%s\t%s\n", static_cast<LPCSTR>(KvxLocaleDateTime(Now())), text ? text : "");
  else line.Format("%s\n", text ? text : "");
  Append(line);
}

void CKvxLogTrace::WriteFormat(LPCSTR format, int value) {
  CString text;
  text.Format(format, value);
  Write(text);
}

void CKvxLogTrace::WriteFormat(LPCSTR format, LPCSTR value) {
  CString text;
  text.Format(format, value);
  Write(text);
}

// The history window.

IMPLEMENT_DYNAMIC(CKvxHistoryWindow, CWnd)

BEGIN_MESSAGE_MAP_DATA(CKvxHistoryWindow, CWnd)
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_WM_MOUSEACTIVATE()
END_MESSAGE_MAP_DATA()

CKvxHistoryWindow::CKvxHistoryWindow()
    : m_logPath(nullptr), m_logToFile(FALSE), m_daily(FALSE), m_day(0), m_month(0), m_year(0),
      m_file(INVALID_HANDLE_VALUE), m_lineText(COLORREF(-1)), m_lineBk(COLORREF(-1)),
      m_defaultBk(::GetSysColor(COLOR_WINDOW)), m_defaultText(::GetSysColor(COLOR_WINDOWTEXT)), m_margin(2),
      m_font(nullptr), m_lineHeight(16), m_charWidth(8), m_newest(nullptr), m_cap(0), m_firstPaint(nullptr),
      m_firstPaintIndex(0), m_oldest(nullptr), m_oldestIndex(-1), m_vRange(0), m_vPos(0), m_hRange(0), m_hPos(0),
      m_linesPerPage(0), m_charsPerPage(0), m_longest(0), m_timeFormat(Copy("%X")) {
  ::InitializeCriticalSection(&m_lock);
  HWND desktop = ::GetDesktopWindow();
  HDC dc = ::GetDC(desktop);
  Measure(dc);
  ::ReleaseDC(desktop, dc);
}

CKvxHistoryWindow::~CKvxHistoryWindow() {
  Clear();
  std::free(m_timeFormat);
  std::free(m_logPath);
  CloseLogFile();
  ::DeleteCriticalSection(&m_lock);
}

void CKvxHistoryWindow::Measure(HDC dc) {
  HGDIOBJ old = m_font ? ::SelectObject(dc, m_font) : nullptr;
  SIZE x = {};
  ::GetTextExtentPoint32A(dc, "X", 1, &x);
  if (old) ::SelectObject(dc, old);
  m_lineHeight = std::max<int>(1, x.cy);
  m_charWidth = std::max<int>(1, x.cx);
}

BOOL CKvxHistoryWindow::SetFont(HFONT font) {
  m_font = font;
  HWND w = HasWindow() ? m_hWnd : ::GetDesktopWindow();
  HDC dc = ::GetDC(w);
  Measure(dc);
  ::ReleaseDC(w, dc);
  return TRUE;
}

BOOL CKvxHistoryWindow::SetLineTextColor(COLORREF color) {
  m_lineText = color;
  return TRUE;
}

BOOL CKvxHistoryWindow::SetLineBkColor(COLORREF color) {
  m_lineBk = color;
  return TRUE;
}

BOOL CKvxHistoryWindow::SetColors(COLORREF text, COLORREF background) {
  m_defaultText = text;
  m_defaultBk = background;
  return TRUE;
}

BOOL CKvxHistoryWindow::SetMargin(int pixels) {
  m_margin = pixels;
  return TRUE;
}

BOOL CKvxHistoryWindow::SetLogFile(LPCSTR path) {
  if (!path || !*path || std::strlen(path) > 260) return FALSE;
  std::free(m_logPath);
  m_logPath = Copy(path);
  return m_logPath != nullptr;
}

BOOL CKvxHistoryWindow::SetTimeFormat(LPCSTR format) {
  if (!format || !*format) return FALSE;
  std::free(m_timeFormat);
  m_timeFormat = Copy(format);
  return TRUE;
}

BOOL CKvxHistoryWindow::FormatTimeStamp(LPSTR buffer, int size) {
  if (!buffer || size < 18) {
    if (buffer && size > 0) buffer[0] = '\0';
    return FALSE;
  }
  const SYSTEMTIME t = Now();
  std::tm tm = {};
  tm.tm_sec = t.wSecond, tm.tm_min = t.wMinute, tm.tm_hour = t.wHour;
  tm.tm_mday = t.wDay, tm.tm_mon = t.wMonth - 1, tm.tm_year = t.wYear - 1900, tm.tm_wday = t.wDayOfWeek;
  tm.tm_isdst = -1;
  if (std::strftime(buffer, static_cast<std::size_t>(size), m_timeFormat, &tm) == 0) {
    buffer[0] = '\0';
    return FALSE;
  }
  return TRUE;
}

BOOL CKvxHistoryWindow::EnableLogFile(BOOL enable) {
  Lock hold(m_lock);
  m_logToFile = enable;
  if (enable) OpenLogFile();
  else CloseLogFile();
  return TRUE;
}

BOOL CKvxHistoryWindow::SetDailyLogFile(BOOL daily) {
  m_daily = daily;
  return TRUE;
}

void CKvxHistoryWindow::CloseLogFile() {
  if (m_file != INVALID_HANDLE_VALUE) ::CloseHandle(m_file);
  m_file = INVALID_HANDLE_VALUE;
}

void CKvxHistoryWindow::OpenLogFile() {
  CloseLogFile();
  m_openPath.Empty();
  if (!m_logPath) return;
  std::string path = m_logPath;
  if (m_daily) {
    const SYSTEMTIME t = Now();
    m_day = t.wDay, m_month = t.wMonth - 1, m_year = t.wYear - 1900;
    char date[16];
    std::snprintf(date, sizeof date, "%2.2d%2.2d%2.2d", m_day, m_month + 1, m_year);
    // Before the first dot of the file's name (a folder's dot is no extension).
    const std::size_t name = path.find_last_of("\\/:");
    const std::size_t dot = path.find('.', name == std::string::npos ? 0 : name + 1);
    path.insert(dot == std::string::npos ? path.size() : dot, date);
  }
  if (path.size() >= MAX_PATH) return;  // logging stays on, nothing is written
  m_openPath = path.c_str();
  m_file = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (m_file == INVALID_HANDLE_VALUE) return;
  ::SetFilePointer(m_file, 0, nullptr, FILE_END);
  const SYSTEMTIME t = Now();
  char date[80] = {}, time[80] = {};
  ::GetDateFormatA(LOCALE_USER_DEFAULT, DATE_LONGDATE, &t, nullptr, date, sizeof date);
  ::GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &t, nullptr, time, sizeof time);
  const CString stars('*', 68);
  WriteAll(m_file, "\r\n" + stars + "\r\n******* " + date + " " + time + stars + "\r\n");
}

void CKvxHistoryWindow::WriteToFile(LPCSTR text, bool lineBreak) {
  if (!m_logToFile) return;
  if (m_daily) {
    const SYSTEMTIME t = Now();
    if (t.wDay != m_day || t.wMonth - 1 != m_month || t.wYear - 1900 != m_year) OpenLogFile();
  }
  if (m_file == INVALID_HANDLE_VALUE) return;
  WriteAll(m_file, lineBreak ? "\r\n" + CString(text) : CString(text));
}

void CKvxHistoryWindow::RecomputeLongest() {
  m_longest = 0;
  for (KvxHistoryLine* l = m_newest; l; l = l->older) m_longest = std::max(m_longest, l->length);
}

void CKvxHistoryWindow::RemoveOldest() {
  KvxHistoryLine* gone = m_oldest;
  if (!gone) return;
  m_oldest = gone->newer;
  if (m_oldest) m_oldest->older = nullptr;
  else m_newest = nullptr;
  if (m_firstPaint == gone) m_firstPaint = m_oldest;
  const bool wasLongest = gone->length == m_longest;
  std::free(gone->text);
  delete gone;
  --m_oldestIndex;
  if (wasLongest) RecomputeLongest();
}

BOOL CKvxHistoryWindow::AddLine(LPCSTR text, BOOL toFile) {
  if (!text) text = "";
  Lock hold(m_lock);
  if (toFile) WriteToFile(text, true);
  if (!HasWindow()) return TRUE;
  const int countBefore = m_oldestIndex + 1;
  const int longestBefore = m_longest;
  auto* line = new KvxHistoryLine{*text ? Copy(text) : nullptr, m_lineText, m_lineBk,
                                  static_cast<int>(std::strlen(text)), m_newest, nullptr};
  if (m_newest) m_newest->newer = line;
  m_newest = line;
  m_longest = std::max(m_longest, line->length);
  // The first line to paint keeps its index, counted from the newest.
  if (countBefore == 0) {
    m_firstPaint = line;
    m_firstPaintIndex = 0;
  } else if (m_firstPaint && m_firstPaint->newer) {
    m_firstPaint = m_firstPaint->newer;
  }
  if (countBefore == 0) {
    m_oldest = line;
    m_oldestIndex = 0;
  } else if (m_cap == countBefore) {
    ++m_oldestIndex;
    RemoveOldest();
  } else {
    ++m_oldestIndex;
  }
  if (m_oldestIndex + 1 != countBefore || m_longest != longestBefore) UpdateScrollBars();
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
  return TRUE;
}

BOOL CKvxHistoryWindow::AddTimedLine(LPCSTR text, BOOL toFile) {
  if (!text) text = "";
  const int size = static_cast<int>(std::strlen(text)) + 25;
  std::string stamp(static_cast<std::size_t>(size), '\0');
  Lock hold(m_lock);
  if (!FormatTimeStamp(stamp.data(), size)) return FALSE;
  stamp.resize(std::strlen(stamp.c_str()));
  return AddLine((stamp + " " + text).c_str(), toFile);
}

BOOL CKvxHistoryWindow::AppendToLastLine(LPCSTR text, BOOL toFile) {
  if (!text) text = "";
  Lock hold(m_lock);
  if (!m_newest || !m_newest->text) return FALSE;
  if (toFile) WriteToFile(text, false);
  const std::size_t had = std::strlen(m_newest->text), more = std::strlen(text);
  auto* joined = static_cast<char*>(std::realloc(m_newest->text, had + more + 1));
  if (!joined) return FALSE;
  std::memcpy(joined + had, text, more + 1);
  m_newest->text = joined;
  m_newest->length = static_cast<int>(had + more);
  if (m_newest->length > m_longest) {
    m_longest = m_newest->length;
    UpdateScrollBars();
  }
  if (HasWindow()) ::InvalidateRect(m_hWnd, nullptr, FALSE);
  return TRUE;
}

BOOL CKvxHistoryWindow::Clear() {
  Lock hold(m_lock);
  while (m_newest) {
    KvxHistoryLine* older = m_newest->older;
    std::free(m_newest->text);
    delete m_newest;
    m_newest = older;
  }
  m_oldest = m_firstPaint = nullptr;
  m_oldestIndex = -1;
  m_firstPaintIndex = 0;
  m_longest = 0;
  if (HasWindow()) {
    UpdateScrollBars();
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  }
  return TRUE;
}

BOOL CKvxHistoryWindow::SetMaxLines(int lines) {
  Lock hold(m_lock);
  if (lines == 0) {
    Clear();
    m_cap = 0;
    return TRUE;
  }
  if (HasWindow()) {
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    lines = std::max(lines, static_cast<int>(client.bottom / m_lineHeight));
  }
  m_cap = lines;
  while (m_firstPaint && m_firstPaintIndex >= lines) {
    m_firstPaint = m_firstPaint->newer;
    --m_firstPaintIndex;
  }
  while (m_oldestIndex + 1 > lines) RemoveOldest();
  if (HasWindow()) UpdateScrollBars();
  return TRUE;
}

int CKvxHistoryWindow::GetLineCount() {
  Lock hold(m_lock);
  return m_oldestIndex + 1;
}

CString CKvxHistoryWindow::GetLineText(int indexFromNewest) {
  Lock hold(m_lock);
  KvxHistoryLine* l = m_newest;
  for (int i = 0; l && i < indexFromNewest; ++i) l = l->older;
  return l && l->text ? CString(l->text) : CString();
}

void CKvxHistoryWindow::UpdateScrollBars() {
  if (!HasWindow()) return;
  const int count = m_oldestIndex + 1;
  const int range = std::max(0, count - m_linesPerPage);
  m_vPos = std::max(0, m_vPos + (range - m_vRange));
  m_vPos = std::min(m_vPos, range);
  m_vRange = range;
  m_hRange = std::max(0, m_longest - m_charsPerPage + 1);
  m_hPos = std::clamp(m_hPos, 0, m_hRange);
  ::SetScrollRange(m_hWnd, SB_VERT, 0, m_vRange, FALSE);
  ::SetScrollPos(m_hWnd, SB_VERT, m_vPos, TRUE);
  ::SetScrollRange(m_hWnd, SB_HORZ, 0, m_hRange, FALSE);
  ::SetScrollPos(m_hWnd, SB_HORZ, m_hPos, TRUE);
}

void CKvxHistoryWindow::OnSize(UINT, int cx, int cy) {
  Default();
  m_linesPerPage = cy / m_lineHeight;
  m_charsPerPage = cx / m_charWidth;
  // A window without a cap keeps its lines.
  if (m_cap) SetMaxLines(m_cap);
  else UpdateScrollBars();
}

namespace {

int Scrolled(UINT code, UINT pos, int current, int page, int range) {
  int p = current;
  switch (code) {
    case SB_LINEUP: p -= 1; break;
    case SB_LINEDOWN: p += 1; break;
    case SB_PAGEUP: p -= page; break;
    case SB_PAGEDOWN: p += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: p = static_cast<int>(pos); break;
    case SB_TOP: p = 0; break;
    case SB_BOTTOM: p = range; break;
    default: break;
  }
  return std::clamp(p, 0, range);
}

}  // namespace

void CKvxHistoryWindow::OnVScroll(UINT code, UINT pos, CScrollBar*) {
  Lock hold(m_lock);
  const int p = Scrolled(code, pos, m_vPos, m_linesPerPage, m_vRange);
  if (p == m_vPos) return;
  // The first line to paint moves with the position.
  for (int step = m_vPos; step < p && m_firstPaint && m_firstPaint->newer; ++step) {
    m_firstPaint = m_firstPaint->newer;
    --m_firstPaintIndex;
  }
  for (int step = m_vPos; step > p && m_firstPaint && m_firstPaint->older; --step) {
    m_firstPaint = m_firstPaint->older;
    ++m_firstPaintIndex;
  }
  m_vPos = p;
  ::SetScrollPos(m_hWnd, SB_VERT, m_vPos, TRUE);
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CKvxHistoryWindow::OnHScroll(UINT code, UINT pos, CScrollBar*) {
  Lock hold(m_lock);
  const int p = Scrolled(code, pos, m_hPos, m_charsPerPage, m_hRange);
  if (p == m_hPos) return;
  m_hPos = p;
  ::SetScrollPos(m_hWnd, SB_HORZ, m_hPos, TRUE);
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

int CKvxHistoryWindow::OnMouseActivate(CWnd*, UINT, UINT) {
  const int result = static_cast<int>(Default());
  ::SetFocus(m_hWnd);
  return result;
}

void CKvxHistoryWindow::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  HGDIOBJ oldFont = m_font ? ::SelectObject(dc, m_font) : nullptr;
  Lock hold(m_lock);
  auto draw = [&](const KvxHistoryLine* l, int y) {
    const RECT row = {client.left, y, client.right, y + m_lineHeight};
    ::SetTextColor(dc, l->textColor == COLORREF(-1) ? m_defaultText : l->textColor);
    ::SetBkColor(dc, l->bkColor == COLORREF(-1) ? m_defaultBk : l->bkColor);
    ::ExtTextOutA(dc, m_margin - m_hPos * m_charWidth, y, ETO_CLIPPED | ETO_OPAQUE, &row, l->text ? l->text : "",
                  static_cast<UINT>(l->length), nullptr);
  };
  int top = client.top, bottom = client.bottom;
  if (m_newest && m_vRange > 0) {
    // From the bottom up, starting with the line at the range's index less the position.
    const KvxHistoryLine* l = m_newest;
    for (int i = 0; l && i < m_vRange - m_vPos; ++i) l = l->older;
    int y = client.bottom - m_lineHeight;
    for (; l && y + m_lineHeight > client.top; l = l->older, y -= m_lineHeight) draw(l, y);
    top = client.top;
    bottom = y + m_lineHeight;
  } else {
    int y = client.top;
    for (const KvxHistoryLine* l = m_oldest; l; l = l->newer, y += m_lineHeight) draw(l, y);
    top = y;
  }
  if (bottom > top) {
    const RECT rest = {client.left, top, client.right, bottom};
    ::SetBkColor(dc, m_defaultBk);
    ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rest, nullptr, 0, nullptr);
  }
  if (oldFont) ::SelectObject(dc, oldFont);
  ::EndPaint(m_hWnd, &ps);
}
