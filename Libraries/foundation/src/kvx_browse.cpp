// The browse tool bar and the browse edit.
#include "KvxBrowse.h"

#include <vector>

#include "Kvx30Resources.h"
#include "KvxDialogs.h"
#include "KvxFunctions.h"
#include "KvxResourceGuard.h"
#include "TvoUtil.h"

namespace {

void TellParent(CWnd* field) {
  if (HWND parent = ::GetParent(field->m_hWnd))
    ::SendMessageA(parent, WM_COMMAND, KVX_BROWSE_NOTIFICATION, reinterpret_cast<LPARAM>(field->m_hWnd));
}

}  // namespace

CKvxBrowseTools::CKvxBrowseTools(BOOL withToolBar, int position)
    : m_nToolBarId(withToolBar ? IDR_KVX_BROWSE_BAR : -1), m_nPosition(position), m_bButton(), m_bFlush(FALSE),
      m_strFileName("*.*"), m_dwFlags(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT),
      m_strFilter(KvxLibraryString(IDS_KVX_ALL_FILES_FILTER)), m_pDialogParent(nullptr) {}

void CKvxBrowseTools::CreateToolBar(CWnd* field, CWnd* parent) {
  if (m_nToolBarId == -1 || !parent) return;
  CKvxResourceGuard guard;
  if (!m_toolBar.CreateEx(parent, TBSTYLE_FLAT, WS_CHILD | CBRS_TOOLTIPS, KVX_BROWSE_BAR_ID)) return;
  m_toolBar.LoadToolBar(static_cast<UINT>(m_nToolBarId));
  // The buttons' commands and notifications go to the field.
  m_toolBar.SetOwner(field);
  m_toolBar.SendMessage(TB_SETPARENT, reinterpret_cast<WPARAM>(field->m_hWnd));
  ApplyButtons();
  KvxPlaceToolBar(&m_toolBar, field, m_nPosition, m_bFlush);
}

void CKvxBrowseTools::ApplyButtons() {
  if (!m_toolBar.m_hWnd) return;
  const int count = static_cast<int>(m_toolBar.SendMessage(TB_BUTTONCOUNT));
  std::vector<TBBUTTON> kept;
  for (int i = 0; i < count && i < 3; ++i) {
    TBBUTTON button = {};
    if (m_bButton[i] && m_toolBar.SendMessage(TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button)))
      kept.push_back(button);
  }
  if (kept.empty()) {
    m_toolBar.ShowWindow(SW_HIDE);
    return;
  }
  while (m_toolBar.SendMessage(TB_BUTTONCOUNT) > 0) m_toolBar.SendMessage(TB_DELETEBUTTON, 0);
  for (TBBUTTON& button : kept) button.dwData = 0, button.iString = 0;
  m_toolBar.SendMessage(TB_ADDBUTTONSA, kept.size(), reinterpret_cast<LPARAM>(kept.data()));
  m_toolBar.ShowWindow(SW_SHOWNA);
}

void CKvxBrowseTools::RelayoutToolBar(CWnd* field) {
  if (!m_toolBar.m_hWnd || m_nToolBarId == -1) return;
  CKvxResourceGuard guard;
  m_toolBar.LoadToolBar(static_cast<UINT>(m_nToolBarId));
  ApplyButtons();
  KvxPlaceToolBar(&m_toolBar, field, m_nPosition, m_bFlush);
}

void CKvxBrowseTools::SetMode(CWnd* field, int button, BOOL flush) {
  m_bFlush = flush;
  for (int i = 0; i < 3; ++i) m_bButton[i] = i == button;
  RelayoutToolBar(field);
  if (button == 2) m_strTitle = KvxLibraryString(IDS_KVX_CHOOSE_FOLDER);
}

BOOL CKvxBrowseTools::BrowseFile(CWnd* field, BOOL open) {
  auto none = [](const CString& s) -> LPCSTR { return s.IsEmpty() ? nullptr : static_cast<LPCSTR>(s); };
  CKvxFileDialog dialog(open, none(m_strDefExt), none(m_strFileName), m_dwFlags, none(m_strFilter), m_pDialogParent);
  if (!m_strTitle.IsEmpty()) dialog.m_ofn.lpstrTitle = m_strTitle;
  if (dialog.DoModal() != IDOK) return FALSE;
  field->SetWindowText(dialog.GetPathName());
  TellParent(field);
  return TRUE;
}

BOOL CKvxBrowseTools::BrowseFolder(CWnd* field) {
  char folder[MAX_PATH] = {};
  field->GetWindowText(folder, MAX_PATH);
  if (!TvoBrowseForFolder(field->m_hWnd, folder, m_strTitle)) return FALSE;
  field->SetWindowText(folder);
  TellParent(field);
  return TRUE;
}

