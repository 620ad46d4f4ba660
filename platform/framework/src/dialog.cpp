// CDialog and the data exchange functions.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "framework/fw_dialog.h"
#include "framework/fw_except.h"
#include "framework/fw_thread.h"
#include "fw_strings.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog()
    : m_lpszTemplateName(nullptr), m_nIDHelp(0), m_lpDialogTemplate(nullptr), m_pParentWnd(nullptr) {}

CDialog::CDialog(UINT templateId, CWnd* parent) : CDialog() {
  m_lpszTemplateName = MAKEINTRESOURCEA(templateId);
  m_nIDHelp = templateId;
  m_pParentWnd = parent;
}

CDialog::CDialog(LPCSTR templateName, CWnd* parent) : CDialog() {
  m_lpszTemplateName = templateName;
  m_pParentWnd = parent;
}

CDialog::~CDialog() {
  if (m_hWnd) DestroyWindow();
}

INT_PTR CALLBACK AfxDlgProc(HWND, UINT message, WPARAM, LPARAM) {
  // Everything reaches the object before the dialog manager; WM_INITDIALOG too.
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

LPCDLGTEMPLATEA CDialog::LoadTemplate(HINSTANCE* module) const {
  if (m_lpDialogTemplate) {
    *module = AfxGetInstanceHandle();
    return m_lpDialogTemplate;
  }
  if (!m_lpszTemplateName) return nullptr;
  *module = AfxFindResourceHandle(m_lpszTemplateName, reinterpret_cast<LPCSTR>(RT_DIALOG));
  HRSRC found = ::FindResourceA(*module, m_lpszTemplateName, reinterpret_cast<LPCSTR>(RT_DIALOG));
  if (!found) return nullptr;
  HGLOBAL loaded = ::LoadResource(*module, found);
  return loaded ? static_cast<LPCDLGTEMPLATEA>(::LockResource(loaded)) : nullptr;
}

namespace {

HWND ParentOf(CWnd* parent) {
  if (parent) return parent->m_hWnd;
  HWND active = ::GetActiveWindow();
  if (active) return ::GetLastActivePopup(active);
  CWnd* main = AfxGetMainWnd();
  return main ? main->m_hWnd : nullptr;
}

}  // namespace

INT_PTR CDialog::DoModal() {
  HINSTANCE module = nullptr;
  LPCDLGTEMPLATEA dialogTemplate = LoadTemplate(&module);
  if (!dialogTemplate) return -1;
  HWND parent = ParentOf(m_pParentWnd);
  // The owner is disabled while the dialog runs (the dialog manager does it) and activated again.
  AfxHookWindowCreate(this);
  ++AfxGetThreadState()->m_nModalDepth;
  const INT_PTR result =
      ::DialogBoxIndirectParamA(module, dialogTemplate, parent, &AfxDlgProc, reinterpret_cast<LPARAM>(this));
  --AfxGetThreadState()->m_nModalDepth;
  AfxUnhookWindowCreate();
  if (m_hWnd) Detach();  // a dialog ended without its WM_NCDESTROY reaching the object
  if (parent && ::IsWindow(parent)) ::SetActiveWindow(parent);
  return result;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) { return Create(MAKEINTRESOURCEA(templateId), parent); }

BOOL CDialog::Create(LPCSTR templateName, CWnd* parent) {
  m_lpszTemplateName = templateName;
  m_pParentWnd = parent;
  HINSTANCE module = nullptr;
  LPCDLGTEMPLATEA dialogTemplate = LoadTemplate(&module);
  if (!dialogTemplate) return FALSE;
  AfxHookWindowCreate(this);
  HWND wnd = ::CreateDialogIndirectParamA(module, dialogTemplate, ParentOf(parent), &AfxDlgProc,
                                          reinterpret_cast<LPARAM>(this));
  AfxUnhookWindowCreate();
  return wnd != nullptr;
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATEA dialogTemplate, CWnd* parent) {
  m_lpDialogTemplate = dialogTemplate;
  m_pParentWnd = parent;
  AfxHookWindowCreate(this);
  HWND wnd = ::CreateDialogIndirectParamA(AfxGetInstanceHandle(), dialogTemplate, ParentOf(parent),
                                          &AfxDlgProc, reinterpret_cast<LPARAM>(this));
  AfxUnhookWindowCreate();
  return wnd != nullptr;
}

BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATEA dialogTemplate, CWnd* parent) {
  m_lpDialogTemplate = dialogTemplate;
  m_pParentWnd = parent;
  return TRUE;
}

