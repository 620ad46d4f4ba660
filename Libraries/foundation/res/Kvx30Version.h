// The class library's file version: the satellite must carry the same one.
#pragma once
#define KVX_VERSION_MAJOR 3
#define KVX_VERSION_MINOR 0
#define KVX_VERSION_RELEASE 0
#ifndef KVX_VERSION_BUILD
#define KVX_VERSION_BUILD 217
#endif
#define KVX_STR2(x) #x
#define KVX_STR(x) KVX_STR2(x)
#define KVX_VERSION_TEXT KVX_STR(KVX_VERSION_MAJOR) "." KVX_STR(KVX_VERSION_MINOR) "." KVX_STR(KVX_VERSION_RELEASE) "." KVX_STR(KVX_VERSION_BUILD)
