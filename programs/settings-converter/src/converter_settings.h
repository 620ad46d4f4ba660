// The file manager's settings as the converter carries them from the previous major version's
// profile to this one's: three fixed-size records, the program paths and the folder menu.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "framework/framework.h"

// A record of little-endian 32-bit words, stored as one binary value of exactly its size.
template <int Words>
struct ConverterRecord {
  std::uint32_t word[Words];
  void Set(int offset, std::uint32_t value) { word[offset / 4] = value; }
  std::uint32_t Get(int offset) const { return word[offset / 4]; }
};
using CommonRecord = ConverterRecord<73>;
using ViewRecord = ConverterRecord<88>;
using NCModeRecord = ConverterRecord<46>;
static_assert(sizeof(CommonRecord) == 292 && sizeof(ViewRecord) == 352 && sizeof(NCModeRecord) == 184);

struct FolderMenuEntry {
  CString description;
  CString folder;
};

// What the machine offers, which switches some view settings off: the Tahoma font, the
// network in the shell, and the versions (most significant halves) of the web browser control
// and of the common controls.
struct ConverterConditions {
  BOOL tahoma;
  BOOL network;
  DWORD shDocVwVersion;
  DWORD comCtlVersion;
  static ConverterConditions OfSystem();  // from the class library's system information
};

class ConverterSettings {
 public:
  ConverterSettings();

  // From the application's current profile.
  void LoadCommon();
  void LoadView() { LoadView(ConverterConditions::OfSystem()); }
  void LoadView(const ConverterConditions& conditions);
  void LoadPrograms();
  void LoadNCMode();  // after LoadView: the select mode changes three words of the view
  void LoadFolderMenu();

  // Into the application's current profile.
  void SaveCommon() const;
  void SaveView() const;
  void SavePrograms() const;
  void SaveNCMode() const;
  void SaveFolderMenu() const;

  CommonRecord common;
  ViewRecord view;
  NCModeRecord ncMode;
  CString viewer, editor, diskFormat, diskCopy, finder, webStart, webSearch;
  std::vector<FolderMenuEntry> folderMenu;
};

extern ConverterSettings g_converterSettings;
