// Resource ids of the controls tests.
#pragma once
#define IDD_TEST_EDITS 900
#define IDC_TEST_HEX 901
#define IDC_TEST_BITS 902
#define IDC_TEST_NUMBER 903
#define IDC_TEST_SPIN 904
#define IDC_TEST_WORDS 905
#define IDI_TEST_TRAY 910
