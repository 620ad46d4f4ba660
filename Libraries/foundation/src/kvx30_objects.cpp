// The library's global objects, built in this order when it loads (before its satellite is
// chosen) and destroyed in the reverse order when it unloads.
#include "KvxCoolCtrl.h"
#include "KvxFont.h"
#include "KvxLog.h"
#include "KvxSysInfo.h"

CKvxSysInfo g_kvxSysInfo;
CKvxDialogFont g_kvxDialogFont;
CKvxCoolCtrlManager g_kvxCoolCtrlManager;
CKvxLogTrace g_kvxLogTrace;
