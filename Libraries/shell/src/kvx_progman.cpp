// CKvxProgman.
#include "KvxProgman.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr DWORD kExecuteTimeout = 1000;
constexpr DWORD kRequestTimeout = 5000;

}  // namespace

CKvxProgman::CKvxProgman()
    : m_idInst(0), m_hConv(nullptr), m_hszService(nullptr), m_hszTopic(nullptr), m_hszItem(nullptr),
      m_szCommand(), m_bConnected(FALSE), m_hData(nullptr), m_pData(nullptr) {}

CKvxProgman::~CKvxProgman() {
  if (m_hConv) ::DdeDisconnect(m_hConv);
  FreeData();
  if (m_idInst) {
    if (m_hszService) ::DdeFreeStringHandle(m_idInst, m_hszService);
    if (m_hszTopic) ::DdeFreeStringHandle(m_idInst, m_hszTopic);
    ::DdeUninitialize(m_idInst);
  }
}

void CKvxProgman::OnError(int) {}

void CKvxProgman::OnDdeError(UINT) {}

HDDEDATA CALLBACK CKvxProgman::Callback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
  return nullptr;
}

BOOL CKvxProgman::Connect() {
  if (m_bConnected) return TRUE;
  if (!m_idInst) {
    const UINT result = ::DdeInitializeA(&m_idInst, &Callback, APPCMD_CLIENTONLY, 0);
    if (result != DMLERR_NO_ERROR) {
      m_idInst = 0;
      if (result == DMLERR_DLL_USAGE || result == DMLERR_INVALIDPARAMETER || result == DMLERR_SYS_ERROR) {
        OnDdeError(result);
      } else {
        OnError(100);
      }
      return FALSE;
    }
  }
  if (!m_hszService) m_hszService = ::DdeCreateStringHandleA(m_idInst, "PROGMAN", CP_WINANSI);
  if (!m_hszTopic) m_hszTopic = ::DdeCreateStringHandleA(m_idInst, "PROGMAN", CP_WINANSI);
  if (!m_hszService || !m_hszTopic) {
    OnError(101);
    return FALSE;
  }
  m_hConv = ::DdeConnect(m_idInst, m_hszService, m_hszTopic, nullptr);
  const UINT error = ::DdeGetLastError(m_idInst);
  if (error == DMLERR_NO_ERROR && m_hConv) {
    m_bConnected = TRUE;
    return TRUE;
  }
  m_hConv = nullptr;
  if (error == DMLERR_DLL_NOT_INITIALIZED || error == DMLERR_INVALIDPARAMETER || error == DMLERR_NO_CONV_ESTABLISHED) {
    OnDdeError(error);
  } else {
    OnError(100);
  }
  return FALSE;
}

BOOL CKvxProgman::TransactionDone() {
  const UINT error = ::DdeGetLastError(m_idInst);
  if (error == DMLERR_NO_ERROR) return TRUE;
  if (error >= DMLERR_ADVACKTIMEOUT && error <= DMLERR_UNADVACKTIMEOUT && error != DMLERR_DLL_USAGE &&
      error != DMLERR_LOW_MEMORY && error != DMLERR_SYS_ERROR) {
    OnDdeError(error);
  } else {
    OnError(100);
  }
  return FALSE;
}

BOOL CKvxProgman::ExecuteBuffer() {
  if (!Connect()) return FALSE;
  ::DdeClientTransaction(reinterpret_cast<LPBYTE>(m_szCommand), static_cast<DWORD>(std::strlen(m_szCommand) + 1),
                         m_hConv, nullptr, CF_TEXT, XTYP_EXECUTE, kExecuteTimeout, nullptr);
  return TransactionDone();
}

