#include "converter_settings.h"

#include <shlwapi.h>

#include <cstdio>
#include <cstring>

#include "KvxSysInfo.h"

ConverterSettings g_converterSettings;

namespace {

constexpr char kSettings[] = "Settings";
constexpr char kCommon[] = "Settings\\Common";
constexpr char kView[] = "Settings\\View";
constexpr char kColors[] = "Settings\\Colors";
constexpr char kPrograms[] = "Settings\\Programs";
constexpr char kFolderMenu[] = "Settings\\FolderMenu";
constexpr DWORD kVersion470 = (4u << 16) | 70u;

// A value read into the word at offset: section, name and default.
struct Source {
  int offset;
  const char* section;
  const char* name;
  std::uint32_t fallback;
};

template <int Words>
void Read(ConverterRecord<Words>& record, const Source* sources, std::size_t count) {
  CWinApp* app = AfxGetApp();
  for (std::size_t i = 0; i < count; ++i)
    record.Set(sources[i].offset, app->GetProfileInt(sources[i].section, sources[i].name,
                                                     static_cast<int>(sources[i].fallback)));
}

template <int Words>
void Write(const ConverterRecord<Words>& record, const char* name) {
  AfxGetApp()->WriteProfileBinary(kSettings, name, reinterpret_cast<const BYTE*>(record.word),
                                  sizeof record.word);
}

// HKCU\Software\<key>\<profile>\<section>.
CString SectionPath(const char* section) {
  CWinApp* app = AfxGetApp();
  return CString("Software\\") + app->m_pszRegistryKey + "\\" +
         (app->m_pszProfileName ? app->m_pszProfileName : app->m_pszAppName) + "\\" + section;
}

CString FolderMenuSection(unsigned index) {
  char section[64];
  std::snprintf(section, sizeof section, "%s\\%.03u", kFolderMenu, index);
  return section;
}

}  // namespace

ConverterSettings::ConverterSettings() : common(), view(), ncMode() {}

void ConverterSettings::LoadCommon() {
  common.Set(0, 0);
  common.Set(4, 160);
  for (int offset : {160, 164, 168, 172}) common.Set(offset, 1);
  common.Set(204, 500);
  common.Set(228, 10);
  common.Set(256, 1);
  static const Source sources[] = {
      {28, kSettings, "AutoArrange", 1},        {32, kSettings, "FolderSelect", 0},
      {36, kSettings, "SystemFiles", 1},        {40, kSettings, "AlwaysOnTop", 0},
      {64, kSettings, "RegisterKompraX", 1},    {68, kSettings, "RegisterVeilorX", 1},
      {72, kSettings, "RegisterPortix", 1},     {124, kCommon, "SaveSettings", 1},
      {128, kCommon, "FilterSync", 1},          {132, kCommon, "StartNetworkOnTop", 0},
      {136, kCommon, "CloseDOSWindowOnExit", 0}, {96, kSettings, "HangUpDUN", 1},
      {192, kCommon, "MoveOnRDrag", 0},         {196, kCommon, "UseDragImage", 0},
      {200, kCommon, "DynamicDrop", 1},         {224, kCommon, "QuickViewOnFtp", 0},
  };
  Read(common, sources, std::size(sources));
}

ConverterConditions ConverterConditions::OfSystem() {
  return {CKvxSysInfo::IsTahomaInstalled(), g_kvxSysInfo.HasUIEffect(kKvxEffectNetwork),
          g_kvxSysInfo.m_shDocVwVersion, g_kvxSysInfo.m_comCtlVersion};
}

