// A text converter for the tests: it takes files that begin with "STANDIN" (and empty ones)
// and hands their lines over as RTF paragraphs, in portions of at most 1000 bytes through the
// buffer it is given. A file beginning with "STANDIN-FAIL" ends with an error after the first
// portion.
#include <windows.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string TextOf(HANDLE block) {
  const char* p = static_cast<const char*>(::GlobalLock(block));
  std::string s = p ? p : "";
  ::GlobalUnlock(block);
  return s;
}

std::string ReadAll(const std::string& oemPath) {
  std::string ansi(oemPath.size() + 1, '\0');
  ::OemToCharA(oemPath.c_str(), ansi.data());
  std::ifstream in(ansi.c_str(), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

LONG g_initCalls = 0;

}  // namespace

using WriteCallback = LONG(WINAPI*)(LONG count, LONG percent);

extern "C" {

__declspec(dllexport) LONG WINAPI InitConverter32(HANDLE, char* module) {
  ++g_initCalls;
  return module && *module ? 1 : 0;
}

__declspec(dllexport) LONG WINAPI IsFormatCorrect32(HANDLE file, HANDLE) {
  const std::string text = ReadAll(TextOf(file));
  return text.empty() || text.rfind("STANDIN", 0) == 0 ? 1 : 0;
}

__declspec(dllexport) LONG WINAPI ForeignToRtf32(HANDLE file, void*, HANDLE buffer, HANDLE, HANDLE, WriteCallback write) {
  const std::string text = ReadAll(TextOf(file));
  const bool fail = text.rfind("STANDIN-FAIL", 0) == 0;
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ";
  std::istringstream lines(text.substr(text.find('\n') == std::string::npos ? text.size() : text.find('\n') + 1));
  std::string line;
  while (std::getline(lines, line)) rtf += line + "\\par\r\n";
  rtf += "}";
  size_t done = 0;
  while (done < rtf.size()) {
    const size_t n = std::min<size_t>(1000, rtf.size() - done);
    char* p = static_cast<char*>(::GlobalLock(buffer));
    std::memcpy(p, rtf.data() + done, n);
    ::GlobalUnlock(buffer);
    done += n;
    if (write(static_cast<LONG>(n), static_cast<LONG>(done * 100 / rtf.size())) != 0) return -8;
    if (fail) return -3;
  }
  return 0;
}

__declspec(dllexport) LONG WINAPI RtfToForeign32(HANDLE, void*, HANDLE, HANDLE, WriteCallback) { return -1; }

}  // extern "C"
