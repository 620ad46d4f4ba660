// CKvxTokenizer: the parts of a text split at a one-character delimiter.
#pragma once
#include "framework/fw_string.h"

class CKvxTokenizer {
 public:
  CKvxTokenizer(LPCSTR text, LPCSTR delimiter);
  ~CKvxTokenizer();
  BOOL HasMoreTokens();
  CString NextToken();

 private:
  CString m_strText;
  CString m_strRemaining;
  CString m_strDelimiter;
  BOOL m_bTokenFound;
  BOOL m_bLastPending;
};
#if defined(__i386__)
static_assert(sizeof(CKvxTokenizer) == 20);
#endif
