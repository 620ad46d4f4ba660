// vwArchive: the properties of an archive as a two-column table, read through the archiver
// control KompraX3; the control's error text in place of the table when something fails.
#include <objbase.h>
#include <oleauto.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "KompraX.h"
#include "archive_info.h"
#include "vw_frame.h"

const VwTraits g_vwTraits = {"Kompra", VwTraits::kBoldGuiFont, true, true, false, VwTraits::kPaintNothing, 23, true};

namespace {

enum : UINT {
  IDS_LABEL_FIRST = 15301,  // 15301-15313
  IDS_FORMATS = 15320,
  IDS_DICTIONARIES = 15321,
  IDS_SYSTEMS = 15322,
  IDS_RECOVERY = 15323,
  IDS_SOLID = 15325,
  IDS_NO = 15326,
  IDS_YES = 15327
};

// {5C3A1872-6D4E-4B21-9F07-2A8C51E3D690} and {5C3A1879-...}: the control's two interfaces.
const IID kIidArchiv = {0x5C3A1872, 0x6D4E, 0x4B21, {0x9F, 0x07, 0x2A, 0x8C, 0x51, 0xE3, 0xD6, 0x90}};
const IID kIidArchivInfo = {0x5C3A1879, 0x6D4E, 0x4B21, {0x9F, 0x07, 0x2A, 0x8C, 0x51, 0xE3, 0xD6, 0x90}};

std::string Narrow(BSTR text) {
  if (!text) return std::string();
  const int n = ::WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? static_cast<size_t>(n) : 1, '\0');
  ::WideCharToMultiByte(CP_ACP, 0, text, -1, s.data(), n, nullptr, nullptr);
  s.resize(std::strlen(s.c_str()));
  return s;
}

// The text of a failed call: the error object's description, else the system's text.
CString ErrorText(HRESULT hr) {
  IErrorInfo* info = nullptr;
  if (::GetErrorInfo(0, &info) == S_OK && info) {
    BSTR description = nullptr;
    info->GetDescription(&description);
    info->Release();
    const std::string text = Narrow(description);
    ::SysFreeString(description);
    if (!text.empty()) return CString(text.c_str());
  }
  char* system = nullptr;
  if (::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<LPSTR>(&system), 0, nullptr) &&
      system) {
    CString text(system);
    ::LocalFree(system);
    text.TrimRight();
    return text;
  }
  char text[64] = {};
  if (HRESULT_FACILITY(hr) == FACILITY_DISPATCH)
    std::snprintf(text, sizeof text, "IDispatch error #%d", static_cast<int>(HRESULT_CODE(hr)));
  else
    std::snprintf(text, sizeof text, "Unknown error 0x%0lX", static_cast<unsigned long>(hr));
  return CString(text);
}

// The plug-in's small client of the archiver control: the control lives for one reading.
class CKompraViewClient {
 public:
  ~CKompraViewClient() { Close(); }

