// The listing of an archive or container as the controls hand it out: one entry per file,
// one per folder and one parent link per folder, built from the engine's entry records, and
// the filter of EnumObjects. Window-free.
#pragma once
#include <string>
#include <vector>

#include "ctl_base.h"
#include "frame/engine_api.h"

enum CtlEntryKind { kCtlParentLink = 0, kCtlFolder = 1, kCtlFile = 2 };

// EnumObjects flags (the same in both controls' type libraries).
enum : int {
  kCtlEnumIncludeFolder = 1,
  kCtlEnumIncludeParent = 2,
  kCtlEnumIncludeChilds = 4,
  kCtlEnumOnlyThisFolder = 8,
  kCtlEnumFullPathName = 16,
};

struct CtlListEntry {
  int level;            // backslashes in the folder path, + 1 inside a folder
  int kind;             // CtlEntryKind
  char name[261];       // last component
  char folder[261];     // folder holding the entry; for a parent link the one it leads out of
  int attributes;
  int size;
  int packedSize;
  int ratio;
  FILETIME time;        // local time
  bool hasComment;
  std::string comment;
};

class CCtlListing {
 public:
  struct Options {
    bool markEncrypted;  // 0x4000 in the attributes of encrypted entries
    bool keepComments;
  };
  explicit CCtlListing(Options options) : m_options(options) {}

  void Clear();
  // One record of the engine's list (records with entry flag 0 are passed over).
  void Add(const ArcEntryRecord& record);
  // Folder entries take the sums of the files below them.
  void SumFolders();

  // The entries that pass the filter, in the order they were made; flags 0 count as 11.
  std::vector<const CtlListEntry*> Filter(const char* relFolder, int flags) const;
  // Some entry lies in the folder (ignoring case).
  bool HasFolder(const char* relFolder) const;

  const std::vector<CtlListEntry>& Entries() const { return m_entries; }
  // The name handed out for an entry: its name, or its folder and name joined.
  static std::string NameOf(const CtlListEntry& entry, bool fullPath);

 private:
  void RegisterFolder(const std::string& path, const FILETIME& time);
  bool Known(const std::string& path) const;

  Options m_options;
  std::vector<CtlListEntry> m_entries;
  std::vector<std::string> m_folders;
};

// 100 - MulDiv(packed, 100, size); 0 when MulDiv fails (size 0).
int CtlRatio(int packed, int size);
