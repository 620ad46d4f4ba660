#include "ctl_format.h"

#include <cstring>
#include <vector>

std::string CtlFormatPrintf(const std::string& format, std::initializer_list<std::string> inserts) {
  const std::vector<std::string> args(inserts);
  std::size_t next = 0;
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    if (format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // Flags, width, precision and length, then the conversion letter.
    std::size_t j = i + 1;
    while (j < format.size() && std::strchr("-+ #0123456789.lhI", format[j])) ++j;
    if (j >= format.size() || !std::strchr("sdiuxXcfeEgG", format[j])) {
      out += format[i];
      continue;
    }
    if (next < args.size()) out += args[next];
    ++next;
    i = j;
  }
  return out;
}

std::string CtlFormatMessage(const std::string& format, std::initializer_list<std::string> inserts) {
  const std::vector<std::string> args(inserts);
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    const char c = format[i + 1];
    if (c >= '1' && c <= '9') {
      const std::size_t n = static_cast<std::size_t>(c - '1');
      if (n < args.size()) out += args[n];
      i += 1;
      if (i + 1 < format.size() && format[i + 1] == '!') {
        const std::size_t end = format.find('!', i + 2);
        if (end != std::string::npos) i = end;
      }
    } else if (c == 'n') {
      out += "\r\n";
      ++i;
    } else if (c == '%') {
      out += '%';
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}
