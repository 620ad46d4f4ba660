#include "vlr_com.h"

void VlrWipe(CString& text) {
  const int n = text.GetLength();
  if (n > 0) ::SecureZeroMemory(text.GetBuffer(n), static_cast<size_t>(n));
  text.ReleaseBuffer(0);
}
