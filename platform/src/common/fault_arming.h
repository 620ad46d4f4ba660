// The text form of armed faults, read by both sides of the layer: "kind:nth[:value]", several
// separated by ','.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/control.h"

namespace platform::detail {

struct FaultArming {
  Fault kind;
  int nth;
  std::uint32_t value;
};

inline bool ParseFaultArming(const std::string& text, std::vector<FaultArming>& out) {
  static const struct {
    const char* name;
    Fault kind;
  } kKinds[] = {{"open", Fault::Open},   {"read", Fault::Read},     {"write", Fault::Write},
                {"short", Fault::ShortWrite}, {"rename", Fault::Rename}, {"delete", Fault::Delete}};
  out.clear();
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(at, end - at);
    at = end + 1;
    if (item.empty()) continue;
    std::size_t colon = item.find(':');
    if (colon == std::string::npos) return false;
    const std::string name = item.substr(0, colon);
    FaultArming fault{Fault::Open, 0, 0};
    bool known = false;
    for (const auto& k : kKinds)
      if (name == k.name) {
        fault.kind = k.kind;
        known = true;
      }
    if (!known) return false;
    const char* p = item.c_str() + colon + 1;
    char* stop = nullptr;
    long nth = std::strtol(p, &stop, 10);
    if (stop == p || nth < 1 || nth > 0x7FFFFFFF) return false;
    fault.nth = static_cast<int>(nth);
    if (*stop == ':') {
      p = stop + 1;
      unsigned long v = std::strtoul(p, &stop, 10);
      if (stop == p || v > 0xFFFFFFFFul) return false;
      fault.value = static_cast<std::uint32_t>(v);
    }
    if (*stop != '\0') return false;
    out.push_back(fault);
  }
  return true;
}

}  // namespace platform::detail
