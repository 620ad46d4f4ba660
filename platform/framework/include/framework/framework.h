// The whole framework.
#pragma once
#include "framework/framework_core.h"
#include "framework/fw_bars.h"
#include "framework/fw_ctrl.h"
#include "framework/fw_dialog.h"
#include "framework/fw_filedlg.h"
#include "framework/fw_gdi.h"
#include "framework/fw_menu.h"
#include "framework/fw_module.h"
#include "framework/fw_propsheet.h"
#include "framework/fw_thread.h"
#include "framework/fw_types.h"
#include "framework/fw_wnd.h"
