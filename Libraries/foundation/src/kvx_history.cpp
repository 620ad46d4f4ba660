// The string enumerator, the shell's autocompletion over a history, and the history combo box.
#include "KvxHistory.h"

#include <shlguid.h>

#include <algorithm>

#include "Kvx30Resources.h"
#include "KvxRegKey.h"
#include "KvxSysInfo.h"

namespace {

// An entry of a stored history is a path or an address: longer ones are cut to this.
constexpr int kEntryMax = MAX_PATH - 1;

CString ReadHistoryValue(LPCSTR keyPath, LPCSTR valueName) {
  CString value;
  CKvxRegKey key(HKEY_CURRENT_USER, FALSE);
  if (key.Open(keyPath)) key.ReadString(valueName, value);
  return value;
}

// The "|"-separated parts, in order; empty parts too.
CStringArray& SplitHistory(const CString& value, CStringArray& parts) {
  if (value.IsEmpty()) return parts;
  int start = 0;
  for (;;) {
    const int bar = value.Find('|', start);
    const CString part = bar < 0 ? value.Mid(start) : value.Mid(start, bar - start);
    parts.Add(part.Left(kEntryMax));
    if (bar < 0) break;
    start = bar + 1;
  }
  return parts;
}

int HistoryLimit() { return g_kvxSysInfo.m_historyLimit > 0 ? g_kvxSysInfo.m_historyLimit : 0; }

}  // namespace

// CKvxEnumString.

CKvxEnumString::CKvxEnumString(CStringArray* list)
    : m_nRefs(1), m_nPosition(0), m_nCount(static_cast<ULONG>(list->GetSize())), m_pList(list) {}

CKvxEnumString::~CKvxEnumString() = default;

