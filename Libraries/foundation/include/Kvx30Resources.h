// Resource ids of the class library's foundation.
#pragma once
#define IDS_KVX_PAGE 19310
#define IDS_KVX_FILE_TYPE 19313
#define IDS_KVX_FOLDER_TYPE 19314
#define IDS_KVX_CHOOSE_FOLDER 19346
#define IDS_KVX_ALL_FILES_FILTER 19349
#define IDS_KVX_BTN_OK 19424
#define IDS_KVX_BTN_CANCEL 19425
#define IDS_KVX_BTN_ABORT 19426
#define IDS_KVX_BTN_RETRY 19427
#define IDS_KVX_BTN_IGNORE 19428
#define IDS_KVX_BTN_YES 19429
#define IDS_KVX_BTN_NO 19430
#define IDS_KVX_NO_COMMON_FILES 19499
#define IDB_KVX_SORT_UP 19104
#define IDB_KVX_SORT_DOWN 19105
#define IDM_KVX_CONTEXT_HELP 19200
#define ID_KVX_DIRECT_HELP 1

// File, folder and create-folder dialogs.
#define IDS_KVX_HELP_OK 1
#define IDS_KVX_HELP_CANCEL 2
#define IDD_KVX_CREATE_FOLDER 19251
#define IDC_KVX_NEW_FOLDER_NAME 19515
#define IDC_KVX_CURRENT_FOLDER 19516

// Edit list box buttons: bitmaps and texts.
#define IDB_KVX_ELB_NEW 19106
#define IDB_KVX_ELB_DELETE 19107
#define IDB_KVX_ELB_UP 19108
#define IDB_KVX_ELB_DOWN 19109
#define IDS_KVX_ELB_NEW 19350
#define IDS_KVX_ELB_DELETE 19351
#define IDS_KVX_ELB_UP 19352
#define IDS_KVX_ELB_DOWN 19353

// Browse tool bar of the browse edit and the history combo box.
#define IDR_KVX_BROWSE_BAR 19110
#define ID_KVX_BROWSE_OPEN 19501
#define ID_KVX_BROWSE_SAVE 19502
#define ID_KVX_BROWSE_FOLDER 19503

// Validation messages of the bit and hex edits.
#define IDS_KVX_HEX_BYTES 19354
#define IDS_KVX_HEX_WORDS 19355
#define IDS_KVX_HEX_DWORDS 19356
#define IDS_KVX_BINARY_BYTES 19357

// About dialog: the columns of the module list.
#define IDS_KVX_ABOUT_FILE 19315
#define IDS_KVX_ABOUT_VERSION 19316
#define IDS_KVX_ABOUT_LANGUAGE 19317
#define IDS_KVX_ABOUT_PATH 19318
