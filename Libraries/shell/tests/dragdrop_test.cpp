// The data source and drop source against the real system (Wine): the shell's clipboard
// formats, the clipboard, the drop-choice menu, drops into folders and the drag image.
#include <gtest/gtest.h>

#include <shlobj.h>
#include <shellapi.h>

#include <cstring>
#include <string>
#include <vector>

#include "kvx_datasource.h"
#include "kvx_dropsource.h"
#include "kvx_fileop.h"
#include "kvx_fileoprecords.h"
#include "ui_harness.h"
#include "zk_guard_page.h"
#include "zk_test.h"

BOOL KvxAttachLibrary(HINSTANCE instance);

namespace {

struct OleInit {
  OleInit() { ::OleInitialize(nullptr); }
  ~OleInit() { ::OleUninitialize(); }
};

std::string Join(const zktest::TempDir& dir, const std::string& name) { return dir.str() + "\\" + name; }

void Write(const std::string& path, const std::string& bytes) {
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
  DWORD done = 0;
  ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
  ::CloseHandle(h);
}

bool Exists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

CStringArray& List(CStringArray& out, const std::vector<std::string>& paths) {
  out.RemoveAll();
  for (const auto& p : paths) out.Add(CString(p.c_str()));
  return out;
}

std::vector<std::string> DroppedFiles(HGLOBAL block) {
  std::vector<std::string> files;
  const UINT n = ::DragQueryFileA(static_cast<HDROP>(block), 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < n; ++i) {
    char path[MAX_PATH] = {0};
    ::DragQueryFileA(static_cast<HDROP>(block), i, path, MAX_PATH);
    files.emplace_back(path);
  }
  return files;
}

// ---- CF_HDROP

TEST(DropFiles, BlockLayoutAndPathsReadBackByTheShell) {
  const std::string longest = "C:\\" + std::string(256, 'a');  // 259 characters
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"C:\\Daten\\brief.txt"},
      {"C:\\Daten\\a.txt", "C:\\Daten\\Unterordner", "D:\\x.bin"},
      {longest},
      {longest, longest},
  };
  for (const auto& paths : cases) {
    CStringArray list;
    HGLOBAL block = CKvxDataSource::BuildDropFiles(List(list, paths));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(::GlobalSize(block), 20 + 260 * paths.size() + (paths.empty() ? 2 : 1));
    const auto* head = static_cast<const DROPFILES*>(::GlobalLock(block));
    EXPECT_EQ(head->pFiles, 20u);
    EXPECT_EQ(head->pt.x, 0);
    EXPECT_EQ(head->pt.y, 0);
    EXPECT_FALSE(head->fNC);
    EXPECT_FALSE(head->fWide);
    // The names one after another, each with its NUL, then the list's closing NUL.
    const char* at = reinterpret_cast<const char*>(head) + 20;
    for (const auto& p : paths) {
      EXPECT_STREQ(at, p.c_str());
      at += p.size() + 1;
    }
    EXPECT_EQ(*at, '\0');
    ::GlobalUnlock(block);
    if (!paths.empty()) {
      EXPECT_EQ(DroppedFiles(block), paths);
    }
    ::GlobalFree(block);
  }
}

TEST(DropFiles, APathTooLongForItsSlotIsRefusedNotCut) {
  CStringArray list;
  EXPECT_EQ(CKvxDataSource::BuildDropFiles(List(list, {"C:\\a.txt", "C:\\" + std::string(257, 'b')})), nullptr);
}

// ---- Reading CF_HDROP from outside

// A DROPFILES head with the list at `files`.
std::string Head(DWORD files, BOOL wide) {
  DROPFILES head = {};
  head.pFiles = files;
  head.fWide = wide;
  return std::string(reinterpret_cast<const char*>(&head), sizeof head);
}

// UTF-16 units of a name, each ended by NUL; a trailing empty name closes the list.
std::string Wide(std::initializer_list<std::wstring> names) {
  std::string bytes;
  for (const std::wstring& name : names) {
    for (wchar_t c : name) bytes += std::string{char(c & 0xFF), char(c >> 8)};
    bytes += std::string(2, '\0');
  }
  return bytes;
}

std::vector<std::string> Names(const CStringArray& names) {
  std::vector<std::string> out;
  for (INT_PTR i = 0; i < names.GetSize(); ++i) out.emplace_back(static_cast<LPCSTR>(names[i]));
  return out;
}

