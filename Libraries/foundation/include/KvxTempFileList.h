// CKvxTempFileList: temporary files and folders of one operation, deleted (or wiped) together.
#pragma once
#include "KvxPath.h"
#include "framework/fw_coll.h"

class CKvxTempFileList {
 public:
  CKvxTempFileList();
  ~CKvxTempFileList();
  void Add(LPCSTR path, BOOL wipe);
  void DeleteAll();
  CString GetFolder() const { return m_strFolder; }
  void SetFolder(LPCSTR folder) { m_strFolder = folder; }
  INT_PTR GetCount() const { return m_paths.GetSize(); }

 private:
  CKvxPath m_strFolder;
  CStringArray m_paths;
  CWordArray m_wipe;
};
