// Two ways to record what happens: CKvxLogTrace appends time-stamped lines to a trace file
// while tracing is on; CKvxHistoryWindow shows a capped list of coloured lines, newest at the
// bottom, and can copy every line into a log file, optionally one file a day.
#pragma once
#include <ctime>

#include "KvxPath.h"
#include "framework/fw_wnd.h"

// The local time the log writers read (tests put a fixed clock here).
extern void(WINAPI* g_kvxLocalTime)(SYSTEMTIME* now);
// A date and time in the user's locale: the short date and the time, a blank between.
CString KvxLocaleDateTime(const SYSTEMTIME& t);

class CKvxLogTrace {
 public:
  CKvxLogTrace();
  ~CKvxLogTrace();

  void Start(LPCSTR applicationName, LPCSTR path, DWORD enabled, BOOL timeStamps);
  DWORD Enable(DWORD enabled);
  void ClearFile();
  void Write(LPCSTR text);
  void WriteFormat(LPCSTR format, int value);
  void WriteFormat(LPCSTR format, LPCSTR value);
  void SetFile(LPCSTR path);

  DWORD m_enabled;
  CKvxPath m_path;
  CString m_appName;
  BOOL m_timeStamps;

 private:
  void Append(const CString& line);
};

// The library's one log trace (export 13).
extern CKvxLogTrace g_kvxLogTrace;

struct KvxHistoryLine {
  char* text;  // null for an empty line
  COLORREF textColor;
  COLORREF bkColor;  // each -1 for the window's default
  int length;
  KvxHistoryLine* older;
  KvxHistoryLine* newer;
};
#if defined(__i386__)
static_assert(sizeof(KvxHistoryLine) == 24);
#endif

class CKvxHistoryWindow : public CWnd {
  DECLARE_DYNAMIC(CKvxHistoryWindow)
 public:
  CKvxHistoryWindow();
  ~CKvxHistoryWindow() override;

  BOOL SetFont(HFONT font);
  BOOL SetMaxLines(int lines);
  BOOL SetLineTextColor(COLORREF color);
  BOOL SetLineBkColor(COLORREF color);
  BOOL SetColors(COLORREF text, COLORREF background);
  BOOL SetMargin(int pixels);
  BOOL SetLogFile(LPCSTR path);
  BOOL FormatTimeStamp(LPSTR buffer, int size);
  BOOL SetTimeFormat(LPCSTR format);
  BOOL EnableLogFile(BOOL enable);
  BOOL SetDailyLogFile(BOOL daily);
  BOOL AddLine(LPCSTR text, BOOL toFile);
  BOOL AddTimedLine(LPCSTR text, BOOL toFile);
  BOOL AppendToLastLine(LPCSTR text, BOOL toFile);
  BOOL Clear();

  // The lines from the oldest to the newest (for the library's tests and the host).
  int GetLineCount();
  CString GetLineText(int indexFromNewest);
  // The path of the file being written (with the day's date when daily).
  CString GetOpenLogPath() const { return m_openPath; }

  void OnPaint();
  void OnSize(UINT type, int cx, int cy);
  void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
  void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
  int OnMouseActivate(CWnd* top, UINT hit, UINT message);

  char* m_logPath;
  BOOL m_logToFile;
  BOOL m_daily;
  int m_day, m_month, m_year;
  HANDLE m_file;
  COLORREF m_lineText;
  COLORREF m_lineBk;
  COLORREF m_defaultBk;
  COLORREF m_defaultText;
  int m_margin;
  HFONT m_font;
  int m_lineHeight;
  int m_charWidth;
  KvxHistoryLine* m_newest;
  int m_cap;
  KvxHistoryLine* m_firstPaint;
  int m_firstPaintIndex;
  KvxHistoryLine* m_oldest;
  int m_oldestIndex;
  int m_vRange, m_vPos;
  int m_hRange, m_hPos;
  int m_linesPerPage;
  int m_charsPerPage;
  int m_longest;
  char* m_timeFormat;
  CRITICAL_SECTION m_lock;

  DECLARE_MESSAGE_MAP_DATA(CKvxHistoryWindow)

 private:
  void OpenLogFile();
  void CloseLogFile();
  void WriteToFile(LPCSTR text, bool lineBreak);
  void RemoveOldest();
  void RecomputeLongest();
  void UpdateScrollBars();
  void Measure(HDC dc);
  bool HasWindow() const { return m_hWnd && ::IsWindow(m_hWnd); }
  CString m_openPath;
};
