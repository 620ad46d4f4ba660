// Resource identifiers of the encryption control (shared with its satellites).
#pragma once
#include "VeilorXDialogIds.h"

#define IDB_VLR_TOOLBOX 1
#define IDR_VLR_REGISTRY 101
