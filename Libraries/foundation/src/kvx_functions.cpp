// The library's plain functions.
#include "KvxFunctions.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Kvx30Resources.h"
#include "KvxPath.h"
#include "KvxResourceGuard.h"
#include "KvxSysInfo.h"
#include "TvoUtil.h"

void KvxRemoveCbtHook() {
  AFX_THREAD_STATE* ts = AfxGetThreadState();
  if (!ts->m_hHookOldCbtFilter) return;
  ::UnhookWindowsHookEx(ts->m_hHookOldCbtFilter);
  ts->m_hHookOldCbtFilter = nullptr;
}

void KvxPlaceToolBar(CControlBar* bar, CWnd* control, int position, BOOL flush) {
  if (!bar || !bar->m_hWnd || !control || !control->m_hWnd || position < 0 || position > 11) return;
  bar->SetBarStyle(bar->GetBarStyle() | CBRS_ORIENT_HORZ);
  const CSize size = bar->CalcFixedLayout(FALSE, TRUE);
  CRect r;
  control->GetWindowRect(&r);
  if (CWnd* parent = control->GetParent()) parent->ScreenToClient(&r);
  const int bl = bar->m_cxLeftBorder, br = bar->m_cxRightBorder;
  const int bt = bar->m_cyTopBorder, bb = bar->m_cyBottomBorder;
  const int f = flush ? 0 : 1;  // a term marked f drops out when flush
  int x = 0, y = 0;
  switch (position / 3) {
    case 0:  // above
    case 1:  // below
      x = position % 3 == 0 ? r.left - bl : position % 3 == 1 ? r.left + (r.Width() - size.cx) / 2 : r.right + br - size.cx;
      y = position < 3 ? r.top - size.cy + f * bt : r.bottom - f * bb;
      break;
    default:  // left or right
      x = position < 9 ? r.left - size.cx + f * bl : r.right - f * br;
      y = position % 3 == 0 ? r.top - bt : position % 3 == 1 ? r.top + (r.Height() - size.cy) / 2 : r.bottom + bb - size.cy;
      break;
  }
  bar->SetWindowPos(nullptr, x, y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  bar->Invalidate();
}

HBITMAP KvxLoadSysColorBitmap(HINSTANCE module, LPCSTR name, BOOL mono) {
  HRSRC found = ::FindResourceA(module, name, reinterpret_cast<LPCSTR>(RT_BITMAP));
  return found ? AfxLoadSysColorBitmap(module, found, mono) : nullptr;
}

void KvxContextHelp(CWnd* window, UINT helpId, BOOL withMenu) {
  if (helpId == 0 || helpId == static_cast<UINT>(-1)) return;
  const HINSTANCE strings = AfxGetResourceHandle();
  HWND owner = window ? window->m_hWnd : nullptr;
  POINT cursor;
  ::GetCursorPos(&cursor);
  if (withMenu) {
    CKvxResourceGuard guard;
    HMENU menu = ::LoadMenuA(KvxGetResourceModule(), MAKEINTRESOURCEA(IDM_KVX_CONTEXT_HELP));
    if (!menu) return;
    const UINT chosen = static_cast<UINT>(::TrackPopupMenu(::GetSubMenu(menu, 0), TPM_RETURNCMD | TPM_LEFTALIGN,
                                                           cursor.x, cursor.y, 0, owner, nullptr));
    ::DestroyMenu(menu);
    if (chosen != ID_KVX_DIRECT_HELP) return;
  }
  char text[1024] = {};
  if (::LoadStringA(strings, helpId, text, sizeof text) <= 0) return;
  TvoShowContextHelp(owner, text);
}

BOOL KvxInitControls(DWORD flags) {
  AFX_MODULE_STATE* state = AfxGetModuleState();
  if (flags & kKvxRegisterChildClass) {
    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = state->m_hCurrentInstanceHandle;
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(5));
    wc.lpszClassName = "KvxChild";
    WNDCLASSA existing = {};
    const BOOL done = ::GetClassInfoA(wc.hInstance, wc.lpszClassName, &existing) || ::RegisterClassA(&wc);
    if (done) state->m_fRegisteredClasses |= kKvxRegisterChildClass;
    return done;
  }
  if (flags & kKvxInitCommonControls) {
    HMODULE library = ::LoadLibraryA("ComCtl32.Dll");
    if (!library) return FALSE;
    using Init = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    auto init = reinterpret_cast<Init>(reinterpret_cast<void*>(::GetProcAddress(library, "InitCommonControlsEx")));
    if (!init) {
      ::FreeLibrary(library);
      return FALSE;
    }
    const INITCOMMONCONTROLSEX icc = {8, 0x700};
    init(&icc);
    ::FreeLibrary(library);
    state->m_fRegisteredClasses |= kKvxInitCommonControls;
    return TRUE;
  }
  return FALSE;
}

