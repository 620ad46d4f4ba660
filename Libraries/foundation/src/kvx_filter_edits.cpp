// The bit, hex and numeric edit controls.
#include <cstdlib>

#include "Kvx30Resources.h"
#include "KvxFilterEdits.h"
#include "KvxResourceGuard.h"

namespace {

// The shape of all four validations: while saving, a length that is no multiple of the unit
// shows the message and fails the exchange (the focus goes back to the field).
void RequireWholeUnits(CDataExchange* dx, const CString& text, int unit, UINT messageId) {
  if (!dx->m_bSaveAndValidate || text.GetLength() % unit == 0) return;
  {
    CKvxResourceGuard guard;
    AfxMessageBox(messageId, MB_ICONWARNING);
  }
  dx->Fail();
}

}  // namespace

// CKvxBinaryEdit.

BEGIN_MESSAGE_MAP_DATA(CKvxBinaryEdit, CEdit)
  ON_WM_CHAR()
END_MESSAGE_MAP_DATA()

CKvxBinaryEdit::CKvxBinaryEdit() = default;
CKvxBinaryEdit::~CKvxBinaryEdit() = default;

void CKvxBinaryEdit::OnChar(UINT ch, UINT, UINT) {
  if (ch == '\b' || ch == '0' || ch == '1') Default();
}

void CKvxBinaryEdit::DDV_BinaryBytes(CDataExchange* dx, CString text) {
  RequireWholeUnits(dx, text, 8, IDS_KVX_BINARY_BYTES);
}

// CKvxHexEdit.

BEGIN_MESSAGE_MAP_DATA(CKvxHexEdit, CEdit)
  ON_WM_CHAR()
END_MESSAGE_MAP_DATA()

CKvxHexEdit::CKvxHexEdit() = default;
CKvxHexEdit::~CKvxHexEdit() = default;

void CKvxHexEdit::PreSubclassWindow() {
  ModifyStyle(0, ES_UPPERCASE);
  CEdit::PreSubclassWindow();
}

BOOL CKvxHexEdit::PreCreateWindow(CREATESTRUCTA& cs) {
  const BOOL ok = CEdit::PreCreateWindow(cs);
  cs.style |= ES_UPPERCASE;
  return ok;
}

void CKvxHexEdit::OnChar(UINT ch, UINT, UINT) {
  const MSG& m = AfxGetThreadState()->m_lastSentMsg;
  const auto upper = static_cast<UINT>(reinterpret_cast<UINT_PTR>(::CharUpperA(reinterpret_cast<LPSTR>(
      static_cast<UINT_PTR>(ch & 0xFF)))));
  if (upper == '\b' || (upper >= '0' && upper <= '9') || (upper >= 'A' && upper <= 'F'))
    DefWindowProc(WM_CHAR, upper, m.lParam);
}

void CKvxHexEdit::DDV_HexBytes(CDataExchange* dx, CString text) { RequireWholeUnits(dx, text, 2, IDS_KVX_HEX_BYTES); }
void CKvxHexEdit::DDV_HexWords(CDataExchange* dx, CString text) { RequireWholeUnits(dx, text, 4, IDS_KVX_HEX_WORDS); }
void CKvxHexEdit::DDV_HexDWords(CDataExchange* dx, CString text) {
  RequireWholeUnits(dx, text, 8, IDS_KVX_HEX_DWORDS);
}

// CKvxNumEdit.

BEGIN_MESSAGE_MAP_DATA(CKvxNumEdit, CEdit)
  ON_WM_KILLFOCUS()
  ON_MESSAGE(WM_SETTEXT, OnSetText)
END_MESSAGE_MAP_DATA()

CKvxNumEdit::CKvxNumEdit(int minimum, int maximum, LPCSTR format, int lengthBound)
    : m_hUpDown(nullptr), m_nMin(minimum), m_nMax(maximum), m_nLengthBound(lengthBound), m_strFormat(format) {}

CKvxNumEdit::~CKvxNumEdit() = default;

LRESULT CKvxNumEdit::OnSetText(WPARAM, LPARAM lParam) {
  const auto* text = reinterpret_cast<LPCSTR>(lParam);
  m_strLast.Format(m_strFormat, text ? std::atoi(text) : 0);
  return DefWindowProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(m_strLast)));
}

void CKvxNumEdit::OnKillFocus(CWnd*) {
  Default();
  char text[20] = {};
  GetWindowText(text, sizeof text);
  const int value = std::atoi(text);
  char number[16];
  if (value < m_nMin) {
    wsprintfA(number, "%d", m_nMin);
    SetWindowText(number);
  } else if (value > m_nMax) {
    wsprintfA(number, "%d", m_nMax);
    SetWindowText(number);
  }
  if (m_strLast.GetLength() > m_nLengthBound) {
    wsprintfA(number, "%d", value);
    SetWindowText(number);
  }
}

void CKvxNumEdit::AttachUpDown(HWND dialog, int id) {
  m_hUpDown = ::GetDlgItem(dialog, id);
  if (!m_hUpDown) return;
  ::SendMessageA(m_hUpDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(m_hWnd), 0);
  ::SendMessageA(m_hUpDown, UDM_SETRANGE, 0, MAKELPARAM(m_nMax, m_nMin));
}

void CKvxNumEdit::SetUpDownPos(int position) {
  ::SendMessageA(m_hUpDown, UDM_SETPOS, 0, MAKELPARAM(position, 0));
}

LRESULT CKvxNumEdit::GetUpDownPos() { return ::SendMessageA(m_hUpDown, UDM_GETPOS, 0, 0); }
