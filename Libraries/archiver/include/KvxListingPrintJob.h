// The print job of an archive's listing, shared by the archiver and the encryption front ends:
// a header with the archive path and the time of printing, a column heading, one fixed-width
// line per entry (name, size, date, compressed size, ratio, folder) and the page number at the
// foot. A front end reads the listing through its own client (ReadListing); the rows are kept
// in the order of the host's view (sort column and direction).
#pragma once
#include "KvxPath.h"
#include "KvxPrintJob.h"

class CKvxListingPrintItem : public CObject {
 public:
  // kind: 0 "..", 1 folder, 2 file.
  CKvxListingPrintItem(LPCSTR path, int kind, const WIN32_FIND_DATAA& find, DWORD compressed, LONG ratio);

  // <0 when this row comes before the other; columns 1 type, 2 size, 3 date, 4 attributes,
  // 5 ratio, 6 compressed size, any other the full path.
  virtual int Compare(CKvxListingPrintItem& other, int column, BOOL descending);
  virtual CString GetTypeText();
  virtual CString GetDateText();
  virtual CString GetSizeText();
  virtual CString GetCompressedText();
  virtual CString GetAttributeText();
  virtual CString GetRatioText();

  CKvxPath m_path;
  int m_nKind;
  WIN32_FIND_DATAA m_find;
  DWORD m_dwSize;
  DWORD m_dwCompressed;
  LONG m_nRatio;
  CString m_strType, m_strExtension, m_strDate, m_strSize, m_strCompressed, m_strAttributes, m_strRatio;

 private:
  BOOL m_bType = FALSE, m_bDate = FALSE, m_bSize = FALSE, m_bCompressed = FALSE, m_bAttributes = FALSE,
       m_bRatio = FALSE;
};

// One entry as a control reports it.
struct KvxListingEntry {
  CString name;
  DWORD size = 0;
  DWORD compressed = 0;
  LONG ratio = 0;
  BOOL folder = FALSE;
  DWORD attributes = 0;
  DATE date = 0;
};

class CKvxListingPrintJob : public CKvxPrintJob {
 public:
  // firstString: the id of "Seite %d"; the six column titles follow it.
  CKvxListingPrintJob(CWnd* owner, LPCSTR archive, int sortColumn, BOOL descending, UINT firstString);
  ~CKvxListingPrintJob() override;

  void OnPrepareDC(CDC* dc, CPrintInfo* info) override;
  BOOL OnPreparePrinting(CPrintInfo* info) override;
  void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
  void OnEndPrinting(CDC* dc, CPrintInfo* info) override;
  void OnPrint(CDC* dc, CPrintInfo* info) override;

  // The row of an entry as the control reports it, placed by AddItem.
  void AddEntry(const KvxListingEntry& entry);
  // Places the row by the job's order (after the rows it does not come before).
  void AddItem(CKvxListingPrintItem* item);
  // The list order: with a sort column the row's Compare, else folder part then name part.
  int CompareRows(CKvxListingPrintItem& a, CKvxListingPrintItem& b) const;
  INT_PTR GetRowCount() const { return m_rows.GetSize(); }
  CKvxListingPrintItem* GetRow(INT_PTR i) const { return m_rows[i]; }
  void DeleteRows();

  CKvxPath m_strArchive;
  int m_nSortColumn;
  BOOL m_bDescending;
  BOOL m_bMoreToPrint;

 protected:
  // Opens the archive through the front end's client: FALSE when it cannot be opened (nothing
  // is printed). Adds the entries with AddEntry; a listing that fails leaves the rows empty.
  virtual BOOL ReadListing() = 0;
  // The item class of the front end.
  virtual CKvxListingPrintItem* NewItem(LPCSTR path, int kind, const WIN32_FIND_DATAA& find, DWORD compressed,
                                        LONG ratio);

 private:
  UINT m_nFirstString;
  CFwArray<CKvxListingPrintItem*> m_rows;
};

// The fixed-width line of the listing.
CString KvxListingLine(LPCSTR name, LPCSTR size, LPCSTR date, LPCSTR compressed, LPCSTR ratio, LPCSTR folder);
