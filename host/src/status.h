// Meanings of the engines' ArchiveStatus codes.
#pragma once
#include <cstdint>
#include <string>

namespace host {

// The meaning of a status code; "unknown status" for a code outside the table.
const char* StatusMeaning(std::uint16_t status);
// "status 9970: not a RAR archive, or damaged".
std::string StatusText(std::uint16_t status);
// Codes by which an engine says that its archive type cannot do the operation.
bool IsUnsupportedStatus(std::uint16_t status);

}  // namespace host
