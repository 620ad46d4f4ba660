// An image-reading library for the picture viewer's tests, with the entry points the viewer
// binds: it reads BMP files (through the system) and uncompressed 8-bit RGB TIFF files, names
// GIF files by their type code and refuses everything else with an error text of its own.
#include <windows.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pvw32.h"

namespace {

enum : LONG { kOk = 0, kNoFile = 1, kUnknown = 2, kUnsupported = 3, kBadHandle = 4 };

struct Image {
  std::string path;
  std::string bytes;
  DWORD type = 0;
  HBITMAP bitmap = nullptr;
  Pvw32Handles handles = {};
};

std::uint32_t Get(const std::string& b, size_t at, int width, bool little) {
  std::uint32_t v = 0;
  for (int i = 0; i < width; ++i) {
    if (at + i >= b.size()) return 0;
    const std::uint32_t byte = static_cast<unsigned char>(b[at + i]);
    v |= little ? byte << (8 * i) : byte << (8 * (width - 1 - i));
  }
  return v;
}

// A 24-bit top-down DIB section of the TIFF's pixels; null when it is not what this reads.
HBITMAP ReadTiff(const std::string& b) {
  const bool little = b[0] == 'I';
  const std::uint32_t ifd = Get(b, 4, 4, little);
  const std::uint32_t n = Get(b, ifd, 2, little);
  std::uint32_t width = 0, height = 0, compression = 1, samples = 1, bits = 8, rowsPerStrip = 0xFFFFFFFF;
  std::vector<std::uint32_t> offsets;
  for (std::uint32_t i = 0; i < n; ++i) {
    const size_t e = ifd + 2 + 12 * i;
    const std::uint32_t tag = Get(b, e, 2, little), type = Get(b, e + 2, 2, little), count = Get(b, e + 4, 4, little);
    const int size = type == 3 ? 2 : 4;
    auto value = [&](std::uint32_t k) {
      const size_t at = count * size <= 4 ? e + 8 + k * size : Get(b, e + 8, 4, little) + k * size;
      return Get(b, at, size, little);
    };
    if (tag == 256) width = value(0);
    if (tag == 257) height = value(0);
    if (tag == 258) bits = value(0);
    if (tag == 259) compression = value(0);
    if (tag == 277) samples = value(0);
    if (tag == 278) rowsPerStrip = value(0);
    if (tag == 273)
      for (std::uint32_t k = 0; k < count && k < 100000; ++k) offsets.push_back(value(k));
  }
  if (compression != 1 || bits != 8 || samples != 3 || width == 0 || height == 0 || width > 10000 || height > 10000 ||
      offsets.empty())
    return nullptr;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  info.bmiHeader.biHeight = -static_cast<LONG>(height);
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits32 = nullptr;
  HBITMAP dib = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits32, nullptr, 0);
  if (!dib) return nullptr;
  auto* out = static_cast<std::uint32_t*>(bits32);
  if (rowsPerStrip == 0) rowsPerStrip = height;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint32_t strip = y / rowsPerStrip;
    if (strip >= offsets.size()) break;
    const size_t row = offsets[strip] + static_cast<size_t>(y % rowsPerStrip) * width * 3;
    for (std::uint32_t x = 0; x < width; ++x) {
      const size_t at = row + 3 * x;
      if (at + 2 >= b.size()) break;
      const auto r = static_cast<unsigned char>(b[at]), g = static_cast<unsigned char>(b[at + 1]),
                 bl = static_cast<unsigned char>(b[at + 2]);
      out[y * width + x] = static_cast<std::uint32_t>(r) << 16 | g << 8 | bl;
    }
  }
  return dib;
}

}  // namespace

extern "C" {

__declspec(dllexport) LPCSTR WINAPI PVGetErrorText(LONG code) {
  switch (code) {
    case kNoFile: return "Die Bilddatei kann nicht gelesen werden.";
    case kUnknown: return "Unbekanntes Bildformat.";
    case kUnsupported: return "Diese Art der Kompression wird nicht unterst\xFCtzt.";
    default: return "Unbekannter Fehler.";
  }
}

__declspec(dllexport) LONG WINAPI PVOpenImage(HANDLE* image, LPCSTR path, DWORD* info, LONG size) {
  if (!image || !info || size != kPvw32InfoSize || info[1] != 0x80000000u || info[2] != 0x80000000u) return kBadHandle;
  std::ifstream in(path, std::ios::binary);
  if (!in) return kNoFile;
  std::ostringstream all;
  all << in.rdbuf();
  auto* img = new Image;
  img->path = path;
  img->bytes = all.str();
  const std::string& b = img->bytes;
  if (b.rfind("BM", 0) == 0) img->type = 1;
  else if (b.rfind("GIF8", 0) == 0) img->type = kPvw32TypeGif;
  else if (b.rfind(std::string("II*\0", 4), 0) == 0 || b.rfind(std::string("MM\0*", 4), 0) == 0) img->type = kPvw32TypeTiff;
  if (img->type == 0) {
    delete img;
    return kUnknown;
  }
  info[kPvw32TypeWord] = img->type;
  *image = img;
  return kOk;
}

__declspec(dllexport) LONG WINAPI PVCloseImage(HANDLE image) {
  delete static_cast<Image*>(image);
  return kOk;
}

__declspec(dllexport) LONG WINAPI PVSetMaxDIBSize(HANDLE image, LONG) { return image ? kOk : kBadHandle; }

__declspec(dllexport) LONG WINAPI PVReadImage(HANDLE image, LONG, LONG, LONG, Pvw32Progress progress, LPARAM user,
                                             LONG) {
  auto* img = static_cast<Image*>(image);
  if (!img) return kBadHandle;
  if (progress) progress(0, user);
  if (img->type == 1)
    img->bitmap = static_cast<HBITMAP>(::LoadImageA(nullptr, img->path.c_str(), IMAGE_BITMAP, 0, 0,
                                                   LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  else if (img->type == kPvw32TypeTiff)
    img->bitmap = ReadTiff(img->bytes);
  if (progress) progress(50, user);
  if (!img->bitmap) return kUnsupported;
  if (progress) progress(100, user);
  return kOk;
}

__declspec(dllexport) LONG WINAPI PVGetHandles(HANDLE image, Pvw32Handles** handles) {
  auto* img = static_cast<Image*>(image);
  if (!img || !handles || !*handles || !img->bitmap) return kBadHandle;
  (*handles)->bitmap = &img->bitmap;
  return kOk;
}

__declspec(dllexport) LONG WINAPI PVSetBkHandle() { return kOk; }
__declspec(dllexport) LONG WINAPI PVGetMemoryOptions() { return kOk; }
__declspec(dllexport) LONG WINAPI PVSetMemoryOptions() { return kOk; }

}  // extern "C"
