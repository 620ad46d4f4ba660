// Runs a listing print job's page loop into metafiles, as the print base does, and reads the
// texts of each page back with their places.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "KvxListingPrintJob.h"

namespace zktest {

struct Text {
  int x, y;
  std::string text;
};

inline int CALLBACK CollectText(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM param) {
  auto* texts = reinterpret_cast<std::vector<Text>*>(param);
  if (record->iType == EMR_EXTTEXTOUTW) {
    const auto* r = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
    const auto* wide = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(r) + r->emrtext.offString);
    char text[1024] = {};
    ::WideCharToMultiByte(1252, 0, wide, static_cast<int>(r->emrtext.nChars), text, sizeof text - 1, nullptr,
                          nullptr);
    texts->push_back({r->emrtext.ptlReference.x, r->emrtext.ptlReference.y, text});
  } else if (record->iType == EMR_EXTTEXTOUTA) {
    const auto* r = reinterpret_cast<const EMREXTTEXTOUTA*>(record);
    const char* ansi = reinterpret_cast<const char*>(r) + r->emrtext.offString;
    texts->push_back({r->emrtext.ptlReference.x, r->emrtext.ptlReference.y, std::string(ansi, r->emrtext.nChars)});
  }
  return 1;
}

// Runs the job's page loop as the print base does, one metafile per page; the texts of each
// page in drawing order (device units of the metafile).
inline std::vector<std::vector<Text>> PrintPages(CKvxListingPrintJob& job, const CRect& area) {
  std::vector<std::vector<Text>> pages;
  CPrintInfo info;
  HDC reference = ::GetDC(nullptr);
  CDC begin;
  begin.Attach(::CreateEnhMetaFileA(reference, nullptr, nullptr, nullptr));
  job.OnBeginPrinting(&begin, &info);
  ::DeleteEnhMetaFile(::CloseEnhMetaFile(begin.Detach()));
  for (UINT page = 1; page < 50; ++page) {
    CDC dc;
    dc.Attach(::CreateEnhMetaFileA(reference, nullptr, nullptr, nullptr));
    info.m_nCurPage = page;
    info.m_rectDraw = area;
    job.OnPrepareDC(&dc, &info);
    if (!info.m_bContinuePrinting) {
      ::DeleteEnhMetaFile(::CloseEnhMetaFile(dc.Detach()));
      break;
    }
    job.OnPrint(&dc, &info);
    HENHMETAFILE meta = ::CloseEnhMetaFile(dc.Detach());
    pages.emplace_back();
    ::EnumEnhMetaFile(nullptr, meta, &CollectText, &pages.back(), nullptr);
    ::DeleteEnhMetaFile(meta);
  }
  job.OnEndPrinting(&begin, &info);
  ::ReleaseDC(nullptr, reference);
  return pages;
}

}  // namespace zktest