HWND CDialog::PreModal() {
  AfxUnhookWindowCreate();
  return ParentOf(m_pParentWnd);
}

void CDialog::PostModal() {
  AfxUnhookWindowCreate();
  if (m_hWnd) Detach();
}

void CDialog::EndDialog(int result) {
  if (m_hWnd) ::EndDialog(m_hWnd, result);
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    LRESULT result = 0;
    if (OnWndMsg(message, wParam, lParam, &result)) return result;
    return OnInitDialog();
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CDialog::OnInitDialog() {
  // The controls get the members' values.
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* msg) {
  // Modeless dialogs take their keys (Tab, Enter, Escape) here.
  if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && m_hWnd &&
      (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd)))
    return ::IsDialogMessageA(m_hWnd, msg);
  return FALSE;
}

void CDialog::GotoDlgCtrl(CWnd* control) {
  if (control) ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control->m_hWnd), TRUE);
}

// Data exchange.

CDataExchange::CDataExchange(CWnd* dialog, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog), m_hWndLastControl(nullptr),
      m_bEditLastControl(FALSE) {}

HWND CDataExchange::PrepareCtrl(int id) {
  HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
  m_hWndLastControl = control;
  m_bEditLastControl = FALSE;
  return control;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
  HWND control = PrepareCtrl(id);
  m_bEditLastControl = TRUE;
  return control;
}

void CDataExchange::Fail() {
  if (!m_bSaveAndValidate) AfxThrowUserException();
  if (m_hWndLastControl) {
    ::SetFocus(m_hWndLastControl);
    if (m_bEditLastControl) ::SendMessageA(m_hWndLastControl, EM_SETSEL, 0, -1);
  }
  AfxThrowUserException();
}

namespace {

CString ControlText(HWND control) {
  CString text;
  const int n = ::GetWindowTextLengthA(control);
  ::GetWindowTextA(control, text.GetBufferSetLength(n), n + 1);
  text.ReleaseBuffer();
  return text;
}

void Prompt(CDataExchange* dx, UINT id, LPCSTR insert1 = nullptr, LPCSTR insert2 = nullptr) {
  CString text;
  AfxFormatString2(text, id, insert1, insert2);
  AfxMessageBox(text, MB_ICONEXCLAMATION);
  dx->Fail();
}

// A signed or unsigned whole number with nothing behind it but blanks.
bool ParseWhole(const CString& text, bool isSigned, long long minValue, long long maxValue,
                long long& out) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  if (!isSigned && *p == '-') return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(p, &end, 10);
  if (end == p || errno == ERANGE) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end) return false;
  if (v < minValue || v > maxValue) return false;
  out = v;
  return true;
}

template <class T>
void TextNumber(CDataExchange* dx, int id, T& value, bool isSigned, long long minValue,
                long long maxValue) {
  HWND control = dx->PrepareEditCtrl(id);
  if (!dx->m_bSaveAndValidate) {
    char buffer[32];
    if (isSigned) std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value));
    else std::snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(value));
    ::SetWindowTextA(control, buffer);
    return;
  }
  long long parsed = 0;
  if (!ParseWhole(ControlText(control), isSigned, minValue, maxValue, parsed))
    Prompt(dx, isSigned ? FW_IDP_PARSE_INT : FW_IDP_PARSE_UINT);
  value = static_cast<T>(parsed);
}

}  // namespace

void DDX_Text(CDataExchange* dx, int id, CString& value) {
  HWND control = dx->PrepareEditCtrl(id);
  if (dx->m_bSaveAndValidate) value = ControlText(control);
  else ::SetWindowTextA(control, value);
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
  TextNumber(dx, id, value, true, INT32_MIN, INT32_MAX);
}
void DDX_Text(CDataExchange* dx, int id, UINT& value) {
  TextNumber(dx, id, value, false, 0, UINT32_MAX);
}
void DDX_Text(CDataExchange* dx, int id, long& value) {
  TextNumber(dx, id, value, true, INT32_MIN, INT32_MAX);
}
void DDX_Text(CDataExchange* dx, int id, DWORD& value) {
  TextNumber(dx, id, value, false, 0, UINT32_MAX);
}

void DDX_Text(CDataExchange* dx, int id, double& value) {
  HWND control = dx->PrepareEditCtrl(id);
  if (!dx->m_bSaveAndValidate) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    ::SetWindowTextA(control, buffer);
    return;
  }
  const CString text = ControlText(control);
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  if (end == static_cast<LPCSTR>(text) || (end && *end)) Prompt(dx, FW_IDP_PARSE_REAL);
  value = v;
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
  HWND control = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) value = static_cast<int>(::SendMessageA(control, BM_GETCHECK, 0, 0));
  else ::SendMessageA(control, BM_SETCHECK, value, 0);
}

