// CKvxVersionInfo: a file's version resource and the strings of its first translation.
#pragma once
#include "framework/fw_string.h"

class CKvxVersionInfo {
 public:
  CKvxVersionInfo();
  ~CKvxVersionInfo();
  CKvxVersionInfo(const CKvxVersionInfo&) = delete;
  CKvxVersionInfo& operator=(const CKvxVersionInfo&) = delete;

  BOOL Load(LPCSTR file);
  CString GetString(LPCSTR name) const;
  WORD GetLanguage() const;
  WORD GetCodePage() const;
  const VS_FIXEDFILEINFO& GetFixedInfo() const { return m_fixed; }

 private:
  VS_FIXEDFILEINFO m_fixed;
  void* m_pData;
  WORD m_wLanguage;
  WORD m_wCodePage;
};
#if defined(__i386__)
// The fixed information, the data block, language and code page.
static_assert(sizeof(CKvxVersionInfo) == 60);
#endif
