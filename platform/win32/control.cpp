// Drive table and fault injection on Windows.
#include <array>
#include <atomic>
#include <cctype>
#include <mutex>
#include <string>

#include "internal.h"
#include "platform/control.h"
#include "platform/win_types.h"

namespace platform {
namespace {

std::mutex driveMutex;
std::array<std::string, 26> drives;

int DriveIndex(char letter) {
  const int c = std::toupper(static_cast<unsigned char>(letter));
  return (c >= 'A' && c <= 'Z') ? c - 'A' : -1;
}

struct Armed {
  std::atomic<int> nth{0};
  std::atomic<int> seen{0};
};
constexpr int kFaultKinds = static_cast<int>(Fault::ShortWrite) + 1;
std::array<Armed, kFaultKinds> faults;

}  // namespace

void SetDrive(char letter, const std::string& hostFolder) {
  const int i = DriveIndex(letter);
  if (i < 0) return;
  std::string folder = hostFolder;
  while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  std::lock_guard<std::mutex> lock(driveMutex);
  drives[i] = folder;
}

void ClearDrives() {
  std::lock_guard<std::mutex> lock(driveMutex);
  for (auto& d : drives) d.clear();
}

bool ToHostPath(const char* winPath, std::string& hostPath) {
  if (winPath == nullptr) {
    win::SetLastError(win::ERROR_INVALID_PARAMETER);
    return false;
  }
  hostPath = detail::MappedPath(winPath).c_str();
  return true;
}

void ArmFault(Fault kind, int nth) {
  auto& a = faults[static_cast<int>(kind)];
  a.seen = 0;
  a.nth = nth;
}

void ClearFaults() {
  for (auto& a : faults) {
    a.nth = 0;
    a.seen = 0;
  }
}

namespace detail {

MappedPath::MappedPath(const char* winPath) {
  if (winPath == nullptr) {
    null_ = true;
    return;
  }
  text_ = winPath;
  if (text_.size() < 2 || text_[1] != ':') return;
  const int i = DriveIndex(text_[0]);
  if (i < 0) return;
  std::string folder;
  {
    std::lock_guard<std::mutex> lock(driveMutex);
    folder = drives[i];
  }
  if (folder.empty()) return;
  std::string rest = text_.substr(2);
  if (!rest.empty() && rest[0] != '\\' && rest[0] != '/') rest.insert(rest.begin(), '\\');
  if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/') && !rest.empty())
    rest.erase(rest.begin());
  text_ = folder + rest;
}

bool TakeFault(Fault kind) {
  auto& a = faults[static_cast<int>(kind)];
  const int nth = a.nth.load();
  if (nth <= 0) return false;
  return ++a.seen == nth;
}

}  // namespace detail
}  // namespace platform
