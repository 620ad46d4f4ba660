// CKmp3PrintJob: prints the listing of one archive (the listing job of the class library, read
// through an archiver control client).
#pragma once
#include "KvxListingPrintJob.h"

class CKmp3PrintJobItem : public CKvxListingPrintItem {
  DECLARE_DYNAMIC(CKmp3PrintJobItem)
 public:
  using CKvxListingPrintItem::CKvxListingPrintItem;
};

class CKmp3PrintJob : public CKvxListingPrintJob {
 public:
  CKmp3PrintJob(CWnd* owner, LPCSTR archive, int sortColumn, BOOL descending);
  ~CKmp3PrintJob() override;

 protected:
  BOOL ReadListing() override;
  CKvxListingPrintItem* NewItem(LPCSTR path, int kind, const WIN32_FIND_DATAA& find, DWORD compressed,
                                LONG ratio) override;
};
