// FTP listing lines from a server: every style's reader on every line of the input.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ftp_listing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  // One server a style for the whole input: the VMS reader carries names over to the next line.
  CFtpServerType servers[FTP_SERVER_VMS + 2] = {{2026, 6}, {2026, 6}, {2026, 6}, {2026, 6}, {2026, 6}};
  for (int type = FTP_SERVER_UNDETECTED; type <= FTP_SERVER_VMS; ++type) servers[type + 1].SetType(type);
  std::size_t start = 0;
  for (std::size_t i = 0; i <= size; ++i) {
    if (i < size && text[i] != '\n') continue;
    for (CFtpServerType& server : servers) {
      FtpParsedLine record;
      if (ParseListLine(server, record, text + start, i - start) && std::memchr(record.name, 0, sizeof record.name) == nullptr)
        __builtin_trap();
    }
    start = i + 1;
  }
  CFtpServerType server(2026, 6);
  char path[64] = {};
  std::memcpy(path, data, size < sizeof path - 1 ? size : sizeof path - 1);
  server.DetectServerType(path);
  return 0;
}
