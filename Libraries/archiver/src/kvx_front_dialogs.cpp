#include "KvxFrontDialogs.h"

#include <cstring>

#include "KvxDialogs.h"
#include "KvxFunctions.h"
#include "KvxPath.h"
#include "KvxResourceGuard.h"
#include "KvxTempFileList.h"
#include "TvoUtil.h"

BOOL KvxFrontHelpOnControl(CWnd* dialog, HELPINFO* info) {
  CKvxResourceGuard guard;
  KvxContextHelp(dialog, static_cast<UINT>(info->iCtrlId), FALSE);
  return TRUE;
}

void KvxFrontHelpMenuFor(CWnd* dialog, CWnd* window) {
  if (!window || window->m_hWnd == dialog->m_hWnd) return;
  CKvxResourceGuard guard;
  KvxContextHelp(dialog, static_cast<UINT>(::GetDlgCtrlID(window->m_hWnd)), TRUE);
}

BEGIN_MESSAGE_MAP(CKvxHelpDialog, CDialog)
  ON_WM_HELPINFO()
  ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

IMPLEMENT_DYNAMIC(CKvxHelpPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CKvxHelpPage, CPropertyPage)
  ON_WM_HELPINFO()
  ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

IMPLEMENT_DYNAMIC(CKvxSettingsSheet, CPropertySheet)

BEGIN_MESSAGE_MAP(CKvxSettingsSheet, CPropertySheet)
  ON_WM_HELPINFO()
  ON_WM_CONTEXTMENU()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CKvxSettingsSheet::CKvxSettingsSheet(UINT captionId, CWnd* parent, UINT startPage)
    : CPropertySheet(captionId, parent, startPage) {
  m_psh.dwFlags &= ~PSH_HASHELP;
}

void CKvxSettingsSheet::CheckStartPage() {
  if (static_cast<int>(m_psh.nStartPage) >= GetPageCount()) m_psh.nStartPage = 0;
}

BOOL CKvxSettingsSheet::OnInitDialog() {
  CPropertySheet::OnInitDialog();
  ModifyStyleEx(0, WS_EX_CONTEXTHELP);
  return TRUE;
}

void CKvxSettingsSheet::OnDestroy() {
  const int active = GetActiveIndex();
  RememberPage(active < 0 ? 0 : active);
  CPropertySheet::OnDestroy();
}

void KvxAddFolderFiles(CStringArray& names, LPCSTR folder, LPCSTR mask, const CString& prefix, BOOL subfolders,
                       BOOL archiveOnly) {
  auto joined = [&](LPCSTR name) { return prefix.IsEmpty() ? CString(name) : prefix + "\\" + name; };
  CKvxPath pattern(folder);
  pattern.Append(mask);
  WIN32_FIND_DATAA found;
  HANDLE find = ::FindFirstFileA(pattern, &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      if (archiveOnly && !(found.dwFileAttributes & FILE_ATTRIBUTE_ARCHIVE)) continue;
      names.Add(joined(found.cFileName));
    } while (::FindNextFileA(find, &found));
    ::FindClose(find);
  }
  if (!subfolders) return;
  CKvxPath all(folder);
  all.Append("*.*");
  find = ::FindFirstFileA(all, &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    if (std::strcmp(found.cFileName, ".") == 0 || std::strcmp(found.cFileName, "..") == 0) continue;
    CKvxPath below(folder);
    below.Append(found.cFileName);
    KvxAddFolderFiles(names, below, mask, joined(found.cFileName), subfolders, archiveOnly);
  } while (::FindNextFileA(find, &found));
  ::FindClose(find);
}

CString KvxSizeWithBytes(ULONGLONG bytes, BOOL decimalComma) {
  char size[64] = {}, grouped[64] = {};
  TvoFormatFileSize64(bytes, size, sizeof size, decimalComma);
  TvoFormatGroupedNumber64(bytes, grouped, sizeof grouped);
  CString text(size);
  text += " (";
  text += grouped;
  text += " Bytes)";
  return text;
}

int KvxFrontBox(UINT textId, UINT type) {
  CKvxResourceGuard guard;
  return AfxMessageBox(textId, type, 0);
}

void KvxShowComboName(CComboBox& combo, const CString& name) {
  const int found = combo.FindStringExact(-1, name);
  if (found != CB_ERR)
    combo.SetCurSel(found);
  else
    combo.SetWindowText(name);
}

void KvxFillList(CComboBox& list, UINT textId) {
  CString text;
  {
    CKvxResourceGuard guard;
    text.LoadString(textId);
  }
  list.ResetContent();
  for (int start = 0; start <= text.GetLength();) {
    int end = text.Find('|', start);
    if (end < 0) end = text.GetLength();
    if (end > start) list.AddString(text.Mid(start, end - start));
    start = end + 1;
  }
}

CString KvxReplaceExtension(const CString& name, LPCSTR extension) {
  CString result = name;
  const int component = result.ReverseFind('\\') + 1;
  const int dot = result.ReverseFind('.');
  if (dot >= component) result = result.Left(dot);
  result += ".";
  result += extension;
  return result;
}