// The command from a format whose inserts are texts and numbers. A text holding "]" would end
// the command and start another one, and a command cut to the buffer would be another
// command: both are refused without a transaction.
BOOL CKvxProgman::ExecuteFormatted(LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  for (LPCSTR f = format; *f; ++f) {
    if (*f != '%') continue;
    ++f;
    if (*f == 's') {
      LPCSTR text = va_arg(args, LPCSTR);
      if (!text || std::strchr(text, ']')) {
        va_end(args);
        return FALSE;
      }
    } else if (*f == 'd') {
      (void)va_arg(args, int);
    }
  }
  va_end(args);
  va_start(args, format);
  const int n = std::vsnprintf(m_szCommand, sizeof m_szCommand, format, args);
  va_end(args);
  if (n < 0 || n >= static_cast<int>(sizeof m_szCommand)) {
    m_szCommand[0] = '\0';
    return FALSE;
  }
  return ExecuteBuffer();
}

BOOL CKvxProgman::CreateGroup(LPCSTR name, BOOL common) {
  return ExecuteFormatted("[CreateGroup(\"%s\",%d)]", name, common ? 1 : 0);
}

BOOL CKvxProgman::CreateGroupFile(LPCSTR name, LPCSTR groupFile) {
  return ExecuteFormatted("[CreateGroup(\"%s\",%s)]", name, groupFile);
}

BOOL CKvxProgman::ShowGroup(LPCSTR name, int showCommand) {
  if (showCommand < 1 || showCommand > 8) return FALSE;
  return ExecuteFormatted("[ShowGroup(\"%s\", %d)]", name, showCommand);
}

BOOL CKvxProgman::DeleteGroup(LPCSTR name, BOOL common) {
  return ExecuteFormatted("[DeleteGroup(\"%s\",%d)]", name, common ? 1 : 0);
}

BOOL CKvxProgman::ReloadGroup(LPCSTR name) { return ExecuteFormatted("[ReloadGroup(\"%s\")]", name); }

BOOL CKvxProgman::AddItem(LPCSTR commandLine) { return ExecuteFormatted("[AddItem(%s)]", commandLine); }

BOOL CKvxProgman::AddItem(LPCSTR commandLine, LPCSTR name) {
  return ExecuteFormatted("[AddItem(%s,\"%s\")]", commandLine, name);
}

BOOL CKvxProgman::AddItem(LPCSTR commandLine, LPCSTR name, LPCSTR iconPath) {
  return ExecuteFormatted("[AddItem(%s,\"%s\",%s)]", commandLine, name, iconPath);
}

BOOL CKvxProgman::AddItem(LPCSTR commandLine, LPCSTR name, LPCSTR iconPath, int iconIndex) {
  return ExecuteFormatted("[AddItem(%s,\"%s\",%s,%d)]", commandLine, name, iconPath, iconIndex);
}

BOOL CKvxProgman::AddItem(LPCSTR commandLine, LPCSTR name, LPCSTR iconPath, int iconIndex, int x, int y) {
  return ExecuteFormatted("[AddItem(%s,\"%s\",%s,%d,%d,%d)]", commandLine, name, iconPath, iconIndex, x, y);
}

BOOL CKvxProgman::AddItem(LPCSTR commandLine, LPCSTR name, LPCSTR iconPath, int iconIndex, int x, int y,
                          LPCSTR folder) {
  return ExecuteFormatted("[AddItem(%s,\"%s\",%s,%d,%d,%d,%s)]", commandLine, name, iconPath, iconIndex, x, y,
                          folder);
}

BOOL CKvxProgman::AddItem(LPCSTR commandLine, LPCSTR name, LPCSTR iconPath, int iconIndex, int x, int y,
                          LPCSTR folder, LPCSTR hotKey) {
  return ExecuteFormatted("[AddItem(%s,\"%s\",%s,%d,%d,%d,%s,\"%s\")]", commandLine, name, iconPath, iconIndex, x,
                          y, folder, hotKey);
}

BOOL CKvxProgman::AddItem(LPCSTR commandLine, LPCSTR name, LPCSTR iconPath, int iconIndex, int x, int y,
                          LPCSTR folder, LPCSTR hotKey, BOOL minimize) {
  return ExecuteFormatted("[AddItem(%s,\"%s\",%s,%d,%d,%d,%s,\"%s\",%d)]", commandLine, name, iconPath, iconIndex,
                          x, y, folder, hotKey, minimize);
}

