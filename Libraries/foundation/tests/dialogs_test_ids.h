// Resource ids of the dialogs tests.
#pragma once
#define IDD_TEST_FIELDS 950
#define IDC_TEST_PATH 951
#define IDC_TEST_HISTORY 952
#define IDC_TEST_LIST 953
#define IDD_TEST_ABOUT 960
#define IDS_TEST_DOC_TEMPLATE 980
#define IDS_TEST_SAVE_TITLE 981
