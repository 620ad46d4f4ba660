// The archive's listing for the print job, read through a client of its own.
#include "Kmp3PrintJob.h"

#include "Kmp3ArchivClient.h"
#include "Kmp3Resources.h"

IMPLEMENT_DYNAMIC(CKmp3PrintJobItem, CObject)

CKmp3PrintJob::CKmp3PrintJob(CWnd* owner, LPCSTR archive, int sortColumn, BOOL descending)
    : CKvxListingPrintJob(owner, archive, sortColumn, descending, IDS_KMP3_PRINT_PAGE) {}

CKmp3PrintJob::~CKmp3PrintJob() = default;

CKvxListingPrintItem* CKmp3PrintJob::NewItem(LPCSTR path, int kind, const WIN32_FIND_DATAA& find, DWORD compressed,
                                             LONG ratio) {
  return new CKmp3PrintJobItem(path, kind, find, compressed, ratio);
}

BOOL CKmp3PrintJob::ReadListing() {
  CKmp3ArchivClient client(0x7001);
  if (!client.CreateControl() || !client.OpenArchiv(m_strArchive, TRUE)) return FALSE;
  CKvxVariant listing;
  if (!client.EnumObjects(&listing, 20, "")) return TRUE;
  // An error of the collection or an entry ends the print run: it reaches the caller of Print.
  KvxForEachItem<IKompraFindDataCollection3, IKompraFindData3>(
      listing, IID_IKompraFindDataCollection3, IID_IKompraFindData3, [&](const CKvxComPtr<IKompraFindData3>& found) {
    KvxListingEntry entry;
    CKvxBstr name;
    KvxCheck(found->get_FileName(&name));
    entry.name = name.Ansi();
    long size = 0, packed = 0, folder = 0, ratio = 0, attributes = 0;
    KvxCheck(found->get_Size(&size));
    KvxCheck(found->get_CompressedSize(&packed));
    KvxCheck(found->get_Ratio(&ratio));
    KvxCheck(found->get_IsDirectory(&folder));
    KvxCheck(found->get_FileAttributes(&attributes));
    KvxCheck(found->get_Date(&entry.date));
    entry.size = static_cast<DWORD>(size);
    entry.compressed = static_cast<DWORD>(packed);
    entry.ratio = ratio;
    entry.folder = folder != 0;
    entry.attributes = static_cast<DWORD>(attributes);
    AddEntry(entry);
  });
  return TRUE;
}
