// CKvxPath: a CString with the path operations of TvoUtil applied to its own text. It adds no
// field: an object is exactly a CString.
#pragma once
#include "framework/fw_string.h"

class CKvxPath : public CString {
 public:
  CKvxPath();
  CKvxPath(const CString& other);
  CKvxPath(char ch, int count);
  CKvxPath(LPCSTR text, int length);
  CKvxPath(const unsigned char* text);
  CKvxPath(LPCWSTR text);
  CKvxPath(LPCSTR text);
  ~CKvxPath();

  const CKvxPath& operator=(const CString& other) {
    CString::operator=(other);
    return *this;
  }
  const CKvxPath& operator=(LPCSTR text) {
    CString::operator=(text);
    return *this;
  }

  LPCSTR SlashesToBackslashes();
  LPCSTR BackslashesToSlashes();
  LPCSTR QuoteSpaces();
  LPCSTR UnquoteSpaces();
  LPCSTR AddBackslash();
  BOOL AddExtension(LPCSTR extension);
  BOOL Append(LPCSTR part);
  CString FindFileName() const;
  CString FindExtension() const;
  LPCSTR RemoveBackslash();
  BOOL RemoveFileSpec();
  BOOL BuildRoot(int drive);
  BOOL StripToRoot();
  BOOL FileExists() const;
  BOOL DirectoryExists() const;
  BOOL IsFileSpec() const;
  BOOL StubQuery(DWORD value) const;
  BOOL IsRelative() const;
  BOOL IsRoot() const;
  BOOL IsSameRoot(LPCSTR other) const;
  BOOL IsUNC() const;
  BOOL IsUNCServer() const;
  BOOL IsUNCServerShare() const;
  BOOL IsURL() const;
  void LoadCurrentDirectory();
  void LoadModuleFileName();
  void LoadModuleFolder();
  BOOL RemoveExtension();
};
static_assert(sizeof(CKvxPath) == sizeof(void*), "a path is one pointer, as a CString");
