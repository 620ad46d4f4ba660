// The copy/move question before a transfer: the transfer dialog over the host's main window.
#include "ptx_transfer.h"

#include "FtpDialogs.h"
#include "KvxResourceGuard.h"

BOOL PtxAskTransfer(PtxTransferAsk& ask) {
  CKvxResourceGuard resources;
  CFtpDlgTransfer dialog(AfxGetMainWnd());
  dialog.m_nDirection = ask.direction;
  dialog.m_nCount = ask.count;
  dialog.m_strName = ask.single;
  dialog.m_strFrom = ask.from;
  dialog.m_strTarget = ask.target;
  dialog.m_bMove = ask.move;
  dialog.m_nDataType = ask.dataType;
  dialog.m_bLowerCase = ask.lowerCase;
  dialog.m_bFileTime = ask.fileTime;
  dialog.m_bAutoDataType = ask.autoType;
  if (dialog.DoModal() != IDOK) return FALSE;
  ask.dataType = dialog.m_nDataType;
  ask.lowerCase = dialog.m_bLowerCase;
  ask.fileTime = dialog.m_bFileTime;
  ask.autoType = dialog.m_bAutoDataType;
  if (ask.direction == PtxTransferAsk::kDownload) ask.target = dialog.m_strTarget;
  return TRUE;
}
