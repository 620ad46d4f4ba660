// Helpers of the controls' tests under Wine: registration with the system's regsvr32, calls
// by name through IDispatch, the error object of the last call, CRC-32 of files, and peer
// tools of the Linux side (Wine starts Unix programs; their exit code comes back in a file).
#pragma once
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "zk_test.h"

namespace ctltest {

namespace fs = std::filesystem;

inline int RunAndWait(const std::string& commandLine) {
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::string line = commandLine;
  if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  ::WaitForSingleObject(pi.hProcess, 120000);
  DWORD code = 1;
  ::GetExitCodeProcess(pi.hProcess, &code);
  ::CloseHandle(pi.hProcess);
  ::CloseHandle(pi.hThread);
  return static_cast<int>(code);
}

// Runs a Windows program with its output and errors going into a file; answers its exit code
// (a program still running after waitMs is ended).
inline int RunInto(const std::string& commandLine, const fs::path& log, DWORD waitMs = 120000) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE out = ::CreateFileW(log.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return -1;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = out;
  si.hStdError = out;
  PROCESS_INFORMATION pi = {};
  std::string line = commandLine;
  const BOOL started = ::CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  ::CloseHandle(out);
  if (!started) return -1;
  DWORD code = 1;
  if (::WaitForSingleObject(pi.hProcess, waitMs) != WAIT_OBJECT_0) ::TerminateProcess(pi.hProcess, 1);
  ::GetExitCodeProcess(pi.hProcess, &code);
  ::CloseHandle(pi.hProcess);
  ::CloseHandle(pi.hThread);
  return static_cast<int>(code);
}

// A script run by the system's script host (Wine's cscript): the script from the tests' source
// folder (a path of the Linux side), its output in the log. Answers the script's exit code.
inline int RunScript(const std::string& unixScript, const std::string& arguments, const fs::path& log) {
  std::string script = "Z:" + unixScript;
  std::replace(script.begin(), script.end(), '/', '\\');
  return RunInto("cscript.exe //nologo \"" + script + "\" " + arguments, log, 300000);
}

inline bool Register(const fs::path& server, bool on = true) {
  return RunAndWait(std::string("regsvr32.exe /s ") + (on ? "" : "/u ") + "\"" + server.string() + "\"") == 0;
}

// COM on the test's thread.
class ComApartment : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(::CoInitialize(nullptr))); }
  void TearDown() override { ::CoUninitialize(); }
};

// A VARIANT that clears itself.
struct Var {
  VARIANT v;
  Var() { ::VariantInit(&v); }
  explicit Var(long n) : Var() { v.vt = VT_I4, v.lVal = n; }
  explicit Var(const std::wstring& s) : Var() { v.vt = VT_BSTR, v.bstrVal = ::SysAllocString(s.c_str()); }
  explicit Var(IDispatch* d) : Var() {
    v.vt = VT_DISPATCH, v.pdispVal = d;
    if (d) d->AddRef();
  }
  ~Var() { ::VariantClear(&v); }
  Var(const Var& other) : Var() { ::VariantCopy(&v, const_cast<VARIANT*>(&other.v)); }
  Var& operator=(const Var&) = delete;
  long Long() const {
    VARIANT c;
    ::VariantInit(&c);
    long n = 0;
    if (SUCCEEDED(::VariantChangeType(&c, const_cast<VARIANT*>(&v), 0, VT_I4))) n = c.lVal;
    ::VariantClear(&c);
    return n;
  }
  std::wstring Text() const { return v.vt == VT_BSTR && v.bstrVal ? std::wstring(v.bstrVal) : std::wstring(); }
  IDispatch* Dispatch() const { return v.vt == VT_DISPATCH ? v.pdispVal : nullptr; }
};

