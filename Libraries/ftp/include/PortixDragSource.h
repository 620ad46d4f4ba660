// CPortixDragSource: server entries of an FTP listing dragged or copied out as files (downloaded
// into the temp folder when a drop target asks for them), and local files pasted or dropped onto
// a server folder uploaded there.
#pragma once
#include "KvxArchiveDragSource.h"
#include "KvxTempFileList.h"
#include "PortixClient.h"

class CPortixDragSource : public CKvxArchiveDragSource {
  DECLARE_DYNAMIC(CPortixDragSource)
 public:
  CPortixDragSource();
  ~CPortixDragSource() override;

  void Clear();
  void Fill(CPortixClient* client, const char* serverFolder, CStringArray* names);
  BOOL OnRenderData(LPFORMATETC formatEtc, LPSTGMEDIUM medium) override;
  BOOL Paste(CPortixClient* client, DWORD flags);
  BOOL Drop(COleDataObject* data, CPortixClient* client, const char* serverFolder, DWORD flags);
  void SetTempFolder(const char* folder);

  // Flag of Paste and Drop.
  enum { kMove = 2 };

  IFtpClient2* m_pControl;
  CString m_strHost;
  CKvxTempFileList m_tempFiles;

 protected:
  RenderResult Render(LPCSTR targetFolder) override;

 private:
  DWORD m_tymedAsked = 0;
};
