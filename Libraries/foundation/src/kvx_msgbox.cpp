// The message box, its parameter record and the message dialog.
#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "Kvx30Resources.h"
#include "KvxCoolCtrl.h"
#include "KvxFont.h"
#include "KvxMessageBox.h"
#include "KvxResourceGuard.h"
#include "framework/fw_thread.h"

BOOL(WINAPI* g_kvxMessageBeep)(UINT type) = &::MessageBeep;

namespace {

// The dialog template of both: no controls, 185 x 92 dialog units, "MS Sans Serif" 8 points.
std::vector<WORD> MessageTemplate(const wchar_t* title) {
  std::vector<WORD> t;
  auto dword = [&t](DWORD v) {
    t.push_back(LOWORD(v));
    t.push_back(HIWORD(v));
  };
  auto text = [&t](const wchar_t* s) {
    for (; *s; ++s) t.push_back(static_cast<WORD>(*s));
    t.push_back(0);
  };
  t.push_back(1);       // version
  t.push_back(0xFFFF);  // extended form
  dword(0);             // help id
  dword(WS_EX_APPWINDOW);
  dword(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
  t.push_back(0);  // no controls
  t.push_back(0), t.push_back(0), t.push_back(185), t.push_back(92);
  t.push_back(0);  // no menu
  t.push_back(0);  // the dialog class
  text(title);
  t.push_back(8);                       // points
  t.push_back(FW_NORMAL);               // weight
  t.push_back(MAKEWORD(0, DEFAULT_CHARSET));  // italic, character set
  text(L"MS Sans Serif");
  return t;
}

// The message font: the system's, in "Tahoma" when the dialog font says so.
HFONT MessageFont() {
  NONCLIENTMETRICSA metrics = {};
  metrics.cbSize = sizeof metrics;
  if (!::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    metrics.cbSize = offsetof(NONCLIENTMETRICSA, lfMessageFont) + sizeof(LOGFONTA);
    ::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0);
  }
  if (g_kvxDialogFont.UsesTahoma()) lstrcpynA(metrics.lfMessageFont.lfFaceName, "Tahoma", LF_FACESIZE);
  return ::CreateFontIndirectA(&metrics.lfMessageFont);
}

CSize DialogUnits1000(HWND dialog) {
  RECT r = {0, 0, 1000, 1000};
  ::MapDialogRect(dialog, &r);
  return CSize(r.right, r.bottom);
}

CSize IconSize(HICON icon) {
  if (!icon) return CSize(0, 0);
  ICONINFO info = {};
  if (!::GetIconInfo(icon, &info)) return CSize(0, 0);
  BITMAP bm = {};
  HBITMAP picture = info.hbmColor ? info.hbmColor : info.hbmMask;
  ::GetObjectA(picture, sizeof bm, &bm);
  if (info.hbmColor) ::DeleteObject(info.hbmColor);
  if (info.hbmMask) ::DeleteObject(info.hbmMask);
  return CSize(bm.bmWidth, info.hbmColor ? bm.bmHeight : bm.bmHeight / 2);
}

// The widest button text and the highest, in the font.
CSize ButtonTextSize(HWND dialog, HFONT font, const std::vector<KvxMsgButton>& buttons) {
  HDC dc = ::GetDC(dialog);
  HGDIOBJ old = ::SelectObject(dc, font);
  CSize largest(0, 0);
  for (const KvxMsgButton& b : buttons) {
    RECT r = {0, 0, 0, 0};
    ::DrawTextA(dc, b.text, -1, &r, DT_CALCRECT | DT_SINGLELINE);
    largest.cx = std::max<LONG>(largest.cx, r.right);
    largest.cy = std::max<LONG>(largest.cy, r.bottom);
  }
  ::SelectObject(dc, old);
  ::ReleaseDC(dialog, dc);
  return largest;
}

// The icon control (disabled, id 0xFFFF); its size is the icon's.
void CreateIconControl(CDialog& dialog, CStatic& control, HICON icon, const CSize& size) {
  const RECT r = {0, 0, size.cx, size.cy};
  control.Create(nullptr, WS_CHILD | WS_VISIBLE | WS_DISABLED | SS_ICON, r, &dialog, 0xFFFF);
  control.SetIcon(icon);
}

// The buttons in the layout's places, each a visible push button with a tab stop.
void CreateButtons(CDialog& dialog, const std::vector<KvxMsgButton>& buttons, const KvxMsgLayoutOut& layout,
                   HFONT font) {
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const CRect& r = layout.buttons[i];
    HWND button = ::CreateWindowExA(0, "BUTTON", buttons[i].text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                                    r.left, r.top, r.Width(), r.Height(), dialog.m_hWnd,
                                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(buttons[i].id)),
                                    AfxGetInstanceHandle(), nullptr);
    ::SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
}

