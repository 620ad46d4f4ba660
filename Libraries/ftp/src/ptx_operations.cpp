// The FTP client's operations on the connected server: listing, folders and names, raw
// commands, the three transfers, quick download, deletion, and opening files with a program.
#include <stdlib.h>

#include "KvxFunctions.h"
#include "PortixClient.h"
#include "TvoUtil.h"
#include "kvx_fileop.h"
#include "kvx_fileoprecords.h"
#include "ptx_ids.h"
#include "ptx_transfer.h"

namespace {

// The server folder of a location "ftp://host/path".
CString LocationPath(LPCSTR location) {
  WORD scheme = 0;
  CString host, path;
  TvoSplitUrl(location ? location : "", &scheme, host.GetBuffer(kTvoUrlBuffer), path.GetBuffer(kTvoUrlBuffer));
  host.ReleaseBuffer();
  path.ReleaseBuffer();
  return path;
}

CString Slashes(LPCSTR text) {
  CKvxPath path(text ? text : "");
  path.BackslashesToSlashes();
  return path;
}

HWND MainWindow() { return PtxMainWindow(); }

unsigned int MainWindowHandle() { return static_cast<unsigned int>(reinterpret_cast<UINT_PTR>(MainWindow())); }

// Tells the host's main window that a server or local folder changed.
void PostLocation(int kind, LPCSTR text) {
  HWND main = MainWindow();
  if (!main) return;
  CString location = text ? text : "";
  if (kind == KVX_LOCATION_FOLDER) {
    char full[_MAX_PATH + 1] = {};
    if (_fullpath(full, location, _MAX_PATH)) location = full;
  }
  ::PostMessageA(main, WM_KVX_LOCATIONCHANGED, static_cast<WPARAM>(kind),
                 static_cast<LPARAM>(g_kvxFileOperation.AddChangedFolder(location)));
}

IFtpClient2* Control(IFtpClient2* control) {
  if (!control) KvxThrowComError(E_POINTER);
  return control;
}

// The transfer options: the dialog's answers, or the settings without a dialog.
struct TransferValues {
  int dataType = g_ftpSettings.m_nDataType;
  BOOL lowerCase = g_ftpSettings.m_bConvertToLowerCase;
  BOOL fileTime = g_ftpSettings.m_bSetFileTime;
  BOOL autoType = g_ftpSettings.m_bEnableAutoDataType;
};

void PutTransferSettings(IFtpClient2* control, const TransferValues& values, bool download) {
  KvxCheck(control->put_DataType(static_cast<FTP_DATATYPE>(values.dataType)));
  KvxCheck(control->put_ConvertToLowerCase(values.lowerCase));
  if (download) KvxCheck(control->put_FileTimeFromFtp(values.fileTime));
  KvxCheck(control->put_AskBeforeOverwrite(g_ftpSettings.m_bAskBeforeOverwrite));
  KvxCheck(control->put_EnableAutoDataType(values.autoType));
  KvxCheck(control->put_AutoDataType(CKvxBstr(g_ftpSettings.m_strAutoDataType)));
  KvxCheck(control->put_UIParentWnd(MainWindowHandle()));
  KvxCheck(control->put_UIProgressDlg(1));
  KvxCheck(control->put_UIReplaceDlg(1));
  KvxRemoveCbtHook();
}

// Asks the transfer dialog unless the flags say not to; FALSE when it was not confirmed.
BOOL Confirm(DWORD flags, PtxTransferAsk& ask, TransferValues& values) {
  if (flags & CPortixClient::kNoDialog) return TRUE;
  ask.move = (flags & CPortixClient::kMove) != 0;
  ask.dataType = values.dataType;
  ask.lowerCase = values.lowerCase;
  ask.fileTime = values.fileTime;
  ask.autoType = values.autoType;
  if (!PtxAskTransfer(ask)) return FALSE;
  values.dataType = ask.dataType;
  values.lowerCase = ask.lowerCase;
  values.fileTime = ask.fileTime;
  values.autoType = ask.autoType;
  return TRUE;
}

void PutSite(IFtpSiteInfo2* info, const CFtpSite& site) {
  KvxCheck(info->put_Host(CKvxBstr(site.m_strSite)));
  KvxCheck(info->put_UserID(CKvxBstr(site.m_strUserID)));
  KvxCheck(info->put_Password(CKvxBstr(site.m_strPassword, true)));
  KvxCheck(info->put_Account(CKvxBstr(site.m_strAccount)));
  KvxCheck(info->put_Port(site.m_nPort));
  KvxCheck(info->put_PassiveMode(site.m_bPassiveMode));
  KvxCheck(info->put_Firewall(static_cast<FTP_FIREWALL>(site.m_nFirewall)));
  KvxCheck(info->put_FirewallHost(CKvxBstr(site.m_strFirewallHost)));
  KvxCheck(info->put_FirewallUserID(CKvxBstr(site.m_strFirewallUserID)));
  KvxCheck(info->put_FirewallPassword(CKvxBstr(site.m_strFirewallPassword, true)));
  KvxCheck(info->put_FirewallPort(site.m_nFirewallPort));
  KvxCheck(info->put_Retries(site.m_nRetries));
  KvxCheck(info->put_Pause(site.m_nPause));
}

}  // namespace

