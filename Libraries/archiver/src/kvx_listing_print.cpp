// Printing an archive's listing: rows, their order, and the page layout in twips.
#include "KvxListingPrintJob.h"

#include <shellapi.h>

#include "KvxResourceGuard.h"
#include "KvxSysInfo.h"
#include "TvoUtil.h"

namespace {

// -1 / 1 as given, swapped when descending.
int Order(int result, BOOL descending) { return descending ? -result : result; }

CString LocalDateTime(const FILETIME& utc, LPCSTR separator) {
  FILETIME local;
  SYSTEMTIME st;
  if (!::FileTimeToLocalFileTime(&utc, &local) || !::FileTimeToSystemTime(&local, &st)) return CString();
  char date[64] = {}, time[64] = {};
  ::GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, sizeof date);
  ::GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &st, nullptr, time, sizeof time);
  return CString(date) + separator + time;
}

HFONT MakeFont(LPCSTR face, int height) {
  LOGFONTA font = {};
  font.lfHeight = height;
  font.lfWeight = FW_BOLD;
  font.lfCharSet = ANSI_CHARSET;
  lstrcpynA(font.lfFaceName, face, LF_FACESIZE);
  return ::CreateFontIndirectA(&font);
}

}  // namespace

CString KvxListingLine(LPCSTR name, LPCSTR size, LPCSTR date, LPCSTR compressed, LPCSTR ratio, LPCSTR folder) {
  CString line;
  line.Format("%-30.30s %10.10s %15.15s %10.10s %5.5s %-30.30s", name, size, date, compressed, ratio, folder);
  return line;
}

CKvxListingPrintItem::CKvxListingPrintItem(LPCSTR path, int kind, const WIN32_FIND_DATAA& find, DWORD compressed,
                                           LONG ratio)
    : m_path(path), m_nKind(kind), m_find(find), m_dwSize(find.nFileSizeLow), m_dwCompressed(compressed),
      m_nRatio(ratio), m_strExtension(TvoPathFindExtension(path ? path : "")) {}

int CKvxListingPrintItem::Compare(CKvxListingPrintItem& other, int column, BOOL descending) {
  if (m_nKind == 0) return -1;
  if (other.m_nKind == 0) return 1;
  if (m_nKind != other.m_nKind) return Order(m_nKind == 1 ? -1 : 1, descending);
  int result = 0;
  switch (column) {
    case 1:
      result = GetTypeText().CompareNoCase(other.GetTypeText());
      break;
    case 2:
      result = m_dwSize == other.m_dwSize ? 0 : (m_dwSize > other.m_dwSize ? -1 : 1);
      break;
    case 3: {
      const LONG newer = ::CompareFileTime(&m_find.ftLastWriteTime, &other.m_find.ftLastWriteTime);
      return Order(newer < 0 ? 1 : -1, descending);
    }
    case 4:
      result = GetAttributeText().Compare(other.GetAttributeText());
      break;
    case 5:
      result = m_nRatio == other.m_nRatio ? 0 : (m_nRatio > other.m_nRatio ? -1 : 1);
      break;
    case 6:
      result = m_dwCompressed == other.m_dwCompressed ? 0 : (m_dwCompressed > other.m_dwCompressed ? -1 : 1);
      break;
    default:
      break;
  }
  if (result == 0) result = lstrcmpiA(m_find.cFileName, other.m_find.cFileName);
  return Order(result < 0 ? -1 : (result > 0 ? 1 : 0), descending);
}

CString CKvxListingPrintItem::GetTypeText() {
  if (!m_bType) {
    if (m_nKind != 2) {
      m_strType = CKvxSysInfo::GetFolderTypeName();
    } else {
      SHFILEINFOA info = {};
      if (::SHGetFileInfoA(m_path, FILE_ATTRIBUTE_NORMAL, &info, sizeof info, SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES))
        m_strType = info.szTypeName;
      if (m_strType.IsEmpty()) m_strType = CKvxSysInfo::GetFileTypeName();
    }
    m_bType = TRUE;
  }
  return m_strType;
}

CString CKvxListingPrintItem::GetDateText() {
  if (!m_bDate) {
    m_strDate = LocalDateTime(m_find.ftLastWriteTime, " ");
    m_bDate = TRUE;
  }
  return m_strDate;
}

