// The compress wizard's links to the compress dialog's pieces and to the compress drivers.
#include "kmp3_wizard_links.h"

#include "Kmp3FormatTable.h"
#include "Kmp3Wizard.h"

BOOL Kmp3WizConfirmPassword(CWnd*, const CString&) { return TRUE; }

BOOL Kmp3WizLongNameHint(CWnd*, BOOL& dontShow) {
  dontShow = FALSE;
  return TRUE;
}

CString Kmp3WizReplaceExtension(const CString& name, LPCSTR extension) {
  const int slash = name.ReverseFind('\\');
  const int dot = name.ReverseFind('.');
  CString result = dot > slash ? name.Left(dot) : name;
  result += ".";
  result += extension;
  return result;
}

CString Kmp3WizFixArchiveExtension(const CString& name, int format, BOOL selfExtractor) {
  if (format < 0 || format > 15) return name;
  const Kmp3FormatInfo& row = Kmp3FormatTable[format];
  return Kmp3WizReplaceExtension(name, selfExtractor && row.bSfx ? "exe" : row.szExtension);
}

