// Resource ids of the quick-view pane.
#pragma once
#define IDS_KVX_QV_NO_VIEWER 19336
#define IDS_KVX_QV_DLL_NOT_LOADED 19337
#define IDS_KVX_QV_NO_EXPORT 19340
#define IDS_KVX_QV_READ_ERROR 19341
#define IDS_KVX_QV_NOT_POSSIBLE 19343