// Blocks as any program may hand them over: the names that can be used, and no read past the
// block's end (it is placed at the end of a page followed by one that cannot be read), nor by
// its handle.
TEST(DropFiles, ReadInsideTheBlockWhateverItHolds) {
  using namespace std::string_literals;
  const std::string n259 = "C:\\" + std::string(256, 'n'), n260 = n259 + "x", n300 = "C:\\" + std::string(297, 'l');
  const std::wstring w259(n259.begin(), n259.end()), w260(n260.begin(), n260.end());
  const struct {
    const char* what;
    std::string block;
    std::vector<std::string> names;
  } cases[] = {
      {"ANSI list", Head(20, FALSE) + "C:\\a.txt\0D:\\Daten\\b\0\0"s, {"C:\\a.txt", "D:\\Daten\\b"}},
      {"wide list", Head(20, TRUE) + Wide({L"C:\\\u00e4.txt", L"D:\\b", L""}), {"C:\\\xe4.txt", "D:\\b"}},
      {"wide list at an odd offset", Head(21, TRUE) + "?"s + Wide({L"C:\\w", L""}), {"C:\\w"}},
      {"wide name outside the code page", Head(20, TRUE) + Wide({L"C:\\\u4e2d", L"C:\\ok", L""}), {"C:\\ok"}},
      {"list further on", Head(24, FALSE) + "...."s + "C:\\x\0\0"s, {"C:\\x"}},
      {"empty list", Head(20, FALSE) + "\0\0"s, {}},
      {"empty list of one NUL", Head(20, FALSE) + "\0"s, {}},
      {"no closing NUL", Head(20, FALSE) + "C:\\a.txt\0"s, {"C:\\a.txt"}},
      {"last name without its NUL", Head(20, FALSE) + "C:\\a.txt\0C:\\b.txt"s, {"C:\\a.txt"}},
      {"wide name without its NUL", Head(20, TRUE) + Wide({L"C:\\a"}) + "C\0:"s, {"C:\\a"}},
      {"wide list ending in half a unit", Head(20, TRUE) + Wide({L"C:\\a"}) + "C"s, {"C:\\a"}},
      {"list at the block's end", Head(20, FALSE), {}},
      {"list past the end", Head(4096, FALSE) + "C:\\a\0\0"s, {}},
      {"list inside the head", Head(4, FALSE) + "C:\\a\0\0"s, {}},
      {"head larger than the block", Head(20, FALSE).substr(0, 19), {}},
      {"0 bytes", "", {}},
      {"names of 259, 260 and 300 characters", Head(20, FALSE) + n259 + '\0' + n260 + '\0' + n300 + '\0' + "C:\\b\0\0"s,
       {n259, "C:\\b"}},
      {"wide names of 259 and 260 characters", Head(20, TRUE) + Wide({w259, w260, L"C:\\b", L""}), {n259, "C:\\b"}},
  };
  zktest::GuardedPages pages(1);
  ASSERT_TRUE(pages.ok());
  for (const auto& c : cases) {
    ASSERT_LE(c.block.size(), pages.PageSize()) << c.what;
    unsigned char* at = pages.End() - c.block.size();
    std::memcpy(at, c.block.data(), c.block.size());
    CStringArray names;
    names.Add("vorher");
    CKvxDataSource::ReadDropFiles(at, c.block.size(), names);
    EXPECT_EQ(Names(names), c.names) << c.what;

    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, c.block.size());
    ASSERT_NE(block, nullptr) << c.what;
    if (!c.block.empty()) {
      std::memcpy(::GlobalLock(block), c.block.data(), c.block.size());
      ::GlobalUnlock(block);
    }
    CKvxDataSource::ReadDropFiles(block, names);
    EXPECT_EQ(Names(names), c.names) << c.what << " (handle)";
    ::GlobalFree(block);
  }
  CStringArray names;
  CKvxDataSource::ReadDropFiles(HGLOBAL(nullptr), names);
  EXPECT_EQ(names.GetSize(), 0);
}

// ---- The data object the source offers

