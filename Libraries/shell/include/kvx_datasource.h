// CKvxDataSource: the library's data source for files. It renders file lists in the shell's
// clipboard formats for copy and drag, tells whether clipboard or drag data can be pasted into
// a folder, pastes or drops such data there, and offers the drop-choice menu of a right-button
// drag. The drag sources of the front ends derive from it.
#pragma once
#include "framework/framework.h"

class CKvxDataSource : public COleDataSource {
  DECLARE_DYNAMIC(CKvxDataSource)
 public:
  CKvxDataSource();
  ~CKvxDataSource() override;

  // Caches CF_HDROP data of the full paths.
  void SetFileList(const CStringArray& list);
  // Caches "Shell IDList Array" data of the paths (parent of the first path, then each item).
  void SetIDListArray(const CStringArray& list);
  // Caches a ready "Shell IDList Array" block (taken over).
  void SetIDListArrayData(HGLOBAL block);
  // CF_HDROP, "FileGroupDescriptor" or "FileGroupDescriptorW" on the data object, or on the
  // clipboard when it is null.
  BOOL CanPaste(COleDataObject* data);
  // The clipboard's data dropped into the folder; after a move the clipboard is emptied.
  BOOL Paste(LPCSTR targetFolder, DROPEFFECT effect);
  BOOL Drop(COleDataObject* data, LPCSTR targetFolder, DROPEFFECT effect);
  // The drop-choice menu at a point in the window's client coordinates: TRUE and the chosen
  // effect, FALSE when cancelled.
  static BOOL ShowDropMenu(CWnd* window, DROPEFFECT* effect, DROPEFFECT allowed, POINT point);

  // A CF_HDROP block of the paths (ANSI, each at most 259 characters) of 21 + 260 bytes a path
  // (22 for no path: the closing NUL doubled); null when a path is longer (cut, it would name
  // another file) or memory runs out.
  static HGLOBAL BuildDropFiles(const CStringArray& list);
  // The names of a CF_HDROP block, read only inside its GlobalSize (the block may come from any
  // program): ANSI names, or wide names in the ANSI code page. A name without its NUL before the
  // block's end ends the list; a name that does not fit MAX_PATH or the code page is left out.
  static void ReadDropFiles(HGLOBAL block, CStringArray& names);
  // The same from the bytes of such a block.
  static void ReadDropFiles(const void* block, SIZE_T size, CStringArray& names);
  // A "Shell IDList Array" block of the paths; null when the first path is no shell item or
  // memory runs out.
  static HGLOBAL BuildIDListArray(const CStringArray& list);

  int m_bRenameExisting;
  CLIPFORMAT m_cfIDListArray;
  CLIPFORMAT m_cfFileNameMap;
  CLIPFORMAT m_cfFileNameMapW;
  CLIPFORMAT m_cfFileContents;
  CLIPFORMAT m_cfFileGroupDescriptor;
  CLIPFORMAT m_cfFileGroupDescriptorW;
  CLIPFORMAT m_cfPreferredDropEffect;
  CLIPFORMAT m_cfPerformedDropEffect;
  CLIPFORMAT m_cfPasteSucceeded;
};

// Menu commands of the drop-choice menu.
enum {
  KVX_DROPMENU_CANCEL = 0,
  KVX_DROPMENU_MOVE = 1,
  KVX_DROPMENU_COPY = 2,
  KVX_DROPMENU_LINK = 3,
};

extern CKvxDataSource g_kvxDataSource;