void DDX_Radio(CDataExchange* dx, int id, int& value) {
  // The group begins at the control with the id; its radio buttons count from 0.
  HWND control = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) value = -1;
  int index = 0;
  HWND dialog = dx->m_pDlgWnd->m_hWnd;
  do {
    if (::SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
      if (dx->m_bSaveAndValidate) {
        if (::SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
      } else {
        ::SendMessageA(control, BM_SETCHECK, index == value, 0);
      }
      ++index;
    }
    control = ::GetWindow(control, GW_HWNDNEXT);
  } while (control && ::GetParent(control) == dialog && !(::GetWindowLongA(control, GWL_STYLE) & WS_GROUP));
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
  HWND control = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) index = static_cast<int>(::SendMessageA(control, CB_GETCURSEL, 0, 0));
  else ::SendMessageA(control, CB_SETCURSEL, index, 0);
}

void DDX_CBString(CDataExchange* dx, int id, CString& value) {
  HWND control = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) {
    value = ControlText(control);
  } else if (::SendMessageA(control, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(static_cast<LPCSTR>(value))) == CB_ERR) {
    ::SetWindowTextA(control, value);
  }
}

void DDX_CBStringExact(CDataExchange* dx, int id, CString& value) {
  HWND control = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) {
    value = ControlText(control);
    return;
  }
  const LRESULT i = ::SendMessageA(control, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                   reinterpret_cast<LPARAM>(static_cast<LPCSTR>(value)));
  if (i == CB_ERR) ::SetWindowTextA(control, value);
  else ::SendMessageA(control, CB_SETCURSEL, i, 0);
}

void DDX_LBIndex(CDataExchange* dx, int id, int& index) {
  HWND control = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) index = static_cast<int>(::SendMessageA(control, LB_GETCURSEL, 0, 0));
  else ::SendMessageA(control, LB_SETCURSEL, index, 0);
}

void DDX_LBString(CDataExchange* dx, int id, CString& value) {
  HWND control = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) {
    const LRESULT i = ::SendMessageA(control, LB_GETCURSEL, 0, 0);
    value.Empty();
    if (i != LB_ERR) {
      const LRESULT n = ::SendMessageA(control, LB_GETTEXTLEN, i, 0);
      ::SendMessageA(control, LB_GETTEXT, i, reinterpret_cast<LPARAM>(value.GetBufferSetLength(static_cast<int>(n))));
      value.ReleaseBuffer();
    }
  } else {
    ::SendMessageA(control, LB_SELECTSTRING, static_cast<WPARAM>(-1),
                   reinterpret_cast<LPARAM>(static_cast<LPCSTR>(value)));
  }
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  if (control.m_hWnd) return;
  HWND wnd = dx->PrepareCtrl(id);
  if (!wnd || !control.SubclassWindow(wnd)) AfxThrowNotSupportedException();
}

void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars) {
  if (!dx->m_bSaveAndValidate) {
    if (dx->m_hWndLastControl) ::SendMessageA(dx->m_hWndLastControl, EM_LIMITTEXT, maxChars, 0);
    return;
  }
  if (value.GetLength() > maxChars) {
    char count[16];
    std::snprintf(count, sizeof count, "%d", maxChars);
    Prompt(dx, FW_IDP_PARSE_STRING_SIZE, count);
  }
}

namespace {

void MinMax(CDataExchange* dx, long long value, long long minValue, long long maxValue) {
  if (!dx->m_bSaveAndValidate || (value >= minValue && value <= maxValue)) return;
  char low[24], high[24];
  std::snprintf(low, sizeof low, "%lld", minValue);
  std::snprintf(high, sizeof high, "%lld", maxValue);
  Prompt(dx, FW_IDP_PARSE_INT_RANGE, low, high);
}

}  // namespace

void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue) {
  MinMax(dx, value, minValue, maxValue);
}
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minValue, UINT maxValue) {
  MinMax(dx, value, minValue, maxValue);
}
void DDV_MinMaxLong(CDataExchange* dx, long value, long minValue, long maxValue) {
  MinMax(dx, value, minValue, maxValue);
}
void DDV_MinMaxDWord(CDataExchange* dx, DWORD value, DWORD minValue, DWORD maxValue) {
  MinMax(dx, value, minValue, maxValue);
}
