// CKvxDialogFont gives every dialog that a hooked thread creates the 8-point "Tahoma" font
// (or switches the recorded dialogs back to "MS Sans Serif"); CKvxFontHelper does point-size
// arithmetic on fonts, runs a font dialog within a size range and stores fonts as text
// ("face,points,weight,italic") in the application profile or the registry.
#pragma once
#include <map>
#include <vector>

#include "framework/fw_gdi.h"
#include "framework/fw_wnd.h"

class CKvxDialogFont {
 public:
  CKvxDialogFont();
  ~CKvxDialogFont();
  CKvxDialogFont(const CKvxDialogFont&) = delete;
  CKvxDialogFont& operator=(const CKvxDialogFont&) = delete;

  // Thread id -1 is the calling thread. Non-zero when the thread has its hook.
  BOOL InstallHook(DWORD threadId);
  void RemoveHook(DWORD threadId);
  // Sends the chosen font to the controls of every recorded dialog; answers their number.
  int SetTahoma(BOOL tahoma);

  BOOL UsesTahoma() const { return m_useTahoma; }
  HFONT GetDialogFont() const { return m_useTahoma ? m_tahoma : m_sansSerif; }
  int GetRecordedCount();

 private:
  static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam);

  // Hooks by the full thread id; the map and the dialog list are shared by the hooked
  // threads and guarded by the lock.
  std::map<DWORD, HHOOK> m_hooks;
  std::vector<HWND> m_dialogs;
  HFONT m_tahoma;
  HFONT m_sansSerif;
  BOOL m_useTahoma;
  CRITICAL_SECTION m_lock;
};

class CKvxFontHelper {
 public:
  CKvxFontHelper();
  ~CKvxFontHelper();

  int GetPointSize(CFont& font, CDC& dc);
  BOOL SetPointSize(CFont& font, CDC& dc, int points);
  // step > 0 grows, step < 0 shrinks by the step width of the size; 0 runs the font dialog.
  BOOL ChangeFont(CFont& font, int step, CWnd* parent, DWORD flags);
  static BOOL ReadProfileFont(LPCSTR section, LPCSTR entry, CFont& font);
  static BOOL WriteProfileFont(LPCSTR section, LPCSTR entry, CFont& font);
  static BOOL ReadRegistryFont(LPCSTR keyPath, LPCSTR valueName, CFont& font);
  static BOOL WriteRegistryFont(LPCSTR keyPath, LPCSTR valueName, CFont& font);

  int m_minPoints;
  int m_maxPoints;
};

// A stored font text parsed: face name (letters and blanks, with hyphens when allowed; at most
// 31 characters), point size, weight and italic flag, all four required.
BOOL KvxParseFontText(LPCSTR text, BOOL allowHyphen, LOGFONTA& font, int& points);

// The library's one object (export 11).
extern CKvxDialogFont g_kvxDialogFont;
