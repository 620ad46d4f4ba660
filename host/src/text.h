// Texts between the terminal (UTF-8) and the engines (ANSI code page), and field formatting.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

// UTF-8 → ANSI; false when a character has no ANSI form.
bool ToAnsi(const std::string& utf8, std::string& ansi);
// ANSI → UTF-8 (length -1: up to the terminating zero).
std::string FromAnsi(const char* ansi, std::ptrdiff_t length = -1);

// A text from an archive made safe for the terminal, as "ls -b" shows names: control characters
// (C0, DEL and C1) and the backslash as escapes (\n, \033, \\ ...). keepLines leaves line
// breaks and tabs as they are (comments).
std::string Escaped(const std::string& utf8, bool keepLines = false);

// "YYYY-MM-DD HH:MM:SS" from a DOS stamp (date in the high, time in the low 16 bits); a stamp
// without a month or day is "before 1980" (date 0) or "no valid date", of the same width.
std::string FormatDosStamp(std::uint32_t stamp);
// Five letters D R H S A, '.' for a clear bit.
std::string FormatAttributes(std::uint32_t attributes);

}  // namespace host