CString CKvxListingPrintItem::GetSizeText() {
  if (!m_bSize) {
    char text[64] = {};
    if (m_nKind == 2) TvoFormatGroupedNumber64(m_dwSize, text, sizeof text);
    m_strSize = text;
    m_bSize = TRUE;
  }
  return m_strSize;
}

CString CKvxListingPrintItem::GetCompressedText() {
  if (!m_bCompressed) {
    char text[64] = {};
    if (m_nKind == 2) TvoFormatGroupedNumber(m_dwCompressed, text, sizeof text);
    m_strCompressed = text;
    m_bCompressed = TRUE;
  }
  return m_strCompressed;
}

CString CKvxListingPrintItem::GetAttributeText() {
  if (!m_bAttributes) {
    static const struct {
      DWORD bit;
      char letter;
    } letters[] = {{FILE_ATTRIBUTE_ARCHIVE, 'A'},
                   {FILE_ATTRIBUTE_COMPRESSED, 'C'},
                   {FILE_ATTRIBUTE_HIDDEN, 'H'},
                   {FILE_ATTRIBUTE_READONLY, 'R'},
                   {FILE_ATTRIBUTE_SYSTEM, 'S'}};
    m_strAttributes.Empty();
    for (const auto& l : letters)
      if (m_find.dwFileAttributes & l.bit) m_strAttributes += l.letter;
    m_bAttributes = TRUE;
  }
  return m_strAttributes;
}

CString CKvxListingPrintItem::GetRatioText() {
  if (!m_bRatio) {
    if (m_nKind == 2) m_strRatio.Format("%ld%%", static_cast<long>(m_nRatio));
    m_bRatio = TRUE;
  }
  return m_strRatio;
}

CKvxListingPrintJob::CKvxListingPrintJob(CWnd* owner, LPCSTR archive, int sortColumn, BOOL descending,
                                         UINT firstString)
    : CKvxPrintJob(owner), m_strArchive(archive ? archive : ""), m_nSortColumn(sortColumn),
      m_bDescending(descending), m_bMoreToPrint(FALSE), m_nFirstString(firstString) {}

CKvxListingPrintJob::~CKvxListingPrintJob() { DeleteRows(); }

CKvxListingPrintItem* CKvxListingPrintJob::NewItem(LPCSTR path, int kind, const WIN32_FIND_DATAA& find,
                                                   DWORD compressed, LONG ratio) {
  return new CKvxListingPrintItem(path, kind, find, compressed, ratio);
}

void CKvxListingPrintJob::AddEntry(const KvxListingEntry& entry) {
  WIN32_FIND_DATAA find = {};
  find.dwFileAttributes = (entry.folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL) | entry.attributes;
  find.nFileSizeLow = entry.size;
  lstrcpynA(find.cFileName, entry.name, MAX_PATH);
  SYSTEMTIME st;
  FILETIME local = {}, utc = {};
  if (::VariantTimeToSystemTime(entry.date, &st) && ::SystemTimeToFileTime(&st, &local))
    ::LocalFileTimeToFileTime(&local, &utc);
  find.ftCreationTime = find.ftLastAccessTime = find.ftLastWriteTime = utc;
  const int kind = entry.name == ".." ? 0 : (entry.folder ? 1 : 2);
  AddItem(NewItem(entry.name, kind, find, entry.compressed, entry.ratio));
}

int CKvxListingPrintJob::CompareRows(CKvxListingPrintItem& a, CKvxListingPrintItem& b) const {
  if (m_nSortColumn != 0) return a.Compare(b, m_nSortColumn, m_bDescending);
  CKvxPath folderA(a.m_path), folderB(b.m_path);
  folderA.RemoveFileSpec();
  folderB.RemoveFileSpec();
  if (a.m_path.Find('\\') < 0) folderA.Empty();
  if (b.m_path.Find('\\') < 0) folderB.Empty();
  const int folders = folderA.CompareNoCase(folderB);
  if (folders != 0) return folders;
  return a.m_path.FindFileName().CompareNoCase(b.m_path.FindFileName());
}

void CKvxListingPrintJob::AddItem(CKvxListingPrintItem* item) {
  // A sorted list: the new row goes behind every row it does not come before.
  INT_PTR low = 0, high = m_rows.GetSize();
  while (low < high) {
    const INT_PTR mid = (low + high) / 2;
    if (CompareRows(*item, *m_rows[mid]) < 0)
      high = mid;
    else
      low = mid + 1;
  }
  m_rows.InsertAt(low, item);
}

