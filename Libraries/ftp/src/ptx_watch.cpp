// The FTP client's watches on programs started on downloaded copies: the changed copies come
// back on the client's own thread, which asks about them and uploads them.
#include "KvxWatch.h"
#include "PortixClient.h"

namespace {

// [location, changed copy, ...]: the copies lie in one temp folder.
void PutBack(void* owner, const CStringArray& list) {
  CKvxPath folder(list[1]);
  folder.RemoveFileSpec();
  CStringArray changed;
  for (INT_PTR i = 1; i < list.GetSize(); ++i) changed.Add(list[i]);
  static_cast<CPortixClient*>(owner)->UploadChangedFiles(list[0], folder, &changed);
}

}  // namespace

BOOL CPortixClient::OpenCopies(int mode, const CStringArray& copies, const char* location) {
  return KvxOpenCopies(mode, copies, m_strEditor, m_strViewer, m_strTempFolder, location, this, &PutBack,
                       m_arrWatchThreads, m_arrWatchRecords);
}

void CPortixClient::StopWatches() { KvxStopWatches(m_arrWatchThreads, m_arrWatchRecords); }
