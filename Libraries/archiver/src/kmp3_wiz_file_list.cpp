// The wizards' file list and text tool bar.
#include "Kmp3WizFileList.h"

#include <algorithm>
#include <cstring>

#include "Kmp3FileLists.h"
#include "Kmp3WizardResources.h"
#include "KvxDialogs.h"
#include "KvxFunctions.h"
#include "KvxPath.h"
#include "KvxResourceGuard.h"
#include "KvxSysInfo.h"
#include "TvoUtil.h"

namespace {

// A tool bar of the library's resources below the page, its commands going to the page.
void CreateBar(CToolBar& bar, CWnd* page, UINT barId, CWnd* beside, int position) {
  CKvxResourceGuard guard;
  if (!bar.CreateEx(page, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOOLTIPS, barId)) return;
  bar.LoadToolBar(barId);
  bar.SetOwner(page);
  KvxPlaceToolBar(&bar, beside, position, FALSE);
}

BOOL ToolTip(CToolBar& bar, NMHDR* header, LRESULT* result) {
  if (header->code != TTN_NEEDTEXTA && header->code != TTN_NEEDTEXTW) return FALSE;
  const UINT id = static_cast<UINT>(header->idFrom);
  if (!bar.m_hWnd || ::SendMessageA(bar.m_hWnd, TB_COMMANDTOINDEX, id, 0) < 0) return FALSE;
  CKvxResourceGuard guard;
  return KvxOnToolTipText(header, result);
}

int SmallIcon(LPCSTR path) {
  SHFILEINFOA info = {};
  if (!::SHGetFileInfoA(path, 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON)) return 0;
  return info.iIcon;
}

BOOL IsRootFolder(const CString& folder) {
  CKvxPath path(folder);
  if (path.GetLength() == 2 && path[1] == ':') return TRUE;
  return path.IsRoot() || path.IsUNCServerShare();
}

// Runs a file's transfer; the framework's exception of a file that cannot be opened, read or
// written is shown in its own box (a window procedure must not let it pass).
template <class Transfer>
BOOL Reported(Transfer transfer) {
  try {
    transfer();
    return TRUE;
  } catch (CException* error) {
    error->ReportError();
    error->Delete();
    return FALSE;
  }
}

}  // namespace

const Kmp3WizFileListIds kKmp3WizFileListIds = {
    IDR_KMP3_FILE_BAR,    ID_KMP3_FILES_CHOOSE,   ID_KMP3_FILES_REMOVE,   ID_KMP3_FILES_LOAD,    ID_KMP3_FILES_SAVE,
    IDS_KMP3_COLUMN_NAME, IDS_KMP3_COLUMN_FOLDER, IDS_KMP3_CHOOSE_FILTER, IDS_KMP3_CHOOSE_TITLE, IDS_KMP3_LIST_FILTER};
const Kmp3WizTextToolIds kKmp3WizTextToolIds = {IDR_KMP3_TEXT_BAR, ID_KMP3_TEXT_LOAD, ID_KMP3_TEXT_SAVE,
                                                IDS_KMP3_TEXT_FILTER};

Kmp3FileRow Kmp3MakeFileRow(const CString& entry) {
  Kmp3FileRow row;
  row.bMask = entry.Find('*') >= 0;
  const int slash = entry.ReverseFind('\\');
  const CString folder = slash >= 0 ? entry.Left(slash) : CString();
  const CString name = entry.Mid(slash + 1);
  if (!row.bMask) {
    row.bFolder = CKvxPath(entry).DirectoryExists();
    row.strName = name;
    row.strFolder = slash >= 0 ? entry.Left(slash + 1) : CString();
    row.strSortText = row.strFolder;
    return row;
  }
  row.bFolder = TRUE;
  if (slash < 0 || IsRootFolder(folder)) {
    row.strName = entry;
    row.strFolder = slash >= 0 ? entry.Left(slash + 1) : CString();
  } else {
    const int above = folder.ReverseFind('\\');
    row.strName = folder.Mid(above + 1) + "\\" + name;
    row.strFolder = above >= 0 ? folder.Left(above + 1) : CString();
  }
  row.strSortText = row.strName;
  return row;
}

