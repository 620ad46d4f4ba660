// Custra for one control operation or one hiding call: loaded from the control's own folder,
// each export looked up when it is called, freed at the end. The container loader runs the
// listing and the three container jobs; the hiding loader the two hiding calls.
#pragma once
#include <memory>
#include <string>

#include "ctl_archive_ui.h"
#include "ctl_listing.h"
#include "custra/custra_api.h"
#include "frame/engine_api.h"
#include "vlr_tables.h"

// Custra's head-password question besides the six callbacks of the archive engines.
class CVlrCallbacks {
 public:
  virtual ~CVlrCallbacks() = default;
  virtual CCtlArchiveUI& Host() = 0;
  static int CbHeadPassword(void* user, char* buffer, const char* name);
  virtual int OnHeadPassword(char* buffer, const char* name) = 0;
};

class CVlrEngineLoader {
 public:
  // folder: the control's own folder with its trailing backslash.
  CVlrEngineLoader(const std::string& folder, int format);
  virtual ~CVlrEngineLoader();
  CVlrEngineLoader(const CVlrEngineLoader&) = delete;
  CVlrEngineLoader& operator=(const CVlrEngineLoader&) = delete;

  void InitFileMaskList(FileMaskList* list);
  void DoneFileMaskList(FileMaskList* list);
  BOOL AppendFileMask(const char* mask, FileMaskList* list);
  void SetOutputPath(const char* folder);
  void SetInputPath(const char* folder);
  void SetRelativePath(const char* prefix);
  void OptionsOn(std::uint16_t bits);
  void OptionsOff(std::uint16_t bits);
  bool OptionsAreOn(std::uint16_t bits);
  ArchiveStatus GetArchiveStatus();
  void SetArchiveStatus(int status);
  // 0, or 104 when the library does not load; the container path is kept.
  UINT LoadEngine(const char* container);
  UINT UnloadEngine();
  bool Loaded() const { return m_module != nullptr; }

  // The jobs; the base offers none (3).
  virtual UINT ListArchive(CVlrCallbacks& ui, CCtlListing& listing, void (*pump)());
  virtual UINT CompressJob(CVlrCallbacks& ui, FileMaskList& masks, const HidSettings& settings, bool create);
  virtual UINT ExtractJob(CVlrCallbacks& ui, FileMaskList& masks);
  virtual UINT DeleteJob(CVlrCallbacks& ui, FileMaskList& masks);

  std::string m_container;
  std::string m_relativePath;
  std::string m_password;
  std::string m_headPassword;
  const int m_format;

 protected:
  template <class Fn>
  Fn Export(const char* name) const;
  // The status after a call, as the control's code.
  UINT Mapped() { return vlr::MapCustraStatus(GetArchiveStatus()); }
  void SetCallbacks(CVlrCallbacks& ui, bool password, bool skip, bool nextDisk);
  void SetHeadPasswordCallback(CVlrCallbacks& ui);
  // A zeroed settings record with the loader's passwords.
  HidSettings Settings(bool withPassword) const;

 private:
  std::string m_libraryPath;
  HMODULE m_module = nullptr;
};

class CVlrArchiveLoader : public CVlrEngineLoader {
 public:
  explicit CVlrArchiveLoader(const std::string& folder) : CVlrEngineLoader(folder, 0) {}
  UINT ListArchive(CVlrCallbacks& ui, CCtlListing& listing, void (*pump)()) override;
  UINT CompressJob(CVlrCallbacks& ui, FileMaskList& masks, const HidSettings& settings, bool create) override;
  UINT ExtractJob(CVlrCallbacks& ui, FileMaskList& masks) override;
  UINT DeleteJob(CVlrCallbacks& ui, FileMaskList& masks) override;
};

class CVlrSteganoLoader : public CVlrEngineLoader {
 public:
  explicit CVlrSteganoLoader(const std::string& folder) : CVlrEngineLoader(folder, -1) {}
  // The status of Custra's HideFile or UnhideFile as the control's code.
  UINT Hide(const char* carrier, const char* source, const char* password);
  UINT Unhide(const char* carrier, const char* output, const char* password);

 private:
  void SetQuietCallbacks();
};

// The file holds the container marker in its first 61,440 bytes.
bool IsVeilorFile(const char* path);
// The loader for a container name (0 and the loader, or the name's code).
UINT ChooseLoader(const std::string& folder, const char* name, std::unique_ptr<CVlrEngineLoader>& out);
