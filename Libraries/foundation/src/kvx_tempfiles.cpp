// CKvxTempFileList and CKvxVersionInfo.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "KvxTempFileList.h"
#include "KvxVersionInfo.h"
#include "TvoUtil.h"

namespace {

// The temporary folder without its trailing backslash unless it is a root.
CString TempFolder() {
  char temp[MAX_PATH + 1] = {};
  const DWORD n = ::GetTempPathA(sizeof temp, temp);
  if (n == 0 || n >= sizeof temp) return CString();
  if (!TvoPathIsRoot(temp)) TvoPathRemoveBackslash(temp);
  return CString(temp);
}

}  // namespace

CKvxTempFileList::CKvxTempFileList() : m_strFolder(TempFolder()) {}

CKvxTempFileList::~CKvxTempFileList() { DeleteAll(); }

void CKvxTempFileList::Add(LPCSTR path, BOOL wipe) {
  m_paths.Add(path);
  m_wipe.Add(static_cast<WORD>(wipe ? 1 : 0));
}

void CKvxTempFileList::DeleteAll() {
  for (INT_PTR i = 0; i < m_paths.GetSize(); ++i) {
    const CKvxPath path(m_paths[i]);
    if (path.IsRelative()) continue;
    const BOOL wipe = i < m_wipe.GetSize() && m_wipe[i];
    const DWORD attributes = ::GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      TvoDeleteFolderTree(path, wipe, 1, 2, 0);
    } else {
      TvoDeleteFile(path, wipe, 1, 2, 0);
    }
  }
  m_paths.RemoveAll();
  m_wipe.RemoveAll();
}

CKvxVersionInfo::CKvxVersionInfo() : m_fixed(), m_pData(nullptr), m_wLanguage(0), m_wCodePage(0) {}

CKvxVersionInfo::~CKvxVersionInfo() { std::free(m_pData); }

BOOL CKvxVersionInfo::Load(LPCSTR file) {
  m_wLanguage = 0;
  m_wCodePage = 1252;
  m_fixed = VS_FIXEDFILEINFO{};
  std::free(m_pData);
  m_pData = nullptr;
  char name[kTvoMaxPath];
  lstrcpynA(name, file, sizeof name);
  DWORD handle = 0;
  const DWORD size = ::GetFileVersionInfoSizeA(name, &handle);
  if (size == 0) return FALSE;
  m_pData = std::calloc(1, size);
  if (!m_pData) return FALSE;
  if (!::GetFileVersionInfoA(name, handle, size, m_pData)) {
    std::free(m_pData);
    m_pData = nullptr;
    return FALSE;
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!::VerQueryValueA(m_pData, "\\", reinterpret_cast<void**>(&fixed), &length) || !fixed ||
      length < sizeof(VS_FIXEDFILEINFO))
    return FALSE;
  m_fixed = *fixed;
  WORD* translation = nullptr;
  if (::VerQueryValueA(m_pData, "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length) &&
      translation && length >= 4) {
    m_wLanguage = translation[0];
    m_wCodePage = translation[1];
  }
  return m_fixed.dwSignature == 0xFEEF04BD;
}

WORD CKvxVersionInfo::GetLanguage() const { return m_pData ? m_wLanguage : 0; }
WORD CKvxVersionInfo::GetCodePage() const { return m_pData ? m_wCodePage : 0; }

CString CKvxVersionInfo::GetString(LPCSTR name) const {
  if (!m_pData || !name) return CString();
  char query[320];
  std::snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\%s", m_wLanguage, m_wCodePage, name);
  LPSTR value = nullptr;
  UINT length = 0;
  if (!::VerQueryValueA(m_pData, query, reinterpret_cast<void**>(&value), &length) || !value) return CString();
  // The length counts characters with the NUL; the text ends at the first NUL in any case.
  int n = 0;
  while (n < static_cast<int>(length) && value[n]) ++n;
  return CString(value, n);
}
