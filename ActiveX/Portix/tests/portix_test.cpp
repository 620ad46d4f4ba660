// The FTP control through the system's COM: registered by regsvr32, created by its ProgID,
// driven through its vtable and by name through IDispatch, its events taken by a sink,
// against real pyftpdlib servers and proftpd on 127.0.0.1; questions answered as a person would.
#include <algorithm>
#include <map>

#include "Portix20.h"
#include "ftp_peer.h"
#include "ui_harness.h"

#include <commctrl.h>

namespace {

namespace fs = std::filesystem;
using namespace ctltest;
using ftptest::CFtpScript;
using ftptest::CFtpServer;
using ftptest::CProftpd;

fs::path Server() { return zktest::EnginesDir() / "Portix20.dll"; }

HRESULT Code(int code) { return static_cast<HRESULT>(0x80040000u | static_cast<unsigned>(1000 + code)); }

// The events the control fires, as text lines ("log: ...", "reply 220: ...").
class CSink : public IDispatch {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID__IFtpClientEvents2) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override {
    auto text = [&](UINT k) {
      const BSTR b = p->rgvarg[k].bstrVal;
      std::wstring w = b ? b : L"";
      return std::string(w.begin(), w.end());
    };
    std::lock_guard<std::mutex> hold(lock);
    switch (id) {
      case 1: lines.push_back("log: " + text(0)); break;
      case 2: lines.push_back("log2: " + text(0)); break;
      case 3: lines.push_back("reply " + std::to_string(p->rgvarg[1].lVal) + ": " + text(0)); break;
      case 4: lines.push_back("reply2 " + std::to_string(p->rgvarg[1].lVal) + ": " + text(0)); break;
      case 5:
        lines.push_back("rejected " + std::to_string(p->rgvarg[1].lVal));
        if (stopAfterRejection) *p->rgvarg[0].plVal = 0;
        break;
      case 6: lines.push_back("folder changed"); break;
      default: break;
    }
    return S_OK;
  }
  bool Has(const std::string& part) {
    std::lock_guard<std::mutex> hold(lock);
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  int Count(const std::string& part) {
    std::lock_guard<std::mutex> hold(lock);
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
  }
  std::mutex lock;
  std::vector<std::string> lines;
  bool stopAfterRejection = false;
};

class CControl {
 public:
  explicit CControl(int port = 0, bool passive = false) {
    CLSID clsid = {};
    EXPECT_EQ(::CLSIDFromProgID(L"Tarvoni.Portix.2", &clsid), S_OK);
    EXPECT_EQ(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IFtpClient2, reinterpret_cast<void**>(&ftp)),
              S_OK);
    if (!ftp) return;
    IConnectionPointContainer* container = nullptr;
    ftp->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
    if (container) {
      container->FindConnectionPoint(DIID__IFtpClientEvents2, &point);
      container->Release();
    }
    if (point) {
      EXPECT_EQ(point->Advise(&sink, &cookie), S_OK);
    }
    ftp->put_UIProgressDlg(0);
    ftp->put_UIReplaceDlg(0);
    ftp->put_UIDeleteDlg(0);
    ftp->put_Timeout(5);
    if (port) Site(Site1(), port, passive);
  }
  ~CControl() {
    if (point) {
      point->Unadvise(cookie);
      point->Release();
    }
    DropNames();
    if (ftp) ftp->Release();
  }
  void DropNames() {
    if (collection) collection->Release();
    collection = nullptr;
  }
  CControl(const CControl&) = delete;
  CControl& operator=(const CControl&) = delete;

  IDispatch* Site1() { return Get(ftp, L"FtpSiteInfo").Dispatch(); }
  IDispatch* Site2() { return Get(ftp, L"FtpSiteInfoPasv").Dispatch(); }
  // The site objects stay alive with the control.
  static void Site(IDispatch* site, int port, bool passive, const wchar_t* user = L"anna",
                   const wchar_t* password = L"geheim") {
    EXPECT_EQ(Put(site, L"Host", Var(std::wstring(L"127.0.0.1"))), S_OK);
    EXPECT_EQ(Put(site, L"UserID", Var(std::wstring(user))), S_OK);
    EXPECT_EQ(Put(site, L"Password", Var(std::wstring(password))), S_OK);
    // A short: ports past 32767 go in as negative numbers.
    EXPECT_EQ(Put(site, L"Port", Var(static_cast<long>(static_cast<short>(port)))), S_OK);
    EXPECT_EQ(Put(site, L"PassiveMode", Var(passive ? 1L : 0L)), S_OK);
  }
  // A new collection of names; its handle for the transfers.
  LONG Names(const std::vector<std::pair<std::wstring, bool>>& names) {
    VARIANT v;
    ::VariantInit(&v);
    LONG handle = 0;
    EXPECT_EQ(ftp->InitFileNameCollection(&handle, &v), S_OK);
    DropNames();
    collection = v.pdispVal;
    for (const auto& n : names) EXPECT_EQ(Call(collection, L"AddFileName2", {Var(n.first), Var(n.second ? 1L : 0L)}), S_OK);
    return handle;
  }
  HRESULT Transfer(int kind, LONG handle, const std::wstring& a, const std::wstring& b = L"", long move = 0) {
    BSTR x = ::SysAllocString(a.c_str()), y = ::SysAllocString(b.c_str());
    HRESULT hr = E_FAIL;
    switch (kind) {
      case 0: hr = ftp->ReceiveFiles(handle, x, y, move); break;
      case 1: hr = ftp->SendFiles(handle, x, y, move); break;
      case 2: hr = ftp->ReceiveAndSendFiles(handle, x, y, move); break;
      default: hr = ftp->DeleteFiles(handle, x); break;
    }
    ::SysFreeString(x);
    ::SysFreeString(y);
    return hr;
  }
  std::vector<std::string> ListNames(const wchar_t* path = nullptr) {
    Var result;
    BSTR p = path ? ::SysAllocString(path) : nullptr;
    EXPECT_EQ(ftp->List(p, &result.v), S_OK);
    ::SysFreeString(p);
    std::vector<std::string> out;
    if (!result.Dispatch()) return out;
    const long count = Get(result.Dispatch(), L"Count").Long();
    for (long k = 1; k <= count; ++k) {
      Var item;
      EXPECT_EQ(Invoke(result.Dispatch(), L"Item", DISPATCH_PROPERTYGET, {Var(k)}, &item), S_OK);
      const std::wstring w = Get(item.Dispatch(), L"FileName").Text();
      out.emplace_back(w.begin(), w.end());
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  // The login, and the working folder once after it: the listings are read in the style its
  // path shows.
  HRESULT Login() {
    HRESULT hr = ftp->LoginHost();
    if (FAILED(hr)) return hr;
    BSTR folder = nullptr;
    hr = ftp->GetWorkingDirectory(&folder);
    ::SysFreeString(folder);
    return hr;
  }
  // Through the vtable, so that the error object stays the thread's.
  HRESULT Folder(HRESULT (STDMETHODCALLTYPE IFtpClient2::*method)(BSTR), const wchar_t* text) {
    BSTR b = ::SysAllocString(text);
    const HRESULT hr = (ftp->*method)(b);
    ::SysFreeString(b);
    return hr;
  }
  HRESULT Method(LPCWSTR name, std::initializer_list<Var> args) {
    IDispatch* d = nullptr;
    ftp->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d));
    const HRESULT hr = Call(d, name, args);
    d->Release();
    return hr;
  }

