// The framework's own string resources (zkfw.rc).
#pragma once
#include "framework/fw_resource.h"
#define FW_IDP_PARSE_INT 0xF110
#define FW_IDP_PARSE_REAL 0xF111
#define FW_IDP_PARSE_INT_RANGE 0xF112
#define FW_IDP_PARSE_STRING_SIZE 0xF115
#define FW_IDP_PARSE_UINT 0xF117
#define FW_IDS_LOAD_LIBRARY_FAILED 61709
#define FW_IDS_GET_PROC_FAILED 61710
