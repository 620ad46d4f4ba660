// The COM server side of the framework through the system's COM: the test object registered
// by regsvr32, created by its ProgID, called through IDispatch by name and through its
// vtable, and firing an event into a sink; unregistered afterwards.
#include <gtest/gtest.h>

#include <string>

#include "framework/fw_com.h"
#include "fwcomtest.h"
#include "zk_test.h"

namespace {

int RunAndWait(const std::string& commandLine) {
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::string line = commandLine;
  if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  ::WaitForSingleObject(pi.hProcess, 60000);
  DWORD code = 1;
  ::GetExitCodeProcess(pi.hProcess, &code);
  ::CloseHandle(pi.hProcess);
  ::CloseHandle(pi.hThread);
  return static_cast<int>(code);
}

std::string Server() { return (zktest::EnginesDir() / "fwcomtest.dll").string(); }

// A sink of the test object's events: an IDispatch that records what it is told.
class CSink : public IDispatch {
 public:
  std::wstring last;
  int calls = 0;
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID__IFwTestEvents) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
  STDMETHODIMP GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    if (id != 1 || !params || params->cArgs != 1 || params->rgvarg[0].vt != VT_BSTR) return DISP_E_MEMBERNOTFOUND;
    last = params->rgvarg[0].bstrVal;
    ++calls;
    return S_OK;
  }
  ULONG refs = 1;
};

class ComServer : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(::CoInitialize(nullptr))); }
  void TearDown() override { ::CoUninitialize(); }
};

TEST_F(ComServer, RegisteredCreatedCalledAndFiring) {
  ASSERT_EQ(RunAndWait("regsvr32.exe /s \"" + Server() + "\""), 0);
  CLSID clsid;
  ASSERT_EQ(::CLSIDFromProgID(L"Tarvoni.FrameworkTest.1", &clsid), S_OK);
  EXPECT_TRUE(::IsEqualCLSID(clsid, CLSID_FwTestObject));
  CLSID viaCurrent;
  EXPECT_EQ(::CLSIDFromProgID(L"Tarvoni.FrameworkTest", &viaCurrent), S_OK);

  IFwTestObject* object = nullptr;
  ASSERT_EQ(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IFwTestObject,
                               reinterpret_cast<void**>(&object)), S_OK);
  // Through the vtable.
  LONG sum = 0;
  EXPECT_EQ(object->Add(2, 40, &sum), S_OK);
  EXPECT_EQ(sum, 42);
  BSTR name = ::SysAllocString(L"Gr\u00fc\u00dfe");
  EXPECT_EQ(object->put_Name(name), S_OK);
  ::SysFreeString(name);

  // Through IDispatch, by name, from the type library.
  IDispatch* dispatch = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
  LPOLESTR addName = const_cast<LPOLESTR>(L"Add");
  DISPID addId = 0;
  ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, &addName, 1, LOCALE_USER_DEFAULT, &addId), S_OK);
  EXPECT_EQ(addId, 1);
  VARIANT args[2];
  ::VariantInit(&args[0]);
  ::VariantInit(&args[1]);
  args[0].vt = VT_I4, args[0].lVal = 5;    // the last argument first
  args[1].vt = VT_I4, args[1].lVal = 100;
  DISPPARAMS params = {args, nullptr, 2, 0};
  VARIANT result;
  ::VariantInit(&result);
  ASSERT_EQ(dispatch->Invoke(addId, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal, 105);
  LPOLESTR nameName = const_cast<LPOLESTR>(L"Name");
  DISPID nameId = 0;
  ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, &nameName, 1, LOCALE_USER_DEFAULT, &nameId), S_OK);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VARIANT text;
  ::VariantInit(&text);
  ASSERT_EQ(dispatch->Invoke(nameId, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &text, nullptr, nullptr), S_OK);
  ASSERT_EQ(text.vt, VT_BSTR);
  EXPECT_EQ(std::wstring(text.bstrVal), L"Gr\u00fc\u00dfe");
  ::VariantClear(&text);
  LPOLESTR unknownName = const_cast<LPOLESTR>(L"GibtEsNicht");
  DISPID unknownId = 0;
  EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, &unknownName, 1, LOCALE_USER_DEFAULT, &unknownId), DISP_E_UNKNOWNNAME);

  // An event into a sink through the connection point.
  IConnectionPointContainer* container = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
  IConnectionPoint* point = nullptr;
  ASSERT_EQ(container->FindConnectionPoint(DIID__IFwTestEvents, &point), S_OK);
  IConnectionPoint* none2 = nullptr;
  EXPECT_EQ(container->FindConnectionPoint(IID_IFwTestObject, &none2), CONNECT_E_NOCONNECTION);
  CSink sink;
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
  BSTR announcement = ::SysAllocString(L"Ordner ge\u00e4ndert");
  LONG sinks = 0;
  EXPECT_EQ(object->Announce(announcement, &sinks), S_OK);
  EXPECT_EQ(sinks, 1);
  EXPECT_EQ(sink.calls, 1);
  EXPECT_EQ(sink.last, L"Ordner ge\u00e4ndert");
  EXPECT_EQ(point->Unadvise(cookie), S_OK);
  EXPECT_EQ(point->Unadvise(cookie), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(object->Announce(announcement, &sinks), S_OK);
  EXPECT_EQ(sinks, 0);
  EXPECT_EQ(sink.calls, 1);
  ::SysFreeString(announcement);
  EXPECT_EQ(sink.refs, 1u);  // the connection let go of it

  // A failure with its text in the caller's error object.
  ISupportErrorInfo* support = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IFwTestObject), S_OK);
  support->Release();
  BSTR why = ::SysAllocString(L"Abbruch durch Anwender.");
  EXPECT_EQ(object->Refuse(why), static_cast<HRESULT>(0x80040000 + 1001));
  ::SysFreeString(why);
  IErrorInfo* error = nullptr;
  ASSERT_EQ(::GetErrorInfo(0, &error), S_OK);
  ASSERT_NE(error, nullptr);
  BSTR description = nullptr;
  error->GetDescription(&description);
  EXPECT_EQ(std::wstring(description ? description : L""), L"Abbruch durch Anwender.");
  ::SysFreeString(description);
  error->Release();

  point->Release();
  container->Release();
  dispatch->Release();
  EXPECT_EQ(object->Release(), 0u);

  // Unregistered: the ProgID is gone.
  ::CoFreeUnusedLibraries();
  ASSERT_EQ(RunAndWait("regsvr32.exe /s /u \"" + Server() + "\""), 0);
  CLSID gone;
  EXPECT_NE(::CLSIDFromProgID(L"Tarvoni.FrameworkTest.1", &gone), S_OK);
}

