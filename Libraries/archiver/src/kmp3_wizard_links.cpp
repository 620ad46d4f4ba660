// The compress wizard's links to the compress dialog's pieces and to the compress drivers.
#include "kmp3_wizard_links.h"

#include "Kmp3Dialogs.h"
#include "Kmp3FormatTable.h"
#include "Kmp3Resources.h"
#include "Kmp3Wizard.h"
#include "KvxResourceGuard.h"

BOOL Kmp3WizConfirmPassword(CWnd* parent, const CString& password) {
  CKvxResourceGuard guard;
  CKmp3DlgPassword confirm(parent);
  return KvxPasswordConfirmed(confirm, confirm.m_strPassword, password, IDS_KMP3_PASSWORD_MISMATCH);
}

BOOL Kmp3WizLongNameHint(CWnd* parent, BOOL& dontShow) {
  CKvxResourceGuard guard;
  CKmp3DlgLongNames hint(parent);
  const BOOL confirmed = hint.DoModal() == IDOK;
  dontShow = confirmed && hint.m_bDontShowAgain;
  return confirmed;
}

CString Kmp3WizReplaceExtension(const CString& name, LPCSTR extension) { return KvxReplaceExtension(name, extension); }

CString Kmp3WizFixArchiveExtension(const CString& name, int format, BOOL selfExtractor) {
  if (format < 0 || format > 15) return name;
  return FixArchiveExtension(name, format, selfExtractor);
}

