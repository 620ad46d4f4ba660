#include "Kmp3FileLists.h"

#include "framework/fw_archive.h"

#if !defined(_WIN32)
using namespace win;
#endif

namespace {

// The stored form goes to a file beside the target that then replaces it, so that a failed
// write leaves the old file (or none) under the name.
template <class Store>
void WriteReplacing(LPCSTR path, Store store) {
  CString temporary(path);
  temporary += ".tmp";
  try {
    CFile file(temporary, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive);
    {
      CArchive ar(&file, CArchive::store);
      ar.m_strFileName = path;
      store(ar);
      ar.Close();
    }
    file.Close();
  } catch (CException*) {
    DeleteFileA(temporary);
    throw;
  }
  if (!MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(temporary);
    AfxThrowFileException(CFileException::accessDenied, -1, path);
  }
}

template <class Load>
void ReadWhole(LPCSTR path, Load load) {
  CFile file(path, CFile::modeRead | CFile::shareDenyWrite);
  CArchive ar(&file, CArchive::load);
  ar.m_strFileName = path;
  load(ar);
  ar.Close();
}

}  // namespace

void Kmp3ReadFileList(LPCSTR path, CStringArray& files, int& includeSubfolders) {
  CStringArray read;
  LONG subfolders = 0;
  ReadWhole(path, [&](CArchive& ar) {
    read.Serialize(ar);
    ar >> subfolders;
  });
  files.RemoveAll();
  files.Append(read);
  includeSubfolders = static_cast<int>(subfolders);
}

void Kmp3WriteFileList(LPCSTR path, const CStringArray& files, int includeSubfolders) {
  WriteReplacing(path, [&](CArchive& ar) {
    const_cast<CStringArray&>(files).Serialize(ar);
    ar << static_cast<LONG>(includeSubfolders);
  });
}

BOOL Kmp3ReadBackupSet(LPCSTR path, Kmp3BackupSet& set) {
  Kmp3BackupSet read;
  try {
    LONG subfolders = 0, method = 0;
    ReadWhole(path, [&](CArchive& ar) {
      ar >> read.strArchive;
      read.files.Serialize(ar);
      ar >> subfolders >> method;
    });
    read.bIncludeSubfolders = static_cast<int>(subfolders);
    read.nMethod = static_cast<int>(method);
  } catch (CException* e) {
    e->Delete();
    return FALSE;
  }
  set.strArchive = read.strArchive;
  set.files.RemoveAll();
  set.files.Append(read.files);
  set.bIncludeSubfolders = read.bIncludeSubfolders;
  set.nMethod = read.nMethod;
  return TRUE;
}

BOOL Kmp3WriteBackupSet(LPCSTR path, const Kmp3BackupSet& set) {
  try {
    WriteReplacing(path, [&](CArchive& ar) {
      ar << set.strArchive;
      const_cast<CStringArray&>(set.files).Serialize(ar);
      ar << static_cast<LONG>(set.bIncludeSubfolders) << static_cast<LONG>(set.nMethod);
    });
  } catch (CException* e) {
    e->Delete();
    return FALSE;
  }
  return TRUE;
}
