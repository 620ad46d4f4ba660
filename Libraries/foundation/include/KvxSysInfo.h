// CKvxSysInfo: facts about the running system. The static getters answer folders, names and
// type texts on demand and cache their first answer.
#pragma once
#include "framework/fw_string.h"

class CKvxSysInfo {
 public:
  // "Dateiordner" and "Datei" from the library's resources, loaded once.
  static CString GetFolderTypeName();
  static CString GetFileTypeName();
};