TEST(DataSource, OffersCachedFormatsAsCopiesAndKeepsWhatReadersSet) {
  OleInit ole;
  CKvxDataSource source;
  CStringArray list;
  source.SetFileList(List(list, {"C:\\eins.txt", "C:\\zwei.txt"}));
  IDataObject* data = source.GetDataObject();

  FORMATETC fmt = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  EXPECT_EQ(data->QueryGetData(&fmt), S_OK);
  STGMEDIUM medium{};
  ASSERT_EQ(data->GetData(&fmt, &medium), S_OK);
  EXPECT_EQ(DroppedFiles(medium.hGlobal), (std::vector<std::string>{"C:\\eins.txt", "C:\\zwei.txt"}));
  ::ReleaseStgMedium(&medium);
  // The reader's release leaves the cached block alone: a second read gives the same.
  ASSERT_EQ(data->GetData(&fmt, &medium), S_OK);
  EXPECT_EQ(DroppedFiles(medium.hGlobal).size(), 2u);
  ::ReleaseStgMedium(&medium);

  FORMATETC other = {source.m_cfFileContents, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  EXPECT_EQ(data->QueryGetData(&other), DV_E_FORMATETC);
  EXPECT_EQ(data->GetData(&other, &medium), DV_E_FORMATETC);

  // The shell reports the effect it performed through SetData.
  FORMATETC performed = {source.m_cfPerformedDropEffect, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM set{};
  set.tymed = TYMED_HGLOBAL;
  set.hGlobal = ::GlobalAlloc(GMEM_MOVEABLE, sizeof(DWORD));
  *static_cast<DWORD*>(::GlobalLock(set.hGlobal)) = DROPEFFECT_MOVE;
  ::GlobalUnlock(set.hGlobal);
  ASSERT_EQ(data->SetData(&performed, &set, TRUE), S_OK);
  ASSERT_EQ(data->GetData(&performed, &medium), S_OK);
  EXPECT_EQ(*static_cast<DWORD*>(::GlobalLock(medium.hGlobal)), static_cast<DWORD>(DROPEFFECT_MOVE));
  ::GlobalUnlock(medium.hGlobal);
  ::ReleaseStgMedium(&medium);

  IEnumFORMATETC* formats = nullptr;
  ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
  std::vector<CLIPFORMAT> seen;
  FORMATETC one;
  while (formats->Next(1, &one, nullptr) == S_OK) seen.push_back(one.cfFormat);
  formats->Release();
  EXPECT_EQ(seen, (std::vector<CLIPFORMAT>{CF_HDROP, source.m_cfPerformedDropEffect}));

  source.Empty();
  EXPECT_EQ(data->QueryGetData(&fmt), DV_E_FORMATETC);
}

TEST(DataSource, RegistersTheShellFormatsByName) {
  CKvxDataSource source;
  const std::vector<std::pair<CLIPFORMAT, const char*>> formats = {
      {source.m_cfIDListArray, "Shell IDList Array"},
      {source.m_cfFileNameMap, "FileNameMap"},
      {source.m_cfFileNameMapW, "FileNameMapW"},
      {source.m_cfFileContents, "FileContents"},
      {source.m_cfFileGroupDescriptor, "FileGroupDescriptor"},
      {source.m_cfFileGroupDescriptorW, "FileGroupDescriptorW"},
      {source.m_cfPreferredDropEffect, "Preferred DropEffect"},
      {source.m_cfPerformedDropEffect, "Performed DropEffect"},
      {source.m_cfPasteSucceeded, "Paste Succeeded"},
  };
  for (const auto& [format, name] : formats) {
    char text[64] = {0};
    ::GetClipboardFormatNameA(format, text, sizeof text);
    EXPECT_STREQ(text, name);
  }
  EXPECT_EQ(source.m_bRenameExisting, 0);
}

TEST(DataSource, CanPasteFilesAndFileDescriptorsFromAnObjectOrTheClipboard) {
  OleInit ole;
  CKvxDataSource probe;
  struct Case {
    CLIPFORMAT format;
    BOOL pasteable;
  };
  const std::vector<Case> cases = {
      {CF_HDROP, TRUE},
      {probe.m_cfFileGroupDescriptor, TRUE},
      {probe.m_cfFileGroupDescriptorW, TRUE},
      {probe.m_cfIDListArray, FALSE},
      {CF_TEXT, FALSE},
  };
  for (const Case& c : cases) {
    CKvxDataSource offered;
    offered.CacheGlobalData(c.format, ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64));
    COleDataObject object;
    object.Attach(offered.GetDataObject(), FALSE);
    EXPECT_EQ(probe.CanPaste(&object), c.pasteable) << c.format;

    ASSERT_TRUE(offered.SetClipboard());
    EXPECT_EQ(probe.CanPaste(nullptr), c.pasteable) << c.format;
    ::OleSetClipboard(nullptr);
    EXPECT_FALSE(probe.CanPaste(nullptr));
  }
}

// ---- "Shell IDList Array"

TEST(IDListArray, ParentAndItemsNameThePathsAndMissingOnesAreLeftOut) {
  OleInit ole;
  zktest::TempDir dir;
  const std::string a = Join(dir, "a.txt"), b = Join(dir, "b.txt"), sub = Join(dir, "Unterordner");
  Write(a, "a");
  Write(b, "bb");
  ::CreateDirectoryA(sub.c_str(), nullptr);
  struct Case {
    std::vector<std::string> given;
    std::vector<std::string> listed;
  };
  const std::vector<Case> cases = {
      {{a}, {a}},
      {{a, sub, b}, {a, sub, b}},
      {{a, Join(dir, "fehlt.txt"), b}, {a, b}},
  };
  for (const Case& c : cases) {
    CStringArray list;
    HGLOBAL block = CKvxDataSource::BuildIDListArray(List(list, c.given));
    ASSERT_NE(block, nullptr);
    const auto* cida = static_cast<const CIDA*>(::GlobalLock(block));
    ASSERT_EQ(cida->cidl, c.listed.size());
    EXPECT_EQ(cida->aoffset[0], 4 * c.given.size() + 8);
    auto at = [&](UINT i) {
      return reinterpret_cast<LPCITEMIDLIST>(reinterpret_cast<const BYTE*>(cida) + cida->aoffset[i]);
    };
    char parent[MAX_PATH] = {0};
    ASSERT_TRUE(::SHGetPathFromIDListA(at(0), parent));
    EXPECT_STREQ(parent, dir.str().c_str());
    for (UINT i = 0; i < cida->cidl; ++i) {
      LPITEMIDLIST full = ::ILCombine(at(0), at(i + 1));
      char path[MAX_PATH] = {0};
      EXPECT_TRUE(::SHGetPathFromIDListA(full, path));
      EXPECT_STREQ(path, c.listed[i].c_str());
      ::ILFree(full);
    }
    ::GlobalUnlock(block);
    ::GlobalFree(block);
  }
  CStringArray none;
  EXPECT_EQ(CKvxDataSource::BuildIDListArray(List(none, {Join(dir, "fehlt.txt"), a})), nullptr);
}

TEST(IDListArray, SetIDListArrayCachesTheFormat) {
  OleInit ole;
  zktest::TempDir dir;
  Write(Join(dir, "a.txt"), "a");
  CKvxDataSource source;
  CStringArray list;
  source.SetIDListArray(List(list, {Join(dir, "a.txt")}));
  EXPECT_TRUE(source.IsFormatOffered(source.m_cfIDListArray));
  CKvxDataSource empty;
  empty.SetIDListArray(List(list, {Join(dir, "fehlt.txt")}));
  EXPECT_FALSE(empty.IsFormatOffered(empty.m_cfIDListArray));
}

// ---- Drops into folders

// The application's main window, which hears of changed folders.
CWinApp g_app("Kvx-Testprogramm");

struct MainWindow {
  MainWindow() : app(g_app) {
    window.CreateEx(0, nullptr, "Kvx-Host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr);
    hwnd = window.m_hWnd;
    app.m_pMainWnd = &window;
  }
  ~MainWindow() {
    app.m_pMainWnd = nullptr;
    window.DestroyWindow();
  }
  // The folders posted as changed, taken out of the manager's map.
  std::vector<std::string> Changed() {
    std::vector<std::string> folders;
    MSG msg;
    while (::PeekMessageA(&msg, hwnd, WM_KVX_LOCATIONCHANGED, WM_KVX_LOCATIONCHANGED, PM_REMOVE)) {
      EXPECT_EQ(msg.wParam, static_cast<WPARAM>(KVX_LOCATION_FOLDER));
      folders.emplace_back(static_cast<LPCSTR>(g_kvxFileOperation.GetChangedFolder(static_cast<DWORD>(msg.lParam), TRUE)));
    }
    return folders;
  }
  CWinApp& app;
  CWnd window;
  HWND hwnd;
};

std::string LinkTarget(const std::string& link) {
  IShellLinkA* shell = nullptr;
  std::string target = "(unreadable)";
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&shell))))
    return target;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    WCHAR wide[MAX_PATH];
    ::MultiByteToWideChar(CP_ACP, 0, link.c_str(), -1, wide, MAX_PATH);
    char path[MAX_PATH] = {0};
    if (SUCCEEDED(file->Load(wide, STGM_READ)) && SUCCEEDED(shell->GetPath(path, MAX_PATH, nullptr, 0))) target = path;
    file->Release();
  }
  shell->Release();
  return target;
}

