// CVlrPrintJob: prints the table of contents of an encrypted archive (the listing job of the
// class library, read through an encryption control client).
#pragma once
#include "KvxListingPrintJob.h"

class CVlrPrintJobItem : public CKvxListingPrintItem {
  DECLARE_DYNAMIC(CVlrPrintJobItem)
 public:
  using CKvxListingPrintItem::CKvxListingPrintItem;
  CString GetTypeName() { return GetTypeText(); }
  CString GetPackedText() { return GetCompressedText(); }
};

class CVlrPrintJob : public CKvxListingPrintJob {
 public:
  CVlrPrintJob(CWnd* owner, LPCSTR archive, int sortColumn, BOOL reverse);
  ~CVlrPrintJob() override;

 protected:
  BOOL ReadListing() override;
  CKvxListingPrintItem* NewItem(LPCSTR path, int kind, const WIN32_FIND_DATAA& find, DWORD compressed,
                                LONG ratio) override;
};
