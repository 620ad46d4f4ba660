#include "ftp_progress.h"

#include <cstdio>
#include <cstring>

#include "ctl_base.h"

std::string FtpRateText(std::uint32_t r) {
  char text[64];
  if (r < 1024) std::snprintf(text, sizeof text, "%lu Bytes/s", static_cast<unsigned long>(r));
  else if (r < 20480) std::snprintf(text, sizeof text, "%.2f KB/s", r / 1024.0);
  else if (r < 0x100000) std::snprintf(text, sizeof text, "%lu KB/s", static_cast<unsigned long>(r >> 10));
  else std::snprintf(text, sizeof text, "%lu MB/s", static_cast<unsigned long>(r >> 20));
  return text;
}

std::string FtpTimeLeftText(std::int32_t s, std::uint32_t b) {
  char time[64], line[128];
  const unsigned long u = static_cast<std::uint32_t>(s);
  if (s >= 0 && s <= 59) std::snprintf(time, sizeof time, "%lu s", u);
  else if (u >= 3600) std::snprintf(time, sizeof time, "%lu h %lu min", u / 3600, (u % 3600) / 60);
  else std::snprintf(time, sizeof time, "%lu min %lu s", u / 60, u % 60);
  if (b >= 0x100000) std::snprintf(line, sizeof line, "%s     (%.2f MB)", time, b / 1048576.0);
  else std::snprintf(line, sizeof line, "%s     (%.0f KB)", time, b / 1024.0);
  return line;
}

std::int32_t FtpSecondsLeft(std::uint32_t size, std::uint32_t elapsed, std::uint32_t done) {
  const int total = CtlMulDiv(static_cast<int>(size), static_cast<int>(elapsed), static_cast<int>(done));
  return (total - static_cast<std::int32_t>(elapsed)) / 1000;
}

std::uint32_t FtpRate(std::uint32_t bytes, std::uint32_t milliseconds) {
  return static_cast<std::uint32_t>(CtlMulDiv(static_cast<int>(bytes), 1000, static_cast<int>(milliseconds)));
}

bool FtpMatchesAsciiEnding(const char* name, const char* endings) {
  if (!name || !endings) return false;
  const std::size_t n = std::strlen(name);
  const char* p = endings;
  for (;;) {
    const char* bar = std::strchr(p, '|');
    const std::size_t length = bar ? static_cast<std::size_t>(bar - p) : std::strlen(p);
    if (length > 0 && n > length) {
      bool same = true;
      for (std::size_t k = 0; k < length && same; ++k) {
        char a = name[n - length + k], b = p[k];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        same = a == b;
      }
      if (same) return true;
    }
    if (!bar) return false;
    p = bar + 1;
  }
}
