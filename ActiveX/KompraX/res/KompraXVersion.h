// The control's file version: its satellite must carry the same one.
#pragma once
#define KMP_VERSION_MAJOR 3
#define KMP_VERSION_MINOR 0
#define KMP_VERSION_RELEASE 0
#ifndef KMP_VERSION_BUILD
#define KMP_VERSION_BUILD 112
#endif
#define KMP_STR2(x) #x
#define KMP_STR(x) KMP_STR2(x)
#define KMP_VERSION_TEXT KMP_STR(KMP_VERSION_MAJOR) "." KMP_STR(KMP_VERSION_MINOR) "." KMP_STR(KMP_VERSION_RELEASE) "." KMP_STR(KMP_VERSION_BUILD)
