// The encrypted archive's listing for the print job, read through a client of its own.
#include "VlrPrintJob.h"

#include "VeilorX.h"
#include "VlrArchivClient.h"
#include "VlrResources.h"
#include "vlr_com.h"

IMPLEMENT_DYNAMIC(CVlrPrintJobItem, CObject)

CVlrPrintJob::CVlrPrintJob(CWnd* owner, LPCSTR archive, int sortColumn, BOOL reverse)
    : CKvxListingPrintJob(owner, archive, sortColumn, reverse, IDS_VLR_PRINT_PAGE) {}

CVlrPrintJob::~CVlrPrintJob() = default;

CKvxListingPrintItem* CVlrPrintJob::NewItem(LPCSTR path, int kind, const WIN32_FIND_DATAA& find, DWORD compressed,
                                            LONG ratio) {
  return new CVlrPrintJobItem(path, kind, find, compressed, ratio);
}

BOOL CVlrPrintJob::ReadListing() {
  CVlrArchivClient client(0);
  if (!client.CreateControl() || !client.SetArchive(m_strArchive, TRUE)) return FALSE;
  CKvxVariant listing;
  if (!client.EnumObjects(&listing, 20, "")) return TRUE;
  // An error of the collection or an entry ends the print run: it reaches the caller of Print.
  KvxForEachItem<IVeilorFindDataCollection, IVeilorFindData>(
      listing, IID_IVeilorFindDataCollection, IID_IVeilorFindData, [&](const CKvxComPtr<IVeilorFindData>& found) {
    KvxListingEntry entry;
    CKvxBstr name;
    KvxCheck(found->get_FileName(name.Out()));
    entry.name = name.Ansi();
    long size = 0, packed = 0, folder = 0;
    short ratio = 0, attributes = 0;
    KvxCheck(found->get_Size(&size));
    KvxCheck(found->get_CompSize(&packed));
    KvxCheck(found->get_Ratio(&ratio));
    KvxCheck(found->get_IsDirectory(&folder));
    KvxCheck(found->get_Attr(&attributes));
    KvxCheck(found->get_Date(&entry.date));
    entry.size = static_cast<DWORD>(size);
    entry.compressed = static_cast<DWORD>(packed);
    entry.ratio = ratio;
    entry.folder = folder != 0;
    entry.attributes = static_cast<WORD>(attributes);
    AddEntry(entry);
  });
  return TRUE;
}
