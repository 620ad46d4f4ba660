// Shared by the Windows sources of the layer: drive-table paths and armed faults.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/control.h"
#include "platform/win_types.h"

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

// A path that the system reports, in drive-table form: below a mapped folder it is given
// under that folder's letter ("D:\t\x" with Q mapped to "D:\t" becomes "Q:\x").
std::string UnmapPath(const std::string& hostPath);

// Copies text into a caller's buffer the Windows way: its length when it fits, else the
// size needed (with the terminator) and nothing copied.
unsigned CopyOut(const std::string& text, unsigned size, char* buffer);

// True when this call of the kind is the armed one; the armed error is then set (for a short
// write, value receives the armed byte count). Settings are shared by all modules.
bool TakeFault(Fault kind, std::uint32_t* value = nullptr);

// An open search: the whole listing, in the order NTFS keeps names, handed out one by one.
struct FindList {
  std::vector<win::WIN32_FIND_DATAA> entries;
  std::size_t next = 0;
};
using FindTable = std::map<void*, FindList>;
// Runs fn on the process's table of open searches (keyed by the system's search handle),
// under the layer's lock; fn must not call back into the layer.
void WithFinds(const std::function<void(FindTable&)>& fn);

// Keeps the loader's message for LastLoadError.
void SetLoadError(const std::string& message);

}  // namespace platform::detail