void KvxCompleteSubjectLabels(CWnd* dialog, int whatId, int fromId, int fileCount, LPCSTR firstName,
                              LPCSTR folder, UINT countTextId) {
  CString what;
  dialog->GetDlgItemText(whatId, what);
  if (fileCount == 1) {
    CString name;
    name.Format("'%s'", firstName);
    what += name;
  } else {
    CString count;
    CKvxResourceGuard guard;
    count.FormatMessage(countTextId, fileCount);
    what += count;
  }
  dialog->SetDlgItemText(whatId, what);
  CString from;
  dialog->GetDlgItemText(fromId, from);
  from += folder;
  TvoSetDlgItemCompactPath(dialog->m_hWnd, fromId, from);
}

BOOL KvxPasswordConfirmed(CDialog& confirm, const CString& typed, const CString& password, UINT mismatchId) {
  if (confirm.DoModal() != IDOK) return FALSE;
  const BOOL same = std::strcmp(typed, password) == 0;
  if (!same) KvxFrontBox(mismatchId, MB_OK | MB_ICONWARNING);
  return same;
}

// The target folder dialog.

namespace {
enum { kTarget, kTree, kShow, kSelected, kAll, kNamed, kPattern, kOverwrite, kStructure, kNew };
}

CKvxTargetFolderDlg::CKvxTargetFolderDlg(UINT templateId, UINT firstId, CWnd* parent, LPCSTR historyKey,
                                         LPCSTR historyValue)
    : CKvxHelpDialog(templateId, parent),
      m_targetCombo(FALSE, 0),
      m_bCreateFolders(TRUE),
      m_bPromptOverwrite(TRUE),
      m_nChoice(0),
      m_bNoSelection(FALSE),
      m_bNoPattern(FALSE),
      m_nFirstId(firstId) {
  m_targetCombo.SetHistoryKey(historyKey, historyValue);
}

void CKvxTargetFolderDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Control(dx, Id(kTree), m_tree);
  DDX_Control(dx, Id(kTarget), m_targetCombo);
  DDX_Check(dx, Id(kStructure), m_bCreateFolders);
  DDX_Text(dx, Id(kPattern), m_strPattern);
  DDX_Check(dx, Id(kOverwrite), m_bPromptOverwrite);
  DDX_Radio(dx, Id(kSelected), m_nChoice);
  DDX_CBString(dx, Id(kTarget), m_strTarget);
  DDV_MaxChars(dx, m_strTarget, 255);
}

BOOL CKvxTargetFolderDlg::OnInitDialog() {
  if (m_bNoSelection && m_nChoice == 0) m_nChoice = 1;
  CKvxHelpDialog::OnInitDialog();
  m_tree.SetSystemImageList();
  m_tree.FillFromDesktop();
  m_targetCombo.SetWindowText(m_strTarget);
  m_tree.SelectPath(m_strTarget);
  m_targetCombo.SetWindowText(m_strTarget);  // the tree's selection leaves the target as given
  if (m_bNoSelection) GetDlgItem(Id(kSelected))->EnableWindow(FALSE);
  if (m_bNoPattern) {
    GetDlgItem(Id(kNamed))->EnableWindow(FALSE);
    GetDlgItem(Id(kPattern))->EnableWindow(FALSE);
  }
  return TRUE;
}

BOOL CKvxTargetFolderDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (lParam && HIWORD(wParam) == BN_CLICKED) {
    if (LOWORD(wParam) == Id(kShow)) {
      OnShowInTree();
      return TRUE;
    }
    if (LOWORD(wParam) == Id(kNew)) {
      OnNewFolder();
      return TRUE;
    }
  }
  return CKvxHelpDialog::OnCommand(wParam, lParam);
}

BOOL CKvxTargetFolderDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header && header->idFrom == Id(kTree) && header->code == TVN_SELCHANGEDA) {
    CKvxHelpDialog::OnNotify(wParam, lParam, result);
    OnTreeSelChanged();
    *result = 0;
    return TRUE;
  }
  return CKvxHelpDialog::OnNotify(wParam, lParam, result);
}

void CKvxTargetFolderDlg::OnTreeSelChanged() {
  const CString path = m_tree.GetSelectedPath();
  if (!path.IsEmpty()) m_targetCombo.SetWindowText(path);
}

void CKvxTargetFolderDlg::OnShowInTree() {
  CString path;
  m_targetCombo.GetWindowText(path);
  m_tree.SelectPath(path);
}

void CKvxTargetFolderDlg::OnNewFolder() {
  CString parent;
  m_targetCombo.GetWindowText(parent);
  CKvxCreateFolderDlg ask(this);
  ask.m_strCurrentFolder = parent;
  if (KvxDoModal(ask) != IDOK) return;
  CKvxPath folder(parent);
  folder.Append(ask.m_strName);
  if (!::CreateDirectoryA(folder, nullptr)) {
    KvxShowLastError();
    return;
  }
  m_targetCombo.SetWindowText(folder);
  m_tree.DeleteAllItems();
  m_tree.FillFromDesktop();
  m_tree.SelectPath(folder);
  m_targetCombo.SetWindowText(folder);
}

void CKvxTargetFolderDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
  SaveChoices();
}

BOOL KvxAskTargetForArchives(CKvxTargetFolderDlg& dialog, CString& folder) {
  dialog.m_strTarget = folder;
  dialog.m_nChoice = 1;
  dialog.m_bNoSelection = TRUE;
  dialog.m_bNoPattern = TRUE;
  if (KvxDoModal(dialog) != IDOK) return FALSE;
  folder = dialog.m_strTarget;
  return TRUE;
}
