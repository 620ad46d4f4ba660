// Opening entries of an encrypted archive with a program, and the watches that offer changed
// copies back for encryption once the program has ended.
#include "VlrArchivClient.h"

#include "KvxFunctions.h"
#include "KvxPath.h"
#include "KvxWatch.h"
#include "TvoUtil.h"
#include "VeilorX.h"
#include "VlrResources.h"
#include "VlrSettings.h"
#include "vlr_com.h"

namespace {

unsigned int MainWindowHandle() {
  CWnd* main = AfxGetMainWnd();
  return static_cast<unsigned int>(reinterpret_cast<UINT_PTR>(main ? main->GetSafeHwnd() : nullptr));
}

void PutBack(void* owner, const CStringArray& list) { static_cast<CVlrArchivClient*>(owner)->AskReEncrypt(list); }

}  // namespace

BOOL CVlrArchivClient::OpenEntries(const CStringArray& names, int mode) {
  g_vlrSettings.Load();
  const CKvxPath target(m_strOpenWithFolder);
  CStringArray opened;
  try {
    if (!m_control) KvxRaiseComError(E_POINTER);
    IVeilorArchiv* control = m_control.Get();
    CKvxVariant var;
    LONG handle = 0;
    KvxCheck(control->InitFileNameCollection(&handle, &var));
    CKvxComPtr<IVeilorFileNameCollection> collection;
    KvxCheck(var.Dispatch() ? var.Dispatch()->QueryInterface(IID_IVeilorFileNameCollection,
                                                             reinterpret_cast<void**>(&collection))
                            : E_POINTER);
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
      KvxCheck(collection->AddFileName(CKvxBstr(names[i])));
      CKvxPath copy(target);
      copy.Append(TvoPathFindFileName(names[i]));
      opened.Add(copy);
      m_tempFiles.Add(copy, FALSE);
    }
    KvxCheck(control->put_ArchivName(CKvxBstr(m_strArchive)));
    KvxCheck(control->put_RelativeFolder(CKvxBstr(m_strRelativeFolder)));
    KvxCheck(control->put_TargetFolder(CKvxBstr(target)));
    KvxCheck(control->put_UIParentWnd(MainWindowHandle()));
    KvxCheck(control->put_UIProgressDlg(1));
    KvxCheck(control->put_UIConfirmReplaceDlg(0));
    KvxCheck(control->put_CreateFolders(1));
    KvxRemoveCbtHook();
    KvxCheck(control->Decrypt(handle));
  } catch (const CKvxComError& error) {
    KvxShowComError(error);
    return FALSE;
  }

  return KvxOpenCopies(mode, opened, m_strEditor, m_strViewer, target, m_strRelativeFolder, this, &PutBack,
                       m_watchThreads, m_watchRecords);
}

void CVlrArchivClient::StopWatchers() { KvxStopWatches(m_watchThreads, m_watchRecords); }

void CVlrArchivClient::AskReEncrypt(const CStringArray& list) {
  if (list.GetSize() < 2) return;
  CStringArray chosen;
  KvxAskChangedCopies(list, IDS_VLR_ASK_UPDATE, chosen);
  if (chosen.GetSize() == 0) return;
  const CString folder = list[0];
  Encrypt(chosen, folder.IsEmpty() ? nullptr : static_cast<LPCSTR>(folder), kVlrEncryptNoReplaceQuestion);
}
