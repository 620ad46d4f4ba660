// The files a compress or encrypt run hands to its control, and what becomes of them once the
// archive is written: the archiver's and the encryption front ends share it.
#pragma once

#include <functional>
#include <vector>

#include "framework/framework.h"

// The host's selection (files, folders, masks whose last part holds "*") as names relative to
// the base folder, compared folder by folder; once an entry lies outside it, full paths and the
// base folder comes back empty. An empty base folder becomes the first entry's folder; a file
// below it then switches to full paths too. An entry that cannot be found yields nothing.
void KvxExpandFileList(const CStringArray& files, CStringArray& names, CString& baseFolder, BOOL subfolders,
                       BOOL archiveOnly);

// One source of a run: its full path, the entry the archive gives it, and its size and last
// write time when the run began.
struct KvxRunSource {
  CString path;
  CString entry;
  ULONGLONG size = 0;
  FILETIME written = {};
};

// Reads entries (names inside the archive) of the archive back into a folder, keeping their
// folders.
using KvxReadBack = std::function<BOOL(LPCSTR archive, const CStringArray& entries, LPCSTR folder)>;

class CKvxRunSources {
 public:
  // Expands the selection. With keepStructure the names count from the files' common folder,
  // which goes to the control's SourceFolder, and the entries keep them below the relative
  // folder; otherwise (or when the files share no folder) the names are full paths, SourceFolder
  // is empty and each entry is the file's name (a self-extractor keeps the path without its
  // drive).
  void Expand(const CStringArray& files, BOOL keepStructure, BOOL subfolders, BOOL archiveOnly,
              LPCSTR relativeFolder, BOOL sfx = FALSE);

  // After the control's run (every run: a file the engine passed over leaves no other trace):
  // the archive is flushed and its entries read back into a fresh temporary folder. TRUE when
  // every source is there with its bytes (sources that changed since the run began aside; one
  // that could not be read then, or is gone and not in the archive, fails). With remove those
  // sources that are there with their bytes and did not change are deleted (with wipe
  // overwritten first), then the folders of the selection they leave empty; the copies read
  // back are removed (wiped with wipe). With volumes the archive is the first piece of a
  // self-extractor's volume set: the whole set is read.
  BOOL Settle(LPCSTR archive, BOOL remove, BOOL wipe, const KvxReadBack& readBack, BOOL volumes = FALSE) const;
  // The same reading back; each source that is there with its bytes and did not change goes to
  // held, which answers whether it deleted it.
  BOOL Settle(LPCSTR archive, BOOL wipe, const KvxReadBack& readBack,
              const std::function<BOOL(const CString& path)>& held, BOOL volumes = FALSE) const;

  CStringArray m_names;    // for the control's collection
  CString m_sourceFolder;  // for SourceFolder
  CString m_baseFolder;    // the folder the expansion counted from (what the dialogs show)
  std::vector<KvxRunSource> m_sources;
  CStringArray m_selection;
};