HWND PtxMainWindow() {
  CWnd* main = AfxGetMainWnd();
  return main ? main->GetSafeHwnd() : nullptr;
}

void PtxPutSite(IFtpClient2* control, bool second, const CFtpSite& site) {
  CKvxComPtr<IDispatch> dispatch;
  KvxCheck(second ? Control(control)->get_FtpSiteInfoPasv(&dispatch) : Control(control)->get_FtpSiteInfo(&dispatch));
  CKvxComPtr<IFtpSiteInfo2> info;
  info.QueryFrom(dispatch.Get(), IID_IFtpSiteInfo2);
  PutSite(info.operator->(), site);
}

BOOL CPortixClient::List(VARIANT* listing, long, long) {
  return KvxComGuard([&] {
    if (!listing) KvxThrowComError(E_POINTER);
    KvxCheck(Control(m_pControl)->List(CKvxBstr(""), listing));
    return TRUE;
  });
}

BOOL CPortixClient::CreateDirectory(const char* name) {
  if (!name || !*name) return FALSE;
  return KvxComGuard([&] {
    KvxCheck(Control(m_pControl)->CreateDirectory(CKvxBstr(Slashes(name))));
    return TRUE;
  });
}

BOOL CPortixClient::RenameFile(const char* folder, const char* oldName, const char* newName) {
  CKvxPath from(folder ? folder : ""), to(folder ? folder : "");
  from.Append(oldName ? oldName : "");
  to.Append(newName ? newName : "");
  if (from.IsEmpty() || to.IsEmpty()) return FALSE;
  from.BackslashesToSlashes();
  to.BackslashesToSlashes();
  return KvxComGuard([&] {
    KvxCheck(Control(m_pControl)->RenameFile(CKvxBstr(from), CKvxBstr(to)));
    return TRUE;
  });
}

BOOL CPortixClient::SendFiles(const char* location, CStringArray* names, const char* sourceFolder, DWORD flags) {
  const CString path = LocationPath(location);
  if (!names || names->GetSize() == 0) return FALSE;
  g_ftpSettings.LoadOnce();
  CKvxPath source(sourceFolder ? sourceFolder : "");
  CStringArray relative;
  relative.Copy(*names);
  if (source.IsEmpty()) {
    source = relative[0];
    source.RemoveFileSpec();
    CString prefix = source;
    if (prefix.Right(1) != "\\") prefix += "\\";
    for (INT_PTR i = 0; i < relative.GetSize(); ++i)
      if (relative[i].GetLength() > prefix.GetLength() && relative[i].Left(prefix.GetLength()).CompareNoCase(prefix) == 0)
        relative[i] = relative[i].Mid(prefix.GetLength());
  }
  TransferValues values;
  PtxTransferAsk ask;
  ask.direction = PtxTransferAsk::kUpload;
  ask.count = static_cast<int>(relative.GetSize());
  ask.single = TvoPathFindFileName(relative[0]);
  ask.from = source;
  ask.target = location ? location : "";
  if (!Confirm(flags, ask, values)) return FALSE;
  const BOOL move = (flags & kMove) != 0;
  const BOOL sent = KvxComGuard([&] {
    IFtpClient2* control = Control(m_pControl);
    PtxNames collection(control);
    for (INT_PTR i = 0; i < relative.GetSize(); ++i) collection.Add(relative[i]);
    PutTransferSettings(control, values, false);
    KvxCheck(control->SendFiles(collection.Handle(), CKvxBstr(source), CKvxBstr(path), move));
    return TRUE;
  });
  if (!sent) return FALSE;
  SetWorkingDirectory(path);
  PostLocation(KVX_LOCATION_FTP, location);
  if (move) PostLocation(KVX_LOCATION_FOLDER, source);
  return TRUE;
}

