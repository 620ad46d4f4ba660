// CKmp3ArchivDragSource: drags entries out of an archive view as files (extracted into the
// temporary folder when a drop target asks), and adds files pasted or dropped onto the archive.
#pragma once
#include "KvxArchiveDragSource.h"

class CKmp3ArchivClient;

class CKmp3ArchivDragSource : public CKvxArchiveDragSource {
  DECLARE_DYNAMIC(CKmp3ArchivDragSource)
 public:
  CKmp3ArchivDragSource();
  ~CKmp3ArchivDragSource() override;

  void Clear();
  void Fill(LPCSTR archive, LPCSTR folder, const CStringArray& names, const CWordArray& folderFlags);
  BOOL OnRenderData(LPFORMATETC formatEtc, LPSTGMEDIUM medium) override;
  // Adds the files on the clipboard, or on a data object dropped onto the archive, to the
  // client's archive (into the folder); flags 2: a move, the files go once they are in.
  BOOL Paste(CKmp3ArchivClient* client, int flags);
  BOOL Drop(COleDataObject* data, CKmp3ArchivClient* client, LPCSTR folder, int flags);
  static void SetTempFolder(LPCSTR folder);
  // The extracted copies of all archive drag sources, deleted when the library unloads.
  static CKvxTempFileList& Copies();

  CWordArray m_folderFlags;
  // Kept for the layout the host knows; no operation uses it.
  CKvxTempFileList m_tempFiles;

 protected:
  RenderResult Render(LPCSTR targetFolder) override;
  void ClearMore() override { m_folderFlags.RemoveAll(); }
};
