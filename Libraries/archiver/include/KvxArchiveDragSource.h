// The drag source of an archive view, shared by the archiver and the encryption front ends: it
// offers CF_HDROP of paths in a temporary folder and produces the files (extracts or decrypts
// the entries) only when a drop target asks for the data after the drop. Paste and drop go the
// other way: the dropped files are added to the client's archive.
#pragma once
#include "KvxTempFileList.h"
#include "kvx_datasource.h"

class CKvxArchiveDragSource : public CKvxDataSource {
 public:
  // The temporary list outlives the source; wipe: the copies are wiped when it is destroyed.
  CKvxArchiveDragSource(CKvxTempFileList& copies, BOOL wipe);
  ~CKvxArchiveDragSource() override;

  // Forgets the contents and the offered format; the copies stay in the temporary list.
  void Clear();
  // The contents to offer: CF_HDROP of the temporary folder with the name part of each drop
  // name, offered for delayed rendering (none when a path is too long for the block).
  void FillCommon(LPCSTR archive, LPCSTR folder, const CStringArray& entries, const CStringArray& dropNames);
  BOOL OnRenderData(LPFORMATETC formatEtc, LPSTGMEDIUM medium) override;

  // The CF_HDROP paths of a data object (ReadDropFiles): FALSE when it offers none or no usable
  // name (nothing to add, and no success to report).
  static BOOL ReadDroppedFiles(COleDataObject* data, CStringArray& paths);
  // The clipboard's data object handed to drop; a move (flag 2) empties the clipboard after.
  template <class Drop>
  static BOOL PasteClipboard(int flags, Drop drop) {
    COleDataObject data;
    if (!data.AttachClipboard()) return FALSE;
    const BOOL result = drop(&data);
    if (flags & 2) ::OleSetClipboard(nullptr);
    return result;
  }

  HGLOBAL m_hDropBlock;
  BOOL m_bRendered;
  CString m_strArchive;
  CString m_strFolder;
  CStringArray m_entries;

 protected:
  enum RenderResult { kRefused, kFailed, kRendered };
  // Produces the entries in the temporary folder; anything but kRendered offers nothing.
  virtual RenderResult Render(LPCSTR targetFolder) = 0;
  virtual void ClearMore() {}

 private:
  // Removes the copies at the offered paths (wiped with the wipe flag).
  void RemoveCopies();

  CKvxTempFileList& m_copies;
  BOOL m_bWipe;
  CStringArray m_paths;  // the offered paths
};
