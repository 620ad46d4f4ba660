// Property sheets, pages and wizards over the common property sheet.
#include <vector>

#include "framework/fw_propsheet.h"

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

namespace {

// The page's window is given to its object on WM_INITDIALOG (the sheet creates the pages).
INT_PTR CALLBACK PageDlgProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_INITDIALOG) return FALSE;
  auto* psp = reinterpret_cast<PROPSHEETPAGEA*>(lParam);
  auto* page = reinterpret_cast<CPropertyPage*>(psp->lParam);
  if (!CWnd::FromHandlePermanent(wnd)) page->SubclassWindow(wnd);
  return page->WindowProc(WM_INITDIALOG, wParam, lParam);
}

}  // namespace

CPropertyPage::CPropertyPage(UINT templateId, UINT captionId) : CDialog(templateId) {
  CommonConstruct(MAKEINTRESOURCEA(templateId), captionId);
}

CPropertyPage::CPropertyPage(LPCSTR templateName, UINT captionId) : CDialog(templateName) {
  CommonConstruct(templateName, captionId);
}

void CPropertyPage::CommonConstruct(LPCSTR templateName, UINT captionId) {
  m_psp = {};
  m_psp.dwSize = sizeof m_psp;
  m_psp.dwFlags = PSP_DEFAULT;
  m_psp.pszTemplate = templateName;
  m_psp.pfnDlgProc = &PageDlgProc;
  m_psp.lParam = reinterpret_cast<LPARAM>(this);
  m_pSheet = nullptr;
  if (captionId) {
    m_strCaption.LoadString(captionId);
    m_psp.dwFlags |= PSP_USETITLE;
  }
}

CPropertyPage::~CPropertyPage() = default;

void CPropertyPage::SetModified(BOOL changed) {
  if (!m_hWnd || !m_pSheet || !m_pSheet->m_hWnd) return;
  m_pSheet->SendMessage(changed ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(m_hWnd));
}

BOOL CPropertyPage::OnSetActive() { return TRUE; }

BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

BOOL CPropertyPage::OnApply() {
  OnOK();
  return TRUE;
}

void CPropertyPage::OnReset() { OnCancel(); }
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}
BOOL CPropertyPage::OnQueryCancel() { return TRUE; }
LRESULT CPropertyPage::OnWizardBack() { return 0; }
LRESULT CPropertyPage::OnWizardNext() { return 0; }
BOOL CPropertyPage::OnWizardFinish() { return TRUE; }

BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  CPropertySheet* sheet = m_pSheet;
  const bool fromSheet = sheet && hdr->hwndFrom == sheet->m_hWnd;
  if (!fromSheet) return CDialog::OnNotify(wParam, lParam, result);
  LRESULT r = 0;
  switch (hdr->code) {
    case PSN_SETACTIVE:
      r = OnSetActive() ? 0 : -1;
      break;
    case PSN_KILLACTIVE:
      r = OnKillActive() ? FALSE : TRUE;  // TRUE keeps the page
      break;
    case PSN_APPLY:
      r = OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE;
      if (r == PSNRET_NOERROR && reinterpret_cast<PSHNOTIFY*>(lParam)->lParam)
        sheet->m_nModalResult = IDOK;
      break;
    case PSN_RESET:
      OnReset();
      break;
    case PSN_QUERYCANCEL:
      r = OnQueryCancel() ? FALSE : TRUE;
      break;
    case PSN_WIZBACK:
    case PSN_WIZNEXT: {
      const LRESULT go = hdr->code == PSN_WIZNEXT ? OnWizardNext() : OnWizardBack();
      r = go;
      if (go != 0 && go != -1) {
        // The page with that template: the sheet goes there itself.
        for (int i = 0; i < sheet->GetPageCount(); ++i) {
          if (sheet->GetPage(i)->m_psp.pszTemplate == MAKEINTRESOURCEA(go)) {
            sheet->SendMessage(PSM_SETCURSEL, i, 0);
            break;
          }
        }
        r = -1;
      }
      break;
    }
    case PSN_WIZFINISH:
      if (OnWizardFinish()) {
        sheet->m_nModalResult = ID_WIZFINISH;
        r = FALSE;
      } else {
        r = TRUE;  // stays open
      }
      break;
    default:
      return CDialog::OnNotify(wParam, lParam, result);
  }
  ::SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, r);
  *result = r;
  return TRUE;
}

// The sheet.

namespace {
thread_local CPropertySheet* t_sheetInit = nullptr;
}

BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
END_MESSAGE_MAP()

CPropertySheet::CPropertySheet(UINT captionId, CWnd* parent, UINT selectPage) {
  CommonConstruct(parent, selectPage);
  if (captionId) m_strCaption.LoadString(captionId);
}

CPropertySheet::CPropertySheet(LPCSTR caption, CWnd* parent, UINT selectPage) {
  CommonConstruct(parent, selectPage);
  m_strCaption = caption;
}

void CPropertySheet::CommonConstruct(CWnd* parent, UINT selectPage) {
  m_psh = {};
  m_psh.dwSize = sizeof m_psh;
  m_psh.dwFlags = PSH_PROPSHEETPAGE | PSH_USECALLBACK;
  m_psh.nStartPage = selectPage;
  m_psh.pfnCallback = &SheetCallback;
  m_pParentWnd = parent;
  m_bModeless = FALSE;
}

CPropertySheet::~CPropertySheet() {
  if (m_hWnd && m_bModeless) DestroyWindow();
}