// Sizes the window to the client area, centres it, takes away the close box without a cancel
// button and gives the default button the focus; FALSE when the focus was set.
BOOL FinishDialog(CDialog& dialog, const KvxMsgLayoutOut& layout, int cancelId, int defaultId) {
  if (cancelId == -1) dialog.ModifyStyle(WS_SYSMENU, 0, SWP_FRAMECHANGED);
  RECT frame = {0, 0, layout.client.cx, layout.client.cy};
  ::AdjustWindowRectEx(&frame, dialog.GetStyle(), FALSE, dialog.GetExStyle());
  dialog.SetWindowPos(nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  dialog.CenterWindow();
  if (CKvxCoolCtrlManager::GetInstance()->IsEnabled()) CKvxCoolCtrlManager::GetInstance()->SubclassDialog(dialog.m_hWnd);
  if (defaultId != -1) {
    if (HWND button = ::GetDlgItem(dialog.m_hWnd, defaultId)) {
      dialog.SetDefID(static_cast<UINT>(defaultId));
      ::SetFocus(button);
      return FALSE;
    }
  }
  return TRUE;
}

bool IsButtonOf(const std::vector<KvxMsgButton>& buttons, HWND dialog, HWND window) {
  if (!window || ::GetParent(window) != dialog) return false;
  const UINT id = static_cast<UINT>(::GetDlgCtrlID(window));
  return std::any_of(buttons.begin(), buttons.end(), [id](const KvxMsgButton& b) { return b.id == id; });
}

// A button ends the dialog with its id; Escape, Ctrl+Break and the close box with the cancel
// id (nothing without one); Enter with the focused button's id, else the default id.
void EndByCommand(CDialog& dialog, const std::vector<KvxMsgButton>& buttons, int cancelId, int defaultId,
                  WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  auto from = reinterpret_cast<HWND>(lParam);
  if (id == IDCANCEL) {
    if (cancelId != -1) dialog.EndDialog(cancelId);
  } else if (IsButtonOf(buttons, dialog.m_hWnd, from) && HIWORD(wParam) == BN_CLICKED) {
    dialog.EndDialog(static_cast<int>(id));
  } else if (id == IDOK) {
    HWND focus = ::GetFocus();
    if (IsButtonOf(buttons, dialog.m_hWnd, focus)) dialog.EndDialog(::GetDlgCtrlID(focus));
    else dialog.EndDialog(defaultId);
  }
}

}  // namespace

KvxMsgLayoutOut KvxMsgLayout(const KvxMsgLayoutIn& in) {
  const int left = KvxDluX(in, in.values[0]), right = KvxDluX(in, in.values[1]);
  const int top = KvxDluY(in, in.values[2]), bottom = KvxDluY(in, in.values[3]);
  const int iconGap = KvxDluX(in, in.values[4]), textGap = KvxDluY(in, in.values[5]);
  const int buttonGap = KvxDluX(in, in.values[8]);
  KvxMsgLayoutOut out;
  const int iconPart = in.icon.cx > 0 ? static_cast<int>(in.icon.cx) + iconGap : 0;
  const int row = in.buttons * static_cast<int>(in.button.cx) + (in.buttons - 1) * buttonGap;
  out.client.cx = left + std::max(iconPart + static_cast<int>(in.text.cx), row) + right;
  out.client.cy = top + std::max(in.text.cy, in.icon.cy) + textGap + in.button.cy + bottom;
  out.icon = CRect(CPoint(left, top), in.icon);
  const int textX = left + iconPart;
  const int x = (out.client.cx + textX - in.text.cx - right) / 2;
  out.text = CRect(x, top, x + in.text.cx + 2, top + in.text.cy);
  int bx = (out.client.cx - row) / 2;
  const int by = out.client.cy - bottom - in.button.cy;
  for (int i = 0; i < in.buttons; ++i) {
    out.buttons.emplace_back(CPoint(bx, by), in.button);
    bx += in.button.cx + buttonGap;
  }
  return out;
}

