// PVW32.DLL: the picture viewer's image-reading library over the system's imaging component.
// A picture is opened and its kind named in the information block, then its first frame is
// decoded into a 32-bit top-down DIB section that the handles block hands to the caller.
#include <windows.h>

#include <wincodec.h>

#include <cstdint>
#include <new>
#include <string>

#include "pvw32.h"

namespace {

enum : LONG {
  kOk = 0,
  kBadCall = 1,
  kCannotOpen = 2,
  kUnknownFormat = 3,
  kCannotDecode = 4,
  kTooLarge = 5,
  kNoMemory = 6,
  kNotRead = 7,
  kNotSupported = 8,
  kNoImaging = 9
};

// The picture's type code by its container; 3 is never given (the viewer refuses it as LZW).
struct Kind {
  const GUID* format;
  DWORD code;
};
constexpr DWORD kTypeOther = 0;
const Kind kKinds[] = {{&GUID_ContainerFormatBmp, 1},  {&GUID_ContainerFormatJpeg, 2},
                       {&GUID_ContainerFormatPng, 4},  {&GUID_ContainerFormatGif, 5},
                       {&GUID_ContainerFormatIco, 6},  {&GUID_ContainerFormatTiff, kPvw32TypeTiff}};

// The largest picture read: its 32-bit pixels must fit in a DIB section.
constexpr std::uint64_t kLargestDib = 0x7FFFFFFF;
// Decoding goes in this many bands of rows, each reported to the progress callback.
constexpr UINT kBands = 10;

template <typename T>
void Release(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

struct Image {
  bool comStarted = false;
  IWICImagingFactory* factory = nullptr;
  IWICStream* stream = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  LONG maxDib = -1;  // bytes; negative or 0: no limit but the library's own
  HBITMAP bitmap = nullptr;
  bool handedOut = false;  // the caller owns the bitmap once it has had the handles
  Pvw32Handles handles = {};

  ~Image() {
    if (bitmap && !handedOut) ::DeleteObject(bitmap);
    Release(frame);
    Release(decoder);
    Release(stream);
    Release(factory);
    if (comStarted) ::CoUninitialize();
  }
};

// The code of a failure to take the file's contents for a picture.
LONG DecodeError(HRESULT hr) {
  if (hr == WINCODEC_ERR_COMPONENTNOTFOUND || hr == WINCODEC_ERR_UNKNOWNIMAGEFORMAT) return kUnknownFormat;
  return hr == E_OUTOFMEMORY ? kNoMemory : kCannotDecode;
}

std::wstring Wide(LPCSTR text) {
  const int n = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), n);
  wide.resize(static_cast<size_t>(n - 1));
  return wide;
}

LONG Open(Image& img, LPCSTR path, DWORD& type) {
  const HRESULT started = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  img.comStarted = SUCCEEDED(started);  // else COM runs here in the other model: nothing to undo
  HRESULT hr = ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                  reinterpret_cast<void**>(&img.factory));
  if (FAILED(hr)) return hr == E_OUTOFMEMORY ? kNoMemory : kNoImaging;
  const std::wstring wide = Wide(path);
  if (wide.empty()) return kCannotOpen;
  hr = img.factory->CreateStream(&img.stream);
  if (FAILED(hr)) return kNoMemory;
  if (FAILED(img.stream->InitializeFromFilename(wide.c_str(), GENERIC_READ))) return kCannotOpen;
  hr = img.factory->CreateDecoderFromStream(img.stream, nullptr, WICDecodeMetadataCacheOnDemand, &img.decoder);
  if (FAILED(hr)) return DecodeError(hr);
  hr = img.decoder->GetFrame(0, &img.frame);
  if (FAILED(hr)) return DecodeError(hr);
  GUID format = {};
  type = kTypeOther;
  if (SUCCEEDED(img.decoder->GetContainerFormat(&format)))
    for (const Kind& k : kKinds)
      if (IsEqualGUID(format, *k.format)) type = k.code;
  return kOk;
}

