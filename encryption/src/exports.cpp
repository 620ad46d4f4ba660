// The exports of Custra that are its own; the frame's carried exports come from zkframe_base.
#include <cstring>
#include <type_traits>

#include "custra/custra_api.h"
#include "custra_core.h"

using namespace custra;

ZK_EXPORT void InitHidFile(const char* path, const HidSettings* settings) {
  OpenContainer(path, settings);
}

ZK_EXPORT int CreateHidFile(const char* path, const HidSettings* settings) {
  return CreateContainer(path, settings) ? 1 : 0;
}

ZK_EXPORT int DoneHidFile(void) {
  RunState& r = Run();
  r.containerPath[0] = '\0';
  r.newContainer = false;
  frame::Settings().inputPath[0] = '\0';
  WipePasswords();
  return 0;
}

ZK_EXPORT void InitHidFileList(ArcFileList* list) {
  if (!list) return;
  list->count = 0;
  list->first = list->last = nullptr;
}

ZK_EXPORT void BuildHidFileList(ArcFileList* list, FileMaskList* masks) { BuildEntryList(list, masks); }

ZK_EXPORT void DoneHidFileList(ArcFileList* list) { FreeEntryList(list); }

// The key state of an operation does not outlive it.
ZK_EXPORT void CompressFileMaskListHid(FileMaskList* masks) {
  CompressMaskList(masks);
  CipherWipe(Keys());
}

ZK_EXPORT void ExtractFileMaskListHid(FileMaskList* masks) {
  ExtractMaskList(masks);
  CipherWipe(Keys());
}

ZK_EXPORT void DeleteFileMaskListHid(FileMaskList* masks) {
  DeleteMaskList(masks);
  CipherWipe(Keys());
}

ZK_EXPORT void LockArchive(const char* path) { RewriteHeaders(path, true); }

ZK_EXPORT void UnlockArchive(const char* path) { RewriteHeaders(path, false); }

ZK_EXPORT void SetSetHeadCryptKeyProc(void* user, SetHeadCryptKeyProc fn) {
  Run().headKeyUser = fn ? user : nullptr;
  Run().headKey = fn;
}

ZK_EXPORT void HideFile(const char* carrier, const char* source, const char* password) {
  HideInCarrier(carrier, source, password);
}

ZK_EXPORT void UnhideFile(const char* carrier, const char* output, const char* password) {
  UnhideFromCarrier(carrier, output, password);
}

ZK_EXPORT void CreateArcFolder(void) {}

ZK_EXPORT void DeleteFilesAndData(void) {}

#define CUSTRA_CHECK_EXPORT(ret, name, params) \
  static_assert(std::is_same_v<decltype(&::name), ret(*) params>, #name);
CUSTRA_EXPORTS(CUSTRA_CHECK_EXPORT)
#undef CUSTRA_CHECK_EXPORT

// The frame's exports that Custra carries: referenced here so that the linker takes them in.
#define CUSTRA_CARRIED(ret, name, params) reinterpret_cast<const void*>(&::name),
[[maybe_unused, gnu::used]] static const void* const kExports[] = {CUSTRA_EXPORTS(CUSTRA_CARRIED)};
#undef CUSTRA_CARRIED
