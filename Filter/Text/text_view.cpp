// vwText: plain text (optionally read as OEM text), RTF and every format a text converter
// reads, in a rich edit control. A converter runs on a worker thread of its own and hands its
// RTF over in portions of 4096 bytes through two events.
#include <richedit.h>
#include <richole.h>
#include <commdlg.h>

#include <cstring>
#include <string>
#include <vector>

#include "converter_table.h"
#include "KvxRegKey.h"
#include "TvoUtil.h"
#include "vw_frame.h"

const VwTraits g_vwTraits = {"Text", VwTraits::kCourierFont, true, false, false, VwTraits::kPaintNothing, 23, true};

namespace {

constexpr DWORD kBufferSize = 4096;

class CTextApp : public CFileViewApp {
 public:
  BOOL InitInstance() override {
    CFileViewApp::InitInstance();
    m_richEdit = ::LoadLibraryA("RICHED32.DLL");
    HMODULE version2 = ::LoadLibraryA("RICHED20.DLL");
    if (version2) {
      if (m_richEdit) ::FreeLibrary(m_richEdit);
      m_richEdit = version2;
      m_richEdit20 = TRUE;
    }
    return TRUE;
  }
  int ExitInstance() override {
    if (m_richEdit) ::FreeLibrary(m_richEdit);
    m_richEdit = nullptr;
    return CFileViewApp::ExitInstance();
  }
  HMODULE m_richEdit = nullptr;
  BOOL m_richEdit20 = FALSE;
};
CTextApp g_textApp;
const bool g_textAppSet = (VwSetApp(&g_textApp), true);

// The converter's entry points (the Pascal convention of the converter interface).
using InitConverterFn = LONG(WINAPI*)(HANDLE window, char* module);
using IsFormatCorrectFn = LONG(WINAPI*)(HANDLE file, HANDLE className);
using WriteCallback = LONG(WINAPI*)(LONG count, LONG percent);
using ForeignToRtfFn = LONG(WINAPI*)(HANDLE file, void* storage, HANDLE buffer, HANDLE className, HANDLE subset,
                                      WriteCallback callback);
using RtfToForeignFn = LONG(WINAPI*)(HANDLE file, void* storage, HANDLE buffer, HANDLE className, WriteCallback callback);

HGLOBAL GlobalText(const char* text) {
  const size_t n = std::strlen(text) + 1;
  HGLOBAL block = ::GlobalAlloc(GHND, n);
  if (block) {
    std::memcpy(::GlobalLock(block), text, n);
    ::GlobalUnlock(block);
  }
  return block;
}

// Waits for the event while the thread's sent messages are handled (and, when pumping, every
// waiting message).
void WaitPumping(HANDLE event, bool pump) {
  for (;;) {
    const DWORD r = ::MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_SENDMESSAGE);
    if (r != WAIT_OBJECT_0 + 1) return;
    MSG msg;
    if (pump) {
      while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
      }
    } else {
      ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    }
  }
}

class CTextConverter;
CTextConverter* g_current = nullptr;  // the converter whose conversion runs

class CTextConverter {
 public:
  CTextConverter(HWND host, const CString& library) : m_host(host) {
    OFSTRUCT of = {};
    if (::OpenFile(library, &of, OF_EXIST) == HFILE_ERROR) return;
    m_library = ::LoadLibraryA(library);
    if (!m_library) return;
    m_init = reinterpret_cast<InitConverterFn>(reinterpret_cast<void*>(::GetProcAddress(m_library, "InitConverter32")));
    m_isFormat = reinterpret_cast<IsFormatCorrectFn>(
        reinterpret_cast<void*>(::GetProcAddress(m_library, "IsFormatCorrect32")));
    m_toRtf = reinterpret_cast<ForeignToRtfFn>(reinterpret_cast<void*>(::GetProcAddress(m_library, "ForeignToRtf32")));
    m_fromRtf =
        reinterpret_cast<RtfToForeignFn>(reinterpret_cast<void*>(::GetProcAddress(m_library, "RtfToForeign32")));
    if (m_init) {
      char module[MAX_PATH] = {};
      ::GetModuleFileNameA(VwApp().Instance(), module, sizeof module);
      ::CharUpperA(module);
      m_init(m_host, module);
    }
  }

