// The transfer worker of the FTP control: receive, send, relay to the second site or delete
// every name of a collection, folders recursively, on a worker thread.
#include "ftp_client.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>

#include "ftp_progress.h"

namespace {

// The folder joined with the part; false when the result would pass the path limit (the
// caller never goes on with a shorter path).
bool Join(const std::string& folder, const std::string& part, std::string& out) {
  char path[MAX_PATH] = {};
  lstrcpynA(path, folder.c_str(), sizeof path);
  if (folder.size() >= sizeof path || part.size() >= sizeof path || !TvoPathAppend(path, part.c_str())) return false;
  out = path;
  return true;
}

// A server path with "." and ".." taken out, from a folder and a path relative to it (or an
// absolute one): "/a/b" and "../c" give "/a/c".
std::string ServerPath(const std::string& folder, const std::string& path) {
  std::vector<std::string> parts;
  const std::string whole = !path.empty() && (path[0] == '/' || path[0] == '\\') ? path : folder + "/" + path;
  std::string part;
  for (std::size_t k = 0; k <= whole.size(); ++k) {
    if (k < whole.size() && whole[k] != '/' && whole[k] != '\\') {
      part += whole[k];
      continue;
    }
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

// True when the folder is the other one or one of the folders above it.
bool FolderAtOrAbove(const std::string& folder, const std::string& other) {
  if (folder == "/" || folder == other) return true;
  return other.size() > folder.size() && other.compare(0, folder.size(), folder) == 0 && other[folder.size()] == '/';
}

// A name this system cannot give a file: characters it refuses, a trailing dot or blank, a
// device name (with any extension).
bool LocalNameRefused(const char* name) {
  for (const char* p = name; *p; ++p)
    if (static_cast<unsigned char>(*p) < 32 || std::strchr("<>\"|?*", *p)) return true;
  const std::size_t length = std::strlen(name);
  if (length == 0 || name[length - 1] == '.' || name[length - 1] == ' ') return true;
  std::string base(name, std::strcspn(name, "."));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"})
    if (base == device) return true;
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) && base[3] >= '0' &&
         base[3] <= '9';
}

std::string Backslashes(std::string text) {
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

const char* NamePart(const std::string& path) { return TvoPathFindFileName(path.c_str()); }

bool GetLocalFindData(const std::string& path, WIN32_FIND_DATAA& out) {
  const HANDLE find = ::FindFirstFileA(path.c_str(), &out);
  if (find == INVALID_HANDLE_VALUE) return false;
  ::FindClose(find);
  return true;
}

const FtpListEntry* FindListEntry(const std::vector<FtpListEntry>& listing, const char* name) {
  for (const FtpListEntry& e : listing)
    if (lstrcmpiA(e.data.cFileName, name) == 0) return &e;
  return nullptr;
}

// The folder itself and the one above it, as listings name them.
bool SelfOrParent(const char* name) { return !name[0] || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

// A server's name with a folder part or a drive in it: joined to a path it would lead elsewhere.
bool NameHoldsPath(const char* name) { return std::strpbrk(name, "/\\:") != nullptr; }

// Waits for the worker, dispatching every message meanwhile; a quit message is passed on once
// the worker has ended.
void WaitWithMessages(HANDLE worker) {
  bool quit = false;
  WPARAM quitCode = 0;
  for (;;) {
    const DWORD r = ::MsgWaitForMultipleObjects(1, &worker, FALSE, INFINITE, QS_ALLINPUT);
    if (r != WAIT_OBJECT_0 + 1) break;
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) quit = true, quitCode = msg.wParam;
      else ::DispatchMessageA(&msg);
    }
  }
  if (quit) ::PostQuitMessage(static_cast<int>(quitCode));
}

}  // namespace

BOOL CFtpClient2::Progress(int bytes, DWORD done, bool receiving) {
  if (!m_eventsOn) return TRUE;
  m_bytesSoFar += static_cast<DWORD>(bytes);
  if (receiving && m_callerProgress) {
    ::SendMessageA(m_callerProgress, PBM_SETPOS,
                   static_cast<WPARAM>(CtlMulDiv(static_cast<int>(done), 100, static_cast<int>(m_expectedSize))), 0);
    return TRUE;
  }
  if (m_ui.SetPercent(CtlMulDiv(static_cast<int>(done), 100, static_cast<int>(m_fileSize)))) return FALSE;
  const DWORD now = ::GetTickCount();
  if (now - m_lastDisplay > 1000) {
    m_ui.SetRate(FtpRate(m_bytesSoFar, now - m_paused - m_startTick));
    const DWORD elapsed = now - m_fileStart;
    const std::int32_t remaining = FtpSecondsLeft(m_fileSize, elapsed, done);
    if (elapsed > 1000 && remaining != 0) m_ui.SetTimeLeft(remaining, done);
    m_lastDisplay = now;
  }
  return TRUE;
}

HRESULT CFtpClient2::ReceiveFiles(LONG reserved, BSTR ftpDir, BSTR localDir, LONG move) {
  return RunCollectionMethod(reserved, FTP_OP_RECEIVE, ftpDir, localDir, move, true);
}

HRESULT CFtpClient2::SendFiles(LONG reserved, BSTR localDir, BSTR ftpDir, LONG move) {
  return RunCollectionMethod(reserved, FTP_OP_SEND, localDir, ftpDir, move, true);
}

HRESULT CFtpClient2::ReceiveAndSendFiles(LONG reserved, BSTR ftpDir, BSTR ftpDirPasv, LONG move) {
  return RunCollectionMethod(reserved, FTP_OP_RECEIVEANDSEND, ftpDir, ftpDirPasv, move, true);
}

HRESULT CFtpClient2::DeleteFiles(LONG reserved, BSTR ftpDir) {
  return RunCollectionMethod(reserved, FTP_OP_DELETE, ftpDir, ftpDir, 0, false);
}

HRESULT CFtpClient2::RunCollectionMethod(LONG reserved, int kind, BSTR first, BSTR second, LONG move, bool bothFolders) {
  if (reserved == 0) return E_INVALIDARG;
  CCtlBorrowedNames names(reserved);
  if (!names) return E_INVALIDARG;
  const std::string folder1 = CtlAnsi(first).substr(0, 259), folder2 = CtlAnsi(second).substr(0, 259);
  if (folder1.empty() || (bothFolders && folder2.empty())) return E_INVALIDARG;
  StopKeepAlive();
  m_names = &*names;
  m_kind = kind;
  m_move = move != 0;
  m_folder1 = folder1;
  m_folder2 = kind == FTP_OP_DELETE ? folder1 : folder2;
  const int result = RunTransfer();
  m_names = nullptr;
  // A cancelled transfer is no error.
  return Finish(result == -1 ? 0 : result);
}

int CFtpClient2::RunTransfer() {
  m_folder1 = Backslashes(m_folder1);
  m_folder2 = Backslashes(m_folder2);
  m_wantedType = m_ftp.m_dataType;
  if (m_kind == FTP_OP_DELETE && m_uiDelete && !m_ui.ConfirmDelete(*m_names)) return m_result = -1;
  if (m_kind == FTP_OP_RECEIVEANDSEND) {
    const int r = m_ftp.LoginSecondSite(m_sitePasv->Site());
    if (r != 0) return m_result = r;
  }
  HANDLE worker = ::CreateThread(nullptr, 0, &CFtpClient2::TransferThreadProc, this, CREATE_SUSPENDED, nullptr);
  if (!worker) return m_result = 1;
  if (m_uiProgress) m_ui.PrepareProgress(worker, m_kind);
  if (m_uiReplace) m_ui.ResetReplaceAll();
  m_ui.ResetAppendAll();
  const HWND focus = ::GetFocus();
  if (!m_uiProgress || !m_ui.ShowProgress()) ::ResumeThread(worker);
  WaitWithMessages(worker);
  ::CloseHandle(worker);
  if (focus) ::SetFocus(focus);
  if (m_kind == FTP_OP_RECEIVEANDSEND) m_ftp.CloseSecondSite();
  return m_result;
}

DWORD WINAPI CFtpClient2::TransferThreadProc(LPVOID parameter) {
  auto* self = static_cast<CFtpClient2*>(parameter);
  self->m_result = self->TransferAll();
  self->m_ui.EndProgress();
  self->m_ftp.FreeListing();
  if (self->m_ftp.SecondSite()) self->m_ftp.SecondSite()->FreeListing();
  return 0;
}

bool CFtpClient2::EnterBaseFolders() {
  CFtpProtocol* second = m_ftp.SecondSite();
  if (m_kind == FTP_OP_SEND) return m_ftp.ChangeDir(m_folder2.c_str()) == 0;
  bool ok = m_ftp.ChangeDir(m_folder1.c_str()) == 0;
  if (m_kind == FTP_OP_RECEIVEANDSEND && second) ok = second->ChangeDir(m_folder2.c_str()) == 0 && ok;
  return ok;
}

int CFtpClient2::TransferAll() {
  m_bytesSoFar = 0;
  m_startTick = ::GetTickCount();
  m_lastDisplay = 0;
  m_paused = 0;
  m_callerProgress = nullptr;
  CFtpProtocol* second = m_ftp.SecondSite();
  int r = 0;
  if (m_kind == FTP_OP_SEND) {
    r = m_ftp.ChangeDir(m_folder2.c_str());
    if (r == 0 && m_askBeforeOverwrite) r = m_ftp.ListDir(nullptr);
  } else {
    r = m_ftp.ChangeDir(m_folder1.c_str());
    if (r == 0) r = m_ftp.ListDir(nullptr);
    if (r == 0 && m_kind == FTP_OP_RECEIVEANDSEND && second) {
      r = second->ChangeDir(m_folder2.c_str());
      if (r == 0) r = second->ListDir(nullptr);
    }
  }
  if (r != 0) return r;

  m_reenter = false;
  m_entryError = 0;
  m_entryErrors = 0;
  m_way.clear();
  m_linkDepth = 0;
  const std::string base = ServerPath("/", m_kind == FTP_OP_SEND ? m_folder2 : m_folder1);
  for (const CtlFileName& n : m_names->Names()) {
    WIN32_FIND_DATAA data = {};
    bool folder = false, link = false;
    std::string linkTarget;
    if (m_kind == FTP_OP_SEND) {
      std::string path;
      if (!Join(m_folder1, n.name, path) || !GetLocalFindData(path, data)) return 6;
      folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    } else {
      const FtpListEntry* entry = FindListEntry(m_ftp.Listing(), n.name.c_str());
      if (!entry) return 6;
      data = entry->data;
      link = (data.dwFileAttributes & ftpattr::FILE_ATTRIBUTE_FTP_LINK) != 0;
      folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !link;
      linkTarget = ServerPath(base, entry->link);
      if (RefusedEntry(n.name.c_str(), folder, entry->overlong)) continue;
      if (link && m_kind != FTP_OP_DELETE) {
        if (m_reenter) EnterBaseFolders();
        m_reenter = folder = LinkLeadsToFolder(n.name.c_str());
      }
    }
    if (folder && link) {
      r = EnterLinkedFolder(n.name.c_str(), std::string(), linkTarget, m_folder1);
      m_reenter = true;
    } else if (folder) {
      r = EnterSubfolder(n.name.c_str(), std::string(), ServerPath(base, n.name));
      m_reenter = true;
    } else {
      if (m_reenter) EnterBaseFolders();
      m_reenter = false;
      r = TransferOneFile(n.name.c_str(), std::string(), data);
    }
    if (r != 0) return r;
  }
  return m_entryError;
}

int CFtpClient2::EntryError(int code) {
  if (m_entryError == 0) m_entryError = code;
  ++m_entryErrors;
  return 0;
}

bool CFtpClient2::RefusedEntry(const char* name, bool folder, bool overlong) {
  const bool receive = m_kind == FTP_OP_RECEIVE;
  if (!overlong && !NameHoldsPath(name) && !(receive && LocalNameRefused(name))) return false;
  EntryError(folder || !receive ? 5 : 132);
  return true;
}

bool CFtpClient2::LinkLeadsToFolder(const char* name) { return m_ftp.ChangeDir(name) == 0; }

int CFtpClient2::EnterLinkedFolder(const char* name, const std::string& relative, const std::string& target,
                                   const std::string& parent) {
  const int errorsBefore = m_entryErrors;
  ++m_linkDepth;
  const int r = EnterSubfolder(name, relative, target);
  --m_linkDepth;
  // A moved link goes as a link, once all it leads to was taken: what it leads to stays.
  if (r == 0 && m_move && m_linkDepth == 0 && m_entryErrors == errorsBefore) {
    m_ftp.ChangeDir(parent.c_str());
    m_ftp.DeleteFile(name);
  }
  return r;
}

int CFtpClient2::EnterSubfolder(const char* name, const std::string& relative, const std::string& real) {
  std::string inner, folder1, folder2;
  // A path past the limit is this folder's error; a shorter one would be another folder.
  if (!Join(relative, name, inner) || !Join(m_folder1, inner, folder1) || !Join(m_folder2, inner, folder2))
    return EntryError(5);
  std::vector<FtpListEntry> aside;
  m_ftp.TakeListing(aside);
  m_way.push_back(real);
  const int r = m_kind == FTP_OP_SEND ? SendLocalFolder(folder1, folder2, inner) : ProcessServerFolder(folder1, folder2, inner);
  m_way.pop_back();
  m_ftp.PutListing(aside);
  return r;
}

int CFtpClient2::SendLocalFolder(const std::string& local, const std::string& server, const std::string& relative) {
  char pwd[260];
  m_ftp.GetCurrentDir(pwd, sizeof pwd);
  if (m_ftp.ChangeDir(server.c_str()) != 0) {
    if (m_ftp.MakeDir(server.c_str()) != 0) return 5;
    const int r = m_ftp.ChangeDir(server.c_str());
    if (r != 0) return r;
  }
  if (m_askBeforeOverwrite) {
    const int r = m_ftp.ListDir(nullptr);
    if (r != 0) return r;
  }
  WIN32_FIND_DATAA data = {};
  std::string pattern;
  const HANDLE find = Join(local, "*.*", pattern) ? ::FindFirstFileA(pattern.c_str(), &data) : INVALID_HANDLE_VALUE;
  int r = 0;
  if (find != INVALID_HANDLE_VALUE) {
    bool afterFolder = false;
    do {
      const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      if (folder && data.cFileName[0] == '.') continue;
      if (afterFolder) m_ftp.ChangeDir(server.c_str());
      afterFolder = false;
      if (folder) {
        r = EnterSubfolder(data.cFileName, relative, std::string());
        afterFolder = true;
      } else {
        r = TransferOneFile(data.cFileName, relative, data);
      }
    } while (r == 0 && ::FindNextFileA(find, &data));
    ::FindClose(find);
  }
  m_ftp.FreeListing();
  if (r != 0) return r;
  if (m_move) {
    // A folder that is current cannot go: the parent is current meanwhile.
    char current[MAX_PATH] = {};
    ::GetCurrentDirectoryA(sizeof current, current);
    if (::SetCurrentDirectoryA(local.c_str())) ::SetCurrentDirectoryA("..");
    ::RemoveDirectoryA(local.c_str());
    ::SetCurrentDirectoryA(current);
  }
  return 0;
}

int CFtpClient2::ProcessServerFolder(const std::string& folder1, const std::string& folder2, const std::string& relative) {
  CFtpProtocol* second = m_ftp.SecondSite();
  if (m_kind == FTP_OP_RECEIVE) {
    char current[MAX_PATH] = {};
    ::GetCurrentDirectoryA(sizeof current, current);
    const bool exists = ::SetCurrentDirectoryA(folder2.c_str()) != 0;
    ::SetCurrentDirectoryA(current);
    if (!exists && !::CreateDirectoryA(folder2.c_str(), nullptr)) return 5;
  } else if (m_kind == FTP_OP_RECEIVEANDSEND && second) {
    if (second->ChangeDir(folder2.c_str()) != 0 && second->MakeDir(folder2.c_str()) != 0) return 5;
  }
  int r = m_ftp.ChangeDir(folder1.c_str());
  if (r == 0) r = m_ftp.ListDir(nullptr);
  if (r == 0 && m_kind == FTP_OP_RECEIVEANDSEND && second) r = second->ChangeDir(folder2.c_str());
  if (r != 0) return r;
  // No replace question inside the second site's subfolders: its listing stays the base's.
  std::vector<FtpListEntry> entries;
  m_ftp.TakeListing(entries);
  bool afterFolder = false;
  const int errorsBefore = m_entryErrors;
  const std::string real = m_way.empty() ? ServerPath("/", folder1) : m_way.back();
  for (const FtpListEntry& e : entries) {
    const char* name = e.data.cFileName;
    if (SelfOrParent(name)) continue;
    bool folder = (e.data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool link = (e.data.dwFileAttributes & ftpattr::FILE_ATTRIBUTE_FTP_LINK) != 0;
    if (RefusedEntry(name, folder, e.overlong)) continue;
    // Deleting a link removes the link itself, never what it leads to.
    if (link && m_kind == FTP_OP_DELETE) folder = false;
    const std::string target = ServerPath(real, link ? e.link : name);
    // A link to a folder on the way (or above it) would walk for ever: not walked again.
    if (link && m_kind != FTP_OP_DELETE &&
        std::any_of(m_way.begin(), m_way.end(), [&](const std::string& w) { return FolderAtOrAbove(target, w); }))
      continue;
    if (afterFolder) {
      m_ftp.ChangeDir(folder1.c_str());
      if (m_kind == FTP_OP_RECEIVEANDSEND && second) second->ChangeDir(folder2.c_str());
    }
    afterFolder = false;
    if (link && m_kind != FTP_OP_DELETE) afterFolder = folder = LinkLeadsToFolder(name);
    if (folder && link) {
      r = EnterLinkedFolder(name, relative, target, folder1);
      afterFolder = true;
    } else if (folder) {
      r = EnterSubfolder(name, relative, target);
      afterFolder = true;
    } else {
      r = TransferOneFile(name, relative, e.data);
    }
    if (r != 0) return r;
  }
  m_ftp.FreeListing();
  // A folder that keeps an entry it could not take is not removed.
  if (m_linkDepth > 0 || m_entryErrors != errorsBefore) return 0;
  if (m_kind == FTP_OP_DELETE || (m_move && m_kind != FTP_OP_SEND)) {
    r = m_ftp.ChangeDirUp();
    if (r == 0) r = m_ftp.RemoveDir(folder1.c_str());
    if (r != 0) return r;
  }
  return 0;
}

void CFtpClient2::ChooseDataType(const char* name) {
  CFtpProtocol* second = m_ftp.SecondSite();
  const bool ascii = m_enableAutoDataType && FtpMatchesAsciiEnding(name, m_autoDataTypeAnsi.c_str());
  const int wanted = ascii ? 0 : m_wantedType;
  if (m_ftp.m_dataType != wanted) m_ftp.SetType(wanted);
  if (second && second->m_dataType != wanted) second->SetType(wanted);
}

int CFtpClient2::TransferOneFile(const char* name, const std::string& relative, const WIN32_FIND_DATAA& data) {
  std::string folder1, folder2, path1, path2;
  if (!Join(m_folder1, relative, folder1) || !Join(folder1, name, path1) || !Join(m_folder2, relative, folder2) ||
      !Join(folder2, name, path2))
    return EntryError(m_kind == FTP_OP_RECEIVE ? 132 : 5);
  ChooseDataType(name);
  switch (m_kind) {
    case FTP_OP_RECEIVE: return ReceiveOneEntry(path1, path2, data);
    case FTP_OP_SEND: return SendOneEntry(path1, path2, data);
    case FTP_OP_RECEIVEANDSEND: return RelayOneEntry(path1, path2, data);
    default: return DeleteOneEntry(path1);
  }
}

int CFtpClient2::ReceiveOneEntry(const std::string& server, const std::string& local, const WIN32_FIND_DATAA& entry) {
  m_ui.SetPaths(server.c_str(), local.c_str());
  m_fileStart = ::GetTickCount();
  m_fileSize = entry.nFileSizeLow;
  const DWORD asked = ::GetTickCount();
  DWORD offset = 0;
  WIN32_FIND_DATAA existing = {};
  if (GetLocalFindData(local, existing)) {
    bool declined = true;
    if (existing.nFileSizeHigh == 0 && existing.nFileSizeLow < entry.nFileSizeLow && Attended()) {
      const int answer = m_ui.AskAppend(existing, entry);
      if (answer == 2) return -1;
      if (answer == 0) offset = existing.nFileSizeLow, declined = false;
    }
    if (declined && m_uiReplace) {
      const int answer = m_ui.AskReplace(existing, entry);
      if (answer == 1) return 0;
      if (answer == 2) return -1;
    }
    ::SetFileAttributesA(local.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  m_paused += ::GetTickCount() - asked;
  const int r = m_ftp.RetrieveFile(NamePart(server), local.c_str(), offset);
  if (r == 136) return -1;
  if (r != 0) return r;
  if (m_fileTimeFromFtp) {
    const HANDLE file = ::CreateFileA(local.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      ::SetFileTime(file, &entry.ftCreationTime, &entry.ftLastAccessTime, &entry.ftLastWriteTime);
      ::CloseHandle(file);
    }
  }
  if (m_move && m_linkDepth == 0) m_ftp.DeleteFile(NamePart(server));
  return 0;
}

int CFtpClient2::SendOneEntry(const std::string& local, const std::string& server, const WIN32_FIND_DATAA& data) {
  m_ui.SetPaths(local.c_str(), server.c_str());
  m_fileStart = ::GetTickCount();
  m_fileSize = data.nFileSizeLow;
  const DWORD asked = ::GetTickCount();
  if (m_uiReplace) {
    const FtpListEntry* there = FindListEntry(m_ftp.Listing(), NamePart(server));
    if (there) {
      const int answer = m_ui.AskReplace(there->data, data);
      if (answer == 1) return 0;
      if (answer == 2) return -1;
    }
  }
  m_paused += ::GetTickCount() - asked;
  const int r = m_ftp.StoreFile(local.c_str(), NamePart(server));
  if (r == 146) return -1;
  if (r == 0 && m_move) ::DeleteFileA(local.c_str());
  return r;
}

int CFtpClient2::RelayOneEntry(const std::string& path1, const std::string& path2, const WIN32_FIND_DATAA& entry) {
  CFtpProtocol* second = m_ftp.SecondSite();
  m_ui.SetPaths(path1.c_str(), path2.c_str());
  m_fileStart = ::GetTickCount();
  m_fileSize = entry.nFileSizeLow;
  const DWORD asked = ::GetTickCount();
  if (m_uiReplace && second) {
    const FtpListEntry* there = FindListEntry(second->Listing(), NamePart(path2));
    if (there) {
      const int answer = m_ui.AskReplace(there->data, entry);
      if (answer == 1) return 0;
      if (answer == 2) return -1;
    }
  }
  m_paused += ::GetTickCount() - asked;
  const int r = m_ftp.RelayFile(NamePart(path1), NamePart(path2));
  if (r == 136 || m_ui.IsCancelled()) return -1;
  if (r == 0 && m_move && m_linkDepth == 0) m_ftp.DeleteFile(NamePart(path1));
  return r;
}

int CFtpClient2::DeleteOneEntry(const std::string& server) {
  m_ui.SetPaths(server.c_str(), nullptr);
  m_ui.SetPercent(0);
  const int r = m_ftp.DeleteFile(NamePart(server));
  if (r != 0) return r;
  m_ui.SetPercent(100);
  return m_ui.IsCancelled() ? -1 : 0;
}
