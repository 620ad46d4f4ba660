// Target name patterns: "?" takes the source's character at the same place.
#include "kvx_fileop_core.h"

#include <cstring>
#include <string>

namespace {

constexpr std::size_t kPart = 259;

// The last part of a path (behind the last backslash, slash or colon).
std::string NameOf(LPCSTR path) {
  std::string s = path ? path : "";
  const std::size_t cut = s.find_last_of("\\/:");
  return cut == std::string::npos ? s : s.substr(cut + 1);
}

// A file name as name and extension with its dot ("." when it has none).
void SplitName(const std::string& file, std::string& name, std::string& extension) {
  const std::size_t dot = file.rfind('.');
  if (dot == std::string::npos) {
    name = file;
    extension = ".";
  } else {
    name = file.substr(0, dot);
    extension = file.substr(dot);
  }
}

std::string Finish(std::string part) {
  if (part.size() > kPart) part.resize(kPart);
  if (part.size() < kPart) part += '|';
  return part;
}

std::string FillQuestion(std::string part) {
  if (part.size() < kPart) part.append(kPart - part.size(), '?');
  return part;
}

// The pattern with its "?" taken from the source, cut before the first "?" left.
std::string Apply(std::string pattern, const std::string& source) {
  if (!pattern.empty() && pattern.back() == '|') pattern.pop_back();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '?') continue;
    if (i >= source.size()) {
      pattern.resize(i);
      break;
    }
    pattern[i] = source[i];
  }
  return pattern;
}

bool Agrees(const std::string& pattern, const std::string& text) {
  if (text.size() >= pattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (pattern[i] != '?' && pattern[i] != text[i]) return false;
  const char next = pattern[text.size()];
  return next == '|' || next == '?';
}

}  // namespace

void KvxSplitTargetPattern(LPCSTR pattern, CString& namePattern, CString& extensionPattern) {
  const std::string p = pattern ? pattern : "";
  const std::size_t star = p.find('*');
  const std::size_t dot = p.rfind('.');
  std::string name;
  std::string extension;
  if (star != std::string::npos) {
    name = FillQuestion(p.substr(0, star));
    if (dot != std::string::npos && star < dot) {
      const std::string after = p.substr(dot + 1);
      const std::size_t further = after.find('*');
      extension = "." + (further == std::string::npos ? after : FillQuestion(after.substr(0, further)));
    } else {
      // A star behind the last dot: the dot belongs to the name part.
      const std::size_t nameDot = name.rfind('.');
      if (nameDot != std::string::npos) {
        extension = FillQuestion(name.substr(nameDot));
        name.resize(nameDot);
      }
    }
  } else if (dot != std::string::npos) {
    name = p.substr(0, dot);
    extension = p.substr(dot);
  } else {
    name = p;
  }
  if (extension.size() <= 1) extension = FillQuestion(".");
  namePattern = Finish(name).c_str();
  extensionPattern = Finish(extension).c_str();
}

BOOL KvxMatchTargetPattern(LPCSTR namePattern, LPCSTR extensionPattern, LPCSTR path) {
  std::string name;
  std::string extension;
  SplitName(NameOf(path), name, extension);
  return Agrees(extensionPattern ? extensionPattern : "", extension) &&
         Agrees(namePattern ? namePattern : "", name);
}

CString KvxApplyTargetPattern(LPCSTR namePattern, LPCSTR extensionPattern, LPCSTR sourceName) {
  std::string name;
  std::string extension;
  SplitName(NameOf(sourceName), name, extension);
  std::string target = Apply(namePattern ? namePattern : "", name) +
                       Apply(extensionPattern ? extensionPattern : "", extension);
  // A name cannot end with a dot: a source without an extension keeps none.
  if (target.size() > 1 && target.back() == '.') target.pop_back();
  return CString(target.c_str());
}

CString KvxTargetNameFor(LPCSTR pattern, LPCSTR sourceName) {
  if (!pattern || !*pattern || std::strcmp(pattern, "*.*") == 0) return CString(NameOf(sourceName).c_str());
  CString name;
  CString extension;
  KvxSplitTargetPattern(pattern, name, extension);
  return KvxApplyTargetPattern(name, extension, sourceName);
}

DWORD KvxRemainingTimeValue(DWORD seconds, BOOL* minutes) {
  if (seconds < 60) {
    if (minutes) *minutes = FALSE;
    return seconds <= 5 ? 5 : (seconds + 4) / 5 * 5;
  }
  if (minutes) *minutes = TRUE;
  return seconds / 60 + (seconds % 30 == 0 ? 0 : 1);
}

DWORD KvxEstimateRemainingSeconds(ULONGLONG total, ULONGLONG handled, DWORD elapsedMs) {
  if (handled == 0 || handled >= total) return 0;
  const long double estimate = static_cast<long double>(total) * elapsedMs / static_cast<long double>(handled);
  const long double left = (estimate - elapsedMs) / 1000;
  return left <= 0 ? 0 : left >= 4294967295.0L ? 0xFFFFFFFFu : static_cast<DWORD>(left);
}
