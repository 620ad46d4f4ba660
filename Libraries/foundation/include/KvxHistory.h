// Histories of earlier entries: CKvxAutoComplete binds the shell's autocompletion to an edit
// over a list of strings that it loads from and saves to the registry (CKvxEnumString is the
// enumerator the shell reads); CKvxHistoryCombo is a combo box whose list is such a history,
// with the browse tool bar of KvxBrowse.h beside it. A history is one string value below
// HKEY_CURRENT_USER, its entries joined by "|", newest first; at most the system information's
// history limit of entries are kept.
#pragma once
#include <objidl.h>
#include <shldisp.h>

#include "KvxBrowse.h"
#include "framework/framework.h"

class CKvxEnumString : public IEnumString {
 public:
  explicit CKvxEnumString(CStringArray* list);
  virtual ~CKvxEnumString();
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE Next(ULONG wanted, LPOLESTR* strings, ULONG* fetched) override;
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
  HRESULT STDMETHODCALLTYPE Reset() override;
  HRESULT STDMETHODCALLTYPE Clone(IEnumString** copy) override;

  LONG m_nRefs;
  ULONG m_nPosition;
  ULONG m_nCount;
  CStringArray* m_pList;
};

class CKvxAutoComplete : public CObject {
 public:
  explicit CKvxAutoComplete(DWORD options);
  ~CKvxAutoComplete() override;
  BOOL Init(HWND edit, CStringArray* initial);
  void InitFromComboBox(HWND comboBox);
  BOOL LoadHistory(HWND edit, LPCSTR keyPath, LPCSTR valueName);
  BOOL SaveHistory(LPCSTR keyPath, LPCSTR valueName);
  void Enable(BOOL enable);
  DWORD GetOptions();
  void SetOptions(DWORD options);
  BOOL IsValid() const;

  CStringArray m_list;
  HWND m_hEdit;
  IAutoComplete2* m_pAutoComplete;
  CKvxEnumString* m_pEnum;
};

class CKvxHistoryCombo : public CComboBox {
  DECLARE_DYNAMIC(CKvxHistoryCombo)
  DECLARE_MESSAGE_MAP_DATA(CKvxHistoryCombo)
 public:
  CKvxHistoryCombo(BOOL withToolBar, int position);
  ~CKvxHistoryCombo() override;
  void PreSubclassWindow() override;
  int OnCreate(CREATESTRUCTA* cs);
  void OnDestroy();
  void OnEnable(BOOL enable);
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnOpenFile();
  void OnSaveFile();
  void OnBrowseFolder();
  void SetOpenFileMode(BOOL flush);
  void SetSaveFileMode(BOOL flush);
  void SetFolderMode(BOOL flush);
  void SetFileDialogParams(LPCSTR defaultExtension, LPCSTR fileName, DWORD flags, LPCSTR filter, CWnd* parent);
  void SetDialogTitle(LPCSTR title);
  void SetHistoryKey(LPCSTR keyPath, LPCSTR valueName);
  BOOL InitControl(CWnd* parent);
  void ApplyButtons();
  void SetButton(int index, BOOL visible);
  BOOL IsButtonShown(int index) const;
  void RelayoutToolBar();
  void LoadHistory();
  void SaveHistory();
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void DisableAutoComplete();
  void SaveHistoryNow();

  BOOL m_bCreated;
  CKvxBrowseTools m_tools;
  CString m_strHistoryKey;
  CString m_strHistoryValue;
  CKvxAutoComplete m_autoComplete;
  BOOL m_bNoAutoComplete;
};
