// Tells the host which folder or encrypted archive changed.
#pragma once
#include "framework/framework.h"

void VlrNotifyLocationChanged(UINT kind, LPCSTR path);
