// Shared by the Windows sources of the layer: drive-table paths and armed faults.
#pragma once
#include <string>

#include "platform/control.h"

namespace platform::detail {

// A path text after the drive table: "Q:\x" with Q mapped to "D:\t" becomes "D:\t\x".
// Anything else passes unchanged; a null text stays null.
class MappedPath {
 public:
  explicit MappedPath(const char* winPath);
  const char* c_str() const { return null_ ? nullptr : text_.c_str(); }

 private:
  std::string text_;
  bool null_ = false;
};

// True when this call of the kind is the armed one (the counter moves on each call).
bool TakeFault(Fault kind);

}  // namespace platform::detail
