// CKvxProgman: a DDE client of the Program Manager interface (service and topic "PROGMAN"):
// groups and their items. It connects on first use.
#pragma once
#include <windows.h>
#include <ddeml.h>

class CKvxProgman {
 public:
  CKvxProgman();
  virtual ~CKvxProgman();
  CKvxProgman(const CKvxProgman&) = delete;
  CKvxProgman& operator=(const CKvxProgman&) = delete;

  // 100: an unexpected DDE error; 101: the string handles could not be made.
  virtual void OnError(int code);
  virtual void OnDdeError(UINT code);

  BOOL Connect();
  BOOL CreateGroup(LPCSTR name, BOOL common);
  BOOL CreateGroupFile(LPCSTR name, LPCSTR groupFile);
  BOOL ShowGroup(LPCSTR name, int showCommand);
  BOOL DeleteGroup(LPCSTR name, BOOL common);
  BOOL ReloadGroup(LPCSTR name);
  BOOL AddItem(LPCSTR commandLine);
  BOOL AddItem(LPCSTR commandLine, LPCSTR name);
  BOOL AddItem(LPCSTR commandLine, LPCSTR name, LPCSTR iconPath);
  BOOL AddItem(LPCSTR commandLine, LPCSTR name, LPCSTR iconPath, int iconIndex);
  BOOL AddItem(LPCSTR commandLine, LPCSTR name, LPCSTR iconPath, int iconIndex, int x, int y);
  BOOL AddItem(LPCSTR commandLine, LPCSTR name, LPCSTR iconPath, int iconIndex, int x, int y, LPCSTR folder);
  BOOL AddItem(LPCSTR commandLine, LPCSTR name, LPCSTR iconPath, int iconIndex, int x, int y, LPCSTR folder,
               LPCSTR hotKey);
  BOOL AddItem(LPCSTR commandLine, LPCSTR name, LPCSTR iconPath, int iconIndex, int x, int y, LPCSTR folder,
               LPCSTR hotKey, BOOL minimize);
  BOOL ReplaceItem(LPCSTR name);
  BOOL DeleteItem(LPCSTR name);
  BOOL Execute(LPCSTR text);
  BOOL ExitProgman(BOOL save);
  BOOL RequestGroups();
  BOOL RequestGroup(LPCSTR name);
  BOOL GetGroupItems(LPCSTR name);
  LPSTR GetData() const;
  void FreeData();

 protected:
  DWORD m_idInst;
  HCONV m_hConv;
  HSZ m_hszService;
  HSZ m_hszTopic;
  HSZ m_hszItem;
  char m_szCommand[1024];
  BOOL m_bConnected;
  HDDEDATA m_hData;
  LPSTR m_pData;

 private:
  BOOL ExecuteFormatted(LPCSTR format, ...);
  BOOL ExecuteBuffer();
  BOOL RequestBuffer();
  BOOL TransactionDone();
  static HDDEDATA CALLBACK Callback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR);
};