bool Kmp3FileRowBefore(const Kmp3FileRow& a, const Kmp3FileRow& b) {
  if (a.bFolder != b.bFolder) return a.bFolder != FALSE;
  return a.strSortText.CompareNoCase(b.strSortText) < 0;
}

void CKvxWizFileList::Init(CWnd* page, UINT listId, int view, CStringArray* files, int* includeSubfolders,
                           const Kmp3WizFileListIds& ids) {
  m_ids = ids;
  m_pPage = page;
  m_listId = listId;
  m_pFiles = files;
  m_pInclude = includeSubfolders;
  m_list.SubclassDlgItem(listId, page);
  ListView_SetImageList(m_list.m_hWnd, TvoGetSystemImageList(TRUE), LVSIL_SMALL);
  m_list.InsertColumn(0, KvxLibraryString(m_ids.columnName), LVCFMT_LEFT, 140);
  m_list.InsertColumn(1, KvxLibraryString(m_ids.columnFolder), LVCFMT_LEFT, 250);
  Fill();
  SetView(view == 1);
  CreateBar(m_toolBar, page, m_ids.bar, &m_list, 2);
}

void CKvxWizFileList::SetView(BOOL details) {
  const LONG style = ::GetWindowLongA(m_list.m_hWnd, GWL_STYLE);
  ::SetWindowLongA(m_list.m_hWnd, GWL_STYLE, (style & ~LVS_TYPEMASK) | (details ? LVS_REPORT : LVS_LIST));
  m_list.Invalidate();
}

int CKvxWizFileList::GetCount() const {
  return m_list.m_hWnd ? static_cast<int>(::SendMessageA(m_list.m_hWnd, LVM_GETITEMCOUNT, 0, 0)) : 0;
}

void CKvxWizFileList::Fill() {
  HCURSOR cursor = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
  m_list.DeleteAllItems();
  std::vector<std::pair<Kmp3FileRow, CString>> rows;
  for (INT_PTR i = 0; i < m_pFiles->GetSize(); ++i) rows.push_back({Kmp3MakeFileRow((*m_pFiles)[i]), (*m_pFiles)[i]});
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return Kmp3FileRowBefore(a.first, b.first); });
  const int windowsIcon = SmallIcon(CKvxSysInfo::GetWindowsFolder());
  for (const auto& [row, path] : rows) {
    auto* item = new Kmp3FileItem{};
    lstrcpynA(item->szPath, path, sizeof item->szPath);
    lstrcpynA(item->szSortText, row.strSortText, sizeof item->szSortText);
    item->bFolder = row.bFolder;
    LVITEMA lv = {};
    lv.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    lv.iItem = GetCount();
    lv.pszText = const_cast<LPSTR>(static_cast<LPCSTR>(row.strName));
    lv.iImage = row.bMask ? windowsIcon : SmallIcon(path);
    lv.lParam = reinterpret_cast<LPARAM>(item);
    const int index = m_list.InsertItem(&lv);
    if (index < 0) {
      delete item;
      continue;
    }
    m_list.SetItemText(index, 1, row.strFolder);
  }
  ::SetCursor(cursor);
  if (m_onChanged) m_onChanged();
}

void CKvxWizFileList::OnDeleteItem(NMHDR* header) {
  auto* view = reinterpret_cast<NMLISTVIEW*>(header);
  delete reinterpret_cast<Kmp3FileItem*>(view->lParam);
}

BOOL CKvxWizFileList::OnToolTip(NMHDR* header, LRESULT* result) { return ToolTip(m_toolBar, header, result); }

BOOL CKvxWizFileList::OnPageCommand(WPARAM wParam, UINT listViewId, UINT detailsViewId) {
  const UINT id = LOWORD(wParam);
  if (OnCommand(id)) return TRUE;
  if ((id == listViewId || id == detailsViewId) && HIWORD(wParam) == BN_CLICKED) SetView(id == detailsViewId);
  return FALSE;
}

BOOL CKvxWizFileList::OnPageNotify(NMHDR* header, LRESULT* result) {
  if (m_listId && header->idFrom == m_listId && header->code == LVN_DELETEITEM) OnDeleteItem(header);
  return OnToolTip(header, result);
}

