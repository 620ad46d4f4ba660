// The client's queries and the expansion of the host's selection into names for the control.
#include "Kmp3ArchivClient.h"

#include <cstring>

#include "KvxPath.h"
#include "KvxResourceGuard.h"
#include "KvxRunSources.h"
#include "Kmp3Dialogs.h"
#include "Kmp3FormatTable.h"
#include "Kmp3Resources.h"
#include "TvoUtil.h"


BOOL CKmp3ArchivClient::EditMainComment(CString& comment) {
  CKvxResourceGuard guard;
  CKmp3DlgMainComment dialog;
  dialog.m_strComment = m_strMainComment;
  if (dialog.DoModal() != IDOK) return FALSE;
  comment = dialog.m_strComment;
  return TRUE;
}

BOOL CKmp3ArchivClient::CheckArchivFile(LPCSTR path) {
  KMP3_FILEFORMAT2 format = static_cast<KMP3_FILEFORMAT2>(-1);
  try {
    if (Control()->IsArchivFormatSupported2(CKvxBstr(path), 1, 0, &format) != S_OK) return FALSE;
  } catch (const CKvxComError&) {
    return FALSE;
  }
  if (!IsFormatEnabled(static_cast<int>(format), m_dwDisabledFormats)) return FALSE;
  if (std::strcmp(TvoPathFindExtension(path), ".exe") == 0) {
    CKvxResourceGuard guard;
    if (AfxMessageBox(IDS_KMP3_SELF_EXTRACTOR_QUESTION, MB_ICONQUESTION | MB_YESNO) == IDNO) return FALSE;
  }
  return TRUE;
}

BOOL CKmp3ArchivClient::FindValidFolder(LPCSTR folder, BOOL store) {
  CKvxPath current(folder);
  try {
    for (;;) {
      const HRESULT hr = KvxCheck(Control()->IsValidArchivFolder(CKvxBstr(current)), IID_IKompraArchiv3);
      if (hr == S_OK) {
        if (store) m_strRelativeFolder = current;
        return TRUE;
      }
      const CString before = current;
      if (current.IsEmpty() || !current.RemoveFileSpec() || CString(current) == before) return FALSE;
    }
  } catch (const CKvxComError& error) {
    ShowComError(error);
    return FALSE;
  }
}

BOOL CKmp3ArchivClient::EnumObjects(VARIANT* result, int flags, LPCSTR folder) {
  try {
    KvxCheck(Control()->EnumObjects(CKvxBstr(folder ? folder : static_cast<LPCSTR>(m_strRelativeFolder)),
                                    static_cast<KMP3_ENUMOBJECTS>(flags), result),
             IID_IKompraArchiv3);
  } catch (const CKvxComError& error) {
    ShowComError(error);
    return FALSE;
  }
  return TRUE;
}

void CKmp3ArchivClient::ExpandFileList(const CStringArray& files, CStringArray& names, CString& baseFolder,
                                       BOOL includeFolders, BOOL archiveOnly) {
  KvxExpandFileList(files, names, baseFolder, includeFolders, archiveOnly);
}

void CKmp3ArchivClient::CollectFolderFiles(CStringArray& names, LPCSTR folder, LPCSTR mask, LPCSTR prefix,
                                           BOOL includeFolders, BOOL archiveOnly) {
  KvxAddFolderFiles(names, folder, mask, prefix, includeFolders, archiveOnly);
}

void CKmp3ArchivClient::MakePathsAbsolute(CStringArray& names, LPCSTR baseFolder) {
  for (INT_PTR i = 0; i < names.GetSize(); ++i) {
    CKvxPath path(baseFolder);
    path.Append(names[i]);
    names[i] = path;
  }
}
