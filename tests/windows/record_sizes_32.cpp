// Compiled for 32-bit Windows only: the records that hold pointers have their exact sizes.
#include <cstdint>

#include "frame/engine_api.h"

static_assert(UINTPTR_MAX == 0xFFFFFFFFu, "compile this for a 32-bit target");
static_assert(sizeof(void*) == 4);
static_assert(sizeof(ArcEntryRecord) == 360);
static_assert(sizeof(FileMaskNode) == 520);
static_assert(sizeof(FileMaskList) == 8);
static_assert(sizeof(ArcFileList) == 12);
static_assert(sizeof(ArcComment) == 28);
static_assert(sizeof(win::WIN32_FIND_DATAA) == 320);
