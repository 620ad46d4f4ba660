#include "KvxRunSources.h"

#include <cstring>

#include "box/sfx_layout.h"

#include "KvxFrontDialogs.h"
#include "KvxFunctions.h"
#include "KvxPath.h"
#include "TvoUtil.h"

namespace {

CString FolderOf(const CString& path) {
  CKvxPath folder(path);
  folder.RemoveFileSpec();
  return folder;
}

CString Joined(const CString& folder, const CString& name) {
  if (folder.IsEmpty()) return name;
  CKvxPath path(folder);
  path.Append(name);
  return path;
}

// The path is the folder or lies below it, compared folder by folder.
bool InOrAtFolder(const CString& path, const CString& folder) {
  if (folder.IsEmpty()) return false;
  if (path.CompareNoCase(folder) == 0) return true;
  if (folder[folder.GetLength() - 1] == '\\')  // a root such as "C:\"
    return path.GetLength() > folder.GetLength() && _strnicmp(path, folder, folder.GetLength()) == 0;
  return TvoIsPathInFolder(path, folder) != FALSE;
}

bool Wanted(DWORD attributes, BOOL archiveOnly) { return !archiveOnly || (attributes & FILE_ATTRIBUTE_ARCHIVE); }

bool ReadState(LPCSTR path, ULONGLONG& size, FILETIME& written) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExA(path, GetFileExInfoStandard, &data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return false;
  size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  written = data.ftLastWriteTime;
  return true;
}

bool SameBytes(LPCSTR a, LPCSTR b) {
  HANDLE fa = ::CreateFileA(a, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (fa == INVALID_HANDLE_VALUE) return false;
  HANDLE fb = ::CreateFileA(b, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (fb == INVALID_HANDLE_VALUE) {
    ::CloseHandle(fa);
    return false;
  }
  static constexpr DWORD kChunk = 64 * 1024;
  std::vector<char> ba(kChunk), bb(kChunk);
  bool same = true;
  for (;;) {
    DWORD na = 0, nb = 0;
    if (!::ReadFile(fa, ba.data(), kChunk, &na, nullptr) || !::ReadFile(fb, bb.data(), kChunk, &nb, nullptr) ||
        na != nb || std::memcmp(ba.data(), bb.data(), na) != 0) {
      same = false;
      break;
    }
    if (na == 0) break;
  }
  ::CloseHandle(fa);
  ::CloseHandle(fb);
  return same;
}

// A new folder of its own below the system's temporary folder; empty when none can be made.
CString NewTempFolder() {
  char temp[MAX_PATH + 1] = {};
  const DWORD n = ::GetTempPathA(sizeof temp, temp);
  if (n == 0 || n >= sizeof temp) return CString();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[MAX_PATH + 1] = {};
    if (!::GetTempFileNameA(temp, "kvx", 0, name)) return CString();
    ::DeleteFileA(name);
    if (::CreateDirectoryA(name, nullptr)) return CString(name);
  }
  return CString();
}

// Data of a new archive are not flushed when it is made: they are here, so that the deleted
// sources are not all that reaches the disk. An archive that cannot be opened for it (volumes
// named otherwise, held by another program) fails.
bool FlushArchive(LPCSTR archive) {
  HANDLE h = ::CreateFileA(archive, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const BOOL flushed = ::FlushFileBuffers(h);
  ::CloseHandle(h);
  return flushed != FALSE;
}

// The pieces of a volume set (first.exe, then .ex2 ... each behind a marker block naming the
// set, the piece count, the piece and its data bytes) flushed and joined into one file in the
// folder; a set of one piece is read where it is. Empty when a piece is missing or of another
// set, or the file cannot be written.
CString JoinVolumes(const CString& first, const CString& folder) {
  CKvxPath stem(first);
  stem.RemoveExtension();
  char ext[12];
  sfxlayout::PieceExtension(2, ext);
  if (::GetFileAttributesA(CString(stem) + ext) == INVALID_FILE_ATTRIBUTES)
    return FlushArchive(first) ? first : CString();
  const CString joined = Joined(folder, "volumes.exe");
  HANDLE out = ::CreateFileA(joined, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return CString();
  std::vector<char> buffer(64 * 1024);
  std::uint32_t pieces = 2, set = 0;
  bool ok = true;
  for (std::uint32_t k = 1; ok && k <= pieces; ++k) {
    sfxlayout::PieceExtension(k, ext);
    const CString path = k == 1 ? first : CString(stem) + ext;
    ok = FlushArchive(path);
    HANDLE in = ok ? ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                   nullptr)
                   : INVALID_HANDLE_VALUE;
    if (in == INVALID_HANDLE_VALUE) {
      ok = false;
      break;
    }
    if (k > 1) {
      std::uint8_t marker[sfxtrailer::kMarkerBlockSize];
      DWORD n = 0;
      const DWORD size = ::GetFileSize(in, nullptr);
      ok = ::ReadFile(in, marker, sizeof marker, &n, nullptr) && n == sizeof marker && sfxlayout::IsMarker(marker);
      if (ok && k == 2) {
        set = sfxlayout::Get32(marker + sfxlayout::kMarkerSet);
        pieces = sfxlayout::Get32(marker + sfxlayout::kMarkerPieces);
      }
      ok = ok && pieces >= 2 && sfxlayout::Get32(marker + sfxlayout::kMarkerSet) == set &&
           sfxlayout::Get32(marker + sfxlayout::kMarkerPieces) == pieces &&
           sfxlayout::Get32(marker + sfxlayout::kMarkerPiece) == k &&
           sfxlayout::Get32(marker + sfxlayout::kMarkerDataBytes) == size - sizeof marker;
    }
    for (DWORD n = 0; ok;) {
      ok = ::ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr) != FALSE;
      if (!ok || n == 0) break;
      DWORD put = 0;
      ok = ::WriteFile(out, buffer.data(), n, &put, nullptr) && put == n;
    }
    ::CloseHandle(in);
    if (!ok || k == pieces) break;
  }
  ok = ok && ::FlushFileBuffers(out);
  ::CloseHandle(out);
  if (ok) return joined;
  ::DeleteFileA(joined);
  return CString();
}

}  // namespace

void KvxExpandFileList(const CStringArray& files, CStringArray& names, CString& baseFolder, BOOL subfolders,
                       BOOL archiveOnly) {
  const bool given = !baseFolder.IsEmpty();
  if (!given && files.GetSize() > 0) baseFolder = FolderOf(files[0]);
  bool relative = true;
  const int skip = baseFolder.GetLength() == 3 && baseFolder[1] == ':' && baseFolder[2] == '\\' ? 0 : 1;
  auto toAbsolute = [&] {
    for (INT_PTR i = 0; i < names.GetSize(); ++i) names[i] = Joined(baseFolder, names[i]);
    baseFolder.Empty();
    relative = false;
  };
  for (INT_PTR i = 0; i < files.GetSize(); ++i) {
    CString entry = files[i];
    CString mask = "*.*";
    if (entry.Find('*') >= 0) {
      mask = CKvxPath(entry).FindFileName();
      entry = FolderOf(entry);
    }
    if (relative && !InOrAtFolder(entry, baseFolder)) toAbsolute();
    const DWORD attributes = ::GetFileAttributesA(entry);
    if (attributes == INVALID_FILE_ATTRIBUTES) continue;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      CString prefix = entry;
      if (relative) prefix = entry.GetLength() > baseFolder.GetLength() ? entry.Mid(baseFolder.GetLength() + skip) : CString();
      KvxAddFolderFiles(names, entry, mask, prefix, subfolders, archiveOnly);
      continue;
    }
    if (!Wanted(attributes, archiveOnly)) continue;
    if (relative) {
      const CString name = FolderOf(entry).CompareNoCase(baseFolder) == 0 ? CKvxPath(entry).FindFileName()
                                                                         : entry.Mid(baseFolder.GetLength() + skip);
      if (name.Find('\\') < 0 || given) {
        names.Add(name);
        continue;
      }
      toAbsolute();
    }
    names.Add(entry);
  }
}

