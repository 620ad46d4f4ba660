// The text converters' table entries from what the registry and WordPad's folder say.
#pragma once
#include <string>

namespace vwtext {

// A registry "Path" without enclosing quotes.
std::string Unquoted(const std::string& path);
// A registry "Extensions" text as a ";"-separated list: every blank becomes ";".
std::string ExtensionList(const std::string& extensions);
// The extension list of a converter beside WordPad ("write32.wpc": "wri", "mswd6_32.wpc":
// "doc", compared without regard to case); empty for any other file.
std::string WordPadConverterExtensions(const std::string& fileName);
// The folder of WordPad's program path from App Paths (quotes and the file name removed).
std::string WordPadFolder(const std::string& programPath);

}  // namespace vwtext