BOOL CPortixClient::ReceiveFiles(const char* location, CStringArray* names, const char* targetFolder, DWORD flags) {
  const CString path = LocationPath(location);
  if (!names || names->GetSize() == 0) return FALSE;
  g_ftpSettings.LoadOnce();
  TransferValues values;
  PtxTransferAsk ask;
  ask.direction = PtxTransferAsk::kDownload;
  ask.count = static_cast<int>(names->GetSize());
  ask.single = TvoPathFindFileName(names->GetAt(0));
  ask.from = location ? location : "";
  ask.target = targetFolder ? targetFolder : "";
  if (!Confirm(flags, ask, values)) return FALSE;
  const CString target = ask.target;
  const BOOL move = (flags & kMove) != 0;
  const BOOL received = KvxComGuard([&] {
    IFtpClient2* control = Control(m_pControl);
    PtxNames collection(control);
    for (INT_PTR i = 0; i < names->GetSize(); ++i) collection.Add(names->GetAt(i));
    PutTransferSettings(control, values, true);
    KvxCheck(control->ReceiveFiles(collection.Handle(), CKvxBstr(path), CKvxBstr(target), move));
    return TRUE;
  });
  if (!received) return FALSE;
  if (move) PostLocation(KVX_LOCATION_FTP, location);
  PostLocation(KVX_LOCATION_FOLDER, target);
  return TRUE;
}

BOOL CPortixClient::ReceiveAndSendFiles(const char* location, CStringArray* names, const CFtpSite& secondSite,
                                        const char* secondLocation, DWORD flags) {
  const CString path = LocationPath(location), secondPath = LocationPath(secondLocation);
  if (!names || names->GetSize() == 0) return FALSE;
  g_ftpSettings.LoadOnce();
  TransferValues values;
  PtxTransferAsk ask;
  ask.direction = PtxTransferAsk::kServerToServer;
  ask.count = static_cast<int>(names->GetSize());
  ask.single = TvoPathFindFileName(names->GetAt(0));
  ask.from = location ? location : "";
  ask.target = secondLocation ? secondLocation : "";
  if (!Confirm(flags, ask, values)) return FALSE;
  const BOOL move = (flags & kMove) != 0;
  const BOOL copied = KvxComGuard([&] {
    IFtpClient2* control = Control(m_pControl);
    PtxPutSite(control, true, secondSite);
    PtxNames collection(control);
    for (INT_PTR i = 0; i < names->GetSize(); ++i) collection.Add(names->GetAt(i));
    PutTransferSettings(control, values, false);
    KvxCheck(control->ReceiveAndSendFiles(collection.Handle(), CKvxBstr(path), CKvxBstr(secondPath), move));
    return TRUE;
  });
  if (!copied) return FALSE;
  if (move) PostLocation(KVX_LOCATION_FTP, location);
  PostLocation(KVX_LOCATION_FTP, secondLocation);
  return TRUE;
}

BOOL CPortixClient::ReceiveOneFile(HWND progress, const char* location, const char* fileName, const char* localFile,
                                   unsigned long fileSize) {
  const CString path = LocationPath(location);
  return KvxComGuard([&] {
    IFtpClient2* control = Control(m_pControl);
    KvxCheck(control->put_DataType(ftpDataType_Binary));
    KvxCheck(control->put_FileTimeFromFtp(0));
    KvxCheck(control->put_UIParentWnd(MainWindowHandle()));
    KvxCheck(control->put_UIProgressDlg(0));
    KvxCheck(control->put_UIReplaceDlg(0));
    KvxCheck(control->ReceiveOneFile(CKvxBstr(path), CKvxBstr(fileName), CKvxBstr(localFile),
                                     static_cast<unsigned int>(reinterpret_cast<UINT_PTR>(progress)), fileSize));
    return TRUE;
  });
}