void CKvxRunSources::Expand(const CStringArray& files, BOOL keepStructure, BOOL subfolders, BOOL archiveOnly,
                            LPCSTR relativeFolder, BOOL sfx) {
  m_names.RemoveAll();
  m_sources.clear();
  m_selection.RemoveAll();
  m_selection.Append(files);
  m_baseFolder.Empty();
  if (keepStructure) KvxGetCommonFolder(files, m_baseFolder);
  KvxExpandFileList(files, m_names, m_baseFolder, subfolders, archiveOnly);
  const bool relative = keepStructure && !m_baseFolder.IsEmpty();
  m_sourceFolder = relative ? m_baseFolder : CString();
  const CString inside = relativeFolder ? relativeFolder : "";
  for (INT_PTR i = 0; i < m_names.GetSize(); ++i) {
    KvxRunSource source;
    source.path = Joined(m_baseFolder, m_names[i]);
    // Without a source folder the engines keep only the file's name, in a self-extractor its
    // path without the drive and the relative folder before it.
    if (relative) {
      source.entry = Joined(inside, m_names[i]);
    } else if (sfx) {
      CString path = source.path;
      if (path.GetLength() > 2 && path[1] == ':') path = path.Mid(2);
      while (!path.IsEmpty() && path[0] == '\\') path = path.Mid(1);
      source.entry = Joined(inside, path);
    } else {
      source.entry = CKvxPath(source.path).FindFileName();
    }
    if (!ReadState(source.path, source.size, source.written)) source.size = ~0ULL;
    if (!relative) m_names[i] = source.path;
    m_sources.push_back(source);
  }
}