DWORD KvxWaitWithMessages(HANDLE handle, BOOL idle, BOOL pump) {
  CWinThread* thread = AfxGetThread();
  bool quit = false;
  for (;;) {
    DWORD result = ::WaitForSingleObject(handle, 500);
    if (result == WAIT_OBJECT_0 || result == WAIT_FAILED) return result;
    if (pump && !quit) {
      MSG peek;
      while (::PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
        const bool more = thread ? thread->PumpMessage() != FALSE : AfxPumpMessages() != FALSE;
        if (!more) {
          if (thread) ::PostQuitMessage(0);  // AfxPumpMessages posts it again itself
          quit = true;
          break;
        }
        if (!thread) break;  // AfxPumpMessages ran every waiting message
      }
    }
    if (idle && thread)
      for (LONG count = 0; thread->OnIdle(count); ++count) {
      }
    if (quit) return WAIT_OBJECT_0;
  }
}

CString KvxGetSystemErrorText(DWORD code) {
  LPSTR text = nullptr;
  const DWORD n = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&text), 0, nullptr);
  CString result;
  if (n && text) result = CString(text, static_cast<int>(n));
  if (text) ::LocalFree(text);
  return result;
}

BOOL KvxShowSystemError(DWORD code) {
  const CString text = KvxGetSystemErrorText(code);
  if (text.IsEmpty()) return FALSE;
  AfxMessageBox(text, MB_OK);
  return TRUE;
}

BOOL KvxShowLastError() { return KvxShowSystemError(::GetLastError()); }

HGLOBAL KvxCopyGlobalMemory(HGLOBAL destination, HGLOBAL source) {
  if (!source) return nullptr;
  const SIZE_T size = ::GlobalSize(source);
  if (!destination) {
    destination = ::GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, size);
    if (!destination) return nullptr;
  } else if (::GlobalSize(destination) < size) {
    return nullptr;
  }
  void* to = ::GlobalLock(destination);
  const void* from = ::GlobalLock(source);
  if (to && from) std::memcpy(to, from, size);
  ::GlobalUnlock(source);
  ::GlobalUnlock(destination);
  return destination;
}

BOOL KvxOnToolTipText(NMHDR* header, LRESULT* result) {
  const bool wide = header->code == TTN_NEEDTEXTW;
  auto* a = reinterpret_cast<NMTTDISPINFOA*>(header);
  auto* w = reinterpret_cast<NMTTDISPINFOW*>(header);
  const UINT flags = wide ? w->uFlags : a->uFlags;
  UINT id = static_cast<UINT>(header->idFrom);
  if (flags & TTF_IDISHWND) id = static_cast<UINT>(::GetDlgCtrlID(reinterpret_cast<HWND>(header->idFrom)));
  char full[256] = {};
  HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEA(id / 16 + 1), MAKEINTRESOURCEA(6));
  ::LoadStringA(module, id, full, sizeof full);
  const char* tip = std::strchr(full, '\n');
  char text[80] = {};
  if (tip) lstrcpynA(text, tip + 1, sizeof text);
  if (wide) ::MultiByteToWideChar(CP_ACP, 0, text, -1, w->szText, 80);
  else lstrcpynA(a->szText, text, 80);
  ::SetWindowPos(header->hwndFrom, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  *result = 0;
  return TRUE;
}

