// CVlrArchivDragSource: drags entries of an encrypted archive out as files (decrypted into the
// temporary folder when a drop target asks), and encrypts files pasted or dropped onto the
// archive.
#pragma once
#include "KvxArchiveDragSource.h"

class CVlrArchivClient;

class CVlrArchivDragSource : public CKvxArchiveDragSource {
  DECLARE_DYNAMIC(CVlrArchivDragSource)
 public:
  CVlrArchivDragSource();
  ~CVlrArchivDragSource() override;

  void Clear();
  void Fill(LPCSTR archive, LPCSTR folder, CStringArray* names, CStringArray* dropNames);
  BOOL Paste(CVlrArchivClient* client, int flags);
  BOOL Drop(COleDataObject* data, CVlrArchivClient* client, LPCSTR folder, int flags);
  BOOL OnRenderData(LPFORMATETC formatEtc, LPSTGMEDIUM medium) override;
  static void SetTempFolder(LPCSTR folder);
  // The decrypted copies of all encrypted-archive drag sources, wiped when the library unloads.
  static CKvxTempFileList& Copies();

 protected:
  RenderResult Render(LPCSTR targetFolder) override;
};

// Flags of Paste and Drop.
constexpr int kVlrDragMove = 2;