HRESULT CKvxEnumString::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IEnumString)) {
    *object = static_cast<IEnumString*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CKvxEnumString::AddRef() { return static_cast<ULONG>(::InterlockedIncrement(&m_nRefs)); }

ULONG CKvxEnumString::Release() {
  const LONG left = ::InterlockedDecrement(&m_nRefs);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT CKvxEnumString::Next(ULONG wanted, LPOLESTR* strings, ULONG* fetched) {
  // The list may have shrunk since the enumerator was made.
  const ULONG count = std::min<ULONG>(m_nCount, static_cast<ULONG>(m_pList->GetSize()));
  const ULONG left = m_nPosition < count ? count - m_nPosition : 0;
  const ULONG n = std::min(wanted, left);
  ULONG given = 0;
  for (; given < n; ++given) {
    const CString& text = m_pList->GetAt(static_cast<INT_PTR>(m_nPosition + given));
    const int length = text.GetLength();
    auto* wide = static_cast<LPOLESTR>(::CoTaskMemAlloc(2 * static_cast<SIZE_T>(length) + 2));
    if (!wide) break;
    const int made = ::MultiByteToWideChar(CP_ACP, 0, text, length, wide, length);
    wide[made] = L'\0';
    strings[given] = wide;
  }
  m_nPosition += given;
  if (fetched) *fetched = given;
  return given == wanted ? S_OK : S_FALSE;
}

HRESULT CKvxEnumString::Skip(ULONG count) {
  m_nPosition += count;
  if (m_nPosition > m_nCount) {
    m_nPosition = m_nCount;
    return S_FALSE;
  }
  return S_OK;
}

HRESULT CKvxEnumString::Reset() {
  m_nPosition = 0;
  return S_OK;
}

HRESULT CKvxEnumString::Clone(IEnumString** copy) {
  if (copy) *copy = nullptr;
  return E_NOTIMPL;
}

// CKvxAutoComplete.

CKvxAutoComplete::CKvxAutoComplete(DWORD options) : m_hEdit(nullptr), m_pAutoComplete(nullptr), m_pEnum(nullptr) {
  if (SUCCEEDED(::CoCreateInstance(CLSID_AutoComplete, nullptr, CLSCTX_INPROC_SERVER, IID_IAutoComplete2,
                                   reinterpret_cast<void**>(&m_pAutoComplete))) &&
      m_pAutoComplete)
    m_pAutoComplete->SetOptions(options);
  else
    m_pAutoComplete = nullptr;
}

CKvxAutoComplete::~CKvxAutoComplete() {
  if (m_pAutoComplete) m_pAutoComplete->Release();
  if (m_pEnum) m_pEnum->Release();
}

BOOL CKvxAutoComplete::Init(HWND edit, CStringArray* initial) {
  if (!m_pAutoComplete) return FALSE;
  m_hEdit = edit;
  if (initial) m_list.Copy(*initial);
  if (m_pEnum) m_pEnum->Release();
  m_pEnum = new CKvxEnumString(&m_list);
  if (FAILED(m_pAutoComplete->Init(edit, m_pEnum, nullptr, nullptr))) {
    m_pEnum->Release();
    m_pEnum = nullptr;
    return FALSE;
  }
  return TRUE;
}

void CKvxAutoComplete::InitFromComboBox(HWND comboBox) {
  const int count = static_cast<int>(::SendMessageA(comboBox, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    const int length = static_cast<int>(::SendMessageA(comboBox, CB_GETLBTEXTLEN, i, 0));
    if (length < 0) continue;
    CString text;
    ::SendMessageA(comboBox, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.GetBuffer(length + 1)));
    text.ReleaseBuffer();
    m_list.Add(text);
  }
  Init(::GetWindow(comboBox, GW_CHILD), nullptr);
}

BOOL CKvxAutoComplete::LoadHistory(HWND edit, LPCSTR keyPath, LPCSTR valueName) {
  SplitHistory(ReadHistoryValue(keyPath, valueName), m_list);
  return Init(edit, nullptr);
}

BOOL CKvxAutoComplete::SaveHistory(LPCSTR keyPath, LPCSTR valueName) {
  char typed[256] = {};
  if (m_hEdit) ::GetWindowTextA(m_hEdit, typed, sizeof typed);
  if (!typed[0]) return TRUE;
  bool known = false;
  for (INT_PTR i = 0; i < m_list.GetSize() && !known; ++i) known = m_list[i].CompareNoCase(typed) == 0;
  if (!known) m_list.InsertAt(0, typed);
  CString value;
  const INT_PTR keep = std::min<INT_PTR>(m_list.GetSize(), HistoryLimit());
  for (INT_PTR i = 0; i < keep; ++i) {
    if (i) value += '|';
    value += m_list[i];
  }
  CKvxRegKey key(HKEY_CURRENT_USER, TRUE);
  if (!key.Create(keyPath)) return FALSE;
  return key.WriteString(valueName, value);
}

BOOL CKvxAutoComplete::IsValid() const { return m_pAutoComplete != nullptr; }

void CKvxAutoComplete::Enable(BOOL enable) {
  if (m_pAutoComplete) m_pAutoComplete->Enable(enable);
}

DWORD CKvxAutoComplete::GetOptions() {
  DWORD options = 0;
  if (!m_pAutoComplete || FAILED(m_pAutoComplete->GetOptions(&options))) return 0;
  return options;
}

void CKvxAutoComplete::SetOptions(DWORD options) {
  if (m_pAutoComplete) m_pAutoComplete->SetOptions(options);
}

// CKvxHistoryCombo.

IMPLEMENT_DYNAMIC(CKvxHistoryCombo, CComboBox)

BEGIN_MESSAGE_MAP_DATA(CKvxHistoryCombo, CComboBox)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_ENABLE()
  ON_COMMAND(ID_KVX_BROWSE_OPEN, OnOpenFile)
  ON_COMMAND(ID_KVX_BROWSE_SAVE, OnSaveFile)
  ON_COMMAND(ID_KVX_BROWSE_FOLDER, OnBrowseFolder)
END_MESSAGE_MAP_DATA()

CKvxHistoryCombo::CKvxHistoryCombo(BOOL withToolBar, int position)
    : m_bCreated(FALSE), m_tools(withToolBar, position), m_autoComplete(ACO_AUTOSUGGEST | ACO_AUTOAPPEND),
      m_bNoAutoComplete(FALSE) {}

CKvxHistoryCombo::~CKvxHistoryCombo() = default;

void CKvxHistoryCombo::PreSubclassWindow() {
  CComboBox::PreSubclassWindow();
  if (m_bCreated) return;
  if (CWnd* parent = GetParent()) InitControl(parent);
}

int CKvxHistoryCombo::OnCreate(CREATESTRUCTA* cs) {
  if (Default() == -1) return -1;
  InitControl(CWnd::FromHandle(cs->hwndParent));
  return 0;
}

void CKvxHistoryCombo::OnDestroy() {
  m_tools.Destroy();
  SaveHistory();
  Default();
}

void CKvxHistoryCombo::OnEnable(BOOL enable) {
  Default();
  m_tools.Enable(enable);
}

BOOL CKvxHistoryCombo::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  m_tools.GetInfoTip(reinterpret_cast<NMHDR*>(lParam));
  return CComboBox::OnNotify(wParam, lParam, result);
}

void CKvxHistoryCombo::OnOpenFile() { m_tools.BrowseFile(this, TRUE); }
void CKvxHistoryCombo::OnSaveFile() { m_tools.BrowseFile(this, FALSE); }
void CKvxHistoryCombo::OnBrowseFolder() { m_tools.BrowseFolder(this); }
void CKvxHistoryCombo::SetOpenFileMode(BOOL flush) { m_tools.SetMode(this, 0, flush); }
void CKvxHistoryCombo::SetSaveFileMode(BOOL flush) { m_tools.SetMode(this, 1, flush); }
void CKvxHistoryCombo::SetFolderMode(BOOL flush) { m_tools.SetMode(this, 2, flush); }

void CKvxHistoryCombo::SetFileDialogParams(LPCSTR defaultExtension, LPCSTR fileName, DWORD flags, LPCSTR filter,
                                           CWnd* parent) {
  m_tools.m_strDefExt = defaultExtension;
  m_tools.m_strFileName = fileName;
  m_tools.m_dwFlags = flags;
  m_tools.m_strFilter = filter;
  m_tools.m_pDialogParent = parent;
}

void CKvxHistoryCombo::SetDialogTitle(LPCSTR title) { m_tools.m_strTitle = title; }

void CKvxHistoryCombo::SetHistoryKey(LPCSTR keyPath, LPCSTR valueName) {
  m_strHistoryKey = keyPath;
  m_strHistoryValue = valueName;
}

BOOL CKvxHistoryCombo::InitControl(CWnd* parent) {
  m_tools.CreateToolBar(this, parent);
  LoadHistory();
  if (!m_bNoAutoComplete) m_autoComplete.InitFromComboBox(m_hWnd);
  return TRUE;
}

void CKvxHistoryCombo::ApplyButtons() { m_tools.ApplyButtons(); }

void CKvxHistoryCombo::SetButton(int index, BOOL visible) {
  if (index >= 0 && index < 3) m_tools.m_bButton[index] = visible;
}

BOOL CKvxHistoryCombo::IsButtonShown(int index) const {
  return index >= 0 && index < 3 && m_tools.m_bButton[index];
}

void CKvxHistoryCombo::RelayoutToolBar() { m_tools.RelayoutToolBar(this); }

void CKvxHistoryCombo::LoadHistory() {
  if (m_strHistoryKey.IsEmpty() || m_strHistoryValue.IsEmpty()) return;
  SendMessage(CB_RESETCONTENT);
  CStringArray parts;
  SplitHistory(ReadHistoryValue(m_strHistoryKey, m_strHistoryValue), parts);
  const int limit = HistoryLimit();
  for (INT_PTR i = 0; i < parts.GetSize() && i < limit && !parts[i].IsEmpty(); ++i)
    SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(parts[i])));
}