  IFtpClient2* ftp = nullptr;
  IConnectionPoint* point = nullptr;
  DWORD cookie = 0;
  CSink sink;
  IDispatch* collection = nullptr;
};

class Portix : public ComApartment {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(Register(Server())); }
};

std::string RegValue(const std::string& key) {
  HKEY k = nullptr;
  if (::RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "<no key>";
  char value[512] = {};
  DWORD size = sizeof value, type = 0;
  const LONG r = ::RegQueryValueExA(k, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  ::RegCloseKey(k);
  return r == ERROR_SUCCESS ? std::string(value) : "<no value>";
}

TEST_F(Portix, RegistrationAndTheModule) {
  const std::string clsid = "CLSID\\{5C3A1861-6D4E-4B21-9F07-2A8C51E3D690}";
  EXPECT_EQ(RegValue("Tarvoni.Portix.2"), "Tarvoni Portix");
  EXPECT_EQ(RegValue("Tarvoni.Portix\\CurVer"), "Tarvoni.Portix.2");
  EXPECT_EQ(RegValue(clsid + "\\MiscStatus\\1"), "132497");
  EXPECT_EQ(RegValue(clsid + "\\Version"), "2.0");
  EXPECT_EQ(RegValue(clsid + "\\TypeLib"), "{5C3A1860-6D4E-4B21-9F07-2A8C51E3D690}");

  // A collection outlives the control: the module stays.
  {
    CControl c;
    ASSERT_TRUE(c.ftp);
    c.Names({{L"a.txt", false}});
    HMODULE dll = ::GetModuleHandleA("Portix20.dll");
    ASSERT_NE(dll, nullptr);
    c.point->Unadvise(c.cookie);
    c.point->Release();
    c.point = nullptr;
    c.ftp->Release();
    c.ftp = nullptr;
    auto canUnload = reinterpret_cast<HRESULT(WINAPI*)()>(reinterpret_cast<void*>(::GetProcAddress(dll, "DllCanUnloadNow")));
    EXPECT_EQ(canUnload(), S_FALSE);
    c.DropNames();
    EXPECT_EQ(canUnload(), S_OK);
  }
  // The control names its events as its default source.
  CControl c;
  IProvideClassInfo2* info = nullptr;
  ASSERT_EQ(c.ftp->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void**>(&info)), S_OK);
  GUID events = {};
  EXPECT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &events), S_OK);
  EXPECT_TRUE(events == DIID__IFtpClientEvents2);
  info->Release();
}

TEST_F(Portix, PropertiesAndArgumentsRefused) {
  CControl c;
  ASSERT_TRUE(c.ftp);
  IDispatch* d = nullptr;
  c.ftp->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d));
  const struct {
    const wchar_t* name;
    long value;
  } defaults[] = {{L"ConvertToLowerCase", 1}, {L"FileTimeFromFtp", 1}, {L"AskBeforeOverwrite", 1}, {L"EnableLogFile", 0},
                  {L"EnableAutoDataType", 0}, {L"Connected", 0},      {L"DataType", 0}};
  for (const auto& row : defaults) EXPECT_EQ(Get(d, row.name).Long(), row.value) << fs::path(row.name).string();
  EXPECT_EQ(Get(c.Site1(), L"Port").Long(), 21);
  EXPECT_EQ(Get(c.Site1(), L"Retries").Long(), 1);
  EXPECT_EQ(Put(d, L"UIParentWnd", Var(0x1234L)), S_OK);
  EXPECT_EQ(Get(d, L"UIParentWnd").Long(), 0x1234);
  EXPECT_EQ(Put(d, L"UIParentWnd", Var(0L)), S_OK);

  EXPECT_EQ(c.ftp->put_DataType(static_cast<FTP_DATATYPE>(3)), E_INVALIDARG);
  EXPECT_EQ(c.ftp->GetWorkingDirectory(nullptr), E_POINTER);
  EXPECT_EQ(c.ftp->List(nullptr, nullptr), E_POINTER);
  const LONG names = c.Names({{L"a.txt", false}});
  EXPECT_EQ(c.Transfer(0, 0, L"/", L"C:\\"), E_INVALIDARG);
  EXPECT_EQ(c.Transfer(0, names + 1000, L"/", L"C:\\"), E_INVALIDARG);
  EXPECT_EQ(c.Transfer(0, names, L"", L"C:\\"), E_INVALIDARG);
  EXPECT_EQ(c.Transfer(1, names, L"C:\\", L""), E_INVALIDARG);
  BSTR empty = ::SysAllocString(L"");
  EXPECT_EQ(c.ftp->ReceiveOneFile(empty, empty, empty, 0, 0), E_INVALIDARG);
  ::SysFreeString(empty);

  // Not logged in: the commands go nowhere.
  EXPECT_EQ(c.Folder(&IFtpClient2::SetWorkingDirectory, L"/"), Code(4));
  EXPECT_EQ(LastErrorText(), "Der Ftp-Server hat nicht geantwortet.");
  EXPECT_EQ(c.Method(L"RenameFile", {Var(std::wstring(L"a")), Var(std::wstring(L"b"))}), Code(151));
  EXPECT_EQ(Put(c.Site1(), L"Retries", Var(0L)), S_OK);
  c.sink.lines.clear();
  EXPECT_EQ(c.ftp->LoginHost(), Code(1));
  EXPECT_EQ(LastErrorText(), "Es ist allgemeiner Ftp-Fehler aufgetreten.");
  EXPECT_TRUE(c.sink.lines.empty());
  d->Release();
}

