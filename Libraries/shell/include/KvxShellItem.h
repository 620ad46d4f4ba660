// CKvxShellItemIDList: one item-ID list in the shell's allocator; CKvxShellItem: one shell
// object by its parent folder and its absolute, parent and relative lists.
#pragma once
#include <shlobj.h>

#include "framework/framework.h"

class CKvxShellItemIDList : public CObject {
  DECLARE_SERIAL(CKvxShellItemIDList)
 public:
  CKvxShellItemIDList();
  ~CKvxShellItemIDList() override;

  // Replace the own list by a copy of another list, of a raw list or of its first item.
  void Copy(const CKvxShellItemIDList& other);
  void SetRaw(LPCITEMIDLIST list);
  void SetFirstItem(LPCITEMIDLIST list);
  // Replace the own list by own + other (an object without a list takes a copy).
  void Append(const CKvxShellItemIDList& other);
  void AppendRaw(LPCITEMIDLIST list);
  void AppendFirstItem(LPCITEMIDLIST list);
  // Frees the list; TRUE when none is held afterwards.
  BOOL Empty();
  void Free();
  // Holds the empty list (the terminator alone).
  void MakeEmpty();

  // Raw lists: the copies are allocated by the shell's allocator, null when it fails.
  static LPITEMIDLIST CopyRaw(LPCITEMIDLIST list);
  static UINT GetSize(LPCITEMIDLIST list);  // bytes with the terminator, 0 for null
  static LPITEMIDLIST CopyFirstItem(LPCITEMIDLIST list);
  static LPITEMIDLIST ConcatItem(LPCITEMIDLIST list, LPCITEMIDLIST item);
  static LPITEMIDLIST Concat(LPCITEMIDLIST first, LPCITEMIDLIST second);
  static LPCITEMIDLIST SkipItems(LPCITEMIDLIST list, int count);
  // TRUE when the bytes are a whole list that ends exactly with its terminator.
  static BOOL IsWellFormed(const BYTE* bytes, UINT size);

  int GetItemCount() const;
  // New objects (the caller deletes them): item n alone, the last item.
  CKvxShellItemIDList* GetItem(int n) const;
  CKvxShellItemIDList* GetLastItem() const;
  BOOL Split(CKvxShellItemIDList& parent, CKvxShellItemIDList& last) const;
  BOOL GetPath(CString& text) const;
  void DumpText(CString& text) const;
  BOOL IsEmptyList() const { return !m_pidl || m_pidl->mkid.cb == 0; }

  void Serialize(CArchive& ar) override;
  BOOL WriteProfile(LPCSTR section, LPCSTR entry) const;
  BOOL GetProfile(LPCSTR section, LPCSTR entry);

  LPITEMIDLIST m_pidl;

 private:
  void Take(LPITEMIDLIST list);
};

class CKvxShellItem : public CObject {
  DECLARE_SERIAL(CKvxShellItem)
 public:
  CKvxShellItem();
  ~CKvxShellItem() override;

  BOOL InitFromIDList(const CKvxShellItemIDList& absolute, IShellFolder* parent);
  BOOL InitFromPath(LPCSTR path, HWND owner);
  BOOL InitFromCsidl(int csidl, HWND owner);
  BOOL Copy(const CKvxShellItem& other);
  BOOL Clear();
  BOOL IsValid() const;

  BOOL BindFolder(IShellFolder** folder) const;
  BOOL SetName(HWND owner, LPCSTR name);
  CString GetDisplayName(DWORD flags) const;
  ULONG GetAttributes(ULONG mask, BOOL validate) const;
  ULONG HasAttributes(ULONG mask, BOOL validate) const;
  int GetExeType(int* major, int* minor) const;
  int GetIconIndex(UINT flags) const;
  CString GetTypeName() const;
  CString GetPath() const;
  int GetDepth() const;
  BOOL GetFindData(WIN32_FIND_DATAA* data) const;
  BOOL GetNetResource(void* buffer) const;  // 1056 bytes
  CString GetDetailsText(int column) const;
  short Compare(const CKvxShellItem& other) const;

  void Serialize(CArchive& ar) override;
  BOOL WriteProfile(LPCSTR section, LPCSTR entry) const;
  BOOL GetProfile(LPCSTR section, LPCSTR entry);

  static CKvxShellItem* GetDesktopItem();
  static CKvxShellItem* GetNetworkItem();
  static BOOL IsDesktop(const CKvxShellItem& item);
  static BOOL IsNetwork(const CKvxShellItem& item);
  static BOOL IsDesktopIDList(const CKvxShellItemIDList& list);
  static BOOL IsNetworkIDList(const CKvxShellItemIDList& list);

  IShellFolder* m_pParentFolder;
  CKvxShellItemIDList m_absolute;
  CKvxShellItemIDList m_parent;
  CKvxShellItemIDList m_relative;

 private:
  BOOL SplitAndBind(IShellFolder* parent);
};