TEST(Drop, TheLinkEffectMakesOneShortcutPerFileAndTellsTheMainWindow) {
  OleInit ole;
  MainWindow main;
  zktest::TempDir dir;
  const std::string target = Join(dir, "Ziel");
  ::CreateDirectoryA(target.c_str(), nullptr);
  const std::string a = Join(dir, "Brief.an.Oma.txt"), b = Join(dir, "README");
  Write(a, "a");
  Write(b, "b");
  CKvxDataSource offered;
  CStringArray list;
  offered.SetFileList(List(list, {a, b}));
  COleDataObject object;
  object.Attach(offered.GetDataObject(), FALSE);
  CKvxDataSource& source = g_kvxDataSource;
  EXPECT_TRUE(source.Drop(&object, target.c_str(), DROPEFFECT_LINK));
  EXPECT_EQ(LinkTarget(target + "\\Brief.an.Oma.lnk"), a);
  EXPECT_EQ(LinkTarget(target + "\\README.lnk"), b);
  EXPECT_EQ(main.Changed(), std::vector<std::string>{target});
}

HGLOBAL NameMap(const std::vector<std::string>& names, bool wide) {
  std::string bytes;
  for (const auto& n : names) {
    if (wide) {
      for (char c : n) bytes += std::string{c, '\0'};
      bytes += std::string(2, '\0');
    } else {
      bytes += n + '\0';
    }
  }
  bytes += std::string(wide ? 2 : 1, '\0');
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  std::memcpy(::GlobalLock(block), bytes.data(), bytes.size());
  ::GlobalUnlock(block);
  return block;
}