TEST_F(Portix, SessionEventsAndTheLogFile) {
  zktest::TempDir dir;
  CFtpServer server(dir.path());
  fs::create_directories(server.Root() / "ordner");
  zktest::WriteFile(server.Root() / "datei.txt", std::vector<unsigned char>(2000, 'd'));
  {
    CControl bad(server.Port());
    CControl::Site(bad.Site1(), server.Port(), false, L"anna", L"falsch");
    EXPECT_EQ(bad.ftp->LoginHost(), Code(102));
    EXPECT_EQ(LastErrorText(), "Der Verbindungsaufbau zum Ftp-Server ist fehlgeschlagen.");
    EXPECT_EQ(Get(bad.Site1(), L"Password").Text(), L"falsch");
  }
  CControl c(server.Port());
  const fs::path log = dir.path() / "sitzung.log";
  ASSERT_EQ(c.ftp->put_EnableLogFile(1), S_OK);
  BSTR name = ::SysAllocString(log.wstring().c_str());
  ASSERT_EQ(c.ftp->put_LogFile(name), S_OK);
  ::SysFreeString(name);
  ASSERT_EQ(c.ftp->LoginHost(), S_OK);
  LONG connected = 0;
  c.ftp->get_Connected(&connected);
  EXPECT_EQ(connected, 1);
  EXPECT_TRUE(c.sink.Has("reply 220: 220 Testserver bereit."));
  EXPECT_TRUE(c.sink.Has("log: PASS (hidden)"));
  EXPECT_TRUE(c.sink.Has("log: USER (hidden)"));
  EXPECT_FALSE(c.sink.Has("anna"));
  EXPECT_FALSE(c.sink.Has("geheim"));

  BSTR folder = nullptr;
  ASSERT_EQ(c.ftp->GetWorkingDirectory(&folder), S_OK);
  EXPECT_STREQ(folder, L"/");
  ::SysFreeString(folder);
  ASSERT_EQ(c.ftp->put_DataType(ftpDataType_Binary), S_OK);
  EXPECT_EQ(c.ListNames(), (std::vector<std::string>{"datei.txt", "ordner"}));
  FTP_DATATYPE type = ftpDataType_Binary;
  c.ftp->get_DataType(&type);
  EXPECT_EQ(type, ftpDataType_Ascii);

  // The listing's objects.
  Var result;
  ASSERT_EQ(c.ftp->List(nullptr, &result.v), S_OK);
  IDispatch* list = result.Dispatch();
  ASSERT_EQ(Get(list, L"Count").Long(), 2);
  for (long bad : {0L, 3L}) EXPECT_EQ(Invoke(list, L"Item", DISPATCH_PROPERTYGET, {Var(bad)}), E_INVALIDARG);
  for (long k = 1; k <= 2; ++k) {
    Var item;
    ASSERT_EQ(Invoke(list, L"Item", DISPATCH_PROPERTYGET, {Var(k)}, &item), S_OK);
    const bool isFolder = Get(item.Dispatch(), L"FileName").Text() == L"ordner";
    EXPECT_EQ(Get(item.Dispatch(), L"IsDirectory").Long(), isFolder ? 16 : 0);
    EXPECT_EQ(Get(item.Dispatch(), L"Size").Long() == 2000, !isFolder);
    EXPECT_GT(Get(item.Dispatch(), L"Date").v.date, 40000.0);
  }

  EXPECT_EQ(c.Method(L"CreateDirectory", {Var(std::wstring(L"neu"))}), S_OK);
  EXPECT_TRUE(fs::is_directory(server.Root() / "neu"));
  EXPECT_EQ(c.Folder(&IFtpClient2::CreateDirectory, L"neu"), Code(5));
  EXPECT_EQ(LastErrorText(), "Der Zugriff wurde verweigert.");
  EXPECT_EQ(c.Method(L"RenameFile", {Var(std::wstring(L"datei.txt")), Var(std::wstring(L"neu\\d.txt"))}), S_OK);
  EXPECT_TRUE(fs::exists(server.Root() / "neu" / "d.txt"));
  EXPECT_EQ(c.Method(L"RenameFile", {Var(std::wstring(L"datei.txt")), Var(std::wstring(L"x"))}), Code(152));
  EXPECT_EQ(c.Method(L"SetFileAttributes", {Var(std::wstring(L"neu/d.txt")), Var(0x7D000000L)}), S_OK);
  EXPECT_TRUE(c.sink.Has("log: SITE CHMOD 764 neu/d.txt"));
  EXPECT_EQ(c.Method(L"Quote", {Var(std::wstring(L"CWD neu"))}), S_OK);
  EXPECT_TRUE(c.sink.Has("folder changed"));
  EXPECT_EQ(c.Method(L"Quote", {Var(std::wstring(L"UNSINN"))}), S_OK);
  EXPECT_EQ(c.Method(L"SetWorkingDirectory", {Var(std::wstring(L"/fehlt"))}), Code(5));

  // ReceiveOneFile: into the caller's file, from the start.
  const fs::path one = dir.path() / "eins.txt";
  BSTR a = ::SysAllocString(L"/neu"), b = ::SysAllocString(L"d.txt"), l = ::SysAllocString(one.wstring().c_str());
  EXPECT_EQ(c.ftp->ReceiveOneFile(a, b, l, 0, 2000), S_OK);
  EXPECT_EQ(fs::file_size(one), 2000u);
  ::SysFreeString(a);
  ::SysFreeString(b);
  ::SysFreeString(l);

  EXPECT_EQ(c.ftp->Logout(), S_OK);
  c.ftp->get_Connected(&connected);
  EXPECT_EQ(connected, 0);
  const std::string text = Slurp(log);
  EXPECT_NE(text.find(std::string(68, '*') + "\r\n******* Ftp-Session "), std::string::npos);
  EXPECT_NE(text.find("PASS (hidden)\r\n"), std::string::npos);
  EXPECT_NE(text.find("257 \"/\" is the current directory.\r\n"), std::string::npos);
  EXPECT_EQ(text.find("geheim"), std::string::npos);
  EXPECT_EQ(text.find("anna"), std::string::npos);
}

TEST_F(Portix, RejectedConnectionsAndRetries) {
  zktest::TempDir dir;
  CFtpServer refusing(dir.path(), true);
  for (bool stop : {false, true}) {
    CControl c(refusing.Port());
    c.sink.stopAfterRejection = stop;
    EXPECT_EQ(Put(c.Site1(), L"Retries", Var(3L)), S_OK);
    EXPECT_EQ(c.ftp->LoginHost(), Code(104));
    EXPECT_EQ(LastErrorText(), "Der Verbindungsaufbau wurde abgelehnt.");
    EXPECT_EQ(c.sink.Count("reply 421"), stop ? 1 : 3);
    EXPECT_EQ(c.sink.Count("rejected"), stop ? 1 : 2);
    EXPECT_EQ(c.sink.Count("log: Warte 0 Sekunden bis zum n\xe4" "chsten Versuch..."), stop ? 0 : 2);
  }
}

// A tree on one side: files, a subfolder with a file, a dot-folder and a dot-file.
void MakeTree(const fs::path& root, const std::vector<unsigned char>& data) {
  fs::create_directories(root / "baum" / "unter");
  fs::create_directories(root / "baum" / ".versteckt");
  zktest::WriteFile(root / "baum" / "a.bin", data);
  zktest::WriteFile(root / "baum" / ".punkt", {'p'});
  zktest::WriteFile(root / "baum" / "unter" / "b.bin", std::vector<unsigned char>(data.rbegin(), data.rend()));
  zktest::WriteFile(root / "baum" / ".versteckt" / "c.bin", {'c'});
  zktest::WriteFile(root / "einzeln.bin", data);
}

