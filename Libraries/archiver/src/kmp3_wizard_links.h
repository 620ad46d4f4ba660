// What the compress wizard takes from the compress dialog's small dialogs and from the client's
// compress drivers, in one place.
#pragma once
#include "framework/framework.h"

class CKmp3DlgWizSheet;

// The password typed once more; FALSE when cancelled or different (the mismatch box was shown).
BOOL Kmp3WizConfirmPassword(CWnd* parent, const CString& password);
// The hint on long names for old target systems; FALSE unless confirmed with OK. dontShow: the
// box for not showing the hint again.
BOOL Kmp3WizLongNameHint(CWnd* parent, BOOL& dontShow);
// The name with the extension of its last component (from the last dot) replaced.
CString Kmp3WizReplaceExtension(const CString& name, LPCSTR extension);
// "exe" for a self-extractor of a format that makes them, else the format's extension.
CString Kmp3WizFixArchiveExtension(const CString& name, int format, BOOL selfExtractor);
// The client's compress driver for the sheet.
BOOL Kmp3WizRunSheet(CKmp3DlgWizSheet* sheet);
