// The control's file version: its satellite must carry the same one.
#pragma once
#define VLR_VERSION_MAJOR 1
#define VLR_VERSION_MINOR 0
#define VLR_VERSION_RELEASE 0
#ifndef VLR_VERSION_BUILD
#define VLR_VERSION_BUILD 48
#endif
#define VLR_STR2(x) #x
#define VLR_STR(x) VLR_STR2(x)
#define VLR_VERSION_TEXT VLR_STR(VLR_VERSION_MAJOR) "." VLR_STR(VLR_VERSION_MINOR) "." VLR_STR(VLR_VERSION_RELEASE) "." VLR_STR(VLR_VERSION_BUILD)