  BOOL Create() {
    if (m_created) return TRUE;
    CLSID clsid = {};
    HRESULT hr = ::CLSIDFromProgID(L"Tarvoni.KompraX.3", &clsid);
    if (FAILED(hr) && RegisterFromCommonFiles()) hr = ::CLSIDFromProgID(L"Tarvoni.KompraX.3", &clsid);
    IClassFactory* factory = nullptr;
    if (SUCCEEDED(hr)) hr = ::CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                               reinterpret_cast<void**>(&factory));
    if (SUCCEEDED(hr)) {
      hr = factory->CreateInstance(nullptr, kIidArchiv, reinterpret_cast<void**>(&m_archiv));
      factory->Release();
    }
    if (FAILED(hr)) return Fail(hr);
    m_created = TRUE;
    return TRUE;
  }

  BOOL Open(const char* path) {
    if (!m_archiv) return Fail(E_POINTER);
    const int n = ::MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 1), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), n);
    BSTR name = ::SysAllocString(wide.c_str());
    const HRESULT hr = m_archiv->Initialize(name);
    ::SysFreeString(name);
    return SUCCEEDED(hr) ? TRUE : Fail(hr);
  }

  BOOL ReadArchiveInfo(vwarc::ArchiveInfo& info, std::string& comment) {
    info = {};
    comment.clear();
    if (!m_archiv) return Fail(E_POINTER);
    IDispatch* dispatch = nullptr;
    HRESULT hr = m_archiv->get_KompraArchivInfo(&dispatch);
    if (SUCCEEDED(hr) && !dispatch) hr = E_POINTER;
    IKompraArchivInfo3* archiveInfo = nullptr;
    if (SUCCEEDED(hr)) {
      hr = dispatch->QueryInterface(kIidArchivInfo, reinterpret_cast<void**>(&archiveInfo));
      dispatch->Release();
    }
    if (FAILED(hr)) return Fail(hr);
    auto word = [&hr](auto getter) {
      long value = 0;
      if (SUCCEEDED(hr)) hr = getter(&value);
      return static_cast<std::uint32_t>(value);
    };
    KMP3_FILEFORMAT2 format = {};
    hr = archiveInfo->get_FileFormat2(&format);
    info.fileFormat2 = static_cast<std::uint32_t>(format);
    info.majorVersion = word([&](long* v) { return archiveInfo->get_ArcerMajorVersion(v); });
    info.minorVersion = word([&](long* v) { return archiveInfo->get_ArcerMinorVersion(v); });
    info.dictionarySize = word([&](long* v) {
      KMP3_MEMBLOCKSIZE e = {};
      const HRESULT r = archiveInfo->get_DictionarySize(&e);
      *v = static_cast<long>(e);
      return r;
    });
    info.comment = word([&](long* v) {
      KMP3_COMMENT e = {};
      const HRESULT r = archiveInfo->get_Comment(&e);
      *v = static_cast<long>(e);
      return r;
    });
    info.recoveryLevel = word([&](long* v) {
      KMP3_RECOVERYLEVEL e = {};
      const HRESULT r = archiveInfo->get_RecoveryLevel(&e);
      *v = static_cast<long>(e);
      return r;
    });
    info.encryption = word([&](long* v) { return archiveInfo->get_Encryption(v); });
    info.solid = word([&](long* v) {
      KMP3_SOLID e = {};
      const HRESULT r = archiveInfo->get_Solid(&e);
      *v = static_cast<long>(e);
      return r;
    });
    info.hostOs = word([&](long* v) {
      KMP3_HOSTOS e = {};
      const HRESULT r = archiveInfo->get_HostOS(&e);
      *v = static_cast<long>(e);
      return r;
    });
    info.totalFiles = word([&](long* v) { return archiveInfo->get_TotalFiles(v); });
    info.compressedSize = word([&](long* v) { return archiveInfo->get_CompressedSize(v); });
    info.uncompressedSize = word([&](long* v) { return archiveInfo->get_UncompressedSize(v); });
    info.ratio = word([&](long* v) { return archiveInfo->get_Ratio(v); });
    if (SUCCEEDED(hr)) {
      BSTR text = nullptr;
      hr = archiveInfo->get_MainComment(&text);
      comment = Narrow(text).substr(0, 39999);
      ::SysFreeString(text);
    }
    archiveInfo->Release();
    return SUCCEEDED(hr) ? TRUE : Fail(hr);
  }

  void Close() {
    if (m_archiv) m_archiv->Release();
    m_archiv = nullptr;
    m_created = FALSE;
  }

 private:
  static BOOL Fail(HRESULT hr) {
    VwSettings().message = ErrorText(hr);
    return FALSE;
  }

  // The control's library below the Common Files folder registers itself.
  static bool RegisterFromCommonFiles() {
    char folder[MAX_PATH] = {};
    DWORD size = sizeof folder;
    if (::RegGetValueA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", "CommonFilesDir",
                       RRF_RT_REG_SZ, nullptr, folder, &size) != ERROR_SUCCESS)
      return false;
    const std::string library = std::string(folder) + "\\Tarvoni\\KompraX 3\\KompraX3.dll";
    HMODULE module = ::LoadLibraryA(library.c_str());
    if (!module) return false;
    using Register = HRESULT(STDAPICALLTYPE*)();
    auto reg = reinterpret_cast<Register>(reinterpret_cast<void*>(::GetProcAddress(module, "DllRegisterServer")));
    const bool done = reg && SUCCEEDED(reg());
    ::FreeLibrary(module);
    return done;
  }

  IKompraArchiv3* m_archiv = nullptr;
  BOOL m_created = FALSE;
};