// The message box.

namespace {

struct ButtonSet {
  UINT ids[3];
  UINT strings[3];
  int count;
  int cancel;
};

constexpr ButtonSet kSets[6] = {
    {{IDOK}, {IDS_KVX_BTN_OK}, 1, IDOK},
    {{IDOK, IDCANCEL}, {IDS_KVX_BTN_OK, IDS_KVX_BTN_CANCEL}, 2, IDCANCEL},
    {{IDABORT, IDRETRY, IDIGNORE}, {IDS_KVX_BTN_ABORT, IDS_KVX_BTN_RETRY, IDS_KVX_BTN_IGNORE}, 3, -1},
    {{IDYES, IDNO, IDCANCEL}, {IDS_KVX_BTN_YES, IDS_KVX_BTN_NO, IDS_KVX_BTN_CANCEL}, 3, IDCANCEL},
    {{IDYES, IDNO}, {IDS_KVX_BTN_YES, IDS_KVX_BTN_NO}, 2, -1},
    {{IDRETRY, IDCANCEL}, {IDS_KVX_BTN_RETRY, IDS_KVX_BTN_CANCEL}, 2, IDCANCEL},
};

constexpr int kBoxLayout[10] = {10, 10, 10, 7, 10, 10, 7, 4, 7, 37};

}  // namespace

CKvxMessageBoxDlg::CKvxMessageBoxDlg(CWnd* owner, const CString& caption, const CString& text)
    : m_text(text), m_caption(caption), m_defaultId(-1), m_cancelId(-1), m_icon(nullptr), m_iconCreated(FALSE),
      m_font(nullptr) {
  m_pParentWnd = owner;
  std::copy(std::begin(kBoxLayout), std::end(kBoxLayout), m_layout);
}

CKvxMessageBoxDlg::~CKvxMessageBoxDlg() {
  if (m_font) ::DeleteObject(m_font);
}

BOOL CKvxMessageBoxDlg::OnInitDialog() {
  SetWindowText(m_caption);
  m_font = MessageFont();
  m_dlu1000 = DialogUnits1000(m_hWnd);

  // The text, wrapped at half the screen's width at most.
  HDC dc = ::GetDC(m_hWnd);
  HGDIOBJ old = ::SelectObject(dc, m_font);
  RECT measured = {0, 0, ::GetSystemMetrics(SM_CXFULLSCREEN) / 2, 0};
  ::DrawTextExA(dc, const_cast<LPSTR>(static_cast<LPCSTR>(m_text)), -1, &measured,
                DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX, nullptr);
  ::SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  m_textSize = CSize(measured.right - measured.left, measured.bottom - measured.top);

  KvxMsgLayoutIn in = {};
  std::copy(std::begin(m_layout), std::end(m_layout), in.values);
  in.dlu1000 = m_dlu1000;
  const CSize label = ButtonTextSize(m_hWnd, m_font, m_buttons);
  m_buttonSize.cx = std::max(KvxDluX(in, m_layout[9]), static_cast<int>(label.cx)) + 2 * KvxDluX(in, m_layout[6]);
  m_buttonSize.cy = label.cy - 2 + 2 * KvxDluY(in, m_layout[7]);
  m_iconSize = IconSize(m_icon);
  in.text = m_textSize;
  in.icon = m_iconSize;
  in.button = m_buttonSize;
  in.buttons = static_cast<int>(m_buttons.size());
  const KvxMsgLayoutOut layout = KvxMsgLayout(in);

  m_textCtrl.Create(m_text, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, layout.text, this, 101);
  m_textCtrl.SetFont(CFont::FromHandle(m_font), FALSE);
  if (m_icon) {
    CreateIconControl(*this, m_iconCtrl, m_icon, m_iconSize);
    m_iconCtrl.MoveWindow(&layout.icon, FALSE);
    m_iconCreated = TRUE;
  }
  CreateButtons(*this, m_buttons, layout, m_font);
  return FinishDialog(*this, layout, m_cancelId, m_defaultId);
}

