#include "converter_table.h"

#include <algorithm>
#include <cctype>

namespace vwtext {

namespace {
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}
}  // namespace

std::string Unquoted(const std::string& path) {
  std::string p = path;
  if (!p.empty() && p.front() == '"') p.erase(0, 1);
  if (!p.empty() && p.back() == '"') p.pop_back();
  return p;
}

std::string ExtensionList(const std::string& extensions) {
  std::string list = extensions;
  std::replace(list.begin(), list.end(), ' ', ';');
  return list;
}

std::string WordPadConverterExtensions(const std::string& fileName) {
  const std::string name = Lower(fileName);
  if (name == "write32.wpc") return "wri";
  if (name == "mswd6_32.wpc") return "doc";
  return std::string();
}

std::string WordPadFolder(const std::string& programPath) {
  std::string p = Unquoted(programPath);
  const auto slash = p.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

}  // namespace vwtext