void CKvxHistoryCombo::SaveHistory() {
  if (m_strHistoryKey.IsEmpty() || m_strHistoryValue.IsEmpty() || !m_hWnd) return;
  CKvxRegKey key(HKEY_CURRENT_USER, TRUE);
  if (!key.Create(m_strHistoryKey)) return;
  char typed[MAX_PATH] = {};
  GetWindowText(typed, sizeof typed);
  const int found = static_cast<int>(SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                 reinterpret_cast<LPARAM>(typed)));
  if (found != CB_ERR) SendMessage(CB_DELETESTRING, found);
  if (typed[0]) {
    SendMessage(CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(typed));
    SendMessage(CB_SETCURSEL, 0);
  }
  const int count = static_cast<int>(SendMessage(CB_GETCOUNT));
  const int keep = std::min(count, HistoryLimit());
  CString value;
  for (int i = 0; i < keep; ++i) {
    const int length = static_cast<int>(SendMessage(CB_GETLBTEXTLEN, i));
    if (length <= 0) continue;
    CString text;
    SendMessage(CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.GetBuffer(length + 1)));
    text.ReleaseBuffer();
    if (!value.IsEmpty()) value += '|';
    value += text;
  }
  key.WriteString(m_strHistoryValue, value);
}

void CKvxHistoryCombo::SaveHistoryNow() { SaveHistory(); }

BOOL CKvxHistoryCombo::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  m_bCreated = TRUE;
  return CComboBox::Create(style, rect, parent, id);
}

void CKvxHistoryCombo::DisableAutoComplete() { m_bNoAutoComplete = TRUE; }