void ConverterSettings::LoadView(const ConverterConditions& conditions) {
  view.Set(32, 1);
  view.Set(36, 0xFFFFFFFFu);
  const std::uint32_t window = ::GetSysColor(COLOR_WINDOW);
  const std::uint32_t text = ::GetSysColor(COLOR_WINDOWTEXT);
  const Source sources[] = {
      {0, kView, "DropWindows", 1},
      {4, kView, "DOSCommandLine", 1},
      {12, kView, "CoolControls", 1},
      {16, kView, "TahomaFont", 1},
      {20, kView, "UseOldIcon", 0},
      {24, kView, "NoShowSplashScreen", 0},
      {72, kView, "DriveNetwork", 1},
      {76, kView, "DriveWeb", 1},
      {80, kView, "DriveFtp", 1},
      {84, kView, "DriveWindow", 2},
      {108, kView, "TrackSelect", 0},
      {112, kView, "GridLines", 1},
      {116, kView, "FullRowSelect", 1},
      {120, kView, "HeaderDragDrop", 1},
      {124, kView, "OneClickActivate", 0},
      {148, kView, "DisplayRealDOSNames", 0},
      {152, kView, "DisplayFileExtensions", 1},
      {176, kView, "DisplayGhosted", 1},
      {180, kView, "DisplayFolderOnTree", 1},
      {184, kView, "FolderRecursive", 0},
      {188, kView, "SetFocusOnDriveChange", 0},
      {192, kView, "HeaderSync", 1},
      {216, kView, "FileChange", 1},
      {220, kView, "TimerFileChange", 2000},
      {224, kView, "ScanForFileSize", 0},
      {228, kView, "SortOnUpdateListCtrl", 0},
      {232, kView, "ShowFileSize", 0},
      {236, kView, "AutoWebSizing", 0},
      {240, kView, "AutoWebSizingValue", 80},
      {264, kView, "UseImageScanThread", 1},
      {288, kColors, "ClrFtpWindow", window},
      {292, kColors, "ClrFtpLogEvent", text},
      {296, kColors, "ClrFtpReplyEvent", text},
      {300, kColors, "ClrFtpLogEventPasv", text},
      {304, kColors, "ClrFtpReplyEventPasv", text},
      {308, kColors, "ClrCompressed", 0xFF0000},
  };
  Read(view, sources, std::size(sources));
  if (!conditions.tahoma) view.Set(16, 0);
  if (!conditions.network) view.Set(72, 0);
  if (conditions.shDocVwVersion < kVersion470) view.Set(76, 0);
  if (conditions.comCtlVersion < kVersion470)
    for (int offset : {108, 112, 116, 120, 124}) view.Set(offset, 0);
}

void ConverterSettings::LoadPrograms() {
  CWinApp* app = AfxGetApp();
  viewer = app->GetProfileString(kPrograms, "Viewer", "Vistrel.exe");
  editor = app->GetProfileString(kPrograms, "Editor", "Scrivel.exe");
  diskFormat = app->GetProfileString(kPrograms, "DiskFormat", "");
  diskCopy = app->GetProfileString(kPrograms, "DiskCopy", "");
  finder = app->GetProfileString(kPrograms, "Finder", "");
  webStart = app->GetProfileString(kPrograms, "WebStart", "http://www.tarvoni.de/");
  webSearch = app->GetProfileString(kPrograms, "WebSearch", "http://www.tarvoni.de/suche/");
}

void ConverterSettings::LoadNCMode() {
  for (auto [offset, value] : {std::pair{24, 0x800000u}, {28, 0x808000u}, {32, 0xFFFF00u},
                               {36, 0xFFFFu}, {44, 0xFFFFu}, {112, 1u}})
    ncMode.Set(offset, value);
  static const Source sources[] = {{0, kCommon, "NCSelectMode", 0}, {108, kCommon, "CloseOnF10", 0}};
  Read(ncMode, sources, std::size(sources));
  if (ncMode.Get(0) != 0) {
    ncMode.Set(68, 1);
    ncMode.Set(112, 2);
    view.Set(112, 0);  // GridLines
    view.Set(116, 1);  // FullRowSelect
    view.Set(176, 0);  // DisplayGhosted
  }
}

void ConverterSettings::LoadFolderMenu() {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_CURRENT_USER, SectionPath(kFolderMenu), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  DWORD count = 0;
  ::RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr);
  CWinApp* app = AfxGetApp();
  for (DWORD i = 0; i < count; ++i) {
    char name[MAX_PATH];
    DWORD size = sizeof name;
    if (::RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) continue;
    // The entries are taken by their index, whatever the subkeys are called.
    const CString section = FolderMenuSection(i);
    folderMenu.push_back({app->GetProfileString(section, "Description", ""),
                          app->GetProfileString(section, "Folder", "")});
  }
  ::RegCloseKey(key);
}

void ConverterSettings::SaveCommon() const { Write(common, "Common"); }
void ConverterSettings::SaveView() const { Write(view, "View"); }
void ConverterSettings::SaveNCMode() const { Write(ncMode, "NCMode"); }

void ConverterSettings::SavePrograms() const {
  CWinApp* app = AfxGetApp();
  const std::pair<const char*, const CString*> texts[] = {
      {"Viewer", &viewer}, {"Editor", &editor}, {"DiskFormat", &diskFormat}, {"DiskCopy", &diskCopy},
      {"Finder", &finder}, {"WebStart", &webStart}, {"WebSearch", &webSearch}};
  for (const auto& [name, value] : texts) app->WriteProfileString(kSettings, name, *value);
}

void ConverterSettings::SaveFolderMenu() const {
  ::SHDeleteKeyA(HKEY_CURRENT_USER, SectionPath(kFolderMenu));
  CWinApp* app = AfxGetApp();
  for (std::size_t i = 0; i < folderMenu.size(); ++i) {
    const CString section = FolderMenuSection(static_cast<unsigned>(i));
    app->WriteProfileString(section, "Description", folderMenu[i].description);
    app->WriteProfileString(section, "Folder", folderMenu[i].folder);
  }
}
