// Resource ids of the window tests.
#pragma once
#define IDD_NAME 100
#define IDC_NAME 1001
#define IDC_NUMBER 1002
#define IDC_FLAG 1003
#define IDC_BLACK 1004
#define IDD_PAGE1 200
#define IDD_PAGE2 201
#define IDD_PAGE3 202
#define IDC_SKIP 2001
#define IDC_PAGE_TEXT 2002
#define IDD_PROGRESS 300
#define IDC_PROGRESS_TEXT 3001
#define IDS_GREETING 400
#define IDR_TEST_TOOLBAR 500
#define ID_TOOL_ONE 501
#define ID_TOOL_TWO 502
#define ID_TOOL_THREE 503
