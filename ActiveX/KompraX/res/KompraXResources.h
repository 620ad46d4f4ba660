// Resource identifiers of the archiver control (shared with its satellites).
#pragma once
#include "KompraXDialogIds.h"

#define IDB_KMP_TOOLBOX 1
#define IDR_KMP_REGISTRY 101
