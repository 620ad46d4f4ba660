// The drag source of archive views: delayed CF_HDROP of temporary copies.
#include "KvxArchiveDragSource.h"

#include "KvxFunctions.h"
#include "TvoUtil.h"

CKvxArchiveDragSource::CKvxArchiveDragSource(CKvxTempFileList& copies, BOOL wipe)
    : m_hDropBlock(nullptr), m_bRendered(FALSE), m_copies(copies), m_bWipe(wipe) {}

CKvxArchiveDragSource::~CKvxArchiveDragSource() { Clear(); }

void CKvxArchiveDragSource::Clear() {
  Empty();
  m_strArchive.Empty();
  m_strFolder.Empty();
  m_entries.RemoveAll();
  m_paths.RemoveAll();
  ClearMore();
  if (m_hDropBlock) ::GlobalFree(m_hDropBlock);
  m_hDropBlock = nullptr;
  m_bRendered = FALSE;
}

void CKvxArchiveDragSource::FillCommon(LPCSTR archive, LPCSTR folder, const CStringArray& entries,
                                       const CStringArray& dropNames) {
  Clear();
  m_strArchive = archive ? archive : "";
  m_strFolder = folder ? folder : "";
  m_entries.Copy(entries);
  CStringArray paths;
  BOOL fits = TRUE;
  for (INT_PTR i = 0; fits && i < dropNames.GetSize(); ++i) {
    char path[kTvoMaxPath + 1] = {};
    lstrcpynA(path, m_copies.GetFolder(), sizeof path);
    fits = TvoPathAppend(path, TvoPathFindFileName(dropNames[i]));
    paths.Add(path);
  }
  // A name too long beside the folder offers nothing (its path would be the folder itself).
  if (fits) {
    for (INT_PTR i = 0; i < paths.GetSize(); ++i) m_copies.Add(paths[i], m_bWipe);
    m_hDropBlock = BuildDropFiles(paths);
    m_paths.Copy(paths);
  }
  DelayRenderData(CF_HDROP);
}

BOOL CKvxArchiveDragSource::OnRenderData(LPFORMATETC formatEtc, LPSTGMEDIUM medium) {
  // Nothing is produced before the drop has happened.
  if ((::GetAsyncKeyState(VK_LBUTTON) & 0x8000) || (::GetAsyncKeyState(VK_RBUTTON) & 0x8000)) return FALSE;
  CWnd* main = AfxGetMainWnd();
  if (!main || !main->GetSafeHwnd() || !::IsWindowVisible(main->GetSafeHwnd())) return FALSE;
  if (!formatEtc || formatEtc->cfFormat != CF_HDROP || !(formatEtc->tymed & TYMED_HGLOBAL) || !medium) return FALSE;
  if (!m_hDropBlock) return FALSE;
  if (!m_bRendered) {
    // Copies of an earlier drag under the same names must not stand in for these, and a
    // failed render leaves nothing for the target to take.
    RemoveCopies();
    if (Render(m_copies.GetFolder()) != kRendered) {
      RemoveCopies();
      return FALSE;
    }
    m_bRendered = TRUE;
  }
  HGLOBAL copy = KvxCopyGlobalMemory(nullptr, m_hDropBlock);
  if (!copy) return FALSE;
  medium->tymed = TYMED_HGLOBAL;
  medium->hGlobal = copy;
  medium->pUnkForRelease = nullptr;
  return TRUE;
}

void CKvxArchiveDragSource::RemoveCopies() {
  for (INT_PTR i = 0; i < m_paths.GetSize(); ++i) {
    const DWORD attributes = ::GetFileAttributesA(m_paths[i]);
    if (attributes == INVALID_FILE_ATTRIBUTES) continue;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
      TvoDeleteFolderTree(m_paths[i], m_bWipe, 1, 2, 0);
    else
      TvoDeleteFile(m_paths[i], m_bWipe, 1, 2, 0);
  }
}

BOOL CKvxArchiveDragSource::ReadDroppedFiles(COleDataObject* data, CStringArray& paths) {
  paths.RemoveAll();
  if (!data || !data->IsDataAvailable(CF_HDROP)) return FALSE;
  HGLOBAL block = data->GetGlobalData(CF_HDROP);
  if (!block) return FALSE;
  ReadDropFiles(block, paths);
  ::GlobalFree(block);
  return paths.GetSize() > 0;
}