std::string ReadAll(const std::string& path) {
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "(missing)";
  char buffer[256];
  DWORD n = 0;
  ::ReadFile(h, buffer, sizeof buffer, &n, nullptr);
  ::CloseHandle(h);
  return std::string(buffer, n);
}

TEST(Drop, FilesAreCopiedOrMovedUnderTheirOwnOrTheirMappedNames) {
  ASSERT_TRUE(KvxAttachLibrary(::GetModuleHandleA(nullptr)));
  OleInit ole;
  MainWindow main;
  struct Case {
    DROPEFFECT effect;
    int map;  // 0 none, 1 FileNameMap, 2 FileNameMapW
    BOOL renameExisting;
    std::vector<std::string> arrived;  // names in the target folder
    bool sourcesStay;
  };
  const std::vector<Case> cases = {
      {DROPEFFECT_COPY, 0, FALSE, {"eins.txt", "zwei.txt"}, true},
      {DROPEFFECT_MOVE, 0, FALSE, {"eins.txt", "zwei.txt"}, false},
      {DROPEFFECT_COPY, 1, FALSE, {"Kopie von eins.txt", "Kopie von zwei.txt"}, true},
      {DROPEFFECT_COPY, 2, FALSE, {"breit eins.txt", "breit zwei.txt"}, true},
      {DROPEFFECT_COPY, 0, TRUE, {"eins [1].txt", "zwei [1].txt"}, true},
  };
  for (const Case& c : cases) {
    zktest::TempDir dir;
    const std::string target = Join(dir, "Ziel");
    ::CreateDirectoryA(target.c_str(), nullptr);
    const std::string a = Join(dir, "eins.txt"), b = Join(dir, "zwei.txt");
    Write(a, "erste");
    Write(b, "zweite");
    if (c.renameExisting) {
      Write(target + "\\eins.txt", "alt");
      Write(target + "\\zwei.txt", "alt");
    }
    CKvxDataSource offered;
    CStringArray list;
    offered.SetFileList(List(list, {a, b}));
    if (c.map == 1) offered.CacheGlobalData(offered.m_cfFileNameMap, NameMap({"Kopie von eins.txt", "Kopie von zwei.txt"}, false));
    if (c.map == 2) offered.CacheGlobalData(offered.m_cfFileNameMapW, NameMap({"breit eins.txt", "breit zwei.txt"}, true));
    COleDataObject object;
    object.Attach(offered.GetDataObject(), FALSE);
    CKvxDataSource source;
    source.m_bRenameExisting = c.renameExisting;
    EXPECT_TRUE(source.Drop(&object, target.c_str(), c.effect)) << c.effect << " " << c.map;
    EXPECT_EQ(ReadAll(target + "\\" + c.arrived[0]), "erste") << c.arrived[0];
    EXPECT_EQ(ReadAll(target + "\\" + c.arrived[1]), "zweite") << c.arrived[1];
    EXPECT_EQ(Exists(a), c.sourcesStay);
    EXPECT_EQ(Exists(b), c.sourcesStay);
    if (c.renameExisting) {
      EXPECT_EQ(ReadAll(target + "\\eins.txt"), "alt");
    }
    main.Changed();
  }
}

