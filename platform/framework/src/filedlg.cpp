// CFileDialog.
#include "framework/fw_filedlg.h"

#include <cstring>

#include "framework/fw_thread.h"

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

CFileDialog::CFileDialog(BOOL openFileDialog, LPCSTR defaultExtension, LPCSTR fileName, DWORD flags,
                         LPCSTR filter, CWnd* parent)
    : m_ofn(), m_bOpenFileDialog(openFileDialog), m_strFilter(filter), m_strDefExt(defaultExtension),
      m_file(64 * 1024, '\0'), m_title() {
  m_pParentWnd = parent;
  if (fileName) lstrcpynA(m_file.data(), fileName, static_cast<int>(m_file.size()));
  // "|" separates the filter's parts; the system wants NULs.
  m_strFilter.Replace('|', '\0');
  m_ofn.lStructSize = sizeof m_ofn;
  m_ofn.lpstrFile = m_file.data();
  m_ofn.nMaxFile = static_cast<DWORD>(m_file.size());
  m_ofn.lpstrFileTitle = m_title;
  m_ofn.nMaxFileTitle = sizeof m_title;
  m_ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLESIZING | OFN_ENABLEHOOK;
  m_ofn.lpfnHook = &AfxFileDialogHook;
  m_ofn.lpstrDefExt = m_strDefExt.IsEmpty() ? nullptr : static_cast<LPCSTR>(m_strDefExt);
  m_ofn.lpstrFilter = m_strFilter.IsEmpty() ? nullptr : static_cast<LPCSTR>(m_strFilter);
  m_ofn.hInstance = AfxGetResourceHandle();
}

UINT_PTR CALLBACK AfxFileDialogHook(HWND wnd, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return 0;
  AFX_THREAD_STATE* ts = AfxGetThreadState();
  CWnd*& waiting = ts->m_pAlternateWndInit ? ts->m_pAlternateWndInit : ts->m_pWndInit;
  if (waiting && !CWnd::FromHandlePermanent(wnd)) waiting->SubclassWindow(wnd);
  waiting = nullptr;
  return TRUE;
}

INT_PTR CFileDialog::DoModal() {
  // The system dialog is no framework window: the pending creation hook must not take it.
  m_ofn.hwndOwner = PreModal();
  AfxGetThreadState()->m_pAlternateWndInit = this;
  const BOOL ok = m_bOpenFileDialog ? ::GetOpenFileNameA(reinterpret_cast<OPENFILENAMEA*>(&m_ofn))
                                    : ::GetSaveFileNameA(reinterpret_cast<OPENFILENAMEA*>(&m_ofn));
  AfxGetThreadState()->m_pAlternateWndInit = nullptr;
  PostModal();
  return ok ? IDOK : IDCANCEL;
}

CString CFileDialog::GetFolderPath() const {
  CString path;
  if (!m_hWnd) return path;
  char buffer[MAX_PATH] = {};
  if (::SendMessageA(::GetParent(m_hWnd), CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(buffer)) > 0)
    path = buffer;
  return path;
}

BOOL CFileDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* notify = reinterpret_cast<const OFNOTIFYA*>(lParam);
  *result = 0;
  switch (notify->hdr.code) {
    case CDN_INITDONE:
      OnInitDone();
      return TRUE;
    case CDN_SELCHANGE:
      OnFileNameChange();
      return TRUE;
    case CDN_FOLDERCHANGE:
      OnFolderChange();
      return TRUE;
    case CDN_TYPECHANGE:
      OnTypeChange();
      return TRUE;
    case CDN_FILEOK:
      // The answer of a dialog's hook window is its message result as well.
      *result = OnFileNameOK() ? 1 : 0;
      ::SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, *result);
      return TRUE;
    default:
      return CDialog::OnNotify(wParam, lParam, result);
  }
}

CString CFileDialog::GetPathName() const {
  if (!(m_ofn.Flags & OFN_ALLOWMULTISELECT)) return CString(m_ofn.lpstrFile);
  // With one file chosen the buffer holds its full name; with several, the folder first.
  const char* p = m_ofn.lpstrFile;
  const char* second = p + std::strlen(p) + 1;
  if (*second == '\0') return CString(p);
  return CString(p) + "\\" + CString(second);
}

CString CFileDialog::GetFileName() const {
  const CString path = GetPathName();
  const int slash = path.ReverseFind('\\');
  return slash >= 0 ? path.Mid(slash + 1) : path;
}

CString CFileDialog::GetFileExt() const {
  const CString name = GetFileName();
  const int dot = name.ReverseFind('.');
  return dot >= 0 ? name.Mid(dot + 1) : CString();
}

CString CFileDialog::GetFileTitle() const {
  const CString name = GetFileName();
  const int dot = name.ReverseFind('.');
  return dot >= 0 ? name.Left(dot) : name;
}

POSITION CFileDialog::GetStartPosition() const {
  return reinterpret_cast<POSITION>(const_cast<char*>(m_ofn.lpstrFile));
}

CString CFileDialog::GetNextPathName(POSITION& pos) const {
  const char* at = reinterpret_cast<const char*>(pos);
  const char* folder = m_ofn.lpstrFile;
  const char* first = folder + std::strlen(folder) + 1;
  if (!(m_ofn.Flags & OFN_ALLOWMULTISELECT) || *first == '\0') {
    pos = nullptr;
    return CString(folder);
  }
  if (at == folder) at = first;  // the folder itself is no file
  CString path = CString(folder) + "\\" + CString(at);
  const char* next = at + std::strlen(at) + 1;
  pos = *next ? reinterpret_cast<POSITION>(const_cast<char*>(next)) : nullptr;
  return path;
}

IMPLEMENT_DYNAMIC(CFontDialog, CDialog)

CFontDialog::CFontDialog(const LOGFONTA* initial, DWORD flags, CDC* printer, CWnd* parent) : m_cf(), m_lf() {
  m_pParentWnd = parent;
  if (initial) {
    m_lf = *initial;
    flags |= CF_INITTOLOGFONTSTRUCT;
  }
  m_cf.lStructSize = sizeof m_cf;
  m_cf.lpLogFont = &m_lf;
  m_cf.Flags = flags;
  m_cf.hDC = printer ? printer->m_hDC : nullptr;
  m_cf.hInstance = AfxGetResourceHandle();
}

INT_PTR CFontDialog::DoModal() {
  m_cf.hwndOwner = m_pParentWnd ? m_pParentWnd->m_hWnd : ::GetActiveWindow();
  AfxUnhookWindowCreate();
  return ::ChooseFontA(&m_cf) ? IDOK : IDCANCEL;
}