TEST_F(Portix, FoldersSentReceivedAndDeletedInBothModes) {
  const auto data = zktest::RandomBytes(70000, 5);
  for (bool passive : {false, true}) {
    SCOPED_TRACE(passive ? "passive" : "active");
    zktest::TempDir dir;
    CFtpServer server(dir.path());
    fs::create_directories(dir.path() / "hier");
    fs::create_directories(server.Root() / "dort");
    MakeTree(dir.path() / "hier", data);
    CControl c(server.Port(), passive);
    ASSERT_EQ(c.Login(), S_OK);
    ASSERT_EQ(c.ftp->put_DataType(ftpDataType_Binary), S_OK);
    const std::wstring local = (dir.path() / "hier").wstring();
    LONG names = c.Names({{L"einzeln.bin", false}, {L"baum", false}});
    ASSERT_EQ(c.Transfer(1, names, local, L"/dort"), S_OK);
    EXPECT_EQ(zktest::ReadFile(server.Root() / "dort" / "einzeln.bin"), data);
    EXPECT_EQ(zktest::ReadFile(server.Root() / "dort" / "baum" / "a.bin"), data);
    EXPECT_EQ(zktest::ReadFile(server.Root() / "dort" / "baum" / "unter" / "b.bin"),
              std::vector<unsigned char>(data.rbegin(), data.rend()));
    EXPECT_TRUE(fs::exists(server.Root() / "dort" / "baum" / ".punkt"));
    EXPECT_FALSE(fs::exists(server.Root() / "dort" / "baum" / ".versteckt"));

    // Back, into another folder; a name the server does not have stops the transfer.
    fs::create_directories(dir.path() / "zurueck");
    const std::wstring back = (dir.path() / "zurueck").wstring();
    names = c.Names({{L"baum", true}, {L"einzeln.bin", false}});
    ASSERT_EQ(c.Transfer(0, names, L"/dort", back), S_OK);
    EXPECT_EQ(zktest::ReadFile(dir.path() / "zurueck" / "baum" / "unter" / "b.bin"),
              std::vector<unsigned char>(data.rbegin(), data.rend()));
    EXPECT_EQ(zktest::ReadFile(dir.path() / "zurueck" / "einzeln.bin"), data);
    names = c.Names({{L"einzeln.bin", false}, {L"fehlt.bin", false}});
    EXPECT_EQ(c.Transfer(0, names, L"/dort", back), Code(6));
    EXPECT_EQ(LastErrorText(), "Eine zum \xdc" "bertragen markierte Datei kann nicht gefunden werden.");

    // A move takes the server's files and folders away after they arrived.
    fs::create_directories(dir.path() / "bewegt");
    names = c.Names({{L"baum", true}});
    ASSERT_EQ(c.Transfer(0, names, L"/dort", (dir.path() / "bewegt").wstring(), 1), S_OK);
    EXPECT_TRUE(fs::exists(dir.path() / "bewegt" / "baum" / "a.bin"));
    EXPECT_FALSE(fs::exists(server.Root() / "dort" / "baum"));

    // Delete: files and folders of the listing, the folder itself last.
    ASSERT_EQ(c.Transfer(1, c.Names({{L"baum", true}}), local, L"/dort"), S_OK);
    names = c.Names({{L"baum", true}, {L"einzeln.bin", false}});
    ASSERT_EQ(c.Transfer(3, names, L"/dort"), S_OK);
    EXPECT_TRUE(fs::is_empty(server.Root() / "dort"));
    EXPECT_TRUE(c.sink.Has("log: RMD /dort/baum"));
  }
}

TEST_F(Portix, DataTypeByTheNamesEndingAndServerNamesKeptInTheirFolder) {
  zktest::TempDir dir;
  CFtpServer server(dir.path());
  fs::create_directories(dir.path() / "hier");
  fs::create_directories(dir.path() / "da");
  zktest::WriteFile(dir.path() / "hier" / "readme.TXT", {'r', '\n'});
  zktest::WriteFile(dir.path() / "hier" / "data.bin", {'d', '\n'});
  zktest::WriteFile(dir.path() / "hier" / ".txt", {'t', '\n'});
  CControl c(server.Port(), true);
  ASSERT_EQ(c.Login(), S_OK);
  ASSERT_EQ(c.ftp->put_DataType(ftpDataType_Binary), S_OK);
  ASSERT_EQ(c.ftp->put_EnableAutoDataType(1), S_OK);
  BSTR endings = ::SysAllocString(L".txt|.htm");
  ASSERT_EQ(c.ftp->put_AutoDataType(endings), S_OK);
  ::SysFreeString(endings);
  c.sink.lines.clear();
  ASSERT_EQ(c.Transfer(1, c.Names({{L"readme.TXT", false}, {L"data.bin", false}, {L".txt", false}}),
                       (dir.path() / "hier").wstring(), L"/"),
            S_OK);
  // The type sent last before each STOR.
  std::map<std::string, std::string> typeOf;
  std::string type;
  for (const std::string& line : c.sink.lines) {
    if (line.rfind("log: TYPE ", 0) == 0) type = line.substr(5);
    if (line.rfind("log: STOR ", 0) == 0) typeOf[line.substr(10)] = type;
  }
  EXPECT_EQ(typeOf["readme.txt"], "TYPE A");
  EXPECT_EQ(typeOf["data.bin"], "TYPE I");
  EXPECT_EQ(typeOf[".txt"], "TYPE I");

  // A name of the server's listing with a folder part in it is that entry's error on the way
  // down; the rest arrives, nothing lands outside the target.
  fs::create_directories(server.Root() / "baum");
  // Made on the Linux side, where a backslash is part of a name.
  // The command line carries no backslash: "//" becomes one there.
  ASSERT_EQ(RunPeer("/usr/bin/python3 -c 'import sys; open(sys.argv[1].replace(chr(47) * 2, chr(92)), chr(119)).write(chr(101))' "
                    "'root/baum/..//..//entkommen.txt'",
                    dir.path()),
            0);
  zktest::WriteFile(server.Root() / "baum" / "gut.txt", {'g'});
  EXPECT_EQ(c.Transfer(0, c.Names({{L"baum", true}}), L"/", (dir.path() / "da").wstring()), Code(132));
  EXPECT_EQ(LastErrorText(), "Eine zu empfangene Datei kann nicht erstellt werden.");
  EXPECT_TRUE(fs::exists(dir.path() / "da" / "baum" / "gut.txt"));
  EXPECT_EQ(zktest::FilesBelow(dir.path() / "da"), (std::vector<std::string>{"baum/gut.txt"}));
  EXPECT_FALSE(fs::exists(dir.path() / "entkommen.txt"));
  // Gone again on the Linux side: this side's folder removal does not get past such a name.
  EXPECT_EQ(RunPeer("rm -f root/baum/..?..?entkommen.txt", dir.path()), 0);

  // ReceiveOneFile shows its progress in the caller's bar.
  HWND bar = ::CreateWindowExA(0, "msctls_progress32", "", WS_POPUP, 0, 0, 100, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(bar, nullptr);
  BSTR a = ::SysAllocString(L"/baum"), b = ::SysAllocString(L"gut.txt"),
       l = ::SysAllocString((dir.path() / "eins.txt").wstring().c_str());
  EXPECT_EQ(c.ftp->ReceiveOneFile(a, b, l, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(bar)), 2), S_OK);
  EXPECT_EQ(::SendMessageA(bar, PBM_GETPOS, 0, 0), 50);
  ::SysFreeString(a);
  ::SysFreeString(b);
  ::SysFreeString(l);
  ::DestroyWindow(bar);
}