BOOL CKvxWizFileList::OnCommand(UINT id) {
  if (id == m_ids.choose)
    ChooseFiles();
  else if (id == m_ids.remove)
    RemoveSelected();
  else if (id == m_ids.load)
    LoadList();
  else if (id == m_ids.save)
    SaveList();
  else
    return FALSE;
  return TRUE;
}

void CKvxWizFileList::ChooseFiles() {
  const CString filter = KvxLibraryString(m_ids.chooseFilter);
  CKvxFolderDialog dialog(TRUE, nullptr, "*.*", 0x100206, filter, m_pPage);
  const CString title = KvxLibraryString(m_ids.chooseTitle);
  dialog.m_ofn.lpstrTitle = title;
  if (dialog.DoModal() != IDOK) return;
  if (!dialog.m_strFolder.IsEmpty()) {
    CKvxPath chosen(dialog.m_strFolder);
    chosen.AddBackslash();
    m_pFiles->Add(chosen + CKvxPath(dialog.m_strTyped).FindFileName());
  } else {
    POSITION pos = dialog.GetStartPosition();
    while (pos) m_pFiles->Add(dialog.GetNextPathName(pos));
  }
  Fill();
}

void CKvxWizFileList::RemoveSelected() {
  m_list.SetRedraw(FALSE);
  for (int i = GetCount() - 1; i >= 0; --i)
    if (m_list.GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED) m_list.DeleteItem(i);
  m_list.SetRedraw(TRUE);
  m_pFiles->RemoveAll();
  for (int i = 0; i < GetCount(); ++i)
    m_pFiles->Add(reinterpret_cast<Kmp3FileItem*>(m_list.GetItemData(i))->szPath);
  if (m_onChanged) m_onChanged();
}

void CKvxWizFileList::LoadList() {
  const CString filter = KvxLibraryString(m_ids.listFilter);
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, filter, m_pPage);
  if (dialog.DoModal() != IDOK) return;
  if (!Reported([&] { Kmp3ReadFileList(dialog.GetPathName(), *m_pFiles, *m_pInclude); })) return;
  if (m_onLoaded) m_onLoaded();
  Fill();
}

void CKvxWizFileList::SaveList() {
  const CString filter = KvxLibraryString(m_ids.listFilter);
  CFileDialog dialog(FALSE, "kfl", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, m_pPage);
  if (dialog.DoModal() != IDOK) return;
  if (m_onSaving) m_onSaving();
  Reported([&] { Kmp3WriteFileList(dialog.GetPathName(), *m_pFiles, *m_pInclude); });
}

CString Kmp3ReadTextFile(LPCSTR path) {
  CFile file(path, CFile::modeRead | CFile::shareDenyWrite);
  char text[256] = {};
  const UINT read = file.Read(text, 255);
  return CString(text, static_cast<int>(std::strlen(text) < read ? std::strlen(text) : read));
}

void Kmp3WriteTextFile(LPCSTR path, const CString& text) {
  CFile file(path, CFile::modeCreate | CFile::modeWrite);
  file.Write(static_cast<LPCSTR>(text), static_cast<UINT>(std::min(text.GetLength(), 259)));
  file.Close();
}

void CKvxWizTextTools::Init(CWnd* page, UINT fieldId, const Kmp3WizTextToolIds& ids) {
  m_ids = ids;
  m_pPage = page;
  CreateBar(m_toolBar, page, m_ids.bar, page->GetDlgItem(fieldId), 5);
}

BOOL CKvxWizTextTools::OnToolTip(NMHDR* header, LRESULT* result) { return ToolTip(m_toolBar, header, result); }

BOOL CKvxWizTextTools::OnCommand(UINT id, CString& text) {
  if (id != m_ids.load && id != m_ids.save) return FALSE;
  const CString filter = KvxLibraryString(m_ids.filter);
  const BOOL load = id == m_ids.load;
  CFileDialog dialog(load, load ? nullptr : "txt", nullptr,
                     load ? OFN_HIDEREADONLY : OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, m_pPage);
  if (dialog.DoModal() != IDOK) return FALSE;
  if (load) {
    CString read;
    if (!Reported([&] { read = Kmp3ReadTextFile(dialog.GetPathName()); })) return FALSE;
    text = read;
  } else {
    Reported([&] { Kmp3WriteTextFile(dialog.GetPathName(), text); });
  }
  return TRUE;
}