  ~CTextConverter() {
    if (!m_done) {
      // Release a worker that still runs and wait for its end signal.
      ::WaitForSingleObject(m_fileEvent, INFINITE);
      m_available = 0;
      ::ResetEvent(m_fileEvent);
      ::SetEvent(m_converterEvent);
      ::WaitForSingleObject(m_fileEvent, INFINITE);
      ::ResetEvent(m_fileEvent);
    }
    if (m_thread) {
      ::WaitForSingleObject(m_thread, INFINITE);
      ::CloseHandle(m_thread);
    }
    if (m_fileEvent) ::CloseHandle(m_fileEvent);
    if (m_converterEvent) ::CloseHandle(m_converterEvent);
    if (m_library) ::FreeLibrary(m_library);
    if (m_fileName) ::GlobalFree(m_fileName);
    if (g_current == this) g_current = nullptr;
  }
  CTextConverter(const CTextConverter&) = delete;
  CTextConverter& operator=(const CTextConverter&) = delete;

  bool Usable() const { return m_library && m_isFormat && m_toRtf; }

  bool IsFormatCorrect(const char* path) {
    if (!Usable()) return false;
    HGLOBAL name = GlobalText(OemPath(path).c_str());
    HGLOBAL className = ::GlobalAlloc(GHND, 256);
    const bool yes = name && className && m_isFormat(name, className) == 1;
    if (name) ::GlobalFree(name);
    if (className) ::GlobalFree(className);
    return yes;
  }