TEST_F(Portix, QuestionsAnsweredAsAPersonWould) {
  zktest::TempDir dir;
  CFtpServer server(dir.path());
  const auto data = zktest::RandomBytes(60000, 11);
  zktest::WriteFile(server.Root() / "a.txt", data);
  fs::create_directories(server.Root() / "sub");
  fs::create_directories(dir.path() / "lokal");
  CControl c(server.Port(), true);
  ASSERT_EQ(c.Login(), S_OK);
  c.ftp->put_DataType(ftpDataType_Binary);

  // The delete question for two names; "Nein" deletes nothing and is no error.
  c.ftp->put_UIDeleteDlg(1);
  std::string question;
  {
    zkui::Robot robot;
    robot.WaitFor(2201).Then([&](HWND w) {
      question = zkui::Robot::ItemText(w, 2201);
      return true;
    });
    robot.Click(IDNO).Start();
    EXPECT_EQ(c.Transfer(3, c.Names({{L"a.txt", false}, {L"sub", true}}), L"/"), S_OK);
    EXPECT_FALSE(robot.TimedOut()) << robot.Report();
  }
  EXPECT_EQ(question, "Sollen diese 2 Objekte wirklich gel\xf6scht werden?");
  EXPECT_TRUE(fs::exists(server.Root() / "a.txt"));
  {
    zkui::Robot robot;
    robot.WaitFor(2201).Then([&](HWND w) {
      question = zkui::Robot::ItemText(w, 2201);
      return true;
    });
    robot.Click(IDYES).Start();
    EXPECT_EQ(c.Transfer(3, c.Names({{L"sub", true}}), L"/"), S_OK);
    EXPECT_FALSE(robot.TimedOut()) << robot.Report();
  }
  EXPECT_EQ(question, "Soll der Ordner 'sub' wirklich gel\xf6scht und sein ganzer Inhalt vernichtet werden?");
  EXPECT_FALSE(fs::exists(server.Root() / "sub"));

  // A smaller local copy: the append question even without the replace question; "Ja"
  // resumes with REST at the local size.
  // Each listing leaves the connection in ASCII: a transfer takes the type it finds.
  const fs::path local = dir.path() / "lokal" / "a.txt";
  zktest::WriteFile(local, std::vector<unsigned char>(data.begin(), data.begin() + 1000));
  c.ftp->put_DataType(ftpDataType_Binary);
  {
    zkui::Robot robot;
    robot.WaitFor(2110).Then([&](HWND w) {
      question = zkui::Robot::ItemText(w, 2101);
      return true;
    });
    robot.Click(IDYES).Start();
    EXPECT_EQ(c.Transfer(0, c.Names({{L"a.txt", false}}), L"/", (dir.path() / "lokal").wstring()), S_OK);
    EXPECT_FALSE(robot.TimedOut()) << robot.Report();
  }
  EXPECT_EQ(question, "Dieser Ordner enth\xe4lt bereits eine Datei namens 'a.txt'.");
  EXPECT_TRUE(c.sink.Has("log: REST 1000"));
  EXPECT_EQ(zktest::ReadFile(local), data);

  // The replace question: "Nein" keeps the local file; "Abbrechen" ends the transfer, no error.
  c.ftp->put_UIReplaceDlg(1);
  zktest::WriteFile(local, std::vector<unsigned char>(70000, 'L'));
  for (int button : {IDNO, IDCANCEL}) {
    zkui::Robot robot;
    robot.WaitFor(2408).Click(button).Start();
    EXPECT_EQ(c.Transfer(0, c.Names({{L"a.txt", false}}), L"/", (dir.path() / "lokal").wstring()), S_OK);
    EXPECT_FALSE(robot.TimedOut()) << robot.Report();
    EXPECT_EQ(zktest::ReadFile(local), std::vector<unsigned char>(70000, 'L'));
  }

  // Sending: the replace question comes from the server's listing.
  zktest::WriteFile(dir.path() / "lokal" / "neu.bin", data);
  zktest::WriteFile(server.Root() / "neu.bin", {'x'});
  c.ftp->put_DataType(ftpDataType_Binary);
  {
    zkui::Robot robot;
    robot.WaitFor(2408).Click(IDYES).Start();
    EXPECT_EQ(c.Transfer(1, c.Names({{L"neu.bin", false}}), (dir.path() / "lokal").wstring(), L"/"), S_OK);
    EXPECT_FALSE(robot.TimedOut()) << robot.Report();
  }
  EXPECT_EQ(zktest::ReadFile(server.Root() / "neu.bin"), data);
}

TEST_F(Portix, CancelInTheProgressDialog) {
  zktest::TempDir dir;
  CFtpServer server(dir.path(), false, true);
  zktest::WriteFile(server.Root() / "gross.bin", zktest::RandomBytes(4 * 1024 * 1024, 2));
  fs::create_directories(dir.path() / "lokal");
  CControl c(server.Port(), true);
  ASSERT_EQ(c.Login(), S_OK);
  c.ftp->put_DataType(ftpDataType_Binary);
  c.ftp->put_UIProgressDlg(1);
  std::string title;
  bool gradient = false;
  zkui::Robot robot;
  robot.WaitFor(2304).Then([&](HWND w) {
    title = zkui::Robot::Text(w);
    gradient = ::GetPropA(::GetDlgItem(w, 2304), "TvoGradientData") != nullptr;
    return true;
  });
  robot.Click(IDCANCEL).Start();
  EXPECT_EQ(c.Transfer(0, c.Names({{L"gross.bin", false}}), L"/", (dir.path() / "lokal").wstring()), S_OK);
  EXPECT_FALSE(robot.TimedOut()) << robot.Report();
  EXPECT_EQ(title, "Empfangen...");
  EXPECT_TRUE(gradient);
  // Nothing under the target's name, nothing left beside it.
  EXPECT_TRUE(fs::is_empty(dir.path() / "lokal"));
}

TEST_F(Portix, RelayToTheSecondSite) {
  zktest::TempDir one, two;
  CFtpServer first(one.path()), second(two.path());
  const auto data = zktest::RandomBytes(90000, 4);
  fs::create_directories(first.Root() / "von" / "unter");
  zktest::WriteFile(first.Root() / "von" / "r.bin", data);
  zktest::WriteFile(first.Root() / "von" / "unter" / "s.bin", data);
  fs::create_directories(second.Root() / "nach");
  CControl c(first.Port(), true);
  CControl::Site(c.Site2(), second.Port(), false);
  ASSERT_EQ(c.Login(), S_OK);
  c.ftp->put_DataType(ftpDataType_Binary);
  ASSERT_EQ(c.Transfer(2, c.Names({{L"r.bin", false}, {L"unter", true}}), L"/von", L"/nach"), S_OK);
  EXPECT_EQ(zktest::ReadFile(second.Root() / "nach" / "r.bin"), data);
  EXPECT_EQ(zktest::ReadFile(second.Root() / "nach" / "unter" / "s.bin"), data);
  EXPECT_TRUE(c.sink.Has("log2: PASS (hidden)"));
  EXPECT_TRUE(c.sink.Has("reply2 226"));
  EXPECT_FALSE(c.sink.Has("geheim"));
}