BOOL CKvxMessageBoxDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  EndByCommand(*this, m_buttons, m_cancelId, m_defaultId, wParam, lParam);
  return TRUE;
}

int KvxMessageBox(LPCSTR text, LPCSTR caption, UINT style, CWnd* owner) {
  CWinApp* app = AfxGetApp();
  if (app) app->EnableModeless(FALSE);
  HWND disabledTop = nullptr;
  CWnd* safeOwner = CWnd::GetSafeOwner(owner, &disabledTop);

  const UINT set = style & MB_TYPEMASK;
  if ((style & MB_ICONMASK) == 0 && (set == MB_OK || set == MB_OKCANCEL || set == MB_YESNOCANCEL || set == MB_YESNO))
    style |= MB_ICONWARNING;

  CString title(caption);
  if (title.IsEmpty() && AfxGetAppName()) title = AfxGetAppName();
  if (title.IsEmpty()) {
    char program[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, program, MAX_PATH);
    const char* slash = std::strrchr(program, '\\');
    title = slash ? slash + 1 : program;
  }
  CString body(text);
  if (g_kvxDialogFont.UsesTahoma()) body.Replace('\xB7', '\x95');

  CKvxMessageBoxDlg dialog(safeOwner, title, body);
  if (set < 6) {
    CKvxResourceGuard guard;
    const ButtonSet& buttons = kSets[set];
    for (int i = 0; i < buttons.count; ++i) {
      CString label;
      label.LoadString(buttons.strings[i]);
      dialog.AddButton(buttons.ids[i], label);
    }
    dialog.m_cancelId = buttons.cancel;
  }

  LPCSTR icons[4] = {IDI_ERROR, IDI_QUESTION, IDI_WARNING, IDI_INFORMATION};
  const UINT iconBits = style & MB_ICONMASK;
  if (iconBits >= 0x10 && iconBits <= 0x40) {
    dialog.m_icon = ::LoadIconA(nullptr, icons[iconBits / 0x10 - 1]);
    g_kvxMessageBeep(iconBits);
  }

  if (!dialog.m_buttons.empty()) {
    std::size_t index = (style & 0x100) ? 1 : (style & 0x200) ? 2 : 0;
    if (index < dialog.m_buttons.size()) dialog.m_defaultId = static_cast<int>(dialog.m_buttons[index].id);
    else dialog.m_defaultId = static_cast<int>(dialog.m_buttons[0].id);
  }

  // The box subclasses its own controls; the thread's hook comes back as it was.
  CKvxCoolCtrlManager* cool = CKvxCoolCtrlManager::GetInstance();
  const BOOL hooked = cool->IsEnabled() && cool->HasHook(DWORD(-1));
  const BOOL dialogsOnly = cool->IsDialogsOnly();
  if (hooked) cool->RemoveHook(DWORD(-1));

  const std::vector<WORD> dialogTemplate = MessageTemplate(L"");
  dialog.InitModalIndirect(reinterpret_cast<LPCDLGTEMPLATEA>(dialogTemplate.data()), safeOwner);
  const int result = static_cast<int>(dialog.DoModal());

  if (hooked) cool->InstallHook(DWORD(-1), dialogsOnly);
  if (disabledTop) ::EnableWindow(disabledTop, TRUE);
  if (app) app->EnableModeless(TRUE);
  return result;
}

// The parameter record.

CKvxMsgBoxParams::CKvxMsgBoxParams() : MSGBOXPARAMSA() { cbSize = sizeof(MSGBOXPARAMSA); }

CKvxMsgBoxParams::CKvxMsgBoxParams(HWND owner, LPCSTR text, LPCSTR caption, DWORD style, HINSTANCE instance)
    : CKvxMsgBoxParams() {
  hwndOwner = owner;
  lpszText = text;
  lpszCaption = caption;
  dwStyle = style;
  hInstance = instance;
}

CKvxMsgBoxParams::CKvxMsgBoxParams(HWND owner, UINT textId, UINT captionId, DWORD style, HINSTANCE instance)
    : CKvxMsgBoxParams(owner, MAKEINTRESOURCEA(textId & 0xFFFF), MAKEINTRESOURCEA(captionId & 0xFFFF), style,
                       instance) {}

