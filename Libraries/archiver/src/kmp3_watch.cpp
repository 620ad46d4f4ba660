// Opening entries with a program: the copies are extracted into the open-with folder, the
// program started, and once it has ended the changed copies are offered back into the archive.
#include "Kmp3ArchivClient.h"

#include "KvxFunctions.h"
#include "KvxPath.h"
#include "KvxWatch.h"
#include "Kmp3Resources.h"

namespace {

void PutBack(void* owner, const CStringArray& list) {
  static_cast<CKmp3ArchivClient*>(owner)->PutBackChangedFiles(list);
}

}  // namespace

BOOL CKmp3ArchivClient::OpenWithProgram(const CStringArray& names, int mode) {
  CStringArray copies;
  try {
    LONG handle = 0;
    auto collection = NewCollection(handle);
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
      AddFileName(collection.Get(), names[i]);
      CKvxPath copy(m_strOpenWithFolder);
      copy.Append(CKvxPath(names[i]).FindFileName());
      copies.Add(static_cast<LPCSTR>(copy));
      m_tempFiles.Add(copy, FALSE);
    }
    // An older copy in the folder is replaced without a question.
    ExtractCollection(handle, m_strOpenWithFolder);
  } catch (const CKvxComError& error) {
    ShowComError(error);
    return FALSE;
  }
  return KvxOpenCopies(mode, copies, m_strEditor, m_strViewer, m_strOpenWithFolder, m_strRelativeFolder, this,
                       &PutBack, m_watchThreads, m_watchRecords);
}

void CKmp3ArchivClient::StopWatches() { KvxStopWatches(m_watchThreads, m_watchRecords); }

void CKmp3ArchivClient::PutBackChangedFiles(const CStringArray& list) {
  if (list.GetSize() < 2) return;
  CStringArray chosen;
  KvxAskChangedCopies(list, IDS_KMP3_FILE_CHANGED, chosen);
  if (chosen.GetSize() == 0) return;
  // Entries are replaced without a question; the reopen ends the client's watches.
  AddFiles(chosen, list[0], 2);
}
