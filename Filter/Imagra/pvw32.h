// What the picture viewer calls of the image-reading library PVW32.DLL, and the blocks it
// exchanges with it.
#pragma once
#include <windows.h>

#include <cstddef>

// The handles block: the mask bitmap in the second slot, the palette in the fourth, a pointer
// to the picture's bitmap handle in the seventh (offsets 4, 12 and 24 of the 32-bit build).
struct Pvw32Handles {
  void* reserved0;
  HBITMAP mask;
  void* reserved2;
  HPALETTE palette;
  void* reserved4;
  void* reserved5;
  HBITMAP* bitmap;
  void* reserved[8];
};
#ifndef _WIN64
static_assert(sizeof(Pvw32Handles) == 60 && offsetof(Pvw32Handles, mask) == 4 &&
                  offsetof(Pvw32Handles, palette) == 12 && offsetof(Pvw32Handles, bitmap) == 24,
              "handles block of 60 bytes");
#endif

// The information block: 160 bytes; words 1 and 2 are set to 0x80000000 before opening, word
// 6 (offset 24) holds the picture's type code after it: 3 an LZW picture (refused), 8 a TIFF
// (refused when its first directory says LZW).
constexpr int kPvw32InfoSize = 160;
constexpr int kPvw32TypeWord = 6;
enum : DWORD { kPvw32TypeLzw = 3, kPvw32TypeTiff = 8 };

using Pvw32Progress = LONG(WINAPI*)(LONG percent, LPARAM user);
using PVGetErrorTextFn = LPCSTR(WINAPI*)(LONG code);
using PVOpenImageFn = LONG(WINAPI*)(HANDLE* image, LPCSTR path, DWORD* info, LONG size);
using PVCloseImageFn = LONG(WINAPI*)(HANDLE image);
using PVSetMaxDIBSizeFn = LONG(WINAPI*)(HANDLE image, LONG size);
using PVReadImageFn = LONG(WINAPI*)(HANDLE image, LONG, LONG, LONG, Pvw32Progress progress, LPARAM user, LONG);
using PVGetHandlesFn = LONG(WINAPI*)(HANDLE image, Pvw32Handles** handles);
using PVOtherFn = LONG(WINAPI*)();