// Links on the server: a delete removes the link and nothing it leads to; a receive walks a
// link once, never one that leads back up its own way; a move takes the link, not its target.
// Whether a link is a folder the server tells, not its name: "docs.d" is a folder, "LIESMICH" a
// file, also when named at the top.
TEST_F(Portix, LinksOnTheServer) {
  zktest::TempDir dir;
  // The links go from the Linux side at the end: this side's folder removal would walk through them.
  struct Unlinked {
    const fs::path& folder;
    ~Unlinked() { RunPeer("find root -type l -delete", folder); }
  } unlinked{dir.path()};
  CFtpServer server(dir.path());
  const auto data = zktest::RandomBytes(5000, 31), other = zktest::RandomBytes(3000, 32);
  fs::create_directories(server.Root() / "weg" / "innen");
  fs::create_directories(server.Root() / "wichtig");
  fs::create_directories(server.Root() / "baum");
  fs::create_directories(server.Root() / "anders");
  fs::create_directories(server.Root() / "zug");
  zktest::WriteFile(server.Root() / "weg" / "a.txt", data);
  zktest::WriteFile(server.Root() / "weg" / "innen" / "b.txt", data);
  zktest::WriteFile(server.Root() / "wichtig" / "daten.txt", other);
  zktest::WriteFile(server.Root() / "baum" / "x.txt", data);
  zktest::WriteFile(server.Root() / "anders" / "y.txt", other);
  zktest::WriteFile(server.Root() / "zug" / "z.txt", data);
  ASSERT_EQ(RunPeer("ln -s ../wichtig root/weg/verweis && ln -s ../../wichtig root/weg/innen/tiefer && "
                    "ln -s . root/baum/schleife && ln -s .. root/baum/oben && ln -s ../anders root/baum/nebenan && "
                    "ln -s /baum root/baum/absolut && ln -s ../anders root/zug/nebenan && "
                    "ln -s ../wichtig root/baum/docs.d && ln -s x.txt root/baum/LIESMICH && ln -s anders root/ablage.d",
                    dir.path()),
            0);
  for (bool passive : {false, true}) {
    SCOPED_TRACE(passive ? "passive" : "active");
    CControl c(server.Port(), passive);
    ASSERT_EQ(c.Login(), S_OK);
    c.ftp->put_DataType(ftpDataType_Binary);
    const fs::path local = dir.path() / (passive ? "passiv" : "aktiv");
    fs::create_directories(local);
    c.sink.lines.clear();
    ASSERT_EQ(c.Transfer(0, c.Names({{L"baum", true}, {L"ablage.d", false}}), L"/", local.wstring()), S_OK);
    EXPECT_EQ(zktest::FilesBelow(local), (std::vector<std::string>{"ablage.d/y.txt", "baum/LIESMICH", "baum/docs.d/daten.txt",
                                                                   "baum/nebenan/y.txt", "baum/x.txt"}));
    EXPECT_EQ(zktest::ReadFile(local / "baum" / "nebenan" / "y.txt"), other);
    EXPECT_EQ(zktest::ReadFile(local / "baum" / "LIESMICH"), data);
    EXPECT_EQ(zktest::ReadFile(local / "baum" / "docs.d" / "daten.txt"), other);
    // Each link the walk takes is asked about once (CWD) and then entered as a folder.
    EXPECT_LT(c.sink.Count("log: CWD"), 18);
  }
  {
    CControl c(server.Port(), true);
    ASSERT_EQ(c.Login(), S_OK);
    c.ftp->put_DataType(ftpDataType_Binary);
    const fs::path local = dir.path() / "bewegt";
    fs::create_directories(local);
    ASSERT_EQ(c.Transfer(0, c.Names({{L"zug", true}}), L"/", local.wstring(), 1), S_OK);
    EXPECT_EQ(zktest::FilesBelow(local), (std::vector<std::string>{"zug/nebenan/y.txt", "zug/z.txt"}));
    EXPECT_FALSE(fs::exists(fs::symlink_status(server.Root() / "zug")));
    ASSERT_EQ(c.Transfer(3, c.Names({{L"weg", true}}), L"/"), S_OK);
    EXPECT_FALSE(fs::exists(fs::symlink_status(server.Root() / "weg")));
    // A move whose link leads to an entry it cannot take: the link, the folder holding it and
    // all the link leads to stay; the rest is moved.
    fs::create_directories(server.Root() / "rest");
    fs::create_directories(server.Root() / "kaputt");
    zktest::WriteFile(server.Root() / "rest" / "r.txt", data);
    zktest::WriteFile(server.Root() / "kaputt" / "k.txt", other);
    // Made on the Linux side, where a backslash is part of a name ("a\\b.txt").
    const std::string backslashed = "/usr/bin/python3 -c 'import os, sys; p = os.path.join(sys.argv[1], sys.argv[2] + chr(92) + sys.argv[3]); ";
    ASSERT_EQ(RunPeer(backslashed + "open(p, chr(119)).write(chr(98))' root/kaputt a b.txt && ln -s ../kaputt root/rest/kaputt.d",
                      dir.path()),
              0);
    EXPECT_EQ(c.Transfer(0, c.Names({{L"rest", true}}), L"/", local.wstring(), 1), Code(132));
    EXPECT_EQ(zktest::FilesBelow(local / "rest"), (std::vector<std::string>{"kaputt.d/k.txt", "r.txt"}));
    EXPECT_FALSE(fs::exists(server.Root() / "rest" / "r.txt"));
    EXPECT_EQ(RunPeer("test -L root/rest/kaputt.d", dir.path()), 0);
    EXPECT_EQ(zktest::ReadFile(server.Root() / "kaputt" / "k.txt"), other);
    EXPECT_EQ(RunPeer(backslashed + "sys.exit(0 if os.path.exists(p) else 1)' root/kaputt a b.txt && rm -f root/kaputt/a?b.txt",
                      dir.path()),
              0);
  }
  EXPECT_EQ(zktest::ReadFile(server.Root() / "wichtig" / "daten.txt"), other);
  EXPECT_EQ(zktest::ReadFile(server.Root() / "anders" / "y.txt"), other);
  EXPECT_EQ(zktest::FilesBelow(server.Root() / "wichtig"), (std::vector<std::string>{"daten.txt"}));
  EXPECT_EQ(zktest::FilesBelow(server.Root() / "anders"), (std::vector<std::string>{"y.txt"}));
}

// A server whose folder lists a name too long for any path, a folder that holds itself for
// ever, device names and a file smaller here: an unattended receive never asks, takes what it
// can and reports the first entry it could not take.
TEST_F(Portix, HostileListingReceivedUnattended) {
  zktest::TempDir dir;
  const std::string head = "drwxr-xr-x   2 ftp      ftp          4096 Jan 01  2024 ";
  const std::string file = "-rw-r--r--   1 ftp      ftp             7 Jan 01  2024 ";
  const std::string listing = head + std::string(300, 't') + "\r\n" + file + "NUL.txt\r\n" + file + "CON\r\n" + file +
                              "COM1.log\r\n" + file + "gut.txt\r\n" + head + std::string(150, 'u') + "\r\n" + file +
                              "alt.txt\r\n" + file + "frage?.txt\r\n";
  zktest::WriteFile(dir.path() / "liste.txt", std::vector<unsigned char>(listing.begin(), listing.end()));
  CFtpScript script(dir.path(), "--listing liste.txt");
  const fs::path local = dir.path() / "lokal";
  fs::create_directories(local / "ordner");
  const std::vector<unsigned char> inhalt = {'i', 'n', 'h', 'a', 'l', 't', '\n'};
  zktest::WriteFile(local / "ordner" / "alt.txt", {'a', 'l', 't'});
  CControl c(script.Port(), true);
  ASSERT_EQ(c.ftp->LoginHost(), S_OK);
  EXPECT_EQ(c.Transfer(0, c.Names({{L"ordner", true}}), L"/", local.wstring()), Code(5));
  EXPECT_EQ(LastErrorText(), "Der Zugriff wurde verweigert.");
  const std::vector<std::string> files = zktest::FilesBelow(local);
  EXPECT_TRUE(std::find(files.begin(), files.end(), "ordner/gut.txt") != files.end());
  EXPECT_TRUE(std::find(files.begin(), files.end(), "ordner/alt.txt") != files.end());
  for (const std::string& f : files) {
    const std::string name = fs::path(f).filename().string();
    EXPECT_TRUE(name == "gut.txt" || name == "alt.txt") << f;
    EXPECT_EQ(zktest::ReadFile(local / f), inhalt) << f;
  }
  // The long folder is walked until its path would pass the limit, never again after that.
  EXPECT_LT(script.Count("CWD"), 12) << script.Record();
  EXPECT_EQ(script.Count("RETR NUL.txt") + script.Count("RETR CON") + script.Count("RETR COM1.log") +
                script.Count("RETR frage"),
            0);
}

