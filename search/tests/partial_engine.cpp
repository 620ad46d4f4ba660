// A module named like an archive engine that offers only a few of the engine's exports.
#include <cstdint>

#include "platform/win_types.h"

ZK_EXPORT void InitArcFile(const char*) {}
ZK_EXPORT std::uint16_t GetArchiveStatus() { return 0; }
ZK_EXPORT void DoneArcFile() {}