void CKvxListingPrintJob::DeleteRows() {
  for (INT_PTR i = 0; i < m_rows.GetSize(); ++i) delete m_rows[i];
  m_rows.RemoveAll();
}

void CKvxListingPrintJob::OnPrepareDC(CDC* dc, CPrintInfo* info) {
  ::SetMapMode(dc->GetSafeHdc(), MM_TWIPS);
  info->m_bContinuePrinting = m_bMoreToPrint;
}

BOOL CKvxListingPrintJob::OnPreparePrinting(CPrintInfo* info) { return DoPreparePrinting(info); }

void CKvxListingPrintJob::OnBeginPrinting(CDC* dc, CPrintInfo* info) {
  DeleteRows();
  m_bMoreToPrint = FALSE;
  {
    HCURSOR previous = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    const BOOL opened = ReadListing();
    ::SetCursor(previous);
    if (!opened) return;
  }
  m_bMoreToPrint = TRUE;
  CKvxPrintJob::OnBeginPrinting(dc, info);
}

void CKvxListingPrintJob::OnEndPrinting(CDC* dc, CPrintInfo* info) {
  DeleteRows();
  CKvxPrintJob::OnEndPrinting(dc, info);
}

void CKvxListingPrintJob::OnPrint(CDC* dc, CPrintInfo* info) {
  const HDC hdc = dc->GetSafeHdc();
  const CRect& area = info->m_rectDraw;
  HFONT arial = MakeFont("Arial", -200);
  HFONT courier = MakeFont("Courier New", -160);
  HGDIOBJ previous = ::SelectObject(hdc, arial);
  auto out = [&](int x, int y, const CString& text) { ::TextOutA(hdc, x, y, text, text.GetLength()); };

  out(0, 0, m_strArchive);
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  const CString stamp = LocalDateTime(now, "   ");
  SIZE extent = {};
  ::GetTextExtentPoint32A(hdc, stamp, stamp.GetLength(), &extent);
  out(area.right - extent.cx, 0, stamp);

  ::SelectObject(hdc, courier);
  TEXTMETRICA metrics = {};
  ::GetTextMetricsA(hdc, &metrics);
  const int line = metrics.tmHeight + metrics.tmExternalLeading;
  out(360, -720,
      KvxListingLine(KvxLibraryString(m_nFirstString + 1), KvxLibraryString(m_nFirstString + 2), KvxLibraryString(m_nFirstString + 3),
                     KvxLibraryString(m_nFirstString + 4), KvxLibraryString(m_nFirstString + 5), KvxLibraryString(m_nFirstString + 6)));
  out(360, -720 - line, CString('-', 98));

  const int firstRow = -720 - 2 * line;
  int perPage = line > 0 ? -((area.bottom - firstRow + 1000) / line) : 0;
  if (perPage < 1) perPage = 1;
  const INT_PTR start = static_cast<INT_PTR>(info->m_nCurPage - 1) * perPage;
  INT_PTR end = start + perPage;
  if (end >= m_rows.GetSize()) {
    end = m_rows.GetSize();
    if (info->m_bPreview)
      info->SetMaxPage(info->m_nCurPage);
    else
      m_bMoreToPrint = FALSE;
  }
  int y = firstRow;
  for (INT_PTR i = start; i < end; ++i, y -= line) {
    CKvxListingPrintItem* row = m_rows[i];
    CKvxPath folder(row->m_path);
    if (row->m_path.Find('\\') < 0)
      folder.Empty();
    else
      folder.RemoveFileSpec();
    out(360, y,
        KvxListingLine(row->m_path.FindFileName(), row->GetSizeText(), row->GetDateText(), row->GetCompressedText(),
                       row->GetRatioText(), folder));
  }

  ::SelectObject(hdc, arial);
  CString page;
  page.Format(KvxLibraryString(m_nFirstString), static_cast<int>(info->m_nCurPage));
  ::GetTextExtentPoint32A(hdc, page, page.GetLength(), &extent);
  out(area.left + (area.Width() - extent.cx) / 2, area.bottom + line + 100, page);

  ::SelectObject(hdc, previous);
  ::DeleteObject(arial);
  ::DeleteObject(courier);
}
