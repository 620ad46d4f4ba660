// A server's answer to PASV: the address and port the data connection would go to.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "ftp_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size < 99 ? size : 99);
  char address[40];
  int port = -1;
  const int r = ParsePassiveReply(text.c_str(), address, sizeof address, port);
  if (r == 0 && (!IsDottedAddress(address) || port < 1 || port > 65535)) __builtin_trap();
  if (r != 0 && (port != 0 || address[0] != '\0')) __builtin_trap();
  return 0;
}
