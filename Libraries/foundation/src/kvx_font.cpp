// The dialog-font hook and the font helper.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "KvxFont.h"
#include "KvxRegKey.h"
#include "framework/fw_filedlg.h"
#include "framework/fw_thread.h"

namespace {

int ScreenPixelsPerInch() {
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  return dpi;
}

HFONT EightPoint(LPCSTR face) {
  LOGFONTA lf = {};
  lf.lfHeight = -::MulDiv(8, ScreenPixelsPerInch(), 72);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
  return ::CreateFontIndirectA(&lf);
}

DWORD ThreadOf(DWORD threadId) { return threadId == DWORD(-1) ? ::GetCurrentThreadId() : threadId; }

void SendFontToChildren(HWND dialog, HFONT font, BOOL redraw) {
  for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    ::SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
}

class Lock {
 public:
  explicit Lock(CRITICAL_SECTION& cs) : m_cs(cs) { ::EnterCriticalSection(&m_cs); }
  ~Lock() { ::LeaveCriticalSection(&m_cs); }

 private:
  CRITICAL_SECTION& m_cs;
};

}  // namespace

CKvxDialogFont::CKvxDialogFont()
    : m_tahoma(EightPoint("Tahoma")), m_sansSerif(EightPoint("MS Sans Serif")), m_useTahoma(TRUE) {
  ::InitializeCriticalSection(&m_lock);
}

CKvxDialogFont::~CKvxDialogFont() {
  for (auto& [thread, hook] : m_hooks)
    if (hook) ::UnhookWindowsHookEx(hook);
  m_hooks.clear();
  ::DeleteObject(m_tahoma);
  ::DeleteObject(m_sansSerif);
  ::DeleteCriticalSection(&m_lock);
}

BOOL CKvxDialogFont::InstallHook(DWORD threadId) {
  const DWORD thread = ThreadOf(threadId);
  Lock hold(m_lock);
  auto it = m_hooks.find(thread);
  if (it != m_hooks.end()) return it->second != nullptr;
  HHOOK hook = ::SetWindowsHookExA(WH_CALLWNDPROC, &HookProc, nullptr, thread);
  if (hook) m_hooks[thread] = hook;
  return hook != nullptr;
}

void CKvxDialogFont::RemoveHook(DWORD threadId) {
  const DWORD thread = ThreadOf(threadId);
  Lock hold(m_lock);
  auto it = m_hooks.find(thread);
  if (it == m_hooks.end()) return;
  ::UnhookWindowsHookEx(it->second);
  m_hooks.erase(it);
  m_dialogs.clear();
}

int CKvxDialogFont::SetTahoma(BOOL tahoma) {
  std::vector<HWND> dialogs;
  {
    Lock hold(m_lock);
    m_useTahoma = tahoma;
    dialogs = m_dialogs;
  }
  HFONT font = tahoma ? m_tahoma : m_sansSerif;
  for (HWND dialog : dialogs) {
    SendFontToChildren(dialog, font, TRUE);
    ::InvalidateRect(dialog, nullptr, TRUE);
  }
  return static_cast<int>(dialogs.size());
}

int CKvxDialogFont::GetRecordedCount() {
  Lock hold(m_lock);
  return static_cast<int>(m_dialogs.size());
}

LRESULT CALLBACK CKvxDialogFont::HookProc(int code, WPARAM wParam, LPARAM lParam) {
  CKvxDialogFont& self = g_kvxDialogFont;
  HHOOK hook = nullptr;
  BOOL tahoma = FALSE;
  {
    Lock hold(self.m_lock);
    auto it = self.m_hooks.find(::GetCurrentThreadId());
    if (it == self.m_hooks.end()) return 0;
    hook = it->second;
    if (code == HC_ACTION) {
      const auto* cwp = reinterpret_cast<const CWPSTRUCT*>(lParam);
      if (cwp->message == WM_INITDIALOG) {
        self.m_dialogs.push_back(cwp->hwnd);
        tahoma = self.m_useTahoma;
      } else if (cwp->message == WM_NCDESTROY) {
        auto& d = self.m_dialogs;
        d.erase(std::remove(d.begin(), d.end(), cwp->hwnd), d.end());
      }
    }
  }
  if (tahoma) SendFontToChildren(reinterpret_cast<const CWPSTRUCT*>(lParam)->hwnd, self.m_tahoma, FALSE);
  return ::CallNextHookEx(hook, code, wParam, lParam);
}

// The font helper.

CKvxFontHelper::CKvxFontHelper() : m_minPoints(4), m_maxPoints(120) {}

CKvxFontHelper::~CKvxFontHelper() = default;

namespace {

BOOL Recreate(CFont& font, const LOGFONTA& lf) {
  font.DeleteObject();
  return font.CreateFontIndirect(&lf);
}

}  // namespace