int KvxSetHeaderSortBitmap(HWND list, int sortedId, BOOL descending, const int* columnIds) {
  HWND header = reinterpret_cast<HWND>(::SendMessageA(list, LVM_GETHEADER, 0, 0));
  if (!header) return 0;
  const int count = static_cast<int>(::SendMessageA(header, HDM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    HDITEMA item = {};
    item.mask = HDI_FORMAT;
    ::SendMessageA(header, HDM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
    if (columnIds[i] == sortedId) {
      item.mask = HDI_FORMAT | HDI_BITMAP;
      item.fmt |= HDF_BITMAP | HDF_BITMAP_ON_RIGHT;
      item.hbm = descending ? CKvxSysInfo::GetSortDownBitmap() : CKvxSysInfo::GetSortUpBitmap();
    } else if (item.fmt & HDF_BITMAP) {
      item.fmt &= ~(HDF_BITMAP | HDF_BITMAP_ON_RIGHT);
    } else {
      continue;
    }
    ::SendMessageA(header, HDM_SETITEMA, i, reinterpret_cast<LPARAM>(&item));
  }
  return count;
}

bool KvxExpandSzdd(const BYTE* data, std::size_t size, std::vector<BYTE>& out) {
  static const BYTE kMagic[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
  out.clear();
  if (size < 14 || std::memcmp(data, kMagic, 8) != 0 || data[8] != 'A') return false;
  const std::size_t length = data[10] | data[11] << 8 | data[12] << 16 | static_cast<std::size_t>(data[13]) << 24;
  if (length > 64u * 1024 * 1024) return false;
  out.reserve(length);
  BYTE window[4096];
  std::memset(window, ' ', sizeof window);
  std::size_t at = 14, put = 4096 - 16;
  while (out.size() < length) {
    if (at >= size) return false;
    const BYTE control = data[at++];
    for (int bit = 0; bit < 8 && out.size() < length; ++bit) {
      if (control & (1 << bit)) {
        if (at >= size) return false;
        const BYTE b = data[at++];
        out.push_back(b);
        window[put++ & 0xFFF] = b;
      } else {
        if (at + 1 >= size) return false;
        const std::size_t from = data[at] | (data[at + 1] & 0xF0) << 4;
        const int count = (data[at + 1] & 0x0F) + 3;
        at += 2;
        for (int i = 0; i < count && out.size() < length; ++i) {
          const BYTE b = window[(from + static_cast<std::size_t>(i)) & 0xFFF];
          out.push_back(b);
          window[put++ & 0xFFF] = b;
        }
      }
    }
  }
  return true;
}

HPALETTE KvxCreateDibPalette(const BITMAPINFOHEADER* header, int* colors) {
  const int count = header->biBitCount <= 8 ? 1 << header->biBitCount : 0;
  if (colors) *colors = count;
  HDC screen = ::GetDC(nullptr);
  HPALETTE palette = nullptr;
  if (count == 0) {
    palette = ::CreateHalftonePalette(screen);
  } else {
    std::vector<BYTE> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * count);
    auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = static_cast<WORD>(count);
    const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(header) + header->biSize);
    for (int i = 0; i < count; ++i)
      logical->palPalEntry[i] = {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
    palette = ::CreatePalette(logical);
  }
  ::ReleaseDC(nullptr, screen);
  return palette;
}

namespace {

// A device-dependent bitmap for the screen from the bytes of a bitmap file; null when the
// bytes are no whole bitmap file.
HBITMAP BitmapFromFile(const std::vector<BYTE>& file, CPalette* palette) {
  if (file.size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) return nullptr;
  BITMAPFILEHEADER fh;
  std::memcpy(&fh, file.data(), sizeof fh);
  if (fh.bfType != 0x4D42 || fh.bfSize > file.size() || fh.bfOffBits >= file.size()) return nullptr;
  const auto* info = reinterpret_cast<const BITMAPINFO*>(file.data() + sizeof fh);
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || sizeof fh + h.biSize > fh.bfOffBits || h.biBitCount == 0) return nullptr;
  const int colors = h.biBitCount <= 8 ? (h.biClrUsed ? static_cast<int>(h.biClrUsed) : 1 << h.biBitCount) : 0;
  if (sizeof fh + h.biSize + colors * sizeof(RGBQUAD) > fh.bfOffBits) return nullptr;
  const std::size_t stride = ((static_cast<std::size_t>(std::abs(h.biWidth)) * h.biBitCount + 31) / 32) * 4;
  if (h.biCompression == BI_RGB && fh.bfOffBits + stride * static_cast<std::size_t>(std::abs(h.biHeight)) > file.size())
    return nullptr;
  HDC screen = ::GetDC(nullptr);
  HPALETTE old = nullptr;
  if (palette) {
    palette->DeleteObject();
    palette->Attach(KvxCreateDibPalette(&h, nullptr));
    old = ::SelectPalette(screen, static_cast<HPALETTE>(palette->m_hObject), FALSE);
    ::RealizePalette(screen);
  }
  HBITMAP bitmap = ::CreateDIBitmap(screen, &h, CBM_INIT, file.data() + fh.bfOffBits, info, DIB_RGB_COLORS);
  if (old) ::SelectPalette(screen, old, FALSE);
  ::ReleaseDC(nullptr, screen);
  return bitmap;
}

}  // namespace

HBITMAP KvxLoadCompressedDib(HMODULE module, UINT id, CPalette* palette, LPCSTR type) {
  HRSRC found = ::FindResourceA(module, MAKEINTRESOURCEA(id), type);
  if (!found) return nullptr;
  HGLOBAL loaded = ::LoadResource(module, found);
  const auto* data = loaded ? static_cast<const BYTE*>(::LockResource(loaded)) : nullptr;
  if (!data) return nullptr;
  std::vector<BYTE> file;
  if (!KvxExpandSzdd(data, ::SizeofResource(module, found), file)) return nullptr;
  return BitmapFromFile(file, palette);
}

HBITMAP KvxLoadSysColorBitmapFile(LPCSTR path, BOOL mono) {
  HANDLE file = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  const DWORD size = ::GetFileSize(file, nullptr);
  std::vector<BYTE> bytes(size != INVALID_FILE_SIZE && size <= 64u * 1024 * 1024 ? size : 0);
  DWORD read = 0;
  const bool whole = !bytes.empty() && ::ReadFile(file, bytes.data(), size, &read, nullptr) && read == size;
  ::CloseHandle(file);
  if (!whole || size < sizeof(BITMAPFILEHEADER) || bytes[0] != 'B' || bytes[1] != 'M') return nullptr;
  // The picture is the file without its 14-byte header (copied to an aligned block).
  const DWORD rest = size - static_cast<DWORD>(sizeof(BITMAPFILEHEADER));
  std::vector<DWORD> dib((rest + 3) / 4);
  std::memcpy(dib.data(), bytes.data() + sizeof(BITMAPFILEHEADER), rest);
  return FwSysColorBitmap(reinterpret_cast<const BITMAPINFOHEADER*>(dib.data()), rest, mono);
}

BOOL KvxGetCommonFolder(const CStringArray& paths, CString& folder) {
  folder.Empty();
  for (INT_PTR i = 0; i < paths.GetSize(); ++i) {
    CKvxPath path(paths[i]);
    path.RemoveFileSpec();
    if (i == 0) {
      folder = path;
      continue;
    }
    if (path.CompareNoCase(folder) == 0 || TvoIsPathInFolder(path, folder)) continue;
    if (!TvoPathIsSameRoot(path, folder)) {
      folder.Empty();
      return FALSE;
    }
    // The common root and the leading folders both share, compared one by one.
    CKvxPath common(folder);
    common.StripToRoot();
    const int rootLength = common.GetLength();
    CString restA = folder.Mid(rootLength), restB = path.Mid(rootLength);
    CString shared;
    for (int a = 0, b = 0;;) {
      const int endA = restA.Find('\\', a), endB = restB.Find('\\', b);
      const CString partA = endA < 0 ? restA.Mid(a) : restA.Mid(a, endA - a);
      const CString partB = endB < 0 ? restB.Mid(b) : restB.Mid(b, endB - b);
      if (partA.IsEmpty() || partA.CompareNoCase(partB) != 0) break;
      shared += shared.IsEmpty() ? partA : "\\" + partA;
      if (endA < 0 || endB < 0) break;
      a = endA + 1, b = endB + 1;
    }
    common.Append(shared);
    folder = common;
  }
  return TRUE;
}

// The exit code of a process that a missing library or procedure ends: a script sees the failure.
constexpr UINT kFatalLoadExitCode = 1;

HMODULE KvxLoadProc(HMODULE* cache, LPCSTR library, FARPROC* proc, LPCSTR procName, BOOL fatal) {
  if (!*cache) {
    AfxLockGlobals(12);
    if (!*cache) *cache = ::LoadLibraryA(library);
    AfxUnlockGlobals(12);
  }
  if (!*cache && fatal) {
    CString text;
    AfxFormatString1(text, 61709, library);
    AfxMessageBox(text, MB_ICONWARNING);
    ::ExitProcess(kFatalLoadExitCode);
  }
  if (proc) {
    *proc = *cache ? ::GetProcAddress(*cache, procName) : nullptr;
    if (!*proc && fatal) {
      CString text;
      AfxFormatString2(text, 61710, procName, library);
      AfxMessageBox(text, MB_ICONWARNING);
      ::ExitProcess(kFatalLoadExitCode);
    }
  }
  return *cache;
}

CString KvxMakeInstanceName(LPCSTR name, int scope) {
  CString result(name);
  switch (scope) {
    case kKvxInstanceDesktop: {
      char desktop[256] = {};
      DWORD needed = 0;
      HDESK own = ::GetThreadDesktop(::GetCurrentThreadId());
      if (own && ::GetUserObjectInformationA(own, UOI_NAME, desktop, sizeof desktop - 1, &needed) && desktop[0])
        result += CString("-") + desktop;
      else
        result += "-Win9x";
      break;
    }
    case kKvxInstanceSession: {
      HANDLE token = nullptr;
      if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        TOKEN_STATISTICS statistics = {};
        DWORD size = 0;
        if (::GetTokenInformation(token, TokenStatistics, &statistics, sizeof statistics, &size)) {
          char id[24];
          std::snprintf(id, sizeof id, "-%08lx%08lx", static_cast<unsigned long>(statistics.AuthenticationId.HighPart),
                        static_cast<unsigned long>(statistics.AuthenticationId.LowPart));
          result += id;
        }
        ::CloseHandle(token);
      }
      break;
    }
    case kKvxInstanceUser: {
      char domain[64] = {}, user[64] = {};
      DWORD size = sizeof user;
      if (::GetUserNameA(user, &size)) {
        ::ExpandEnvironmentStringsA("%USERDOMAIN%", domain, sizeof domain);
        result += CString("-") + domain + "-" + user;
      }
      break;
    }
    default:
      break;
  }
  return result;
}

BOOL KvxCheckSingleInstance(HWND running, LPCSTR name, int scope) {
  HANDLE mutex = ::CreateMutexA(nullptr, TRUE, KvxMakeInstanceName(name, scope));
  const DWORD error = ::GetLastError();
  if (mutex) ::ReleaseMutex(mutex);  // the handle stays open for the life of the process
  if (error != ERROR_ALREADY_EXISTS || !running) return FALSE;
  if (!::IsWindowVisible(running)) ::ShowWindow(running, SW_SHOW);
  TvoForceForegroundWindow(running);
  if (::IsIconic(running)) ::ShowWindow(running, SW_RESTORE);
  return TRUE;
}

void KvxToUpper(CString& text) {
  if (text.IsEmpty()) return;
  LPSTR p = text.GetBuffer(text.GetLength());
  ::CharUpperA(p);
  text.ReleaseBuffer();
}

void KvxToLower(CString& text) {
  if (text.IsEmpty()) return;
  LPSTR p = text.GetBuffer(text.GetLength());
  ::CharLowerA(p);
  text.ReleaseBuffer();
}
