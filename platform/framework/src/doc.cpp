// Document templates and the document manager's file dialog.
#include "framework/fw_doc.h"

#include "fw_strings.h"

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CDocManager, CObject)

CDocTemplate::CDocTemplate(UINT resourceId) : m_nIDResource(resourceId) {
  m_strDocStrings.LoadString(resourceId);
}

BOOL CDocTemplate::GetDocString(CString& text, DocStringIndex index) const {
  text.Empty();
  int start = 0;
  for (int i = 0; i < static_cast<int>(index); ++i) {
    const int next = m_strDocStrings.Find('\n', start);
    if (next < 0) return FALSE;
    start = next + 1;
  }
  const int end = m_strDocStrings.Find('\n', start);
  text = end < 0 ? m_strDocStrings.Mid(start) : m_strDocStrings.Mid(start, end - start);
  return !text.IsEmpty();
}

CDocManager::~CDocManager() {
  while (!m_templateList.IsEmpty()) delete static_cast<CDocTemplate*>(m_templateList.RemoveHead());
}

void CDocManager::AddDocTemplate(CDocTemplate* docTemplate) {
  if (docTemplate) m_templateList.AddTail(docTemplate);
}

void CDocManager::BuildFilter(CDocTemplate* docTemplate, CString& filter, CString& defaultExtension,
                              OPENFILENAME_NT4A& ofn) const {
  bool first = true;
  auto append = [&](CDocTemplate* t) {
    CString name, ext;
    if (!t->GetDocString(name, CDocTemplate::filterName) || !t->GetDocString(ext, CDocTemplate::filterExt))
      return;
    if (first) {
      defaultExtension = ext[0] == '.' ? ext.Mid(1) : ext;
      ofn.nFilterIndex = ofn.nMaxCustFilter + 1;
      first = false;
    }
    filter += name;
    filter += '\0';
    filter += '*';
    filter += ext;
    filter += '\0';
    ++ofn.nMaxCustFilter;
  };
  if (docTemplate) {
    append(docTemplate);
  } else {
    for (POSITION pos = GetFirstDocTemplatePosition(); pos;) append(GetNextDocTemplate(pos));
  }
  CString all;
  all.LoadString(FW_IDS_ALL_FILTER);
  filter += all;
  filter += '\0';
  filter += "*.*";
  filter += '\0';
  ++ofn.nMaxCustFilter;
}

BOOL CDocManager::DoPromptFileName(CString& fileName, UINT titleId, DWORD flags, BOOL openFileDialog,
                                   CDocTemplate* docTemplate) {
  CFileDialog dialog(openFileDialog);
  CString title, filter, extension;
  title.LoadString(titleId);
  dialog.m_ofn.Flags |= flags;
  BuildFilter(docTemplate, filter, extension, dialog.m_ofn);
  dialog.m_ofn.lpstrFilter = filter;
  dialog.m_ofn.lpstrTitle = title;
  if (!extension.IsEmpty()) dialog.m_ofn.lpstrDefExt = extension;
  dialog.m_ofn.lpstrFile = fileName.GetBuffer(MAX_PATH);
  dialog.m_ofn.nMaxFile = MAX_PATH;
  const INT_PTR result = dialog.DoModal();
  fileName.ReleaseBuffer();
  return result == IDOK;
}
