// The archive's drag source: extracting on request, and adding what is pasted or dropped.
#include "Kmp3ArchivDragSource.h"

#include "Kmp3ArchivClient.h"

IMPLEMENT_DYNAMIC(CKmp3ArchivDragSource, CKvxDataSource)

CKvxTempFileList& CKmp3ArchivDragSource::Copies() {
  static CKvxTempFileList copies;
  return copies;
}

CKmp3ArchivDragSource::CKmp3ArchivDragSource() : CKvxArchiveDragSource(Copies(), FALSE) {}

CKmp3ArchivDragSource::~CKmp3ArchivDragSource() { Clear(); }

void CKmp3ArchivDragSource::Clear() { CKvxArchiveDragSource::Clear(); }

BOOL CKmp3ArchivDragSource::OnRenderData(LPFORMATETC formatEtc, LPSTGMEDIUM medium) {
  return CKvxArchiveDragSource::OnRenderData(formatEtc, medium);
}

void CKmp3ArchivDragSource::SetTempFolder(LPCSTR folder) { Copies().SetFolder(folder ? folder : ""); }

void CKmp3ArchivDragSource::Fill(LPCSTR archive, LPCSTR folder, const CStringArray& names,
                                 const CWordArray& folderFlags) {
  FillCommon(archive, folder, names, names);
  m_folderFlags.Copy(folderFlags);
}

CKvxArchiveDragSource::RenderResult CKmp3ArchivDragSource::Render(LPCSTR targetFolder) {
  CKmp3ArchivClient client(0x7001);
  if (!client.CreateControl() || !client.OpenArchiv(m_strArchive, TRUE)) return kRefused;
  if (!client.FindValidFolder(m_strFolder, TRUE)) return kRefused;
  return client.ExtractFiles(targetFolder, m_entries, m_folderFlags) ? kRendered : kFailed;
}

BOOL CKmp3ArchivDragSource::Paste(CKmp3ArchivClient* client, int flags) {
  if (!client) return FALSE;
  const CString folder = client->GetRelativeFolder();
  return PasteClipboard(flags, [&](COleDataObject* data) { return Drop(data, client, folder, flags); });
}

BOOL CKmp3ArchivDragSource::Drop(COleDataObject* data, CKmp3ArchivClient* client, LPCSTR folder, int flags) {
  CStringArray files;
  if (!client || !ReadDroppedFiles(data, files)) return FALSE;
  return client->AddFiles(files, folder, (flags & 2) ? 1 : 0);
}