// Names with a folder part or a drive in them: each is that entry's error, never fetched, never
// deleted, never a path outside the target; the other entries are done, the folder that keeps
// such an entry stays.
TEST_F(Portix, NamesHoldingPathsAreTheirEntrysError) {
  zktest::TempDir dir;
  const std::string file = "-rw-r--r--   1 ftp      ftp             7 Jan 01  2024 ";
  const std::string listing = file + "..\\..\\weg.txt\r\n" + file + "a/b.txt\r\n" + file + "C:boot.txt\r\n" +
                              "drwxr-xr-x   2 ftp      ftp          4096 Jan 01  2024 ../hoch\r\n" + file + "gut.txt\r\n";
  zktest::WriteFile(dir.path() / "liste.txt", std::vector<unsigned char>(listing.begin(), listing.end()));
  CFtpScript script(dir.path(), "--listing liste.txt");
  const fs::path local = dir.path() / "lokal" / "ziel";
  fs::create_directories(local);
  CControl c(script.Port(), true);
  ASSERT_EQ(c.ftp->LoginHost(), S_OK);
  EXPECT_EQ(c.Transfer(0, c.Names({{L"ordner", true}}), L"/", local.wstring()), Code(132));
  EXPECT_EQ(LastErrorText(), "Eine zu empfangene Datei kann nicht erstellt werden.");
  EXPECT_EQ(zktest::FilesBelow(dir.path() / "lokal"), std::vector<std::string>{"ziel/ordner/gut.txt"});
  EXPECT_EQ(zktest::ReadFile(local / "ordner" / "gut.txt"), (std::vector<unsigned char>{'i', 'n', 'h', 'a', 'l', 't', '\n'}));
  // Deleted: only the plain name goes; the folder that keeps the others is not removed.
  EXPECT_EQ(c.Transfer(3, c.Names({{L"ordner", true}}), L"/"), Code(5));
  EXPECT_EQ(LastErrorText(), "Der Zugriff wurde verweigert.");
  const std::string record = script.Record();
  EXPECT_EQ(script.Count("RETR"), 1) << record;
  EXPECT_EQ(script.Count("RETR gut.txt"), 1) << record;
  EXPECT_EQ(script.Count("DELE"), 1) << record;
  EXPECT_EQ(script.Count("DELE gut.txt"), 1) << record;
  EXPECT_EQ(script.Count("RMD"), 0) << record;
  EXPECT_EQ(script.Count("CWD ../hoch") + script.Count("CWD /ordner/../hoch") + script.Count("CWD /hoch"), 0) << record;
  EXPECT_EQ(record.find("weg.txt"), std::string::npos) << record;
  EXPECT_EQ(record.find("boot"), std::string::npos) << record;
}

// The keep-alive exchange (a listing of "123") goes out while the control waits between calls,
// without events or log lines, and never while a transfer runs; the test shortens its interval.
TEST_F(Portix, KeepAliveWhileIdleOnly) {
  struct Interval {
    Interval() { ::SetEnvironmentVariableA("ZK_FTP_KEEPALIVE_MS", "100"); }
    ~Interval() { ::SetEnvironmentVariableA("ZK_FTP_KEEPALIVE_MS", nullptr); }
  } interval;
  zktest::TempDir dir;
  const std::string listing = "-rw-r--r--   1 ftp      ftp             7 Jan 01  2024 langsam.bin\r\n";
  zktest::WriteFile(dir.path() / "liste.txt", std::vector<unsigned char>(listing.begin(), listing.end()));
  CFtpScript script(dir.path(), "--listing liste.txt --trickle-data");
  const fs::path local = dir.path() / "lokal";
  fs::create_directories(local);
  CControl c(script.Port(), true);
  // Messages dispatched, as a program waiting for input does, until the server has read n of them.
  const auto idleUntil = [&](int n) {
    const DWORD start = ::GetTickCount();
    while (script.Count("LIST 123") < n && ::GetTickCount() - start < 30000) {
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
      MSG msg;
      while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);
    }
    return script.Count("LIST 123");
  };
  ASSERT_EQ(c.ftp->LoginHost(), S_OK);
  EXPECT_GE(idleUntil(2), 2) << script.Record();
  // The transfer takes many intervals (a byte every 0.2 s); the caller dispatches messages meanwhile.
  const int before = script.Count("LIST 123");
  c.ftp->put_DataType(ftpDataType_Binary);
  EXPECT_EQ(c.Transfer(0, c.Names({{L"ordner", true}}), L"/", local.wstring()), S_OK);
  EXPECT_EQ(script.Count("LIST 123"), before) << script.Record();
  EXPECT_EQ(zktest::ReadFile(local / "ordner" / "langsam.bin"), (std::vector<unsigned char>{'i', 'n', 'h', 'a', 'l', 't', '\n'}));
  // Idle again after it.
  EXPECT_GT(idleUntil(before + 1), before) << script.Record();
  EXPECT_FALSE(c.sink.Has("LIST 123"));
}

// The simplest use: a login and a download, no question for the working folder between.
TEST_F(Portix, LoginThenDownload) {
  zktest::TempDir dir;
  CFtpServer server(dir.path());
  const auto data = zktest::RandomBytes(10000, 33);
  zktest::WriteFile(server.Root() / "a.bin", data);
  fs::create_directories(dir.path() / "lokal");
  for (bool passive : {false, true}) {
    CControl c(server.Port(), passive);
    ASSERT_EQ(c.ftp->LoginHost(), S_OK);
    c.ftp->put_DataType(ftpDataType_Binary);
    ASSERT_EQ(c.Transfer(0, c.Names({{L"a.bin", false}}), L"/", (dir.path() / "lokal").wstring()), S_OK);
    EXPECT_EQ(zktest::ReadFile(dir.path() / "lokal" / "a.bin"), data);
    fs::remove(dir.path() / "lokal" / "a.bin");
  }
}

// A question whose dialog cannot be made answers "Abbrechen": the local file stays.
TEST_F(Portix, AQuestionThatCannotBeShownCancels) {
  zktest::TempDir dir;
  CFtpServer server(dir.path());
  zktest::WriteFile(server.Root() / "a.txt", std::vector<unsigned char>(500, 's'));
  fs::create_directories(dir.path() / "lokal");
  const fs::path local = dir.path() / "lokal" / "a.txt";
  zktest::WriteFile(local, std::vector<unsigned char>(900, 'L'));
  CControl c(server.Port(), true);
  ASSERT_EQ(c.Login(), S_OK);
  c.ftp->put_UIReplaceDlg(1);
  // No such window: the question has no owner to be shown over.
  c.ftp->put_UIParentWnd(0x7ffe);
  c.sink.lines.clear();
  EXPECT_EQ(c.Transfer(0, c.Names({{L"a.txt", false}}), L"/", (dir.path() / "lokal").wstring()), S_OK);
  EXPECT_EQ(zktest::ReadFile(local), std::vector<unsigned char>(900, 'L'));
  EXPECT_FALSE(c.sink.Has("log: RETR"));
}

