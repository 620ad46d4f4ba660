// The client's operations on the open archive and its extraction of entries.
#include "Kmp3ArchivClient.h"

#include "KvxFunctions.h"
#include "KvxPath.h"
#include "KvxResourceGuard.h"
#include "Kmp3Resources.h"

namespace {

// Lines of a report end in CR LF on disk.
CString WithCrLf(const CString& text) {
  CString result;
  for (int i = 0; i < text.GetLength(); ++i) {
    if (text[i] == '\n') result += '\r';
    result += text[i];
  }
  return result;
}

CString LoadText(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

void AppendNames(CString& report, IKompraFileNameCollection3* names) {
  if (!names) KvxThrowComError(E_POINTER);
  LONG count = 0;
  KvxCheck(names->get_FileNameCount(&count), IID_IKompraFileNameCollection3);
  for (LONG i = 0; i < count; ++i) {
    CKvxBstr name;
    KvxCheck(names->get_FileName(i, &name), IID_IKompraFileNameCollection3);
    report += name.Ansi() + "\n";
  }
}

}  // namespace

BOOL CKmp3ArchivClient::CreateFolder(LPCSTR name, BOOL notify) {
  try {
    auto options = Options();
    KvxCheck(options->put_ArchivName(CKvxBstr(m_strArchiv)), IID_IKompraArchivOptions3);
    KvxCheck(options->put_RelativeFolder(CKvxBstr(m_strRelativeFolder)), IID_IKompraArchivOptions3);
    KvxCheck(Control()->CreateFolder(CKvxBstr(name)), IID_IKompraArchiv3);
  } catch (const CKvxComError& error) {
    ShowComError(error);
    return FALSE;
  }
  const BOOL reopened = OpenArchiv(m_strArchiv, FALSE);
  if (notify) NotifyLocation(KVX_LOCATION_ARCHIVE, m_strArchiv);
  return reopened;
}

BOOL CKmp3ArchivClient::SetFileComment(const CStringArray& names, const CWordArray& folders, LPCSTR comment) {
  try {
    LONG handle = 0;
    auto collection = NewCollection(handle);
    AddNames(collection.Get(), names, folders);
    auto options = Options();
    KvxCheck(options->put_ArchivName(CKvxBstr(m_strArchiv)), IID_IKompraArchivOptions3);
    KvxCheck(Control()->SetFileComment(handle, CKvxBstr(comment)), IID_IKompraArchiv3);
  } catch (const CKvxComError& error) {
    ShowComError(error);
    return FALSE;
  }
  return ReopenAndNotify();
}

BOOL CKmp3ArchivClient::SetMainComment(LPCSTR text) {
  CString comment;
  if (text) {
    comment = text;
  } else if (!EditMainComment(comment)) {
    return FALSE;
  }
  try {
    auto options = Options();
    KvxCheck(options->put_ArchivName(CKvxBstr(m_strArchiv)), IID_IKompraArchivOptions3);
    KvxCheck(Control()->SetMainComment(CKvxBstr(comment)), IID_IKompraArchiv3);
  } catch (const CKvxComError& error) {
    ShowComError(error);
    return FALSE;
  }
  ReadArchivInfo();
  return TRUE;
}

BOOL CKmp3ArchivClient::ChangeArchiv(HRESULT (STDMETHODCALLTYPE IKompraArchiv3::*change)()) {
  try {
    KvxCheck(Options()->put_ArchivName(CKvxBstr(m_strArchiv)), IID_IKompraArchivOptions3);
    KvxCheck((Control()->*change)(), IID_IKompraArchiv3);
  } catch (const CKvxComError& error) {
    ShowComError(error);
    return FALSE;
  }
  return ReopenAndNotify();
}

BOOL CKmp3ArchivClient::AddDamageShieldrix() { return ChangeArchiv(&IKompraArchiv3::AddDamageShieldrix); }

BOOL CKmp3ArchivClient::StripDamageShieldrix() { return ChangeArchiv(&IKompraArchiv3::StripDamageShieldrix); }

BOOL CKmp3ArchivClient::RepairArchiv(LPCSTR repairedName) {
  const CString reportPath = CString(repairedName) + ".log";
  CKvxResourceGuard guard;
  CString report;
  try {
    LONG savedHandle = 0, lostHandle = 0;
    auto saved = NewCollection(savedHandle);
    auto lost = NewCollection(lostHandle);
    KvxCheck(Options()->put_ArchivName(CKvxBstr(m_strArchiv)), IID_IKompraArchivOptions3);
    KvxCheck(Control()->BuildUnDamagedArchiv(CKvxBstr(repairedName), savedHandle, lostHandle), IID_IKompraArchiv3);
    CString title = LoadText(IDS_KMP3_REPAIR_TITLE);
    title.Replace("%1", m_strArchiv);
    report = title + LoadText(IDS_KMP3_REPAIR_SAVED);
    AppendNames(report, saved.Get());
    report += "\n\n" + LoadText(IDS_KMP3_REPAIR_LOST);
    AppendNames(report, lost.Get());
  } catch (const CKvxComError& error) {
    ShowComError(error);
    return FALSE;
  }
  // The repaired archive is in place by now; a report that cannot be written is told.
  const CString bytes = WithCrLf(report);
  HANDLE file = ::CreateFileA(reportPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  const BOOL ok = file != INVALID_HANDLE_VALUE &&
                  ::WriteFile(file, static_cast<LPCSTR>(bytes), static_cast<DWORD>(bytes.GetLength()), &written,
                              nullptr) &&
                  written == static_cast<DWORD>(bytes.GetLength());
  const DWORD code = ::GetLastError();
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  if (!ok) {
    KvxShowSystemError(code);
    return FALSE;
  }
  return TRUE;
}

BOOL CKmp3ArchivClient::TestArchiv() {
  try {
    KvxCheck(Options()->put_ArchivName(CKvxBstr(m_strArchiv)), IID_IKompraArchivOptions3);
    KvxRemoveCbtHook();
    KvxCheck(Control()->Test(), IID_IKompraArchiv3);
  } catch (const CKvxComError& error) {
    ShowComError(error);
    return FALSE;
  }
  return TRUE;
}

BOOL CKmp3ArchivClient::DeleteFiles(const CStringArray& names, const CWordArray& folders) {
  try {
    LONG handle = 0;
    auto collection = NewCollection(handle);
    AddNames(collection.Get(), names, folders);
    auto options = Options();
    KvxCheck(options->put_ArchivName(CKvxBstr(m_strArchiv)), IID_IKompraArchivOptions3);
    KvxCheck(options->put_RelativeFolder(CKvxBstr("")), IID_IKompraArchivOptions3);
    PutUI(MainWindow(), 1, 1, 0);
    KvxRemoveCbtHook();
    KvxCheck(Control()->Delete(handle), IID_IKompraArchiv3);
  } catch (const CKvxComError& error) {
    ShowComError(error);
    return FALSE;
  }
  return ReopenAndNotify();
}

void CKmp3ArchivClient::ExtractCollection(LONG handle, LPCSTR targetFolder) {
  auto options = Options();
  const IID& iid = IID_IKompraArchivOptions3;
  KvxCheck(options->put_ArchivName(CKvxBstr(m_strArchiv)), iid);
  KvxCheck(options->put_RelativeFolder(CKvxBstr(m_strRelativeFolder)), iid);
  TargetFolder(options.Get(), targetFolder);
  KvxCheck(options->put_CreateFolders(1), iid);
  PutUI(MainWindow(), 1, 0, 0);
  KvxRemoveCbtHook();
  KvxCheck(Control()->Extract(handle), IID_IKompraArchiv3);
}

BOOL CKmp3ArchivClient::ExtractFiles(LPCSTR targetFolder, const CStringArray& names, const CWordArray& folders) {
  try {
    LONG handle = 0;
    auto collection = NewCollection(handle);
    AddNames(collection.Get(), names, folders);
    ExtractCollection(handle, targetFolder);
  } catch (const CKvxComError& error) {
    ShowComError(error);
    return FALSE;
  }
  NotifyLocation(KVX_LOCATION_FOLDER, targetFolder);
  return TRUE;
}

BOOL CKmp3ArchivClient::ExtractFile(HWND progress, LPCSTR targetFolder, LPCSTR entry) {
  CKvxPath target(targetFolder);
  target.Append(CKvxPath(entry).FindFileName());
  if (target.FileExists()) ::SetFileAttributesA(target, FILE_ATTRIBUTE_NORMAL);
  try {
    LONG handle = 0;
    auto collection = NewCollection(handle);
    AddFileName(collection.Get(), entry);
    auto options = Options();
    const IID& iid = IID_IKompraArchivOptions3;
    KvxCheck(options->put_ArchivName(CKvxBstr(m_strArchiv)), iid);
    KvxCheck(options->put_RelativeFolder(CKvxBstr("")), iid);
    TargetFolder(options.Get(), targetFolder);
    KvxCheck(options->put_CreateFolders(0), iid);
    PutUI(MainWindow(), 0, 0, 0);
    KvxRemoveCbtHook();
    KvxCheck(Control()->Extract2(handle, static_cast<unsigned int>(reinterpret_cast<UINT_PTR>(progress))),
             IID_IKompraArchiv3);
  } catch (const CKvxComError& error) {
    ShowComError(error);
    return FALSE;
  }
  NotifyLocation(KVX_LOCATION_FOLDER, targetFolder);
  return TRUE;
}
