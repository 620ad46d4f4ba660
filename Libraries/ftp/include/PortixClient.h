// CPortixClient: the class library's client of the FTP control. One client a connection: it
// creates the control once, connects it to a site record with a login thread, and reports to
// the host through a CPortixNotify the host derives from.
#pragma once
#include "framework/framework.h"

#include <ocidl.h>

#include "FtpSettings.h"
#include "KvxComClient.h"
#include "KvxPath.h"
#include "KvxTempFileList.h"
#include "Portix20.h"

class CPortixClientSink;

// The host's receiver of the client's notifications; every operation is empty here. They may
// arrive on the login thread, on a watch thread or on the host's own thread.
class CPortixNotify : public CObject {
 public:
  CPortixNotify();
  ~CPortixNotify() override;
  virtual void OnConnected(BOOL connected);
  virtual void OnLogEvent(const char* line);
  virtual void OnLogEventPasv(const char* line);
  virtual void OnReplyEvent(FTP_COMMAND command, long code, const char* text);
  virtual void OnReplyEventPasv(FTP_COMMAND command, long code, const char* text);
  virtual void OnWorkingDirChanged();
};

class CPortixClient : public CObject {
  DECLARE_DYNAMIC(CPortixClient)

 public:
  CPortixClient();
  ~CPortixClient() override;

  // Connection (failures of Connect, Logout and a Close that logs out are thrown as CKvxComError).
  static BOOL RegisterControl();
  BOOL CreateControl();
  BOOL Close();
  BOOL Connect(const CFtpSite& site);
  BOOL Logout();
  BOOL Abort();
  BOOL IsConnected();
  BOOL SetNotify(CPortixNotify* notify);

  // Operations on the connected server; a failing control call is shown and gives FALSE. A
  // location is "ftp://host/path"; only its path is used.
  BOOL List(VARIANT* listing, long unused1, long unused2);
  BOOL CreateDirectory(const char* name);
  BOOL RenameFile(const char* folder, const char* oldName, const char* newName);
  BOOL SendFiles(const char* location, CStringArray* names, const char* sourceFolder, DWORD flags);
  BOOL ReceiveFiles(const char* location, CStringArray* names, const char* targetFolder, DWORD flags);
  BOOL ReceiveAndSendFiles(const char* location, CStringArray* names, const CFtpSite& secondSite,
                           const char* secondLocation, DWORD flags);
  BOOL ReceiveOneFile(HWND progress, const char* location, const char* fileName, const char* localFile,
                      unsigned long fileSize);
  BOOL DeleteFiles(const char* location, CStringArray* names, CDWordArray* folderFlags);
  BOOL SetWorkingDirectory(const char* folder);
  BOOL GetWorkingDirectory(CString& folder);
  BOOL Quote(const char* command);
  BOOL OpenFiles(const char* location, CStringArray* names, int mode);
  void StopWatches();
  void UploadChangedFiles(const char* location, const char* tempFolder, CStringArray* changed);
  BOOL SetFileAttributes(const char* location, const char* file, long attributes);

  void SetConnected(BOOL connected);
  void OnLogEvent(const char* line);
  void OnLogEventPasv(const char* line);
  void OnReplyEvent(FTP_COMMAND command, long code, const char* text);
  void OnReplyEventPasv(FTP_COMMAND command, long code, const char* text);
  void OnWorkingDirChanged();

  // Transfer flags.
  enum { kMove = 1, kNoDialog = 4 };
  // Modes of OpenFiles.
  enum { kOpenShell = 0, kOpenEditor = 1, kOpenViewer = 2 };

  CFtpSite m_site;
  IFtpClient2* m_pControl;
  IConnectionPoint* m_pConnectionPoint;
  CPortixClientSink* m_pSink;
  CKvxPath m_pathCurrentDir;
  DWORD m_dwCookie;
  BOOL m_bCreated;
  CPortixNotify* m_pNotify;
  CWinThread* m_pLoginThread;
  volatile BOOL m_bLoginRunning;
  volatile BOOL m_bAborting;
  volatile BOOL m_bShowLoginErrors;
  volatile BOOL m_bConnected;
  CString m_strTempFolder;
  CString m_strViewer;
  CString m_strEditor;
  CKvxTempFileList m_tempFiles;
  CPtrArray m_arrWatchThreads;
  CPtrArray m_arrWatchRecords;

 private:
  // Opens the downloaded copies with the program of the mode; the watch of the shell's or the
  // editor's program offers the changed copies back.
  BOOL OpenCopies(int mode, const CStringArray& copies, const char* location);
  static UINT LoginThread(LPVOID client);
};