// A name left out of the dropped list takes its mapped name with it; a map with a name left out
// is not used.
TEST(Drop, MappedNamesFollowTheDroppedNamesThatAreUsed) {
  ASSERT_TRUE(KvxAttachLibrary(::GetModuleHandleA(nullptr)));
  OleInit ole;
  MainWindow main;
  const std::string tooLong = "C:\\" + std::string(257, 'z');
  const struct {
    std::vector<std::string> map;
    const char* arrived;
  } cases[] = {
      {{"nie.txt", "Kopie von eins.txt"}, "Kopie von eins.txt"},
      {{std::string(300, 'k'), "Kopie von eins.txt"}, "eins.txt"},
  };
  for (const auto& c : cases) {
    zktest::TempDir dir;
    const std::string target = Join(dir, "Ziel");
    ::CreateDirectoryA(target.c_str(), nullptr);
    const std::string a = Join(dir, "eins.txt");
    Write(a, "erste");
    const std::string list = Head(20, FALSE) + tooLong + '\0' + a + '\0' + '\0';
    HGLOBAL drop = ::GlobalAlloc(GMEM_MOVEABLE, list.size());
    std::memcpy(::GlobalLock(drop), list.data(), list.size());
    ::GlobalUnlock(drop);
    CKvxDataSource offered;
    offered.CacheGlobalData(CF_HDROP, drop);
    offered.CacheGlobalData(offered.m_cfFileNameMap, NameMap(c.map, false));
    COleDataObject object;
    object.Attach(offered.GetDataObject(), FALSE);
    CKvxDataSource source;
    EXPECT_TRUE(source.Drop(&object, target.c_str(), DROPEFFECT_COPY)) << c.arrived;
    EXPECT_EQ(ReadAll(target + "\\" + c.arrived), "erste") << c.arrived;
    EXPECT_FALSE(Exists(target + "\\nie.txt"));
    main.Changed();
  }
}

TEST(Drop, DataWithoutFilePathsGoesToTheFoldersOwnDropTarget) {
  OleInit ole;
  MainWindow main;
  zktest::TempDir dir;
  // Text alone: the folder's drop target is asked and declines, nothing is told.
  CKvxDataSource offered;
  HGLOBAL text = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 8);
  std::memcpy(::GlobalLock(text), "Hallo", 5);
  ::GlobalUnlock(text);
  offered.CacheGlobalData(CF_TEXT, text);
  COleDataObject object;
  object.Attach(offered.GetDataObject(), FALSE);
  EXPECT_FALSE(g_kvxDataSource.Drop(&object, dir.str().c_str(), DROPEFFECT_COPY));
  EXPECT_TRUE(main.Changed().empty());
  // A folder that is not there has no drop target.
  EXPECT_FALSE(g_kvxDataSource.Drop(&object, Join(dir, "fehlt").c_str(), DROPEFFECT_COPY));
  EXPECT_FALSE(g_kvxDataSource.Drop(nullptr, dir.str().c_str(), DROPEFFECT_COPY));
}

