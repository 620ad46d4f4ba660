// Property sheets and wizards.
#pragma once
#include "framework/fw_dialog.h"

#include <commctrl.h>
#include <prsht.h>
#include <vector>

class CPropertySheet;

// The id that a finished wizard's DoModal answers.
#ifndef ID_WIZFINISH
#define ID_WIZFINISH 0x3025
#define ID_WIZBACK 0x3023
#define ID_WIZNEXT 0x3024
#endif

class FW_API CPropertyPage : public CDialog {
  DECLARE_DYNAMIC(CPropertyPage)
 public:
  explicit CPropertyPage(UINT templateId, UINT captionId = 0);
  explicit CPropertyPage(LPCSTR templateName, UINT captionId = 0);
  ~CPropertyPage() override;

  void SetModified(BOOL changed = TRUE);
  CPropertySheet* GetSheet() const { return m_pSheet; }

  virtual BOOL OnSetActive();
  virtual BOOL OnKillActive();
  virtual BOOL OnApply();
  virtual void OnReset();
  virtual BOOL OnQueryCancel();
  // Wizard buttons: 0 goes on as usual, -1 stays, a page's template id goes to that page.
  virtual LRESULT OnWizardBack();
  virtual LRESULT OnWizardNext();
  // FALSE keeps the wizard open.
  virtual BOOL OnWizardFinish();
  void OnOK() override;
  void OnCancel() override;

  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  PROPSHEETPAGEA m_psp;
  CString m_strCaption;
  CPropertySheet* m_pSheet;

 protected:
  void CommonConstruct(LPCSTR templateName, UINT captionId);
};

class FW_API CPropertySheet : public CWnd {
  DECLARE_DYNAMIC(CPropertySheet)
 public:
  explicit CPropertySheet(UINT captionId = 0, CWnd* parent = nullptr, UINT selectPage = 0);
  explicit CPropertySheet(LPCSTR caption, CWnd* parent = nullptr, UINT selectPage = 0);
  ~CPropertySheet() override;

  void AddPage(CPropertyPage* page);
  void RemovePage(CPropertyPage* page);
  void RemovePage(int index);
  int GetPageCount() const { return static_cast<int>(m_pages.GetSize()); }
  CPropertyPage* GetPage(int index) const {
    return static_cast<CPropertyPage*>(m_pages.GetAt(index));
  }
  int GetPageIndex(CPropertyPage* page) const;
  CPropertyPage* GetActivePage() const;
  int GetActiveIndex() const;
  BOOL SetActivePage(int index);
  BOOL SetActivePage(CPropertyPage* page);
  void SetTitle(LPCSTR title, UINT style = 0);
  void SetWizardMode() { m_psh.dwFlags |= PSH_WIZARD; }
  BOOL IsWizard() const { return (m_psh.dwFlags & PSH_WIZARD) != 0; }
  void SetWizardButtons(DWORD flags);
  void SetFinishText(LPCSTR text);
  void PressButton(int button) { SendMessage(PSM_PRESSBUTTON, button, 0); }
  CWnd* GetTabControl() const { return FromHandle(PropSheet_GetTabControl(m_hWnd)); }
  void EndDialog(int result);

  // IDOK, IDCANCEL, or for a wizard ID_WIZFINISH.
  virtual INT_PTR DoModal();
  // Modeless.
  virtual BOOL Create(CWnd* parent = nullptr, DWORD style = static_cast<DWORD>(-1),
                      DWORD exStyle = 0);
  virtual BOOL OnInitDialog();
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  PROPSHEETHEADERA m_psh;
  CWnd* m_pParentWnd;
  CString m_strCaption;

 protected:
  void CommonConstruct(CWnd* parent, UINT selectPage);
  void BuildHeader(std::vector<PROPSHEETPAGEA>& pages);
  static int CALLBACK SheetCallback(HWND wnd, UINT message, LPARAM lParam);
  friend class CPropertyPage;

  CPtrArray m_pages;
  BOOL m_bModeless;
  DECLARE_MESSAGE_MAP()
};