BOOL CKvxProgman::ReplaceItem(LPCSTR name) { return ExecuteFormatted("[ReplaceItem(\"%s\")]", name); }

BOOL CKvxProgman::DeleteItem(LPCSTR name) { return ExecuteFormatted("[DeleteItem(\"%s\")]", name); }

BOOL CKvxProgman::Execute(LPCSTR text) {
  if (!text || std::strlen(text) >= sizeof m_szCommand) return FALSE;
  std::strcpy(m_szCommand, text);
  return ExecuteBuffer();
}

BOOL CKvxProgman::ExitProgman(BOOL save) { return ExecuteFormatted("[ExitProgman(%d)]", save); }

BOOL CKvxProgman::RequestBuffer() {
  if (!Connect()) return FALSE;
  HSZ previous = m_hszItem;
  m_hszItem = ::DdeCreateStringHandleA(m_idInst, m_szCommand, CP_WINANSI);
  if (previous) ::DdeFreeStringHandle(m_idInst, previous);
  if (!m_hszItem) {
    OnError(101);
    return FALSE;
  }
  m_hData = ::DdeClientTransaction(nullptr, 0, m_hConv, m_hszItem, CF_TEXT, XTYP_REQUEST, kRequestTimeout, nullptr);
  if (!TransactionDone() || !m_hData) return FALSE;
  const DWORD size = ::DdeGetData(m_hData, nullptr, 0, 0);
  if (size == 0) {
    const UINT error = ::DdeGetLastError(m_idInst);
    if (error == DMLERR_DLL_NOT_INITIALIZED || error == DMLERR_INVALIDPARAMETER) {
      OnDdeError(error);
    } else {
      OnError(100);
    }
    ::DdeFreeDataHandle(m_hData);
    m_hData = nullptr;
    return FALSE;
  }
  delete[] m_pData;
  m_pData = new char[size + 1];
  const DWORD read = ::DdeGetData(m_hData, reinterpret_cast<LPBYTE>(m_pData), size, 0);
  m_pData[read <= size ? read : size] = '\0';  // the server's text may lack its terminator
  ::DdeFreeDataHandle(m_hData);
  m_hData = nullptr;
  return TRUE;
}

BOOL CKvxProgman::RequestGroups() {
  std::strcpy(m_szCommand, "Groups");
  return RequestBuffer();
}

BOOL CKvxProgman::RequestGroup(LPCSTR name) {
  if (!name || !*name || std::strlen(name) + 2 >= sizeof m_szCommand || !RequestGroups()) return FALSE;
  // The name must be a whole line of the list.
  const size_t length = std::strlen(name);
  bool found = false;
  for (LPCSTR at = std::strstr(m_pData, name); at && !found; at = std::strstr(at + 1, name))
    found = (at == m_pData || at[-1] == '\n') && std::strncmp(at + length, "\r\n", 2) == 0;
  if (!found) return FALSE;
  std::strcpy(m_szCommand, name);
  return RequestBuffer();
}

BOOL CKvxProgman::GetGroupItems(LPCSTR name) {
  if (!RequestGroup(name)) return FALSE;
  // The group line, then one line per item whose first field is its name in double quotes.
  std::string names;
  LPCSTR line = std::strchr(m_pData, '\n');
  while (line) {
    ++line;
    LPCSTR end = std::strchr(line, '\n');
    const std::string text(line, end ? static_cast<size_t>(end - line) : std::strlen(line));
    const size_t open = text.find('"');
    const size_t close = open == std::string::npos ? open : text.find('"', open + 1);
    if (close != std::string::npos) names += text.substr(open + 1, close - open - 1) + "\r\n";
    line = end;
  }
  // Never longer than the data it comes from (two quotes for the line end).
  std::memcpy(m_pData, names.c_str(), names.size() + 1);
  return TRUE;
}

LPSTR CKvxProgman::GetData() const { return m_pData; }

void CKvxProgman::FreeData() {
  delete[] m_pData;
  m_pData = nullptr;
  if (m_hszItem && m_idInst) ::DdeFreeStringHandle(m_idInst, m_hszItem);
  m_hszItem = nullptr;
}
