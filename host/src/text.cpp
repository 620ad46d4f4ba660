#include "text.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/win_codepage.h"

namespace host {

bool ToAnsi(const std::string& utf8, std::string& ansi) {
  ansi.clear();
  if (utf8.empty()) return true;
  int n = static_cast<int>(utf8.size());
  int wide = win::MultiByteToWideChar(win::CP_UTF8, 0, utf8.data(), n, nullptr, 0);
  if (wide <= 0) return false;
  std::vector<win::WCHAR> w(static_cast<std::size_t>(wide));
  if (win::MultiByteToWideChar(win::CP_UTF8, 0, utf8.data(), n, w.data(), wide) != wide)
    return false;
  int bytes = win::WideCharToMultiByte(win::CP_ACP, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return false;
  ansi.resize(static_cast<std::size_t>(bytes));
  win::BOOL usedDefault = win::FALSE;
  if (win::WideCharToMultiByte(win::CP_ACP, 0, w.data(), wide, ansi.data(), bytes, nullptr,
                               &usedDefault) != bytes)
    return false;
  return usedDefault == win::FALSE;
}

std::string FromAnsi(const char* ansi, std::ptrdiff_t length) {
  if (!ansi) return {};
  int n = static_cast<int>(length < 0 ? std::strlen(ansi) : static_cast<std::size_t>(length));
  if (n == 0) return {};
  int wide = win::MultiByteToWideChar(win::CP_ACP, 0, ansi, n, nullptr, 0);
  if (wide <= 0) return std::string(ansi, static_cast<std::size_t>(n));
  std::vector<win::WCHAR> w(static_cast<std::size_t>(wide));
  win::MultiByteToWideChar(win::CP_ACP, 0, ansi, n, w.data(), wide);
  int bytes = win::WideCharToMultiByte(win::CP_UTF8, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string(ansi, static_cast<std::size_t>(n));
  std::string out(static_cast<std::size_t>(bytes), '\0');
  win::WideCharToMultiByte(win::CP_UTF8, 0, w.data(), wide, out.data(), bytes, nullptr, nullptr);
  return out;
}

std::string Escaped(const std::string& utf8, bool keepLines) {
  std::string out;
  auto octal = [&](unsigned char c) {
    char buf[5];
    std::snprintf(buf, sizeof buf, "\\%03o", c);
    out += buf;
  };
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (keepLines && (c == '\n' || c == '\t')) {
      out += static_cast<char>(c);
      continue;
    }
    const char* named = nullptr;
    switch (c) {
      case '\a': named = "\\a"; break;
      case '\b': named = "\\b"; break;
      case '\t': named = "\\t"; break;
      case '\n': named = "\\n"; break;
      case '\v': named = "\\v"; break;
      case '\f': named = "\\f"; break;
      case '\r': named = "\\r"; break;
      case '\\': named = "\\\\"; break;
      default: break;
    }
    if (named) {
      out += named;
    } else if (c < 0x20 || c == 0x7F) {
      octal(c);
    } else if (c == 0xC2 && i + 1 < utf8.size() &&
               static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      // U+0080 to U+009F: the C1 controls.
      octal(c);
      octal(static_cast<unsigned char>(utf8[++i]));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string FormatDosStamp(std::uint32_t stamp) {
  unsigned date = stamp >> 16, time = stamp & 0xFFFFu;
  unsigned month = (date >> 5) & 0x0Fu, day = date & 0x1Fu;
  // No month or day: the stamp holds no date (0 stands for a time before 1980). Same width.
  if (month == 0 || month > 12 || day == 0) return date == 0 ? "before 1980        " : "no valid date      ";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (date >> 9),
                (date >> 5) & 0x0Fu, date & 0x1Fu, time >> 11, (time >> 5) & 0x3Fu,
                (time & 0x1Fu) * 2);
  return buf;
}

std::string FormatAttributes(std::uint32_t a) {
  std::string s = ".....";
  if (a & 0x10) s[0] = 'D';
  if (a & 0x01) s[1] = 'R';
  if (a & 0x02) s[2] = 'H';
  if (a & 0x04) s[3] = 'S';
  if (a & 0x20) s[4] = 'A';
  return s;
}

}  // namespace host
