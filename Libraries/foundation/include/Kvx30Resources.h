// Resource ids of the class library's foundation.
#pragma once
#define IDS_KVX_PAGE 19310
#define IDS_KVX_FILE_TYPE 19313
#define IDS_KVX_FOLDER_TYPE 19314
#define IDS_KVX_CHOOSE_FOLDER 19346
#define IDS_KVX_ALL_FILES_FILTER 19349
#define IDS_KVX_NO_COMMON_FILES 19499
#define IDM_KVX_CONTEXT_HELP 19200
#define ID_KVX_DIRECT_HELP 1