void CKvxBrowseTools::GetInfoTip(NMHDR* header) {
  if (header->code != TBN_GETINFOTIPA) return;
  auto* tip = reinterpret_cast<NMTBGETINFOTIPA*>(header);
  if (tip->iItem == 0 || !tip->pszText || tip->cchTextMax <= 0) return;
  CKvxResourceGuard guard;
  CString text;
  text.LoadString(static_cast<UINT>(tip->iItem));
  lstrcpynA(tip->pszText, text, tip->cchTextMax);
}

void CKvxBrowseTools::Enable(BOOL enable) {
  if (m_toolBar.m_hWnd) m_toolBar.EnableWindow(enable);
}

void CKvxBrowseTools::Destroy() {
  if (m_toolBar.m_hWnd) m_toolBar.DestroyWindow();
}

IMPLEMENT_DYNAMIC(CKvxBrowseEdit, CEdit)

BEGIN_MESSAGE_MAP_DATA(CKvxBrowseEdit, CEdit)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_ENABLE()
  ON_COMMAND(ID_KVX_BROWSE_OPEN, OnOpenFile)
  ON_COMMAND(ID_KVX_BROWSE_SAVE, OnSaveFile)
  ON_COMMAND(ID_KVX_BROWSE_FOLDER, OnBrowseFolder)
END_MESSAGE_MAP_DATA()

CKvxBrowseEdit::CKvxBrowseEdit(BOOL withToolBar, int position)
    : m_bCreated(FALSE), m_tools(withToolBar, position), m_bNoAutoComplete(FALSE) {}

CKvxBrowseEdit::~CKvxBrowseEdit() = default;

void CKvxBrowseEdit::PreSubclassWindow() {
  CEdit::PreSubclassWindow();
  if (m_bCreated) return;
  if (CWnd* parent = GetParent()) InitControl(parent);
}

int CKvxBrowseEdit::OnCreate(CREATESTRUCTA* cs) {
  if (Default() == -1) return -1;
  InitControl(CWnd::FromHandle(cs->hwndParent));
  return 0;
}

void CKvxBrowseEdit::OnDestroy() {
  m_tools.Destroy();
  Default();
}

void CKvxBrowseEdit::OnEnable(BOOL enable) {
  Default();
  m_tools.Enable(enable);
}

BOOL CKvxBrowseEdit::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  m_tools.GetInfoTip(reinterpret_cast<NMHDR*>(lParam));
  return CEdit::OnNotify(wParam, lParam, result);
}

void CKvxBrowseEdit::OnOpenFile() { m_tools.BrowseFile(this, TRUE); }
void CKvxBrowseEdit::OnSaveFile() { m_tools.BrowseFile(this, FALSE); }
void CKvxBrowseEdit::OnBrowseFolder() { m_tools.BrowseFolder(this); }
void CKvxBrowseEdit::SetOpenFileMode(BOOL flush) { m_tools.SetMode(this, 0, flush); }
void CKvxBrowseEdit::SetSaveFileMode(BOOL flush) { m_tools.SetMode(this, 1, flush); }
void CKvxBrowseEdit::SetFolderMode(BOOL flush) { m_tools.SetMode(this, 2, flush); }

void CKvxBrowseEdit::SetFileDialogParams(LPCSTR defaultExtension, LPCSTR fileName, DWORD flags, LPCSTR filter,
                                         CWnd* parent) {
  m_tools.m_strDefExt = defaultExtension;
  m_tools.m_strFileName = fileName;
  m_tools.m_dwFlags = flags;
  m_tools.m_strFilter = filter;
  m_tools.m_pDialogParent = parent;
}

void CKvxBrowseEdit::SetDialogTitle(LPCSTR title) { m_tools.m_strTitle = title; }

BOOL CKvxBrowseEdit::InitControl(CWnd* parent) {
  m_tools.CreateToolBar(this, parent);
  if (!m_bNoAutoComplete) TvoSHAutoComplete(m_hWnd, 0);  // the shell's default flags
  return TRUE;
}

void CKvxBrowseEdit::ApplyButtons() { m_tools.ApplyButtons(); }

void CKvxBrowseEdit::SetButton(int index, BOOL visible) {
  if (index >= 0 && index < 3) m_tools.m_bButton[index] = visible;
}

BOOL CKvxBrowseEdit::IsButtonShown(int index) const { return index >= 0 && index < 3 && m_tools.m_bButton[index]; }

void CKvxBrowseEdit::RelayoutToolBar() { m_tools.RelayoutToolBar(this); }

BOOL CKvxBrowseEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  m_bCreated = TRUE;
  return CEdit::Create(style, rect, parent, id);
}

void CKvxBrowseEdit::DisableAutoComplete() { m_bNoAutoComplete = TRUE; }
