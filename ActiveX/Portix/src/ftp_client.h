// The FTP control: an FTP client that programs drive through IFtpClient2 and follow through
// the events of _IFtpClientEvents2. Transfers of whole collections run on a worker thread
// behind the progress dialog or a message-dispatching wait.
#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "ctl_control.h"
#include "ftp_objects.h"
#include "ftp_ui.h"

class CFtpClient2;

// The protocol object of the control: what it says and hears goes to the control's events
// and log file.
class CFtpClientProtocol : public CFtpProtocol {
 public:
  explicit CFtpClientProtocol(CFtpClient2& owner) : m_owner(owner) {}
  void OnLog(const char* text) override;
  void OnLogPasv(const char* text) override;
  void OnReply(int status, int command, int code, const char* text) override;
  void OnReplyPasv(int status, int command, int code, const char* text) override;
  BOOL OnReceiveProgress(int bytes, DWORD total) override;
  BOOL OnSendProgress(int bytes, DWORD total) override;
  void OnWorkingDirChanged() override;

 private:
  CFtpClient2& m_owner;
};

enum FtpTransferKind { FTP_OP_RECEIVE = 0, FTP_OP_SEND = 1, FTP_OP_RECEIVEANDSEND = 2, FTP_OP_DELETE = 3 };

class CFtpClient2 : public CFwComObjectRoot,
                    public CFwDispatchImpl<IFtpClient2, &IID_IFtpClient2>,
                    public CFwSupportErrorInfoImpl<&IID_IFtpClient2>,
                    public CCtlControl {
 public:
  explicit CFtpClient2(CFwComModule& module);
  ~CFtpClient2() override;
  void* GetInterface(REFIID iid) override;
  FW_COM_UNKNOWN()

  STDMETHODIMP LoginHost() override;
  STDMETHODIMP Logout() override;
  STDMETHODIMP List(BSTR path, VARIANT* result) override;
  STDMETHODIMP GetWorkingDirectory(BSTR* folder) override;
  STDMETHODIMP SetWorkingDirectory(BSTR folder) override;
  STDMETHODIMP ReceiveFiles(LONG reserved, BSTR ftpDir, BSTR localDir, LONG move) override;
  STDMETHODIMP SendFiles(LONG reserved, BSTR localDir, BSTR ftpDir, LONG move) override;
  STDMETHODIMP DeleteFiles(LONG reserved, BSTR ftpDir) override;
  STDMETHODIMP CreateDirectory(BSTR folder) override;
  STDMETHODIMP RenameFile(BSTR existing, BSTR name) override;
  STDMETHODIMP ReceiveAndSendFiles(LONG reserved, BSTR ftpDir, BSTR ftpDirPasv, LONG move) override;
  STDMETHODIMP ReceiveOneFile(BSTR sourceDir, BSTR fileName, BSTR localFile, UINT hwndProgress, ULONG fileSize) override;
  STDMETHODIMP Quote(BSTR command) override;
  STDMETHODIMP InitFileNameCollection(LONG* reserved, VARIANT* collection) override;
  STDMETHODIMP get_DataType(FTP_DATATYPE* v) override;
  STDMETHODIMP put_DataType(FTP_DATATYPE v) override;
  STDMETHODIMP get_TransferMode(FTP_TRANSFERMODE* v) override;
  STDMETHODIMP put_TransferMode(FTP_TRANSFERMODE v) override;
  STDMETHODIMP get_FileStruct(FTP_FILESTRUCT* v) override;
  STDMETHODIMP put_FileStruct(FTP_FILESTRUCT v) override;
  STDMETHODIMP get_ConvertToLowerCase(LONG* v) override { return Get(v, m_ftp.m_lowerCase ? 1 : 0); }
  STDMETHODIMP put_ConvertToLowerCase(LONG v) override {
    m_ftp.m_lowerCase = v != 0;
    return S_OK;
  }
  STDMETHODIMP get_FileTimeFromFtp(LONG* v) override { return Get(v, m_fileTimeFromFtp); }
  STDMETHODIMP put_FileTimeFromFtp(LONG v) override { return Set(m_fileTimeFromFtp, v); }
  STDMETHODIMP get_Timeout(SHORT* v) override { return Get(v, m_ftp.m_timeout); }
  STDMETHODIMP put_Timeout(SHORT v) override {
    m_ftp.m_timeout = static_cast<USHORT>(v);
    return S_OK;
  }
  STDMETHODIMP get_AskBeforeOverwrite(LONG* v) override { return Get(v, m_askBeforeOverwrite); }
  STDMETHODIMP put_AskBeforeOverwrite(LONG v) override { return Set(m_askBeforeOverwrite, v); }
  STDMETHODIMP get_EnableLogFile(LONG* v) override { return Get(v, m_enableLogFile); }
  STDMETHODIMP put_EnableLogFile(LONG v) override { return Set(m_enableLogFile, v); }
  STDMETHODIMP get_LogFile(BSTR* v) override { return CopyText(v, m_logFile); }
  STDMETHODIMP put_LogFile(BSTR v) override;
  STDMETHODIMP get_EnableAutoDataType(LONG* v) override { return Get(v, m_enableAutoDataType); }
  STDMETHODIMP put_EnableAutoDataType(LONG v) override { return Set(m_enableAutoDataType, v); }
  STDMETHODIMP get_AutoDataType(BSTR* v) override { return CopyText(v, m_autoDataType); }
  STDMETHODIMP put_AutoDataType(BSTR v) override;
  STDMETHODIMP get_UIParentWnd(UINT* v) override {
    return Get(v, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(m_ui.ParentWnd())));
  }
  STDMETHODIMP put_UIParentWnd(UINT v) override {
    m_ui.SetParentWnd(reinterpret_cast<HWND>(static_cast<ULONG_PTR>(v)));
    return S_OK;
  }
  STDMETHODIMP get_UIProgressDlg(LONG* v) override { return Get(v, m_uiProgress); }
  STDMETHODIMP put_UIProgressDlg(LONG v) override { return Set(m_uiProgress, v); }
  STDMETHODIMP get_UIReplaceDlg(LONG* v) override { return Get(v, m_uiReplace); }
  STDMETHODIMP put_UIReplaceDlg(LONG v) override { return Set(m_uiReplace, v); }
  STDMETHODIMP get_UIDeleteDlg(LONG* v) override { return Get(v, m_uiDelete); }
  STDMETHODIMP put_UIDeleteDlg(LONG v) override { return Set(m_uiDelete, v); }
  STDMETHODIMP get_Connected(LONG* v) override { return Get(v, m_ftp.m_connected ? 1 : 0); }
  STDMETHODIMP get_FtpSiteInfo(IDispatch** out) override;
  STDMETHODIMP get_FtpSiteInfoPasv(IDispatch** out) override;
  STDMETHODIMP SetFileAttributes(BSTR file, LONG attributes) override;

  // From the protocol object.
  void Log(const char* text, bool second);
  void Reply(int command, int code, const char* text, bool second);
  BOOL Progress(int bytes, DWORD total, bool receiving);
  void WorkingDirChanged();
  // The keep-alive exchange, without events or log lines.
  void KeepAliveTick();

 private:
  template <class T, class U>
  static HRESULT Get(T* out, U value) {
    if (!out) return E_POINTER;
    *out = static_cast<T>(value);
    return S_OK;
  }
  static HRESULT Set(LONG& field, LONG value) {
    field = value;
    return S_OK;
  }
  static HRESULT CopyText(BSTR* out, BSTR value);
  // The end of a method: S_OK with the timer running again, or the error of the code.
  HRESULT Finish(int code);
  void StartKeepAlive();
  void StopKeepAlive();
  void OpenLogFile();
  void CloseLogFile();
  void WriteLog(const char* text);
  void Fire(DISPID id, std::vector<VARIANT>& reversed);

  // The transfer worker.
  HRESULT RunCollectionMethod(LONG reserved, int kind, BSTR first, BSTR second, LONG move, bool bothFolders);
  int RunTransfer();
  static DWORD WINAPI TransferThreadProc(LPVOID control);
  int TransferAll();
  bool EnterBaseFolders();
  // real: the folder's server path with links resolved (empty when sending).
  int EnterSubfolder(const char* name, const std::string& relative, const std::string& real);
  // An entry that cannot be done keeps its code for the end, and the transfer goes on: 0.
  int EntryError(int code);
  // A name cut to fit, one with a folder part or a drive in it, or one this system cannot give
  // a file: that entry's error (true), never a shorter or another path.
  bool RefusedEntry(const char* name, bool folder, bool overlong);
  // Whether a link leads to a folder the server tells, not its name: the server enters it (the
  // link's folder is current then) or refuses (the current folder stays).
  bool LinkLeadsToFolder(const char* name);
  // A link's folder walked as a folder of its own (nothing below it is deleted); a move takes the
  // link itself from the parent folder afterwards when every entry below it was taken.
  int EnterLinkedFolder(const char* name, const std::string& relative, const std::string& target,
                        const std::string& parent);
  // No question in a run without any of the UI properties.
  bool Attended() const { return m_uiProgress || m_uiReplace || m_uiDelete; }
  int SendLocalFolder(const std::string& local, const std::string& server, const std::string& relative);
  int ProcessServerFolder(const std::string& folder1, const std::string& folder2, const std::string& relative);
  int TransferOneFile(const char* name, const std::string& relative, const WIN32_FIND_DATAA& data);
  int ReceiveOneEntry(const std::string& server, const std::string& local, const WIN32_FIND_DATAA& entry);
  int SendOneEntry(const std::string& local, const std::string& server, const WIN32_FIND_DATAA& data);
  int RelayOneEntry(const std::string& path1, const std::string& path2, const WIN32_FIND_DATAA& entry);
  int DeleteOneEntry(const std::string& server);
  void ChooseDataType(const char* name);

  CFtpClientProtocol m_ftp;
  CFwConnectionPoint m_eventPoint;
  std::mutex m_sinkLock;
  LONG m_fileTimeFromFtp = 1, m_askBeforeOverwrite = 1, m_enableAutoDataType = 0;
  BSTR m_autoDataType = nullptr;
  std::string m_autoDataTypeAnsi;
  LONG m_enableLogFile = 0;
  BSTR m_logFile = nullptr;
  HANDLE m_log = INVALID_HANDLE_VALUE;
  volatile LONG m_eventsOn = 1;
  LONG m_uiProgress = 1, m_uiReplace = 1, m_uiDelete = 1;
  CCtlUI m_ui;
  CFtpSiteInfo* m_site;
  CFtpSiteInfo* m_sitePasv;
  UINT_PTR m_timer = 0;

  // The transfer request.
  const CCtlFileNames* m_names = nullptr;
  int m_kind = FTP_OP_RECEIVE;
  bool m_move = false;
  std::string m_folder1, m_folder2;
  int m_wantedType = 0;
  int m_result = 0;
  HWND m_callerProgress = nullptr;
  DWORD m_expectedSize = 0;
  DWORD m_startTick = 0, m_lastDisplay = 0, m_bytesSoFar = 0, m_paused = 0, m_fileStart = 0, m_fileSize = 0;
  bool m_reenter = false;
  int m_entryError = 0, m_entryErrors = 0;
  // The server folders walked down to the current one, links resolved; the number of links
  // among them (nothing is deleted below a link: it is not in the chosen folder).
  std::vector<std::string> m_way;
  int m_linkDepth = 0;
};
