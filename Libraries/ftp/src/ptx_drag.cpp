// The FTP drag source: delayed CF_HDROP of downloaded copies, uploads of what is dropped.
#include "PortixDragSource.h"

#include "KvxFunctions.h"
#include "KvxResourceGuard.h"
#include "ptx_ids.h"
#include "ptx_transfer.h"

IMPLEMENT_DYNAMIC(CPortixDragSource, CKvxDataSource)

// The temp list is a member: the base only keeps the reference until then.
CPortixDragSource::CPortixDragSource() : CKvxArchiveDragSource(m_tempFiles, FALSE), m_pControl(nullptr) {}

CPortixDragSource::~CPortixDragSource() { Clear(); }

void CPortixDragSource::Clear() {
  CKvxArchiveDragSource::Clear();
  m_tempFiles.DeleteAll();
  if (m_pControl) m_pControl->Release();
  m_pControl = nullptr;
  m_strHost.Empty();
}

void CPortixDragSource::SetTempFolder(const char* folder) { m_tempFiles.SetFolder(folder ? folder : ""); }

void CPortixDragSource::Fill(CPortixClient* client, const char* serverFolder, CStringArray* names) {
  Clear();
  if (client && client->m_pControl) {
    m_pControl = client->m_pControl;
    m_pControl->AddRef();
  }
  m_strHost = client ? static_cast<LPCSTR>(client->m_site.m_strSite) : "";
  const CStringArray none;
  FillCommon(m_strHost, serverFolder, names ? *names : none, names ? *names : none);
}

BOOL CPortixDragSource::OnRenderData(LPFORMATETC formatEtc, LPSTGMEDIUM medium) {
  if (!m_pControl) return FALSE;
  m_tymedAsked = formatEtc ? formatEtc->tymed : 0;
  return CKvxArchiveDragSource::OnRenderData(formatEtc, medium);
}

CKvxArchiveDragSource::RenderResult CPortixDragSource::Render(LPCSTR targetFolder) {
  auto gone = [&] {
    if (m_tymedAsked != TYMED_HGLOBAL) return;
    CKvxResourceGuard resources;
    CString text;
    AfxFormatString1(text, IDS_FTP_DISCONNECTED, m_strHost);
    AfxMessageBox(text, MB_OK | MB_ICONSTOP);
  };
  try {
    LONG connected = 0;
    KvxCheck(m_pControl->get_Connected(&connected));
    if (!connected) {
      gone();
      return kRefused;
    }
    // The client may have connected elsewhere since.
    CKvxComPtr<IDispatch> dispatch;
    KvxCheck(m_pControl->get_FtpSiteInfo(&dispatch));
    CKvxComPtr<IFtpSiteInfo2> info;
    info.QueryFrom(dispatch.Get(), IID_IFtpSiteInfo2);
    CKvxBstr host;
    KvxCheck(info->get_Host(host.Out()));
    if (host.Ansi() != m_strHost) {
      gone();
      return kRefused;
    }
    g_ftpSettings.LoadOnce();
    PtxNames collection(m_pControl);
    for (INT_PTR i = 0; i < m_entries.GetSize(); ++i) collection.Add(m_entries[i]);
    KvxCheck(m_pControl->put_Timeout(g_ftpSettings.m_nTimeout));
    KvxCheck(m_pControl->put_DataType(static_cast<FTP_DATATYPE>(g_ftpSettings.m_nDataType)));
    KvxCheck(m_pControl->put_FileTimeFromFtp(g_ftpSettings.m_bSetFileTime));
    KvxCheck(m_pControl->put_UIParentWnd(static_cast<unsigned int>(reinterpret_cast<UINT_PTR>(PtxMainWindow()))));
    KvxCheck(m_pControl->put_UIProgressDlg(1));
    KvxCheck(m_pControl->put_UIReplaceDlg(0));
    KvxRemoveCbtHook();
    KvxCheck(m_pControl->ReceiveFiles(collection.Handle(), CKvxBstr(m_strFolder), CKvxBstr(targetFolder), 0));
    return kRendered;
  } catch (const CKvxComError&) {
    // The control's own dialogs have said what went wrong.
    return kRefused;
  }
}

BOOL CPortixDragSource::Paste(CPortixClient* client, DWORD flags) {
  if (!client) return FALSE;
  return PasteClipboard(static_cast<int>(flags),
                        [&](COleDataObject* data) { return Drop(data, client, client->m_pathCurrentDir, flags); });
}

BOOL CPortixDragSource::Drop(COleDataObject* data, CPortixClient* client, const char* serverFolder, DWORD flags) {
  CStringArray files;
  if (!client || !ReadDroppedFiles(data, files)) return FALSE;
  CKvxPath location("ftp://" + client->m_site.m_strSite + (serverFolder ? serverFolder : ""));
  location.BackslashesToSlashes();
  return client->SendFiles(location, &files, "",
                           CPortixClient::kNoDialog | ((flags & kMove) ? CPortixClient::kMove : 0));
}
