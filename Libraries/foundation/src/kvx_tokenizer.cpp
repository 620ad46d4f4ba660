// CKvxTokenizer: one character is skipped after a token and for each leading delimiter.
#include "KvxTokenizer.h"

CKvxTokenizer::CKvxTokenizer(LPCSTR text, LPCSTR delimiter)
    : m_strText(text), m_strRemaining(text), m_strDelimiter(delimiter), m_bTokenFound(FALSE),
      m_bLastPending(FALSE) {}

CKvxTokenizer::~CKvxTokenizer() = default;

BOOL CKvxTokenizer::HasMoreTokens() {
  // An empty delimiter splits nothing: the text is one token.
  if (m_strDelimiter.IsEmpty()) {
    if (!m_strRemaining.IsEmpty()) m_bLastPending = TRUE;
    return m_bLastPending;
  }
  while (!m_strRemaining.IsEmpty() && m_strRemaining.Find(m_strDelimiter) == 0) {
    m_strRemaining = m_strRemaining.Mid(1);
    if (!m_strRemaining.IsEmpty() && m_strRemaining.Find(m_strDelimiter) < 0) m_bLastPending = TRUE;
  }
  if (!m_strRemaining.IsEmpty() && m_strRemaining.Find(m_strDelimiter) < 0) m_bLastPending = TRUE;
  return m_strRemaining.Find(m_strDelimiter) >= 0 || m_bLastPending;
}

CString CKvxTokenizer::NextToken() {
  if (m_bLastPending) {
    m_bLastPending = FALSE;
    CString last = m_strRemaining;
    m_strRemaining.Empty();
    return last;
  }
  const int at = m_strDelimiter.IsEmpty() ? -1 : m_strRemaining.Find(m_strDelimiter);
  if (at < 0) return CString();
  m_bTokenFound = TRUE;
  CString token = m_strRemaining.Left(at);
  m_strRemaining = m_strRemaining.Mid(at + 1);
  if (m_strRemaining.Find(m_strDelimiter) < 0) m_bLastPending = TRUE;
  return token;
}
