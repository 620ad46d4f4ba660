// Document templates and the document manager: the parts that choose files (filters and
// the file dialog of a template's documents).
#pragma once
#include "framework/fw_coll.h"
#include "framework/fw_filedlg.h"

class FW_API CDocTemplate : public CCmdTarget {
  DECLARE_DYNAMIC(CDocTemplate)
 public:
  enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };
  // The texts are the "\n"-separated parts of the string resource of the id.
  explicit CDocTemplate(UINT resourceId);
  virtual BOOL GetDocString(CString& text, DocStringIndex index) const;

  UINT m_nIDResource;
  CString m_strDocStrings;
};

class FW_API CDocManager : public CObject {
  DECLARE_DYNAMIC(CDocManager)
 public:
  CDocManager() = default;
  ~CDocManager() override;  // deletes its templates
  virtual void AddDocTemplate(CDocTemplate* docTemplate);
  POSITION GetFirstDocTemplatePosition() const { return m_templateList.GetHeadPosition(); }
  CDocTemplate* GetNextDocTemplate(POSITION& pos) const {
    return static_cast<CDocTemplate*>(m_templateList.GetNext(pos));
  }
  // A file dialog for the template's documents (or for those of every template).
  virtual BOOL DoPromptFileName(CString& fileName, UINT titleId, DWORD flags, BOOL openFileDialog,
                                CDocTemplate* docTemplate);
  // The filter of the template (or of every template) with "all files" behind it, counted in
  // the record's custom filters; the first template with a filter gives the default
  // extension (without its dot) and the filter index.
  void BuildFilter(CDocTemplate* docTemplate, CString& filter, CString& defaultExtension,
                   OPENFILENAME_NT4A& ofn) const;

  CPtrList m_templateList;
};