int CKvxFontHelper::GetPointSize(CFont& font, CDC& dc) {
  LOGFONTA lf = {};
  font.GetLogFont(&lf);
  return ::MulDiv(-lf.lfHeight, 72, dc.GetDeviceCaps(LOGPIXELSY));
}

BOOL CKvxFontHelper::SetPointSize(CFont& font, CDC& dc, int points) {
  LOGFONTA lf = {};
  if (!font.GetLogFont(&lf)) return FALSE;
  lf.lfHeight = ::MulDiv(-points, dc.GetDeviceCaps(LOGPIXELSY), 72);
  return Recreate(font, lf);
}

BOOL CKvxFontHelper::ChangeFont(CFont& font, int step, CWnd* parent, DWORD flags) {
  if (step != 0) {
    HDC screen = ::GetDC(nullptr);
    CDC dc;
    dc.Attach(screen);
    const int size = GetPointSize(font, dc);
    const int width = size <= 12 ? 1 : size < 32 ? 2 : size < 48 ? 4 : 8;
    const int wanted = step > 0 ? size + width : size - width;
    BOOL done = FALSE;
    if (wanted >= m_minPoints && wanted <= m_maxPoints) done = SetPointSize(font, dc, wanted);
    dc.Detach();
    ::ReleaseDC(nullptr, screen);
    return done;
  }
  LOGFONTA lf = {};
  font.GetLogFont(&lf);
  CFontDialog dialog(&lf, flags | CF_LIMITSIZE, nullptr, parent);
  dialog.m_cf.nSizeMin = m_minPoints;
  dialog.m_cf.nSizeMax = m_maxPoints;
  if (dialog.DoModal() != IDOK) return FALSE;
  dialog.GetCurrentFont(&lf);
  return Recreate(font, lf);
}

BOOL KvxParseFontText(LPCSTR text, BOOL allowHyphen, LOGFONTA& font, int& points) {
  if (!text || !*text) return FALSE;
  LOGFONTA lf = {};
  lf.lfCharSet = DEFAULT_CHARSET;
  const char* p = text;
  int n = 0;
  auto faceChar = [&](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ' ' || (allowHyphen && c == '-');
  };
  while (n < LF_FACESIZE - 1 && faceChar(*p)) lf.lfFaceName[n++] = *p++;
  if (n == 0) return FALSE;
  int numbers[3] = {};
  for (int& value : numbers) {
    if (*p++ != ',') return FALSE;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    if (end == p) return FALSE;
    value = static_cast<int>(std::clamp<long>(v, -0x7FFFFFFF, 0x7FFFFFFF));
    p = end;
  }
  points = numbers[0];
  lf.lfWeight = numbers[1];
  lf.lfItalic = static_cast<BYTE>(numbers[2]);
  lf.lfHeight = -::MulDiv(points, ScreenPixelsPerInch(), 72);
  font = lf;
  return TRUE;
}

namespace {

BOOL ReadFontText(const CString& text, BOOL allowHyphen, CFont& font) {
  LOGFONTA lf;
  int points = 0;
  if (!KvxParseFontText(text, allowHyphen, lf, points)) return FALSE;
  return Recreate(font, lf);
}

CString FontText(CFont& font) {
  LOGFONTA lf = {};
  font.GetLogFont(&lf);
  CString text;
  text.Format("%s,%d,%d,%d", lf.lfFaceName, ::MulDiv(-lf.lfHeight, 72, ScreenPixelsPerInch()),
              static_cast<int>(lf.lfWeight), static_cast<int>(lf.lfItalic & 0xFF));
  return text;
}

}  // namespace

BOOL CKvxFontHelper::ReadProfileFont(LPCSTR section, LPCSTR entry, CFont& font) {
  CWinApp* app = AfxGetApp();
  if (!app) return FALSE;
  return ReadFontText(app->GetProfileString(section, entry), TRUE, font);
}

BOOL CKvxFontHelper::WriteProfileFont(LPCSTR section, LPCSTR entry, CFont& font) {
  CWinApp* app = AfxGetApp();
  return app ? app->WriteProfileString(section, entry, FontText(font)) : FALSE;
}

BOOL CKvxFontHelper::ReadRegistryFont(LPCSTR keyPath, LPCSTR valueName, CFont& font) {
  CKvxRegKey key(HKEY_CURRENT_USER, FALSE);
  CString text;
  if (!key.Open(keyPath) || !key.ReadString(valueName, text)) return FALSE;
  return ReadFontText(text, FALSE, font);
}

BOOL CKvxFontHelper::WriteRegistryFont(LPCSTR keyPath, LPCSTR valueName, CFont& font) {
  CKvxRegKey key(HKEY_CURRENT_USER, TRUE);
  return key.Create(keyPath) && key.WriteString(valueName, FontText(font));
}
