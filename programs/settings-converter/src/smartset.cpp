#include "smartset.h"

#include <algorithm>
#include <cstring>
#include <shlobj.h>

IMPLEMENT_DYNAMIC(CFolderWndSettings, CObject)

SmartSetSettings g_smartSetSettings;

namespace {

constexpr char kSmartSet[] = "SmartSet";

// The wait cursor while the settings are read or written.
struct WaitCursor {
  HCURSOR previous = ::SetCursor(::LoadCursorA(nullptr, MAKEINTRESOURCEA(32514)));
  ~WaitCursor() { ::SetCursor(previous); }
};

}  // namespace

CFolderWndSettings::CFolderWndSettings(UINT id, LPCSTR sectionName)
    : m_id(id),
      m_sectionName(sectionName),
      m_folderUNC("C:\\"),
      m_urlHttp("http://www.tarvoni.de/"),
      m_columns{{"ColumnWidthUNC", "ColumnOrderUNC", 5, {200, 75, 175, 120, 60}, {0, 1, 2, 3, 4}},
                {"ColumnWidthNetwork", "ColumnOrderNetwork", 1, {200}, {0}},
                {"ColumnWidthFtp", "ColumnOrderFtp", 4, {200, 175, 75, 120}, {0, 1, 2, 3}},
                {"ColumnWidthKompra", "ColumnOrderKompra", 7, {200, 75, 175, 120, 60, 60, 60},
                 {0, 1, 2, 3, 4, 5, 6}},
                {"ColumnWidthVeilor", "ColumnOrderVeilor", 7, {200, 75, 175, 120, 60, 60, 60},
                 {0, 1, 2, 3, 4, 5, 6}}} {}

CString CFolderWndSettings::Section() const { return CString(kSmartSet) + "\\" + m_sectionName; }

void CFolderWndSettings::Load() {
  CWinApp* app = AfxGetApp();
  const CString section = Section();
  int* const integers[] = {&m_folderType, &m_windowType, &m_listViewStyle, &m_fileFilter,
                           &m_treeEnabled, &m_treeSplitter, &m_statusEnabled, &m_statusSplitter};
  const char* const names[] = {"FolderType",  "WindowType",  "ListViewStyle", "FileFilter",
                               "TreeEnabled", "TreeSplitter", "StatusEnabled", "StatusSplitter"};
  for (std::size_t i = 0; i < std::size(integers); ++i)
    *integers[i] = static_cast<int>(app->GetProfileInt(section, names[i], *integers[i]));
  m_folderUNC = app->GetProfileString(section, "FolderUNC", m_folderUNC);
  m_networkFolderType = static_cast<int>(app->GetProfileInt(section, "NetworkFolderType", m_networkFolderType));
  m_networkFolderUNC = app->GetProfileString(section, "NetworkFolderUNC", m_networkFolderUNC);
  if (m_networkFolderType == 0 && !m_networkFolderShell.GetProfile(section, "NetworkFolderShell"))
    m_networkFolderShell.InitFromCsidl(CSIDL_NETWORK, nullptr);
  m_urlHttp = app->GetProfileString(section, "UrlHttp", m_urlHttp);
  m_sortOrder = static_cast<int>(app->GetProfileInt(section, "SortOrder", m_sortOrder));
  m_sortDirection = static_cast<int>(app->GetProfileInt(section, "SortDirection", m_sortDirection));
  // A block is taken only when its stored length is exactly the block's.
  for (FolderColumns& c : m_columns) {
    for (auto [name, block] : {std::pair{c.widthValue, c.width}, {c.orderValue, c.order}}) {
      BYTE* data = nullptr;
      UINT bytes = 0;
      if (app->GetProfileBinary(section, name, &data, &bytes) && bytes == c.count * sizeof(int))
        std::memcpy(block, data, bytes);
      delete[] data;
    }
  }
}

void CFolderWndSettings::Save() const {
  CWinApp* app = AfxGetApp();
  const CString section = Section();
  const std::pair<const char*, int> integers[] = {
      {"FolderType", m_folderType},       {"WindowType", m_windowType},
      {"ListViewStyle", m_listViewStyle}, {"FileFilter", m_fileFilter},
      {"TreeEnabled", m_treeEnabled},     {"TreeSplitter", m_treeSplitter},
      {"StatusEnabled", m_statusEnabled}, {"StatusSplitter", m_statusSplitter}};
  for (const auto& [name, value] : integers) app->WriteProfileInt(section, name, value);
  app->WriteProfileString(section, "FolderUNC", m_folderUNC);
  app->WriteProfileInt(section, "NetworkFolderType", m_networkFolderType);
  app->WriteProfileString(section, "NetworkFolderUNC", m_networkFolderUNC);
  if (m_networkFolderShell.IsValid()) m_networkFolderShell.WriteProfile(section, "NetworkFolderShell");
  app->WriteProfileString(section, "UrlHttp", m_urlHttp);
  app->WriteProfileInt(section, "SortOrder", m_sortOrder);
  app->WriteProfileInt(section, "SortDirection", m_sortDirection);
  for (const FolderColumns& c : m_columns) {
    app->WriteProfileBinary(section, c.widthValue, reinterpret_cast<const BYTE*>(c.width), c.count * sizeof(int));
    app->WriteProfileBinary(section, c.orderValue, reinterpret_cast<const BYTE*>(c.order), c.count * sizeof(int));
  }
}

SmartSetSettings::SmartSetSettings() : m_left(140, "LeftFolder"), m_right(141, "RightFolder") {}

void SmartSetSettings::Load() {
  WaitCursor wait;
  m_splitter = static_cast<int>(AfxGetApp()->GetProfileInt(kSmartSet, "Splitter", m_splitter));
  m_left.Load();
  m_right.Load();
}

void SmartSetSettings::Save() const {
  WaitCursor wait;
  AfxGetApp()->WriteProfileInt(kSmartSet, "Splitter", m_splitter);
  m_left.Save();
  m_right.Save();
}