// A real FTP daemon: a login followed by a download, a tree sent, received, renamed and deleted,
// a refused upload that leaves the server's file, links, and a relay to pyftpdlib; in both
// data connection modes.
TEST_F(Portix, AgainstProftpd) {
  const auto data = zktest::RandomBytes(80000, 41), other = zktest::RandomBytes(2000, 42);
  for (bool passive : {false, true}) {
    SCOPED_TRACE(passive ? "passive" : "active");
    zktest::TempDir dir;
    fs::create_directories(dir.path() / "root" / "fest");
    fs::create_directories(dir.path() / "root" / "pub" / "weg");
    fs::create_directories(dir.path() / "root" / "pub" / "wichtig");
    fs::create_directories(dir.path() / "root" / "pub" / "ring");
    const std::vector<unsigned char> old = {'a', 'l', 't'};
    zktest::WriteFile(dir.path() / "root" / "fest" / "keep.txt", old);
    zktest::WriteFile(dir.path() / "root" / "pub" / "start.bin", data);
    zktest::WriteFile(dir.path() / "root" / "pub" / "weg" / "a.txt", data);
    zktest::WriteFile(dir.path() / "root" / "pub" / "wichtig" / "daten.txt", other);
    zktest::WriteFile(dir.path() / "root" / "pub" / "ring" / "r.txt", other);
    ASSERT_EQ(RunPeer("ln -s ../wichtig root/pub/weg/verweis && ln -s . root/pub/ring/schleife && "
                      "ln -s ../wichtig root/pub/ring/docs.d",
                      dir.path()),
              0);
    CProftpd server(dir.path());
    const fs::path pub = server.Root() / "pub";
    CControl c(server.Port(), passive);
    CControl::Site(c.Site1(), server.Port(), passive);
    ASSERT_EQ(c.ftp->LoginHost(), S_OK);
    c.ftp->put_DataType(ftpDataType_Binary);
    fs::create_directories(dir.path() / "erst");
    ASSERT_EQ(c.Transfer(0, c.Names({{L"start.bin", false}}), L"/pub", (dir.path() / "erst").wstring()), S_OK);
    EXPECT_EQ(zktest::ReadFile(dir.path() / "erst" / "start.bin"), data);

    fs::create_directories(dir.path() / "hier");
    MakeTree(dir.path() / "hier", data);
    ASSERT_EQ(c.Transfer(1, c.Names({{L"einzeln.bin", false}, {L"baum", true}}), (dir.path() / "hier").wstring(), L"/pub"),
              S_OK);
    EXPECT_EQ(zktest::ReadFile(pub / "baum" / "unter" / "b.bin"), std::vector<unsigned char>(data.rbegin(), data.rend()));
    EXPECT_FALSE(fs::exists(pub / "baum" / ".versteckt"));
    fs::create_directories(dir.path() / "zurueck");
    ASSERT_EQ(c.Transfer(0, c.Names({{L"baum", true}, {L"einzeln.bin", false}, {L"ring", true}}), L"/pub",
                         (dir.path() / "zurueck").wstring()),
              S_OK);
    EXPECT_EQ(zktest::FilesBelow(dir.path() / "zurueck"),
              (std::vector<std::string>{"baum/.punkt", "baum/a.bin", "baum/unter/b.bin", "einzeln.bin", "ring/docs.d/daten.txt",
                                        "ring/r.txt"}));
    EXPECT_EQ(zktest::ReadFile(dir.path() / "zurueck" / "baum" / "unter" / "b.bin"),
              std::vector<unsigned char>(data.rbegin(), data.rend()));
    EXPECT_EQ(c.Method(L"RenameFile", {Var(std::wstring(L"/pub/einzeln.bin")), Var(std::wstring(L"/pub/neu.bin"))}), S_OK);
    EXPECT_EQ(zktest::ReadFile(pub / "neu.bin"), data);

    // A folder the user may not write: the store is refused, the file stays.
    c.sink.lines.clear();
    zktest::WriteFile(dir.path() / "hier" / "keep.txt", data);
    EXPECT_NE(c.Transfer(1, c.Names({{L"keep.txt", false}}), (dir.path() / "hier").wstring(), L"/fest"), S_OK);
    EXPECT_EQ(zktest::ReadFile(server.Root() / "fest" / "keep.txt"), old);
    EXPECT_FALSE(c.sink.Has("log: DELE"));

    // Relayed to pyftpdlib, the link loop walked once.
    zktest::TempDir two;
    CFtpServer second(two.path());
    CControl::Site(c.Site2(), second.Port(), !passive);
    ASSERT_EQ(c.Transfer(2, c.Names({{L"neu.bin", false}, {L"ring", true}}), L"/pub", L"/"), S_OK);
    EXPECT_EQ(zktest::ReadFile(second.Root() / "neu.bin"), data);
    EXPECT_EQ(zktest::FilesBelow(second.Root()), (std::vector<std::string>{"neu.bin", "ring/docs.d/daten.txt", "ring/r.txt"}));

    // Deleted: the tree, and a folder with a link out of it; what the link leads to stays.
    ASSERT_EQ(c.Transfer(3, c.Names({{L"baum", true}, {L"neu.bin", false}, {L"weg", true}}), L"/pub"), S_OK);
    for (const char* gone : {"baum", "neu.bin", "weg"}) EXPECT_FALSE(fs::exists(pub / gone)) << gone;
    EXPECT_EQ(zktest::ReadFile(pub / "start.bin"), data);
    EXPECT_EQ(zktest::ReadFile(pub / "ring" / "r.txt"), other);
    EXPECT_EQ(zktest::ReadFile(pub / "wichtig" / "daten.txt"), other);
  }
}

TEST_F(Portix, SatelliteOfTheSameVersionReplacesTheTexts) {
  const struct {
    const char* satellite;
    const char* text;
  } rows[] = {
      {nullptr, "Es ist allgemeiner Ftp-Fehler aufgetreten."},
      {"Portix20.loc", "A general FTP error has occurred."},
      {"Portix20-other-build.loc", "Es ist allgemeiner Ftp-Fehler aufgetreten."},
  };
  for (const auto& r : rows) {
    zktest::TempDir dir;
    fs::copy_file(Server(), dir.path() / "Portix20.dll");
    if (r.satellite) fs::copy_file(zktest::EnginesDir() / "satellites" / r.satellite, dir.path() / "Portix20.loc");
    HMODULE dll = ::LoadLibraryW((dir.path() / "Portix20.dll").wstring().c_str());
    ASSERT_NE(dll, nullptr);
    auto getClass = reinterpret_cast<HRESULT(WINAPI*)(REFCLSID, REFIID, void**)>(
        reinterpret_cast<void*>(::GetProcAddress(dll, "DllGetClassObject")));
    IClassFactory* factory = nullptr;
    ASSERT_EQ(getClass(CLSID_FtpClient2, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    IFtpClient2* control = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IFtpClient2, reinterpret_cast<void**>(&control)), S_OK);
    factory->Release();
    IDispatch* site = nullptr;
    ASSERT_EQ(control->get_FtpSiteInfo(&site), S_OK);
    IFtpSiteInfo2* info = nullptr;
    site->QueryInterface(IID_IFtpSiteInfo2, reinterpret_cast<void**>(&info));
    info->put_Retries(0);
    info->Release();
    site->Release();
    EXPECT_EQ(control->LoginHost(), Code(1));
    EXPECT_EQ(LastErrorText(), r.text) << (r.satellite ? r.satellite : "none");
    control->Release();
    ::FreeLibrary(dll);
  }
}

}  // namespace