void CKvxMsgBoxParams::SetUserIcon(LPCSTR iconName, HINSTANCE instance) {
  lpszIcon = iconName;
  hInstance = instance;
  dwStyle |= MB_USERICON;
}

void CKvxMsgBoxParams::SetUserIcon(UINT iconId, HINSTANCE instance) {
  SetUserIcon(MAKEINTRESOURCEA(iconId & 0xFFFF), instance);
}

// The message dialog.

namespace {

constexpr int kDialogLayout[10] = {10, 10, 10, 7, 10, 7, 7, 4, 7, 40};

DWORD CALLBACK ReadText(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* given) {
  auto* rest = reinterpret_cast<std::pair<const char*, LONG>*>(cookie);
  const LONG n = std::min(wanted, rest->second);
  std::memcpy(buffer, rest->first, static_cast<std::size_t>(n));
  rest->first += n;
  rest->second -= n;
  *given = n;
  return 0;
}

}  // namespace

CKvxMessageDialog::CKvxMessageDialog(CWnd* parent)
    : m_defaultId(-1), m_cancelId(-1), m_bRtf(FALSE), m_icon(nullptr) {
  m_pParentWnd = parent;
  std::copy(std::begin(kDialogLayout), std::end(kDialogLayout), m_layout);
  if (AfxGetAppName()) m_strCaption = AfxGetAppName();
}

CKvxMessageDialog::~CKvxMessageDialog() = default;

INT_PTR CKvxMessageDialog::DoModal() {
  m_template = MessageTemplate(L".");
  InitModalIndirect(reinterpret_cast<LPCDLGTEMPLATEA>(m_template.data()), m_pParentWnd);
  return CDialog::DoModal();
}

void CKvxMessageDialog::AddButton(UINT id, BOOL isDefault, BOOL isCancel, LPCSTR text) {
  m_buttons.push_back({id, text});
  if (isDefault) m_defaultId = static_cast<int>(id);
  if (isCancel) m_cancelId = static_cast<int>(id);
}

void CKvxMessageDialog::AddButton(UINT id, BOOL isDefault, BOOL isCancel, int stringId) {
  CString text;
  text.LoadString(stringId == -1 ? id : static_cast<UINT>(stringId));
  AddButton(id, isDefault, isCancel, text);
}

BOOL CKvxMessageDialog::SetText(UINT stringId) {
  CString text;
  if (!text.LoadString(stringId)) return FALSE;
  m_strText = text;
  return TRUE;
}

BOOL CKvxMessageDialog::SetText(LPCSTR text) {
  m_strText = text;
  return TRUE;
}

namespace {

// A custom resource as text (it need not end in a NUL).
bool ResourceText(LPCSTR name, LPCSTR type, CString& out) {
  HINSTANCE module = AfxFindResourceHandle(name, type);
  HRSRC found = ::FindResourceA(module, name, type);
  if (!found) return false;
  HGLOBAL loaded = ::LoadResource(module, found);
  const char* data = loaded ? static_cast<const char*>(::LockResource(loaded)) : nullptr;
  if (!data) return false;
  const DWORD size = ::SizeofResource(module, found);
  out = CString(data, static_cast<int>(size));
  return true;
}

}  // namespace

BOOL CKvxMessageDialog::SetTextFromResource(LPCSTR name, LPCSTR type) {
  CString text;
  if (!ResourceText(name, type, text)) return FALSE;
  m_strText = text;
  return TRUE;
}

BOOL CKvxMessageDialog::FormatText(LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  FormatTextV(format, args);
  va_end(args);
  return TRUE;
}

BOOL CKvxMessageDialog::FormatText(UINT formatId, ...) {
  CString format;
  if (!format.LoadString(formatId)) return FALSE;
  va_list args;
  va_start(args, formatId);
  FormatTextV(format, args);
  va_end(args);
  return TRUE;
}

BOOL CKvxMessageDialog::FormatTextFromResource(LPCSTR name, LPCSTR type, ...) {
  CString format;
  if (!ResourceText(name, type, format)) return FALSE;
  va_list args;
  va_start(args, type);
  FormatTextV(format, args);
  va_end(args);
  return TRUE;
}

BOOL CKvxMessageDialog::FormatTextV(LPCSTR format, va_list args) {
  m_strText.FormatV(format, args);
  return TRUE;
}