  bool OpenForReading(const char* path) {
    const std::string oem = OemPath(path);
    std::string back(oem.size() + 1, '\0');
    ::OemToCharA(oem.c_str(), back.data());
    HANDLE test = ::CreateFileA(back.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (test == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size = {};
    ::GetFileSizeEx(test, &size);
    ::CloseHandle(test);
    m_forward = true;
    if (size.QuadPart == 0) return true;  // nothing to convert
    m_fileEvent = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_converterEvent = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_fileName = GlobalText(oem.c_str());
    m_buffer = ::GlobalAlloc(GHND, kBufferSize);
    if (!m_fileEvent || !m_converterEvent || !m_fileName || !m_buffer) {
      if (m_buffer) ::GlobalFree(m_buffer);
      m_buffer = nullptr;
      return false;
    }
    g_current = this;
    m_done = false;
    m_thread = ::CreateThread(nullptr, 0, Worker, this, 0, nullptr);
    if (!m_thread) {
      m_done = true;
      return false;
    }
    return true;
  }

  // Reads converted RTF; throws the framework's file error when the converter failed.
  UINT Read(void* destination, UINT count) {
    if (m_done) return 0;
    auto* out = static_cast<BYTE*>(destination);
    UINT copied = 0;
    while (copied < count) {
      if (m_available == 0) {
        if (m_pointer) {
          ::GlobalUnlock(m_buffer);
          m_pointer = nullptr;
        }
        ::SetEvent(m_converterEvent);
        WaitPumping(m_fileEvent, true);
        ::ResetEvent(m_fileEvent);
        if (m_error) AfxThrowFileException(CFileException::generic);
        if (m_done) return copied;
        m_pointer = static_cast<BYTE*>(::GlobalLock(m_buffer));
        m_offset = 0;
      }
      const UINT n = std::min<UINT>(count - copied, m_available);
      std::memcpy(out + copied, m_pointer + m_offset, n);
      copied += n;
      m_offset += n;
      m_available -= n;
    }
    return copied;
  }

 private:
  static std::string OemPath(const char* path) {
    std::string oem(std::strlen(path) + 1, '\0');
    ::CharToOemA(path, oem.data());
    oem.resize(std::strlen(oem.c_str()));
    return oem;
  }

  static DWORD WINAPI Worker(LPVOID context) {
    auto* self = static_cast<CTextConverter*>(context);
    ::OleInitialize(nullptr);
    self->Convert();
    ::OleUninitialize();
    return 0;
  }

  void Convert() {
    m_percent = 0;
    HGLOBAL className = GlobalText("");
    HGLOBAL subset = GlobalText("");
    const LONG result = m_toRtf(m_fileName, nullptr, m_buffer, className, subset, Callback);
    WaitPumping(m_converterEvent, false);
    ::ResetEvent(m_converterEvent);
    if (className) ::GlobalFree(className);
    if (subset) ::GlobalFree(subset);
    if (m_pointer) {
      ::GlobalUnlock(m_buffer);
      m_pointer = nullptr;
    }
    ::GlobalFree(m_buffer);
    m_buffer = nullptr;
    m_error = result != 0;
    m_done = true;
    m_percent = 100;
    ::SetEvent(m_fileEvent);
  }

  static LONG WINAPI Callback(LONG count, LONG percent) {
    CTextConverter* self = g_current;
    if (!self) return -9;
    self->m_percent = percent;
    if (!self->m_buffer) return -9;
    if (count <= 0) return 0;
    WaitPumping(self->m_converterEvent, false);
    ::ResetEvent(self->m_converterEvent);
    self->m_available = static_cast<UINT>(std::min<LONG>(count, kBufferSize));
    ::SetEvent(self->m_fileEvent);
    WaitPumping(self->m_converterEvent, false);
    return 0;
  }

  HWND m_host;
  HMODULE m_library = nullptr;
  InitConverterFn m_init = nullptr;
  IsFormatCorrectFn m_isFormat = nullptr;
  ForeignToRtfFn m_toRtf = nullptr;
  RtfToForeignFn m_fromRtf = nullptr;
  HGLOBAL m_fileName = nullptr;
  HGLOBAL m_buffer = nullptr;
  BYTE* m_pointer = nullptr;
  UINT m_offset = 0;
  UINT m_available = 0;
  HANDLE m_fileEvent = nullptr;
  HANDLE m_converterEvent = nullptr;
  HANDLE m_thread = nullptr;
  // Handed between the threads only across the two events.
  LONG m_percent = 0;
  bool m_done = true;
  bool m_error = false;
  bool m_forward = false;
};

// Where EM_STREAMIN reads from: a converter or the file itself.
struct StreamSource {
  CTextConverter* converter = nullptr;
  HANDLE file = INVALID_HANDLE_VALUE;
  bool oem = false;
  DWORD error = 0;
};

DWORD CALLBACK StreamRead(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* got) {
  auto* source = reinterpret_cast<StreamSource*>(cookie);
  *got = 0;
  if (source->converter) {
    try {
      *got = static_cast<LONG>(source->converter->Read(buffer, static_cast<UINT>(wanted)));
    } catch (CException* e) {
      e->Delete();
      source->error = 1;
      return 1;
    }
    return 0;
  }
  DWORD read = 0;
  if (!::ReadFile(source->file, buffer, static_cast<DWORD>(wanted), &read, nullptr)) {
    source->error = ::GetLastError() ? ::GetLastError() : 1;
    return source->error;
  }
  if (source->oem && read > 0) ::OemToCharBuffA(reinterpret_cast<LPCSTR>(buffer), reinterpret_cast<LPSTR>(buffer), read);
  *got = static_cast<LONG>(read);
  return 0;
}

// What the rich edit control asks of its view: its context menu (the first popup of menu
// 15200, which the control shows and then owns); everything else is declined.
class CTextOleCallback : public IRichEditOleCallback {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = (iid == IID_IUnknown || iid == IID_IRichEditOleCallback) ? this : nullptr;
    return *out ? S_OK : E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }  // lives as long as the view
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP GetNewStorage(LPSTORAGE*) override { return E_NOTIMPL; }
  STDMETHODIMP GetInPlaceContext(LPOLEINPLACEFRAME*, LPOLEINPLACEUIWINDOW*, LPOLEINPLACEFRAMEINFO) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP ShowContainerUI(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP QueryInsertObject(LPCLSID, LPSTORAGE, LONG) override { return S_FALSE; }
  STDMETHODIMP DeleteObject(LPOLEOBJECT) override { return S_OK; }
  STDMETHODIMP QueryAcceptData(LPDATAOBJECT, CLIPFORMAT*, DWORD, BOOL, HGLOBAL) override { return S_FALSE; }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP GetClipboardData(CHARRANGE*, DWORD, LPDATAOBJECT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetDragDropEffect(BOOL, DWORD, LPDWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetContextMenu(WORD, LPOLEOBJECT, CHARRANGE*, HMENU* menu) override {
    *menu = nullptr;
    HMENU loaded = ::LoadMenuA(VwApp().Resources(), MAKEINTRESOURCEA(IDR_VW_MENU));
    if (!loaded) return E_FAIL;
    HMENU popup = ::GetSubMenu(loaded, 0);
    ::RemoveMenu(loaded, 0, MF_BYPOSITION);  // the popup leaves the bar, which goes
    ::DestroyMenu(loaded);
    *menu = popup;
    return popup ? S_OK : E_FAIL;
  }
};

class CTextFileView : public CWnd {
 public:
  void SetCallback() { SendMessage(EM_SETOLECALLBACK, 0, reinterpret_cast<LPARAM>(&m_callback)); }

  BOOL m_wordWrap = TRUE;
  BOOL m_ascii = FALSE;
  BOOL m_converted = FALSE;

  BOOL CreateView(CWnd* frame) {
    m_wordWrap = VwReadDword("WordWrap", 1) != 0;
    m_ascii = VwReadDword("ASCII", 0) != 0;
    const char* className = g_textApp.m_richEdit20 ? "RichEdit20A" : "RICHEDIT";
    return CreateEx(0, className, "FileView_View",
                    WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                        ES_AUTOHSCROLL | ES_WANTRETURN,
                    RECT{}, frame, IDC_VW_VIEW);
  }

  void Save() {
    VwSaveViewFont();
    VwWriteDword("WordWrap", m_wordWrap ? 1 : 0);
    VwWriteDword("ASCII", m_ascii ? 1 : 0);
  }

  void ApplyWrap() {
    // Wrapping to the window: a target device of none and line width 0.
    SendMessage(EM_SETTARGETDEVICE, 0, m_wordWrap ? 0 : 1);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
  }

  void DiscoverConverters() {
    CKvxRegKey imports(HKEY_LOCAL_MACHINE, FALSE);
    const char* importKey = "Software\\Microsoft\\Shared Tools\\Text Converters\\Import";
    CStringArray names;
    if (imports.Open(importKey) && imports.EnumKeys(names)) {
      for (int i = 0; i < names.GetSize(); ++i) {
        CKvxRegKey entry(HKEY_LOCAL_MACHINE, FALSE);
        CString extensions, path;
        if (!entry.Open(CString(importKey) + "\\" + names[i])) continue;
        entry.ReadString("Extensions", extensions);
        entry.ReadString("Path", path);
        if (path.IsEmpty()) continue;
        m_libraries.push_back(CString(vwtext::Unquoted(static_cast<LPCSTR>(path)).c_str()));
        m_extensions.push_back(CString(vwtext::ExtensionList(static_cast<LPCSTR>(extensions)).c_str()));
      }
    }
    CKvxRegKey wordpad(HKEY_LOCAL_MACHINE, FALSE);
    CString program;
    if (wordpad.Open("Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\WordPad.exe") &&
        wordpad.ReadString("", program)) {
      const std::string folder = vwtext::WordPadFolder(static_cast<LPCSTR>(program));
      WIN32_FIND_DATAA found = {};
      HANDLE search = folder.empty() ? INVALID_HANDLE_VALUE : ::FindFirstFileA((folder + "\\*.wpc").c_str(), &found);
      if (search != INVALID_HANDLE_VALUE) {
        do {
          const std::string list = vwtext::WordPadConverterExtensions(found.cFileName);
          if (list.empty()) continue;
          m_libraries.push_back(CString((folder + "\\" + found.cFileName).c_str()));
          m_extensions.push_back(CString(list.c_str()));
        } while (::FindNextFileA(search, &found));
        ::FindClose(search);
      }
    }
  }

  void LoadDocument() {
    const VwRecord& record = VwSettings();
    bool success = false;
    for (size_t i = 0; i < m_libraries.size(); ++i) {
      if (!TvoMatchExtensionList(record.path, m_extensions[i])) continue;
      CTextConverter converter(record.host, m_libraries[i]);
      if (!converter.IsFormatCorrect(record.path)) continue;
      m_converted = TRUE;
      if (!converter.OpenForReading(record.path)) continue;
      StreamSource source;
      source.converter = &converter;
      if (StreamIn(source, SF_RTF)) success = true;
    }
    if (!success) {
      const CString extension = CKvxPathExtension(record.path);
      m_converted = extension.CompareNoCase("rtf") == 0;
      if (!m_converted) {
        // The font before the text: the text takes it as it streams in, instead of every
        // character being formatted again afterwards (slow for a large text).
        SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        ApplyFont();
      }
      StreamSource source;
      source.file =
          ::CreateFileA(record.path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
      source.oem = !m_converted && m_ascii;
      if (source.file != INVALID_HANDLE_VALUE) {
        StreamIn(source, m_converted ? SF_RTF : SF_TEXT);
        ::CloseHandle(source.file);
      }
    }
  }

  void ApplyFont() {
    const VwRecord& record = VwSettings();
    LOGFONTA lf = {};
    ::GetObjectA(record.font.GetSafeHandle(), sizeof lf, &lf);
    HDC dc = ::GetDC(m_hWnd);
    const int dpi = ::GetDeviceCaps(dc, LOGPIXELSY);
    ::ReleaseDC(m_hWnd, dc);
    CHARFORMAT2A format = {};
    static_assert(sizeof(CHARFORMAT2A) == 84, "CHARFORMAT2 of 84 bytes");
    format.cbSize = sizeof format;
    format.dwMask = CFM_BOLD | CFM_ITALIC | CFM_SIZE | CFM_FACE;
    if (lf.lfWeight > FW_NORMAL) format.dwEffects |= CFE_BOLD;
    if (lf.lfItalic) format.dwEffects |= CFE_ITALIC;
    const int points = ::MulDiv(lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight, 72, dpi);
    format.yHeight = points * 20;
    std::memcpy(format.szFaceName, lf.lfFaceName, LF_FACESIZE - 1);
    if (g_textApp.m_richEdit20) {
      format.dwMask |= CFM_COLOR | CFM_BACKCOLOR;
      format.crTextColor = record.text;
      format.crBackColor = record.background;
      SendMessage(EM_SETBKGNDCOLOR, 0, record.background);
    }
    SendMessage(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    if (g_textApp.m_richEdit20) SendMessage(EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    CVwModuleGuard guard;
    if (message == WM_KEYUP) OnKeyUpCommand(static_cast<UINT>(wParam));
    return CWnd::WindowProc(message, wParam, lParam);
  }

  static CString CKvxPathExtension(const char* path) {
    const char* dot = TvoPathFindExtension(path);
    return CString(*dot ? dot + 1 : dot);
  }

  bool StreamIn(StreamSource& source, int format) {
    EDITSTREAM stream = {};
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&source);
    stream.pfnCallback = StreamRead;
    SendMessage(EM_STREAMIN, format, reinterpret_cast<LPARAM>(&stream));
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    // Only the source's own errors count (the control may find nothing to read in it).
    return source.error == 0;
  }

  void OnKeyUpCommand(UINT key) {
    const bool control = ::GetKeyState(VK_CONTROL) < 0;
    if (!control) return;
    if (key == 'C' || key == VK_INSERT) SendMessage(WM_COPY);
    if (key == 'A') SendMessage(EM_SETSEL, 0, -1);
    if (key == 'F') OnFind();
  }

  LRESULT OnFontChanged(WPARAM, LPARAM) {
    if (!m_converted) ApplyFont();
    return 0;
  }

  // The system's find dialog, modeless; its requests come back as FINDMSGSTRING.
  void OnFind() {
    if (m_findDialog && ::IsWindow(m_findDialog)) {
      ::SetActiveWindow(m_findDialog);
      return;
    }
    m_find = {};
    m_find.lStructSize = sizeof m_find;
    m_find.hwndOwner = m_hWnd;
    m_find.lpstrFindWhat = m_findText;
    m_find.wFindWhatLen = sizeof m_findText;
    m_find.Flags = FR_DOWN | FR_HIDEUPDOWN;
    m_findDialog = ::FindTextA(&m_find);
  }
  void OnFindNext() {
    if (m_findText[0]) FindNext();
  }
  LRESULT OnFindMessage(WPARAM, LPARAM lParam) {
    const auto* request = reinterpret_cast<const FINDREPLACEA*>(lParam);
    if (request->Flags & FR_DIALOGTERM) {
      m_findDialog = nullptr;
      return 0;
    }
    if (request->Flags & FR_FINDNEXT) {
      m_matchCase = (request->Flags & FR_MATCHCASE) != 0;
      m_wholeWord = (request->Flags & FR_WHOLEWORD) != 0;
      FindNext();
    }
    return 0;
  }
  // From the selection to the end, then once from the start to where this series began.
  void FindNext() {
    CHARRANGE selection = {};
    SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    LONG start = selection.cpMin;
    if (selection.cpMax > selection.cpMin) {
      TEXTRANGEA range = {{selection.cpMin, selection.cpMin + 1}, nullptr};
      char first[4] = {};
      range.lpstrText = first;
      SendMessage(EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
      start += ::IsDBCSLeadByte(static_cast<BYTE>(first[0])) ? 2 : 1;
    }
    if (m_seriesText != m_findText) {
      m_seriesText = m_findText;
      m_seriesStart = start;
    }
    const WPARAM flags = FR_DOWN | (m_matchCase ? FR_MATCHCASE : 0) | (m_wholeWord ? FR_WHOLEWORD : 0);
    FINDTEXTEXA find = {{start, -1}, m_findText, {0, 0}};
    LRESULT hit = SendMessage(EM_FINDTEXTEX, flags, reinterpret_cast<LPARAM>(&find));
    if (hit < 0 && m_seriesStart > 0) {
      find.chrg = {0, m_seriesStart};
      hit = SendMessage(EM_FINDTEXTEX, flags, reinterpret_cast<LPARAM>(&find));
    }
    if (hit < 0) {
      ::MessageBeep(MB_ICONHAND);
      return;
    }
    SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&find.chrgText));
    ::SetFocus(m_hWnd);
  }

  void OnCopy() { SendMessage(WM_COPY); }
  void OnSelectAll() { SendMessage(EM_SETSEL, 0, -1); }

  DECLARE_MESSAGE_MAP()

 private:
  std::vector<CString> m_libraries;
  std::vector<CString> m_extensions;
  CTextOleCallback m_callback;
  FINDREPLACEA m_find = {};
  HWND m_findDialog = nullptr;
  char m_findText[256] = {};
  bool m_matchCase = false;
  bool m_wholeWord = false;
  std::string m_seriesText;
  LONG m_seriesStart = 0;
};

const UINT g_findMessage = ::RegisterWindowMessageA(FINDMSGSTRINGA);

BEGIN_MESSAGE_MAP(CTextFileView, CWnd)
  ON_MESSAGE(WM_KVX_FONTCHANGED, OnFontChanged)
  ON_REGISTERED_MESSAGE(g_findMessage, OnFindMessage)
  ON_COMMAND(ID_VW_FIND, OnFind)
  ON_COMMAND(ID_VW_FIND_NEXT, OnFindNext)
  ON_COMMAND(ID_VW_COPY, OnCopy)
  ON_COMMAND(ID_VW_SELECT_ALL, OnSelectAll)
END_MESSAGE_MAP()

class CTextFrame : public CFileViewFrame {
 protected:
  BOOL CreateView() override {
    if (!m_view.CreateView(this)) return FALSE;
    m_view.SetCallback();
    m_view.ApplyWrap();
    m_view.DiscoverConverters();
    m_view.LoadDocument();
    return TRUE;
  }
  CWnd* View() override { return &m_view; }
  void OnViewCreated() override { UpdateToolBar(); }

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const UINT id = LOWORD(wParam);
    const auto control = reinterpret_cast<HWND>(lParam);
    const bool command = !control || (HasToolBar() && control == m_toolBar.GetSafeHwnd());
    if (command && (id == ID_VW_MODE_1 || id == ID_VW_MODE_2 || id == ID_VW_CMD_5)) {
      if (id == ID_VW_MODE_1) {
        m_view.m_wordWrap = !m_view.m_wordWrap;
        m_view.Save();
        m_view.ApplyWrap();
      } else if (id == ID_VW_MODE_2 && !m_view.m_ascii && !m_view.m_converted) {
        m_view.m_ascii = TRUE;
        m_view.LoadDocument();
        m_view.Save();
      } else if (id == ID_VW_CMD_5 && m_view.m_ascii && !m_view.m_converted) {
        m_view.m_ascii = FALSE;
        m_view.LoadDocument();
        m_view.Save();
      }
      UpdateToolBar();
      return TRUE;
    }
    if (command && m_view.m_converted && (id == ID_VW_FONT || id == ID_VW_FONT_BIGGER || id == ID_VW_FONT_SMALLER))
      return TRUE;  // the document brings its own fonts
    return CFileViewFrame::OnCommand(wParam, lParam);
  }

  void UpdateToolBar() {
    if (!HasToolBar()) return;
    HWND bar = m_toolBar.GetSafeHwnd();
    auto set = [bar](UINT id, bool enabled, bool checked) {
      ::SendMessageA(bar, TB_SETSTATE, id,
                     MAKELONG((enabled ? TBSTATE_ENABLED : 0) | (checked ? TBSTATE_CHECKED : 0), 0));
    };
    const bool converted = m_view.m_converted;
    set(ID_VW_MODE_1, true, m_view.m_wordWrap);
    for (UINT id : {ID_VW_FONT, ID_VW_FONT_BIGGER, ID_VW_FONT_SMALLER}) set(id, !converted, false);
    set(ID_VW_MODE_2, !converted, m_view.m_ascii);
    set(ID_VW_CMD_5, !converted, !m_view.m_ascii);
  }

 private:
  CTextFileView m_view;
};

CFileViewFrame* NewFrame() { return new CTextFrame; }

}  // namespace

VW_PLUGIN_ENTRY(NewFrame)
