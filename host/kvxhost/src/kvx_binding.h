// The class library's exports as the host binds them: by ordinal, into a table of typed
// entry points. Members take the object first (thiscall on 32-bit Windows).
#pragma once
#include <vector>

#include "framework/fw_string.h"

template <class R, class... A>
using KvxMember = R(FW_THISCALL*)(void*, A...);

struct KvxBinding {
  HMODULE module = nullptr;
  // CKvxVersionInfo (block 1200)
  KvxMember<void> versionInfoConstruct = nullptr;
  KvxMember<void> versionInfoDestroy = nullptr;
  KvxMember<BOOL, LPCSTR> versionInfoLoad = nullptr;
  KvxMember<CString, LPCSTR> versionInfoGetString = nullptr;
  KvxMember<WORD> versionInfoGetLanguage = nullptr;
  KvxMember<WORD> versionInfoGetCodePage = nullptr;
  // CKvxPath (block 700)
  KvxMember<void, LPCSTR> pathConstruct = nullptr;
  KvxMember<void> pathDestroy = nullptr;
  KvxMember<BOOL, LPCSTR> pathAppend = nullptr;
  KvxMember<void> pathLoadModuleFolder = nullptr;
  // CKvxSysInfo (block 200)
  CString (*fileTypeName)() = nullptr;
  CString (*folderTypeName)() = nullptr;

  // Loads the library from the folder and binds the table; false names what is missing.
  bool Load(LPCSTR folder, CString& missing);
  void Unload();
};

// Every ordinal the library exports in this version, for the self-check.
const std::vector<unsigned>& KvxExportedOrdinals();