// A call by name: the arguments in their natural order. Answers the method's HRESULT (the
// error object's scode when the call raised one).
inline HRESULT Invoke(IDispatch* object, LPCWSTR name, WORD flags, std::initializer_list<Var> args, Var* result = nullptr) {
  DISPID id = 0;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  std::vector<VARIANT> reversed;
  for (auto it = std::rbegin(args); it != std::rend(args); ++it) reversed.push_back(it->v);
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params = {reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  if (flags & DISPATCH_PROPERTYPUT) params.rgdispidNamedArgs = &named, params.cNamedArgs = 1;
  EXCEPINFO info = {};
  Var out;
  hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &out.v, &info, nullptr);
  if (hr == DISP_E_EXCEPTION) hr = info.scode;
  ::SysFreeString(info.bstrSource);
  ::SysFreeString(info.bstrDescription);
  ::SysFreeString(info.bstrHelpFile);
  if (result) ::VariantCopy(&result->v, &out.v);
  return hr;
}
inline Var Get(IDispatch* object, LPCWSTR name) {
  Var r;
  EXPECT_EQ(Invoke(object, name, DISPATCH_PROPERTYGET, {}, &r), S_OK) << "get " << fs::path(name).string();
  return r;
}
inline HRESULT Put(IDispatch* object, LPCWSTR name, const Var& value) {
  return Invoke(object, name, DISPATCH_PROPERTYPUT, {value});
}
inline HRESULT Call(IDispatch* object, LPCWSTR name, std::initializer_list<Var> args, Var* result = nullptr) {
  return Invoke(object, name, DISPATCH_METHOD, args, result);
}

// The description of the error object of the thread's last failing call.
inline std::string LastErrorText() {
  IErrorInfo* error = nullptr;
  if (::GetErrorInfo(0, &error) != S_OK || !error) return std::string();
  BSTR text = nullptr;
  error->GetDescription(&text);
  error->Release();
  std::string out;
  if (text) {
    char buffer[2048] = {};
    ::WideCharToMultiByte(1252, 0, text, -1, buffer, sizeof buffer - 1, nullptr, nullptr);
    out = buffer;
  }
  ::SysFreeString(text);
  return out;
}

inline std::wstring Wide(const std::string& ansi) {
  wchar_t buffer[1024] = {};
  ::MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, buffer, 1023);
  return buffer;
}

inline std::uint32_t Crc32(const std::vector<unsigned char>& data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : data) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

inline std::uint32_t FileCrc(const fs::path& p) { return Crc32(zktest::ReadFile(p)); }

inline std::string Slurp(const fs::path& p) {
  const auto bytes = zktest::ReadFile(p);
  return std::string(bytes.begin(), bytes.end());
}

// The Linux side's name of a Windows path (Wine's own conversion).
inline std::string UnixPath(const fs::path& windowsPath) {
  using Convert = char*(CDECL*)(LPCWSTR);
  static auto convert = reinterpret_cast<Convert>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (!convert) return std::string();
  char* unix = convert(fs::absolute(windowsPath).wstring().c_str());
  if (!unix) return std::string();
  std::string out = unix;
  ::HeapFree(::GetProcessHeap(), 0, unix);
  return out;
}

// Runs a command of the Linux side's shell in a folder and answers its exit code (-1 when it
// did not run). The command must not hold double quotes; paths go in single quotes.
inline int RunPeer(const std::string& command, const fs::path& folder, std::string* output = nullptr) {
  const std::string unixFolder = UnixPath(folder);
  if (unixFolder.empty()) return -1;
  const fs::path done = folder / "peer.rc";
  const fs::path log = folder / "peer.log";
  std::error_code ec;
  fs::remove(done, ec);
  const std::string line = "/bin/sh -c \"PATH=/usr/bin:/bin; cd '" + unixFolder + "' && { " + command +
                           "; } >peer.log 2>&1; echo $? >peer.rc.tmp && mv peer.rc.tmp peer.rc\"";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::string copy = line;
  if (!::CreateProcessA(nullptr, copy.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  // Wine starts a program of the Linux side without handing back handles: the process handle
  // stays 0 and the thread handle is left undefined. Closing that value would close one of the
  // caller's handles (such as the thread's message queue, whose GetMessage then never wakes).
  if (pi.hProcess) {
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
  }
  // The exit code comes back in a file; Wine's handle of a Unix process does not carry it.
  for (int i = 0; i < 1200 && !fs::exists(done); ++i) ::Sleep(50);
  if (output) *output = Slurp(log);
  if (!fs::exists(done)) return -1;
  return std::atoi(Slurp(done).c_str());
}

}  // namespace ctltest
