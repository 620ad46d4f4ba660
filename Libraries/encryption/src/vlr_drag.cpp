// The encrypted archive's drag source: decrypting on request, encrypting what is dropped.
#include "VlrArchivDragSource.h"

#include "VlrArchivClient.h"

IMPLEMENT_DYNAMIC(CVlrArchivDragSource, CKvxDataSource)

CKvxTempFileList& CVlrArchivDragSource::Copies() {
  static CKvxTempFileList copies;
  return copies;
}

CVlrArchivDragSource::CVlrArchivDragSource() : CKvxArchiveDragSource(Copies(), TRUE) {}

CVlrArchivDragSource::~CVlrArchivDragSource() { Clear(); }

void CVlrArchivDragSource::Clear() { CKvxArchiveDragSource::Clear(); }

BOOL CVlrArchivDragSource::OnRenderData(LPFORMATETC formatEtc, LPSTGMEDIUM medium) {
  return CKvxArchiveDragSource::OnRenderData(formatEtc, medium);
}

void CVlrArchivDragSource::SetTempFolder(LPCSTR folder) { Copies().SetFolder(folder ? folder : ""); }

void CVlrArchivDragSource::Fill(LPCSTR archive, LPCSTR folder, CStringArray* names, CStringArray* dropNames) {
  const CStringArray none;
  FillCommon(archive, folder, names ? *names : none, dropNames ? *dropNames : none);
}

CKvxArchiveDragSource::RenderResult CVlrArchivDragSource::Render(LPCSTR targetFolder) {
  CVlrArchivClient client(0);
  if (!client.CreateControl() || !client.SetArchive(m_strArchive, TRUE)) return kRefused;
  if (!client.SetRelativeFolder(m_strFolder, TRUE)) return kRefused;
  return client.DecryptFiles(targetFolder, m_entries) ? kRendered : kFailed;
}

BOOL CVlrArchivDragSource::Paste(CVlrArchivClient* client, int flags) {
  const CString folder = client ? client->GetRelativeFolder() : CString();
  return PasteClipboard(flags, [&](COleDataObject* data) { return Drop(data, client, folder, flags); });
}

BOOL CVlrArchivDragSource::Drop(COleDataObject* data, CVlrArchivClient* client, LPCSTR folder, int flags) {
  CStringArray files;
  if (!client || !ReadDroppedFiles(data, files)) return FALSE;
  return client->Encrypt(files, folder, (flags & kVlrDragMove) ? kVlrEncryptDeleteSources : 0);
}
