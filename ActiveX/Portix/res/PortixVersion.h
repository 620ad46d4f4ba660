// The control's file version: its satellite must carry the same one.
#pragma once
#define PTX_VERSION_MAJOR 2
#define PTX_VERSION_MINOR 0
#define PTX_VERSION_RELEASE 0
#ifndef PTX_VERSION_BUILD
#define PTX_VERSION_BUILD 31
#endif
#define PTX_STR2(x) #x
#define PTX_STR(x) PTX_STR2(x)
#define PTX_VERSION_TEXT PTX_STR(PTX_VERSION_MAJOR) "." PTX_STR(PTX_VERSION_MINOR) "." PTX_STR(PTX_VERSION_RELEASE) "." PTX_STR(PTX_VERSION_BUILD)
