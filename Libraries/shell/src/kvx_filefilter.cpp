// CKvxFileFilter: names, dates, sizes and attributes a file must have.
#include "kvx_filefilter.h"

#include "TvoUtil.h"

IMPLEMENT_DYNAMIC(CKvxFileFilter, CObject)

namespace {

bool MatchesOne(LPCSTR name, const CString& masks) {
  CString mask;
  for (int i = 0; AfxExtractSubString(mask, masks, i, ';'); ++i) {
    if (!mask.IsEmpty() && TvoMatchWildcard(name, mask, FALSE)) return true;
  }
  return false;
}

bool AttributeAgrees(int test, DWORD attributes, DWORD bit) {
  if (test == CKvxFileFilter::kAbsent) return (attributes & bit) == 0;
  if (test == CKvxFileFilter::kPresent) return (attributes & bit) != 0;
  return true;
}

}  // namespace

CKvxFileFilter::CKvxFileFilter()
    : m_dateKind(kNoDate), m_upperBound(FALSE), m_from{}, m_to{}, m_minSize(0), m_maxSize(0),
      m_archive(kAny), m_readOnly(kAny), m_system(kAny), m_hidden(kAny), m_compressed(kAny),
      m_encrypted(kAny) {}

CKvxFileFilter::~CKvxFileFilter() = default;

BOOL CKvxFileFilter::Matches(const WIN32_FIND_DATAA* data) const {
  if (!data) return FALSE;
  if (!m_includeMasks.IsEmpty() && !MatchesOne(data->cFileName, m_includeMasks)) return FALSE;
  if (!m_excludeMasks.IsEmpty() && MatchesOne(data->cFileName, m_excludeMasks)) return FALSE;
  if (m_dateKind != kNoDate) {
    const FILETIME& time = m_dateKind == kCreation     ? data->ftCreationTime
                           : m_dateKind == kLastAccess ? data->ftLastAccessTime
                                                       : data->ftLastWriteTime;
    if (::CompareFileTime(&time, &m_from) < 0) return FALSE;
    if (m_upperBound && ::CompareFileTime(&time, &m_to) > 0) return FALSE;
  }
  const ULONGLONG size = (static_cast<ULONGLONG>(data->nFileSizeHigh) << 32) | data->nFileSizeLow;
  if (m_minSize && size < m_minSize) return FALSE;
  if (m_maxSize && size > m_maxSize) return FALSE;
  const DWORD a = data->dwFileAttributes;
  return AttributeAgrees(m_archive, a, FILE_ATTRIBUTE_ARCHIVE) && AttributeAgrees(m_readOnly, a, FILE_ATTRIBUTE_READONLY) &&
         AttributeAgrees(m_system, a, FILE_ATTRIBUTE_SYSTEM) && AttributeAgrees(m_hidden, a, FILE_ATTRIBUTE_HIDDEN) &&
         AttributeAgrees(m_compressed, a, FILE_ATTRIBUTE_COMPRESSED) &&
         AttributeAgrees(m_encrypted, a, FILE_ATTRIBUTE_ENCRYPTED);
}