void CKvxMessageDialog::SetIcon(HICON icon) {
  m_icon = icon;
  m_iconSize = IconSize(icon);
}

void CKvxMessageDialog::SetIcon(UINT iconId) {
  HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEA(iconId), reinterpret_cast<LPCSTR>(RT_GROUP_ICON));
  SetIcon(::LoadIconA(module, MAKEINTRESOURCEA(iconId)));
}

void CKvxMessageDialog::SetIcon(LPCSTR systemIconName) { SetIcon(::LoadIconA(nullptr, systemIconName)); }

BOOL CKvxMessageDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
  if (hdr->hwndFrom == m_richEdit.m_hWnd && hdr->code == EN_REQUESTRESIZE) {
    const RECT& r = reinterpret_cast<const REQRESIZE*>(lParam)->rc;
    m_reported = CSize(r.right - r.left, r.bottom - r.top);
    *result = 0;
    return TRUE;
  }
  return CDialog::OnNotify(wParam, lParam, result);
}

BOOL CKvxMessageDialog::OnInitDialog() {
  SetWindowText(m_strCaption);
  m_dlu1000 = DialogUnits1000(m_hWnd);
  HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));

  const RECT start = {0, 0, 10, 10};
  m_richEdit.Create(WS_CHILD | WS_VISIBLE | ES_READONLY | ES_MULTILINE, start, this, 101);
  m_richEdit.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  m_richEdit.SetBackgroundColor(FALSE, ::GetSysColor(COLOR_BTNFACE));
  if (m_bRtf) {
    std::pair<const char*, LONG> rest(m_strText, m_strText.GetLength());
    EDITSTREAM stream = {reinterpret_cast<DWORD_PTR>(&rest), 0, &ReadText};
    m_richEdit.StreamIn(SF_RTF, stream);
  } else {
    m_richEdit.SetWindowText(m_strText);
  }
  m_richEdit.SetEventMask(ENM_REQUESTRESIZE);

  // The narrowest width at which the text takes no more lines than at half the screen's width.
  auto trial = [this](int width) {
    m_richEdit.SetWindowPos(nullptr, 0, 0, width, 1, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT format = {0, 0, width, 1};
    m_richEdit.SetRect(&format);
    m_reported = CSize(0, 0);
    m_richEdit.RequestResize();
    return m_reported.cy;
  };
  int low = 0, high = ::GetSystemMetrics(SM_CXFULLSCREEN);
  const int reference = trial((low + high) / 2);
  high = (low + high) / 2;
  while (low < high) {
    const int middle = (low + high) / 2;
    if (trial(middle) > reference) low = middle + 1;
    else high = middle;
  }
  trial(low);
  m_textSize = CSize(low, m_reported.cy);

  KvxMsgLayoutIn in = {};
  std::copy(std::begin(m_layout), std::end(m_layout), in.values);
  in.dlu1000 = m_dlu1000;
  const CSize label = ButtonTextSize(m_hWnd, font, m_buttons);
  m_buttonSize.cx = std::max(KvxDluX(in, m_layout[9]), static_cast<int>(label.cx)) + 2 * KvxDluX(in, m_layout[6]);
  m_buttonSize.cy = label.cy + 2 * KvxDluY(in, m_layout[7]);
  in.text = m_textSize;
  in.icon = m_icon ? m_iconSize : CSize(0, 0);
  in.button = m_buttonSize;
  in.buttons = static_cast<int>(m_buttons.size());
  const KvxMsgLayoutOut layout = KvxMsgLayout(in);

  m_richEdit.MoveWindow(&layout.text, FALSE);
  if (m_icon) {
    CreateIconControl(*this, m_iconCtrl, m_icon, m_iconSize);
    m_iconCtrl.MoveWindow(&layout.icon, FALSE);
  }
  CreateButtons(*this, m_buttons, layout, font);
  return FinishDialog(*this, layout, m_cancelId, m_defaultId);
}

BOOL CKvxMessageDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (reinterpret_cast<HWND>(lParam) == m_richEdit.m_hWnd && lParam) return CDialog::OnCommand(wParam, lParam);
  EndByCommand(*this, m_buttons, m_cancelId, m_defaultId, wParam, lParam);
  return TRUE;
}
