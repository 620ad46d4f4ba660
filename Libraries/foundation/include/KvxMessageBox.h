// The library's message box (the system's style bits, German buttons, the system's message
// font, a layout computed from the text and the buttons, the cool look), the builder of the
// system's MSGBOXPARAMS record, and the programmable message dialog with its own buttons,
// icon and a plain or rich text in a read-only rich edit control.
#pragma once
#include <vector>

#include "framework/fw_ctrl.h"
#include "framework/fw_dialog.h"

// The id of the button that ended the box (1 to 7), or -1 when it ended without a default.
int KvxMessageBox(LPCSTR text, LPCSTR caption, UINT style, CWnd* owner);

class CKvxMsgBoxParams : public MSGBOXPARAMSA {
 public:
  CKvxMsgBoxParams();
  CKvxMsgBoxParams(HWND owner, LPCSTR text, LPCSTR caption, DWORD style, HINSTANCE instance);
  CKvxMsgBoxParams(HWND owner, UINT textId, UINT captionId, DWORD style, HINSTANCE instance);
  void SetUserIcon(LPCSTR iconName, HINSTANCE instance);
  void SetUserIcon(UINT iconId, HINSTANCE instance);
};
static_assert(sizeof(CKvxMsgBoxParams) == sizeof(MSGBOXPARAMSA));
#if defined(__i386__)
static_assert(sizeof(CKvxMsgBoxParams) == 40);
#endif

// One button of a message box or dialog.
struct KvxMsgButton {
  UINT id;
  CString text;
};

// The layout of a message box or dialog, in pixels, from its layout values in dialog units
// (margins left, right, top, bottom; icon-text gap; text-button gap; button padding x, y;
// button gap; smallest button text width) and the measured sizes.
struct KvxMsgLayoutIn {
  int values[10];
  CSize dlu1000;  // 1000 x 1000 dialog units in pixels
  CSize text;
  CSize icon;     // 0 x 0 without an icon
  CSize button;
  int buttons;
};
struct KvxMsgLayoutOut {
  CSize client;
  CRect icon;
  CRect text;
  std::vector<CRect> buttons;
};
KvxMsgLayoutOut KvxMsgLayout(const KvxMsgLayoutIn& in);
// Dialog units to pixels along x and y.
inline int KvxDluX(const KvxMsgLayoutIn& in, int units) { return units * in.dlu1000.cx / 1000; }
inline int KvxDluY(const KvxMsgLayoutIn& in, int units) { return units * in.dlu1000.cy / 1000; }

// The message box's dialog (not exported).
class CKvxMessageBoxDlg : public CDialog {
 public:
  CKvxMessageBoxDlg(CWnd* owner, const CString& caption, const CString& text);
  ~CKvxMessageBoxDlg() override;
  void AddButton(UINT id, const CString& text) { m_buttons.push_back({id, text}); }

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  CStatic m_textCtrl;
  CStatic m_iconCtrl;
  CString m_text;
  CString m_caption;
  int m_defaultId;
  int m_cancelId;
  HICON m_icon;
  BOOL m_iconCreated;
  HFONT m_font;
  int m_layout[10];
  CSize m_textSize;
  CSize m_buttonSize;
  CSize m_iconSize;
  CSize m_dlu1000;
  std::vector<KvxMsgButton> m_buttons;
};

class CKvxMessageDialog : public CDialog {
 public:
  explicit CKvxMessageDialog(CWnd* parent);
  ~CKvxMessageDialog() override;

  INT_PTR DoModal() override;
  void AddButton(UINT id, BOOL isDefault, BOOL isCancel, LPCSTR text);
  // The text from a string resource; -1 takes the string whose id is the button's.
  void AddButton(UINT id, BOOL isDefault, BOOL isCancel, int stringId);
  BOOL SetText(UINT stringId);
  BOOL SetText(LPCSTR text);
  BOOL SetTextFromResource(LPCSTR name, LPCSTR type);
  BOOL FormatText(LPCSTR format, ...);
  BOOL FormatText(UINT formatId, ...);
  BOOL FormatTextFromResource(LPCSTR name, LPCSTR type, ...);
  BOOL FormatTextV(LPCSTR format, va_list args);
  void SetIcon(HICON icon);
  void SetIcon(UINT iconId);
  void SetIcon(LPCSTR systemIconName);

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  int m_layout[10];
  CSize m_textSize;
  CSize m_buttonSize;
  CSize m_iconSize;
  CSize m_dlu1000;
  int m_defaultId;
  int m_cancelId;
  CStatic m_iconCtrl;
  CRichEditCtrl m_richEdit;
  BOOL m_bRtf;
  HICON m_icon;
  CString m_strText;
  CString m_strCaption;
  std::vector<KvxMsgButton> m_buttons;

 private:
  CSize m_reported;  // the last size the rich edit asked for
  bool m_measuring = false;
  std::vector<WORD> m_template;
};

// The sound a message box makes with its icon bits (MessageBeep; tests listen here).
extern BOOL(WINAPI* g_kvxMessageBeep)(UINT type);