TEST(Drop, PasteAfterACutEmptiesTheClipboardAfterACopyKeepsIt) {
  OleInit ole;
  MainWindow main;
  zktest::TempDir dir;
  const std::string file = Join(dir, "datei.txt");
  Write(file, "x");
  for (const DROPEFFECT effect : {DROPEFFECT_LINK, DROPEFFECT_LINK | DROPEFFECT_MOVE}) {
    CKvxDataSource offered;
    CStringArray list;
    offered.SetFileList(List(list, {file}));
    ASSERT_TRUE(offered.SetClipboard());
    g_kvxDataSource.Paste(dir.str().c_str(), effect);
    EXPECT_EQ(::IsClipboardFormatAvailable(CF_HDROP) != 0, !(effect & DROPEFFECT_MOVE)) << effect;
    EXPECT_TRUE(Exists(Join(dir, "datei.lnk")));
    ::DeleteFileA(Join(dir, "datei.lnk").c_str());
    ::OleSetClipboard(nullptr);
  }
}

// ---- The drop-choice menu

struct MenuSeen {
  std::vector<std::string> items;  // texts, "-" for a separator
  UINT defaultId = 0xFFFFFFFF;
};
MenuSeen g_menuSeen;
WPARAM g_menuKey;

void CALLBACK ReadMenu(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND popup = zkui::OwnPopupMenu();
  if (!popup) return;
  ::KillTimer(nullptr, timer);
  HMENU menu = reinterpret_cast<HMENU>(::SendMessageA(popup, MN_GETHMENU, 0, 0));
  g_menuSeen = MenuSeen{};
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
    char text[128] = {0};
    if (::GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION) == 0)
      g_menuSeen.items.emplace_back("-");
    else
      g_menuSeen.items.emplace_back(text);
  }
  g_menuSeen.defaultId = ::GetMenuDefaultItem(menu, FALSE, 0);
  if (g_menuKey == VK_ESCAPE)
    ::PostMessageA(popup, WM_KEYDOWN, VK_ESCAPE, 0);
  else
    ::PostMessageA(popup, WM_CHAR, g_menuKey, 0);
}

TEST(DropMenu, OffersTheAllowedEffectsWithTheIncomingOneAsDefault) {
  HWND owner = ::CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 10, 10, 200, 200, nullptr, nullptr,
                                 nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  CWnd* window = CWnd::FromHandle(owner);
  const std::string move = "Hierher &verschieben", copy = "Hierher &kopieren",
                    link = "Verkn\xFCpfung(en) hier &erstellen", cancel = "Abbrechen";
  struct Case {
    DROPEFFECT allowed, incoming;
    WPARAM key;
    std::vector<std::string> items;
    UINT defaultId;
    BOOL chosen;
    DROPEFFECT result;
  };
  const DROPEFFECT all = DROPEFFECT_MOVE | DROPEFFECT_COPY | DROPEFFECT_LINK;
  const std::vector<Case> cases = {
      {DROPEFFECT_COPY | DROPEFFECT_LINK, DROPEFFECT_COPY, 'k', {copy, link, "-", cancel}, 2, TRUE, DROPEFFECT_COPY},
      {all, DROPEFFECT_MOVE, 'v', {move, copy, link, "-", cancel}, 1, TRUE, DROPEFFECT_MOVE},
      {all, DROPEFFECT_LINK | DROPEFFECT_COPY, 'e', {move, copy, link, "-", cancel}, 3, TRUE, DROPEFFECT_LINK},
      {all, DROPEFFECT_COPY, 'e', {move, copy, link, "-", cancel}, 2, TRUE, DROPEFFECT_LINK},
      {DROPEFFECT_MOVE, DROPEFFECT_MOVE, VK_ESCAPE, {move, "-", cancel}, 1, FALSE, DROPEFFECT_MOVE},
  };
  for (const Case& c : cases) {
    g_menuKey = c.key;
    g_menuSeen = MenuSeen{};
    ::SetTimer(nullptr, 0, 30, ReadMenu);
    DROPEFFECT effect = c.incoming;
    EXPECT_EQ(CKvxDataSource::ShowDropMenu(window, &effect, c.allowed, POINT{5, 5}), c.chosen);
    EXPECT_EQ(g_menuSeen.items, c.items);
    EXPECT_EQ(g_menuSeen.defaultId, c.defaultId);
    EXPECT_EQ(effect, c.result);
  }
  ::DestroyWindow(owner);
}

// ---- The drop source