BOOL CKvxRunSources::Settle(LPCSTR archive, BOOL remove, BOOL wipe, const KvxReadBack& readBack,
                            BOOL volumes) const {
  return Settle(
      archive, wipe, readBack, [&](const CString& path) { return remove && TvoDeleteFile(path, wipe, 1, 2, 0); },
      volumes);
}

BOOL CKvxRunSources::Settle(LPCSTR archive, BOOL wipe, const KvxReadBack& readBack,
                            const std::function<BOOL(const CString& path)>& held, BOOL volumes) const {
  if (!volumes && !FlushArchive(archive)) return FALSE;
  const CString folder = NewTempFolder();
  if (folder.IsEmpty()) return FALSE;
  const CString setFolder = volumes ? NewTempFolder() : CString();
  const CString whole =
      volumes ? (setFolder.IsEmpty() ? CString() : JoinVolumes(archive, setFolder)) : CString(archive);
  CStringArray entries;
  for (const KvxRunSource& s : m_sources) entries.Add(s.entry);
  BOOL complete = !whole.IsEmpty() && readBack(whole, entries, folder);
  if (!setFolder.IsEmpty()) TvoDeleteFolderTree(setFolder, FALSE, 1, 2, 0);
  CStringArray removed;
  for (const KvxRunSource& s : m_sources) {
    const CString copy = Joined(folder, s.entry);
    ULONGLONG size = 0, copySize = 0;
    FILETIME written = {}, copyWritten = {};
    const bool found = ReadState(s.path, size, written);
    const bool copied = ReadState(copy, copySize, copyWritten);
    // Listed but not to be read when the run began, or gone and not in the archive: it did not go in.
    if (s.size == ~0ULL || (!found && !copied)) {
      complete = FALSE;
      continue;
    }
    const bool unchanged = found && size == s.size && ::CompareFileTime(&written, &s.written) == 0;
    const bool there = copied && copySize == size && SameBytes(copy, s.path);
    if (!unchanged) continue;  // changed while the run read it: it stays, whatever the archive holds
    if (!there) {
      complete = FALSE;
      continue;
    }
    if (held(s.path)) removed.Add(s.path);
  }
  TvoDeleteFolderTree(folder, wipe, 1, 2, 0);
  // The selected folders that the deleted files leave empty go too, from the bottom up.
  for (INT_PTR i = 0; i < removed.GetSize(); ++i) {
    for (INT_PTR k = 0; k < m_selection.GetSize(); ++k) {
      const CString selected = m_selection[k];
      if (selected.Find('*') >= 0 || !TvoIsPathInFolder(removed[i], selected)) continue;
      for (CString up = FolderOf(removed[i]); InOrAtFolder(up, selected); up = FolderOf(up))
        if (!::RemoveDirectoryA(up)) break;
    }
  }
  return complete;
}
