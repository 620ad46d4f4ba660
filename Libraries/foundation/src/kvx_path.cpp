// CKvxPath: changes go through the string's own buffer of at least 261 characters.
#include "KvxPath.h"

#include <cstring>

#include "TvoUtil.h"
#include "framework/fw_module.h"

namespace {

constexpr int kBuffer = 261;

// Runs a helper on the path's own buffer and lets the string take its new length.
template <class F>
auto OnBuffer(CString& s, F f) {
  LPSTR p = s.GetBuffer(kBuffer);
  auto result = f(p);
  s.ReleaseBuffer();
  return result;
}

}  // namespace

CKvxPath::CKvxPath() = default;
CKvxPath::CKvxPath(const CString& other) : CString(other) {}
CKvxPath::CKvxPath(char ch, int count) : CString(ch, count) {}
CKvxPath::CKvxPath(LPCSTR text, int length) : CString(text, length) {}
CKvxPath::CKvxPath(const unsigned char* text) : CString(text) {}
CKvxPath::CKvxPath(LPCWSTR text) : CString(text) {}
CKvxPath::CKvxPath(LPCSTR text) : CString(text) {}
CKvxPath::~CKvxPath() = default;

LPCSTR CKvxPath::SlashesToBackslashes() {
  Replace('/', '\\');
  return *this;
}

LPCSTR CKvxPath::BackslashesToSlashes() {
  Replace('\\', '/');
  return *this;
}

LPCSTR CKvxPath::QuoteSpaces() {
  if (GetLength() > 259) *this = Left(259);
  // The buffer holds 261 characters and the NUL: a path of 259 gets its two quotes.
  OnBuffer(*this, [](LPSTR p) {
    TvoPathQuoteSpacesIn(p, kBuffer + 1);
    return 0;
  });
  return *this;
}

LPCSTR CKvxPath::UnquoteSpaces() {
  if (GetLength() > 259) *this = Left(259);
  OnBuffer(*this, [](LPSTR p) {
    TvoPathUnquoteSpaces(p);
    return 0;
  });
  return *this;
}

LPCSTR CKvxPath::AddBackslash() {
  OnBuffer(*this, [](LPSTR p) { return TvoPathAddBackslash(p); });
  return *this;
}

BOOL CKvxPath::AddExtension(LPCSTR extension) {
  return OnBuffer(*this, [extension](LPSTR p) { return TvoPathAddExtension(p, extension); });
}

BOOL CKvxPath::Append(LPCSTR part) {
  return OnBuffer(*this, [part](LPSTR p) { return TvoPathAppend(p, part); });
}

CString CKvxPath::FindFileName() const { return CString(TvoPathFindFileName(*this)); }

CString CKvxPath::FindExtension() const { return CString(TvoPathFindExtension(*this)); }

LPCSTR CKvxPath::RemoveBackslash() {
  if (IsEmpty()) return *this;
  OnBuffer(*this, [](LPSTR p) { return TvoPathRemoveBackslash(p); });
  return *this;
}

BOOL CKvxPath::RemoveFileSpec() {
  return OnBuffer(*this, [](LPSTR p) { return TvoPathRemoveFileSpec(p); });
}

BOOL CKvxPath::BuildRoot(int drive) {
  char root[8];
  if (!TvoPathBuildRoot(root, drive)) return FALSE;  // the path stays as it was
  *this = root;
  return TRUE;
}

BOOL CKvxPath::StripToRoot() {
  return OnBuffer(*this, [](LPSTR p) { return TvoPathStripToRoot(p); });
}

BOOL CKvxPath::FileExists() const { return !IsEmpty() && TvoFileExists(*this); }
BOOL CKvxPath::DirectoryExists() const { return !IsEmpty() && TvoDirectoryExists(*this); }
BOOL CKvxPath::IsFileSpec() const { return TvoPathIsFileSpec(*this); }
BOOL CKvxPath::StubQuery(DWORD) const { return FALSE; }
BOOL CKvxPath::IsRelative() const { return !IsEmpty() && TvoPathIsRelative(*this); }
BOOL CKvxPath::IsRoot() const { return !IsEmpty() && TvoPathIsRoot(*this); }
BOOL CKvxPath::IsSameRoot(LPCSTR other) const { return TvoPathIsSameRoot(*this, other); }
BOOL CKvxPath::IsUNC() const { return !IsEmpty() && TvoPathIsUNC(*this); }
BOOL CKvxPath::IsUNCServer() const { return !IsEmpty() && TvoPathIsUNCServer(*this); }
BOOL CKvxPath::IsUNCServerShare() const { return !IsEmpty() && TvoPathIsUNCServerShare(*this); }
BOOL CKvxPath::IsURL() const { return TvoPathIsURL(*this); }

void CKvxPath::LoadCurrentDirectory() {
  char buffer[kTvoMaxPath] = {};
  const DWORD n = ::GetCurrentDirectoryA(sizeof buffer, buffer);
  *this = n > 0 && n < sizeof buffer ? buffer : "";
}

void CKvxPath::LoadModuleFileName() {
  char buffer[kTvoMaxPath] = {};
  const DWORD n = ::GetModuleFileNameA(AfxGetInstanceHandle(), buffer, sizeof buffer);
  *this = n > 0 && n < sizeof buffer ? buffer : "";
}

void CKvxPath::LoadModuleFolder() {
  LoadModuleFileName();
  RemoveFileSpec();
}

BOOL CKvxPath::RemoveExtension() {
  return OnBuffer(*this, [](LPSTR p) { return TvoPathRemoveExtension(p); });
}