class CArchiveInfoView : public CWnd {
 public:
  void Load() {
    for (int i = 0; i < 13; ++i) m_labels[static_cast<size_t>(i)] = VwLoadString(IDS_LABEL_FIRST + i);
    const HRESULT init = ::CoInitialize(nullptr);
    {
      CKompraViewClient client;
      vwarc::ArchiveInfo info = {};
      std::string comment;
      if (client.Create() && client.Open(VwSettings().path) && client.ReadArchiveInfo(info, comment)) {
        const vwarc::ArchiveTexts texts = {Load(IDS_FORMATS), Load(IDS_DICTIONARIES), Load(IDS_SYSTEMS),
                                           Load(IDS_RECOVERY), Load(IDS_SOLID),        Load(IDS_YES),
                                           Load(IDS_NO)};
        m_values = vwarc::ArchiveValues(info, comment, texts);
      }
    }
    if (SUCCEEDED(init)) ::CoUninitialize();
  }

 protected:
  static std::string Load(UINT id) { return std::string(static_cast<LPCSTR>(VwLoadString(id))); }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    CVwModuleGuard guard;
    return CWnd::WindowProc(message, wParam, lParam);
  }

  void Draw(HDC dc) {
    const VwRecord& record = VwSettings();
    RECT area = {};
    ::GetClientRect(m_hWnd, &area);
    ::InflateRect(&area, -20, -20);
    HGDIOBJ old = ::SelectObject(dc, record.font.GetSafeHandle());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, record.text);
    if (!record.message.IsEmpty()) {
      ::DrawTextA(dc, record.message, -1, &area, DT_WORDBREAK | DT_NOPREFIX);
    } else {
      TEXTMETRICA tm = {};
      ::GetTextMetricsA(dc, &tm);
      const int h = tm.tmHeight + tm.tmExternalLeading + 5;
      RECT measure = {0, 0, 0, 0};
      ::DrawTextA(dc, m_labels[12].c_str(), -1, &measure, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
      const int valueLeft = area.left + measure.right + 20;
      for (size_t row = 0; row < 13; ++row) {
        const int top = area.top + static_cast<int>(row) * h;
        RECT label = {area.left, top, valueLeft, top + h};
        ::DrawTextA(dc, m_labels[row].c_str(), -1, &label, DT_SINGLELINE | DT_NOPREFIX);
        RECT value = {valueLeft, top, area.right, row == 12 ? area.bottom : top + h};
        ::DrawTextA(dc, m_values[row].c_str(), -1, &value, (row == 12 ? DT_WORDBREAK : DT_SINGLELINE) | DT_NOPREFIX);
      }
    }
    ::SelectObject(dc, old);
  }

  void OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    Draw(dc);
    ::EndPaint(m_hWnd, &ps);
  }
  LRESULT OnPrintClient(WPARAM dc, LPARAM) {
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(dc)));
    Draw(reinterpret_cast<HDC>(dc));
    return 0;
  }
  BOOL OnEraseBkgnd(CDC* dc) {
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    HBRUSH brush = ::CreateSolidBrush(VwSettings().background);
    ::FillRect(dc->GetSafeHdc(), &client, brush);
    ::DeleteObject(brush);
    return TRUE;
  }
  LRESULT OnFontChanged(WPARAM, LPARAM) {
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    ::UpdateWindow(m_hWnd);
    return 0;
  }

  DECLARE_MESSAGE_MAP()

 private:
  std::array<std::string, 13> m_labels;
  std::array<std::string, 13> m_values;
};

BEGIN_MESSAGE_MAP(CArchiveInfoView, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_MESSAGE(WM_PRINTCLIENT, OnPrintClient)
  ON_MESSAGE(WM_KVX_FONTCHANGED, OnFontChanged)
END_MESSAGE_MAP()

class CArchiveFrame : public CFileViewFrame {
 protected:
  BOOL CreateView() override {
    return m_view.CreateEx(0, "KvxChild", "FileView_View", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, RECT{}, this,
                           IDC_VW_VIEW);
  }
  CWnd* View() override { return &m_view; }
  void OnViewCreated() override { m_view.Load(); }

 private:
  CArchiveInfoView m_view;
};

CFileViewFrame* NewFrame() { return new CArchiveFrame; }

}  // namespace

VW_PLUGIN_ENTRY(NewFrame)
