// Resource ids of the framework's own strings and dialogs (zkfw.rc) that callers load.
#pragma once
#define FW_IDS_ALL_FILTER 61442          // "all files", the last filter of file dialogs
#define FW_IDS_PRINT_ON_PORT 61504       // "on %1": the printer's port
#define FW_IDS_PRINT_PAGE_NUM 61507      // the page being printed (%u)
#define FW_IDS_PREVIEW_PAGE_DESC 61508   // one and two pages of a preview
#define FW_IDS_PRINT_DEF_EXT 61509       // print to file: default extension,
#define FW_IDS_PRINT_DEF_FILE 61510      //   file name,
#define FW_IDS_PRINT_FILE_FILTER 61511   //   filter
#define FW_IDS_PRINT_CAPTION 61512       //   and title of its dialog
#define FW_IDS_PRINT_TO_FILE 61513       // "into %1": the output file
#define FW_IDP_FAILED_TO_START_PRINT 61702
#define FW_IDD_PRINT_STATUS 0x7802       // the modeless status dialog of a print job
#define FW_IDC_PRINT_DOCNAME 201
#define FW_IDC_PRINT_PRINTERNAME 202
#define FW_IDC_PRINT_PORTNAME 203
#define FW_IDC_PRINT_PAGENUM 204