BOOL CPortixClient::DeleteFiles(const char* location, CStringArray* names, CDWordArray* folderFlags) {
  const CString path = LocationPath(location);
  const BOOL deleted = KvxComGuard([&] {
    IFtpClient2* control = Control(m_pControl);
    PtxNames collection(control);
    if (names)
      for (INT_PTR i = 0; i < names->GetSize(); ++i)
        collection.Add(names->GetAt(i), folderFlags && i < folderFlags->GetSize() && folderFlags->GetAt(i) != 0);
    KvxCheck(control->put_UIParentWnd(MainWindowHandle()));
    KvxCheck(control->put_UIProgressDlg(1));
    KvxCheck(control->put_UIReplaceDlg(1));
    KvxRemoveCbtHook();
    KvxCheck(control->DeleteFiles(collection.Handle(), CKvxBstr(path)));
    return TRUE;
  });
  if (!deleted) return FALSE;
  PostLocation(KVX_LOCATION_FTP, location);
  return TRUE;
}

BOOL CPortixClient::SetWorkingDirectory(const char* folder) {
  const CString converted = Slashes(folder);
  return KvxComGuard([&] {
    KvxCheck(Control(m_pControl)->SetWorkingDirectory(CKvxBstr(converted)));
    m_pathCurrentDir = converted;
    return TRUE;
  });
}

BOOL CPortixClient::GetWorkingDirectory(CString& folder) {
  folder.Empty();
  return KvxComGuard([&] {
    CKvxBstr answer;
    KvxCheck(Control(m_pControl)->GetWorkingDirectory(answer.Out()));
    folder = answer.Ansi();
    m_pathCurrentDir = folder;
    return TRUE;
  });
}

BOOL CPortixClient::Quote(const char* command) {
  return KvxComGuard([&] {
    KvxCheck(Control(m_pControl)->Quote(CKvxBstr(command)));
    return TRUE;
  });
}

BOOL CPortixClient::SetFileAttributes(const char* location, const char* file, long attributes) {
  LocationPath(location);
  return KvxComGuard([&] {
    KvxCheck(Control(m_pControl)->SetFileAttributes(CKvxBstr(file), attributes));
    return TRUE;
  });
}

BOOL CPortixClient::OpenFiles(const char* location, CStringArray* names, int mode) {
  const CString path = LocationPath(location);
  if (!names || names->GetSize() == 0) return FALSE;
  g_ftpSettings.LoadOnce();
  CStringArray copies;
  const BOOL received = KvxComGuard([&] {
    IFtpClient2* control = Control(m_pControl);
    PtxNames collection(control);
    for (INT_PTR i = 0; i < names->GetSize(); ++i) {
      CKvxPath local(m_strTempFolder);
      local.Append(TvoPathFindFileName(names->GetAt(i)));
      collection.Add(names->GetAt(i));
      copies.Add(local);
      m_tempFiles.Add(local, FALSE);
    }
    KvxCheck(control->put_DataType(static_cast<FTP_DATATYPE>(g_ftpSettings.m_nDataType)));
    KvxCheck(control->put_ConvertToLowerCase(g_ftpSettings.m_bConvertToLowerCase));
    KvxCheck(control->put_AskBeforeOverwrite(g_ftpSettings.m_bAskBeforeOverwrite));
    KvxCheck(control->put_EnableAutoDataType(g_ftpSettings.m_bEnableAutoDataType));
    KvxCheck(control->put_AutoDataType(CKvxBstr(g_ftpSettings.m_strAutoDataType)));
    KvxCheck(control->put_UIParentWnd(MainWindowHandle()));
    KvxCheck(control->put_UIProgressDlg(1));
    KvxCheck(control->put_UIReplaceDlg(0));
    KvxRemoveCbtHook();
    KvxCheck(control->ReceiveFiles(collection.Handle(), CKvxBstr(path), CKvxBstr(m_strTempFolder), 0));
    return TRUE;
  });
  if (!received) return FALSE;

  return OpenCopies(mode, copies, location);
}

void CPortixClient::UploadChangedFiles(const char* location, const char* tempFolder, CStringArray* changed) {
  if (!changed) return;
  CString folder = tempFolder ? tempFolder : "";
  if (!folder.IsEmpty() && folder.Right(1) != "\\" && folder.Right(1) != "/") folder += "\\";
  CStringArray names;
  for (INT_PTR i = 0; i < changed->GetSize(); ++i) {
    CString question;
    AfxFormatString1(question, IDS_FTP_FILE_CHANGED, changed->GetAt(i));
    if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) continue;
    CString name = changed->GetAt(i);
    if (!folder.IsEmpty() && name.Left(folder.GetLength()).CompareNoCase(folder) == 0) name = name.Mid(folder.GetLength());
    names.Add(name);
  }
  if (names.GetSize() == 0) return;
  SendFiles(location, &names, tempFolder, kNoDialog);
}