TEST(DropSource, QueryContinueDragFollowsTheButtonThatStartedTheDrag) {
  CKvxDropSource source;
  struct Case {
    DWORD dropButton;
    BOOL escape;
    DWORD keys;
    SCODE result;
  };
  const std::vector<Case> cases = {
      {MK_LBUTTON, FALSE, MK_LBUTTON, S_OK},
      {MK_LBUTTON, FALSE, 0, DRAGDROP_S_DROP},
      {MK_LBUTTON, TRUE, MK_LBUTTON, DRAGDROP_S_CANCEL},
      {MK_LBUTTON, FALSE, MK_LBUTTON | MK_RBUTTON, DRAGDROP_S_CANCEL},
      {MK_RBUTTON, FALSE, MK_RBUTTON, S_OK},
      {MK_RBUTTON, FALSE, MK_SHIFT, DRAGDROP_S_DROP},
      {MK_RBUTTON, FALSE, MK_RBUTTON | MK_LBUTTON, DRAGDROP_S_CANCEL},
  };
  source.m_bDragStarted = TRUE;
  for (const Case& c : cases) {
    source.m_dwButtonDrop = c.dropButton;
    source.m_dwButtonCancel = c.dropButton == MK_LBUTTON ? MK_RBUTTON : MK_LBUTTON;
    EXPECT_EQ(source.GetDropSource()->QueryContinueDrag(c.escape, c.keys), c.result)
        << c.dropButton << " " << c.escape << " " << c.keys;
  }
}

TEST(DropSource, DefaultPictureHasItsHotSpotAtEightEight) {
  ASSERT_TRUE(KvxAttachLibrary(::GetModuleHandleA(nullptr)));
  HWND wnd = ::CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 40, 30, 200, 100, nullptr, nullptr,
                               nullptr, nullptr);
  CKvxDropSource source;
  POINT hot = {0, 0};
  source.BeginDragImage(CWnd::FromHandle(wnd), nullptr, &hot);
  EXPECT_EQ(hot.x, 8);
  EXPECT_EQ(hot.y, 8);
  ASSERT_NE(source.m_pImageList, nullptr);
  int cx = 0, cy = 0;
  ::ImageList_GetIconSize(source.m_pImageList->GetSafeHandle(), &cx, &cy);
  EXPECT_EQ(cx, 17);
  EXPECT_EQ(cy, 17);
  EXPECT_GE(source.m_pImageList->GetImageCount(), 1);
  EXPECT_TRUE(source.m_bOwnImageList);
  RECT expected;
  ::GetWindowRect(wnd, &expected);
  EXPECT_TRUE(::EqualRect(&source.m_rcWindow, &expected));

  // The system's cursors once the drag has started, its own before.
  EXPECT_EQ(source.GiveFeedback(DROPEFFECT_COPY), S_OK);
  source.m_bDragStarted = TRUE;
  EXPECT_EQ(source.GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);

  source.EndDragImage();
  EXPECT_EQ(source.m_pImageList, nullptr);
  EXPECT_EQ(source.m_pWnd, nullptr);
  EXPECT_FALSE(source.m_bOwnImageList);
  EXPECT_FALSE(source.ShowDragImageAgain());
  EXPECT_FALSE(source.ShowDragImage(TRUE));
  ::DestroyWindow(wnd);
}

int g_listsDeleted;
struct CountedImageList : CImageList {
  ~CountedImageList() override { ++g_listsDeleted; }
};

TEST(DropSource, AGivenImageListIsDeletedWhenTheDragEnds) {
  HWND wnd = ::CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                               nullptr);
  g_listsDeleted = 0;
  {
    CKvxDropSource source;
    auto* list = new CountedImageList;
    list->Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1);
    POINT hot = {3, 4};
    source.BeginDragImage(CWnd::FromHandle(wnd), list, &hot);
    EXPECT_EQ(hot.x, 3);
    EXPECT_EQ(source.m_pImageList, list);
    source.EndDragImage();
    EXPECT_EQ(g_listsDeleted, 1);
    // A drag still running when the source goes takes its list with it.
    auto* second = new CountedImageList;
    second->Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1);
    source.BeginDragImage(CWnd::FromHandle(wnd), second, &hot);
    ::ImageList_EndDrag();
  }
  EXPECT_EQ(g_listsDeleted, 2);
  ::DestroyWindow(wnd);
}

}  // namespace
