// CKvxFileFilter: which files a copy, move or delete handles (folders are never filtered).
// The host sets the public fields and hands the filter to the run, which deletes it.
#pragma once
#include "framework/framework_core.h"

class CKvxFileFilter : public CObject {
  DECLARE_DYNAMIC(CKvxFileFilter)
 public:
  CKvxFileFilter();
  ~CKvxFileFilter() override;

  BOOL Matches(const WIN32_FIND_DATAA* data) const;

  // Date kinds.
  enum { kNoDate = 0, kLastWrite = 1, kCreation = 2, kLastAccess = 3 };
  // Attribute tests: the attribute absent, present, or not tested.
  enum { kAbsent = 0, kPresent = 1, kAny = 2 };

  CString m_includeMasks;  // ";"-separated; empty: every name
  CString m_excludeMasks;  // ";"-separated; empty: none
  int m_dateKind;
  BOOL m_upperBound;  // the "to" time is tested too
  FILETIME m_from;
  FILETIME m_to;
  ULONGLONG m_minSize;  // 0: no minimum
  ULONGLONG m_maxSize;  // 0: no maximum
  int m_archive;
  int m_readOnly;
  int m_system;
  int m_hidden;
  int m_compressed;
  int m_encrypted;
};
