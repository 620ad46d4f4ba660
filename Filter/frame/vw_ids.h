// Resource and command ids of the viewer plug-ins (also included by their .rc files).
#pragma once
#define IDR_VW_TOOLBAR 15100
#define IDR_VW_MENU 15200
#define IDR_VW_ACCEL 15100
#define ID_VW_FONT 15400
#define ID_VW_FONT_BIGGER 15401
#define ID_VW_FONT_SMALLER 15402
#define ID_VW_MODE_1 15403
#define ID_VW_MODE_2 15404
#define ID_VW_CMD_5 15405
#define ID_VW_CMD_6 15406
#define ID_VW_CMD_7 15407
#define ID_VW_CMD_8 15408
#define ID_VW_VIEWER 15410
#define IDS_VW_CANNOT_SHOW 15411
#define ID_VW_VIEWER_FIRST 15101
#define ID_VW_COPY 57634
#define ID_VW_FIND 57636
#define ID_VW_FIND_NEXT 57640
#define ID_VW_SELECT_ALL 57642
#define IDC_VW_FRAME 101
#define IDC_VW_VIEW 102
