// CDialog with data exchange (DDX_) and validation (DDV_).
#pragma once
#include "framework/fw_wnd.h"

class FW_API CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate);
  // The control with the id, remembered as the one to return to when validation fails.
  HWND PrepareCtrl(int id);
  HWND PrepareEditCtrl(int id);
  // Validation failed: focus (and selection) go back to the last prepared control and the
  // exchange ends with a CUserException.
  [[noreturn]] void Fail();

  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  HWND m_hWndLastControl;
  BOOL m_bEditLastControl;
};

class FW_API CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
 public:
  CDialog();
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  explicit CDialog(LPCSTR templateName, CWnd* parent = nullptr);
  ~CDialog() override;

  // The template is looked for with AfxFindResourceHandle when the dialog is shown.
  virtual INT_PTR DoModal();
  // Modeless.
  BOOL Create(UINT templateId, CWnd* parent = nullptr);
  BOOL Create(LPCSTR templateName, CWnd* parent = nullptr);
  BOOL CreateIndirect(LPCDLGTEMPLATEA dialogTemplate, CWnd* parent = nullptr);
  BOOL InitModalIndirect(LPCDLGTEMPLATEA dialogTemplate, CWnd* parent = nullptr);
  void EndDialog(int result);
  // The modal state around a dialog the system runs itself: PreModal ends a pending creation
  // hook and answers the owner; PostModal lets go of the window.
  HWND PreModal();
  void PostModal();

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  virtual void OnSetFont(CFont*) {}

  void NextDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
  void PrevDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
  void GotoDlgCtrl(CWnd* control);
  void SetDefID(UINT id) { ::SendMessageA(m_hWnd, DM_SETDEFID, id, 0); }
  DWORD GetDefID() const { return static_cast<DWORD>(::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0)); }
  void MapDialogRect(LPRECT rect) const { ::MapDialogRect(m_hWnd, rect); }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;

  LPCSTR m_lpszTemplateName;
  UINT m_nIDHelp;
  LPCDLGTEMPLATEA m_lpDialogTemplate;
  CWnd* m_pParentWnd;

 protected:
  // The template: from the resources unless given directly.
  LPCDLGTEMPLATEA LoadTemplate(HINSTANCE* module) const;
  DECLARE_MESSAGE_MAP()
};

// The dialog procedure behind every framework dialog.
FW_API INT_PTR CALLBACK AfxDlgProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);

// Data exchange between controls and members. On saving, a text that is no number fails with
// a message; the DDV_ functions check a saved value and fail with a message.
FW_API void DDX_Text(CDataExchange* dx, int id, CString& value);
FW_API void DDX_Text(CDataExchange* dx, int id, int& value);
FW_API void DDX_Text(CDataExchange* dx, int id, UINT& value);
FW_API void DDX_Text(CDataExchange* dx, int id, long& value);
FW_API void DDX_Text(CDataExchange* dx, int id, DWORD& value);
FW_API void DDX_Text(CDataExchange* dx, int id, double& value);
FW_API void DDX_Check(CDataExchange* dx, int id, int& value);
FW_API void DDX_Radio(CDataExchange* dx, int id, int& value);
FW_API void DDX_CBIndex(CDataExchange* dx, int id, int& index);
FW_API void DDX_CBString(CDataExchange* dx, int id, CString& value);
FW_API void DDX_CBStringExact(CDataExchange* dx, int id, CString& value);
FW_API void DDX_LBIndex(CDataExchange* dx, int id, int& index);
FW_API void DDX_LBString(CDataExchange* dx, int id, CString& value);
FW_API void DDX_Control(CDataExchange* dx, int id, CWnd& control);
FW_API void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars);
FW_API void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue);
FW_API void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minValue, UINT maxValue);
FW_API void DDV_MinMaxLong(CDataExchange* dx, long value, long minValue, long maxValue);
FW_API void DDV_MinMaxDWord(CDataExchange* dx, DWORD value, DWORD minValue, DWORD maxValue);