// Decodes the frame into a DIB section, band by band.
LONG Read(Image& img, Pvw32Progress progress, LPARAM user) {
  UINT width = 0, height = 0;
  if (FAILED(img.frame->GetSize(&width, &height)) || width == 0 || height == 0) return kCannotDecode;
  const std::uint64_t stride = std::uint64_t{width} * 4;
  const std::uint64_t bytes = stride * height;
  if (width > 0x7FFFFFFF || height > 0x7FFFFFFF || bytes > kLargestDib ||
      (img.maxDib > 0 && bytes > static_cast<std::uint64_t>(img.maxDib)))
    return kTooLarge;
  IWICBitmapSource* pixels = nullptr;
  if (FAILED(::WICConvertBitmapSource(GUID_WICPixelFormat32bppBGR, img.frame, &pixels))) return kCannotDecode;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  info.bmiHeader.biHeight = -static_cast<LONG>(height);
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib) {
    pixels->Release();
    return kNoMemory;
  }
  const UINT band = (height + kBands - 1) / kBands;
  HRESULT hr = S_OK;
  for (UINT y = 0; y < height && SUCCEEDED(hr); y += band) {
    const UINT rows = y + band <= height ? band : height - y;
    const WICRect rect = {0, static_cast<INT>(y), static_cast<INT>(width), static_cast<INT>(rows)};
    hr = pixels->CopyPixels(&rect, static_cast<UINT>(stride), static_cast<UINT>(stride * rows),
                            static_cast<BYTE*>(bits) + stride * y);
    if (SUCCEEDED(hr) && progress) progress(static_cast<LONG>(std::uint64_t{y + rows} * 100 / height), user);
  }
  pixels->Release();
  if (FAILED(hr)) {
    ::DeleteObject(dib);
    return hr == E_OUTOFMEMORY ? kNoMemory : kCannotDecode;
  }
  img.bitmap = dib;
  return kOk;
}

}  // namespace

extern "C" {

__declspec(dllexport) LPCSTR WINAPI PVGetErrorText(LONG code) {
  switch (code) {
    case kOk: return "Kein Fehler.";
    case kBadCall: return "Ung\xFCltiger Aufruf der Bildbibliothek.";
    case kCannotOpen: return "Die Bilddatei kann nicht ge\xF6" "ffnet werden.";
    case kUnknownFormat: return "Das Bildformat ist unbekannt oder die Datei besch\xE4" "digt.";
    case kCannotDecode: return "Das Bild kann nicht gelesen werden.";
    case kTooLarge: return "Das Bild ist zu gro\xDF.";
    case kNoMemory: return "Nicht gen\xFCgend Speicher f\xFCr das Bild.";
    case kNotRead: return "Das Bild ist noch nicht gelesen.";
    case kNotSupported: return "Die Bildbibliothek unterst\xFCtzt diese Funktion nicht.";
    case kNoImaging: return "Die Bildkomponente des Systems ist nicht verf\xFCgbar.";
    default: return "Unbekannter Fehler der Bildbibliothek.";
  }
}

__declspec(dllexport) LONG WINAPI PVOpenImage(HANDLE* image, LPCSTR path, DWORD* info, LONG size) {
  if (image) *image = nullptr;
  if (!image || !path || !info || size < (kPvw32TypeWord + 1) * 4) return kBadCall;
  auto* img = new (std::nothrow) Image;
  if (!img) return kNoMemory;
  DWORD type = kTypeOther;
  const LONG result = Open(*img, path, type);
  if (result != kOk) {
    delete img;
    return result;
  }
  info[kPvw32TypeWord] = type;
  *image = img;
  return kOk;
}

__declspec(dllexport) LONG WINAPI PVCloseImage(HANDLE image) {
  if (!image) return kBadCall;
  delete static_cast<Image*>(image);
  return kOk;
}

__declspec(dllexport) LONG WINAPI PVSetMaxDIBSize(HANDLE image, LONG size) {
  if (!image) return kBadCall;
  static_cast<Image*>(image)->maxDib = size;
  return kOk;
}

__declspec(dllexport) LONG WINAPI PVReadImage(HANDLE image, LONG, LONG, LONG, Pvw32Progress progress, LPARAM user,
                                             LONG) {
  auto* img = static_cast<Image*>(image);
  if (!img || img->bitmap) return kBadCall;
  if (progress) progress(0, user);
  return Read(*img, progress, user);
}

__declspec(dllexport) LONG WINAPI PVGetHandles(HANDLE image, Pvw32Handles** handles) {
  auto* img = static_cast<Image*>(image);
  if (!img || !handles) return kBadCall;
  if (!img->bitmap) return kNotRead;
  img->handles = Pvw32Handles{};
  img->handles.bitmap = &img->bitmap;
  img->handedOut = true;
  *handles = &img->handles;
  return kOk;
}

// Not used by the viewer. Without arguments of their own and of the caller-cleans convention,
// a call with any arguments leaves the stack as it was.
__declspec(dllexport) LONG __cdecl PVSetBkHandle() { return kNotSupported; }
__declspec(dllexport) LONG __cdecl PVGetMemoryOptions() { return kNotSupported; }
__declspec(dllexport) LONG __cdecl PVSetMemoryOptions() { return kNotSupported; }

}  // extern "C"