TEST(RegistrationScripts, DamagedScriptsAreRefused) {
  EXPECT_EQ(FwRunRegistrationText(nullptr, "+ HKXX\\Foo = bar", TRUE), E_INVALIDARG);
  EXPECT_EQ(FwRunRegistrationText(nullptr, "* HKCU\\Foo = bar", TRUE), E_INVALIDARG);
  EXPECT_EQ(FwRunRegistrationText(nullptr, "+ HKCU\\Software\\ZkTest\\Script", TRUE), E_INVALIDARG);
  const char* script =
      "; a comment\n"
      "- HKCU\\Software\\ZkTest\\Script\n"
      "+ HKCU\\Software\\ZkTest\\Script\\Key = Wert\n"
      "+ HKCU\\Software\\ZkTest\\Script\\Key : Name = Benannt\n"
      "+ HKCU\\Software\\ZkTest\\Script\\Marker =\n";
  ASSERT_EQ(FwRunRegistrationText(nullptr, script, TRUE), S_OK);
  char value[64] = {};
  LONG size = sizeof value;
  EXPECT_EQ(::RegQueryValueA(HKEY_CURRENT_USER, "Software\\ZkTest\\Script\\Key", value, &size), ERROR_SUCCESS);
  EXPECT_STREQ(value, "Wert");
  // A key without a value: it exists, its default value is not set.
  HKEY marker = nullptr;
  ASSERT_EQ(::RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\ZkTest\\Script\\Marker", 0, KEY_READ, &marker), ERROR_SUCCESS);
  EXPECT_EQ(::RegQueryValueExA(marker, nullptr, nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  ::RegCloseKey(marker);
  ASSERT_EQ(FwRunRegistrationText(nullptr, script, FALSE), S_OK);
  HKEY key = nullptr;
  EXPECT_NE(::RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\ZkTest\\Script", 0, KEY_READ, &key), ERROR_SUCCESS);
}

}  // namespace
