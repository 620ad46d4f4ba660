// Data objects with nothing a drop target can use, for the tests of the drag sources' drop and
// paste: one without CF_HDROP (text only), an empty file list, and a list whose only name is
// too long to be a path.
#pragma once
#include <cstring>
#include <string>

#include <shlobj.h>

#include "kvx_datasource.h"

namespace zktest {

// Calls drop(COleDataObject*, const char* what) for each of them.
template <class Drop>
void ForEachUnusableDrop(Drop drop) {
  CKvxDataSource text;
  text.CacheGlobalData(CF_TEXT, ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 4));
  CKvxDataSource empty;
  empty.SetFileList(CStringArray());
  CKvxDataSource tooLong;
  DROPFILES head = {};
  head.pFiles = sizeof head;
  const std::string list = std::string(reinterpret_cast<const char*>(&head), sizeof head) + "C:\\" +
                           std::string(300, 'x') + std::string(2, '\0');
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, list.size());
  std::memcpy(::GlobalLock(block), list.data(), list.size());
  ::GlobalUnlock(block);
  tooLong.CacheGlobalData(CF_HDROP, block);
  const struct {
    CKvxDataSource* source;
    const char* what;
  } sources[] = {{&text, "text only"}, {&empty, "an empty file list"}, {&tooLong, "a name too long"}};
  for (const auto& s : sources) {
    COleDataObject data;
    data.Attach(s.source->GetDataObject(), FALSE);
    drop(&data, s.what);
  }
}

}  // namespace zktest