void CPropertySheet::AddPage(CPropertyPage* page) {
  page->m_pSheet = this;
  m_pages.Add(page);
  if (m_hWnd) {
    std::vector<PROPSHEETPAGEA> one(1, page->m_psp);
    if (!page->m_strCaption.IsEmpty()) one[0].pszTitle = page->m_strCaption;
    HINSTANCE module = AfxFindResourceHandle(one[0].pszTemplate, reinterpret_cast<LPCSTR>(RT_DIALOG));
    one[0].hInstance = module;
    HPROPSHEETPAGE h = ::CreatePropertySheetPageA(&one[0]);
    if (h) SendMessage(PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(h));
  }
}

void CPropertySheet::RemovePage(CPropertyPage* page) { RemovePage(GetPageIndex(page)); }

void CPropertySheet::RemovePage(int index) {
  if (index < 0 || index >= GetPageCount()) return;
  if (m_hWnd) SendMessage(PSM_REMOVEPAGE, index, 0);
  m_pages.RemoveAt(index);
}

int CPropertySheet::GetPageIndex(CPropertyPage* page) const {
  for (int i = 0; i < GetPageCount(); ++i)
    if (GetPage(i) == page) return i;
  return -1;
}

CPropertyPage* CPropertySheet::GetActivePage() const {
  const int i = GetActiveIndex();
  return i >= 0 && i < GetPageCount() ? GetPage(i) : nullptr;
}

int CPropertySheet::GetActiveIndex() const {
  if (!m_hWnd) return static_cast<int>(m_psh.nStartPage);
  HWND tab = PropSheet_GetTabControl(m_hWnd);
  return tab ? TabCtrl_GetCurSel(tab) : -1;
}

BOOL CPropertySheet::SetActivePage(int index) {
  if (!m_hWnd) {
    m_psh.nStartPage = index;
    return TRUE;
  }
  return static_cast<BOOL>(SendMessage(PSM_SETCURSEL, index, 0));
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }

void CPropertySheet::SetTitle(LPCSTR title, UINT style) {
  m_strCaption = title;
  m_psh.dwFlags = (m_psh.dwFlags & ~PSH_PROPTITLE) | (style & PSH_PROPTITLE);
  if (m_hWnd) SendMessage(PSM_SETTITLEA, style, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(m_strCaption)));
}

void CPropertySheet::SetWizardButtons(DWORD flags) {
  if (m_hWnd) ::PostMessageA(m_hWnd, PSM_SETWIZBUTTONS, 0, flags);
}

void CPropertySheet::SetFinishText(LPCSTR text) {
  if (m_hWnd) SendMessage(PSM_SETFINISHTEXTA, 0, reinterpret_cast<LPARAM>(text));
}

void CPropertySheet::EndDialog(int result) {
  m_nModalResult = result;
  if (m_hWnd) PostMessage(WM_COMMAND, IDCANCEL, 0);
}

void CPropertySheet::BuildHeader(std::vector<PROPSHEETPAGEA>& pages) {
  pages.clear();
  for (int i = 0; i < GetPageCount(); ++i) {
    CPropertyPage* page = GetPage(i);
    page->m_pSheet = this;
    PROPSHEETPAGEA psp = page->m_psp;
    psp.hInstance = AfxFindResourceHandle(psp.pszTemplate, reinterpret_cast<LPCSTR>(RT_DIALOG));
    if (!page->m_strCaption.IsEmpty()) {
      psp.pszTitle = page->m_strCaption;
      psp.dwFlags |= PSP_USETITLE;
    }
    pages.push_back(psp);
  }
  m_psh.hInstance = AfxGetResourceHandle();
  m_psh.pszCaption = m_strCaption;
  m_psh.nPages = static_cast<UINT>(pages.size());
  m_psh.ppsp = pages.data();
  m_psh.hwndParent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  if (!m_psh.hwndParent) {
    HWND active = ::GetActiveWindow();
    m_psh.hwndParent = active ? ::GetLastActivePopup(active) : nullptr;
  }
}

int CALLBACK CPropertySheet::SheetCallback(HWND wnd, UINT message, LPARAM) {
  if (message == PSCB_INITIALIZED && t_sheetInit) {
    CPropertySheet* sheet = t_sheetInit;
    t_sheetInit = nullptr;
    sheet->SubclassWindow(wnd);
    sheet->OnInitDialog();
  }
  return 0;
}

BOOL CPropertySheet::OnInitDialog() { return TRUE; }

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
  return CWnd::OnCommand(wParam, lParam);
}

INT_PTR CPropertySheet::DoModal() {
  std::vector<PROPSHEETPAGEA> pages;
  BuildHeader(pages);
  m_psh.dwFlags &= ~PSH_MODELESS;
  m_nModalResult = IDCANCEL;
  m_bModeless = FALSE;
  t_sheetInit = this;
  ++AfxGetThreadState()->m_nModalDepth;
  const INT_PTR r = ::PropertySheetA(&m_psh);
  --AfxGetThreadState()->m_nModalDepth;
  t_sheetInit = nullptr;
  if (m_hWnd) Detach();
  HWND parent = m_psh.hwndParent;
  if (parent && ::IsWindow(parent)) ::SetActiveWindow(parent);
  if (r < 0) return -1;
  return m_nModalResult;
}

BOOL CPropertySheet::Create(CWnd* parent, DWORD style, DWORD exStyle) {
  (void)style;
  (void)exStyle;
  m_pParentWnd = parent;
  std::vector<PROPSHEETPAGEA> pages;
  BuildHeader(pages);
  m_psh.dwFlags |= PSH_MODELESS;
  m_bModeless = TRUE;
  t_sheetInit = this;
  const INT_PTR r = ::PropertySheetA(&m_psh);
  t_sheetInit = nullptr;
  return r > 0 && m_hWnd != nullptr;
}
