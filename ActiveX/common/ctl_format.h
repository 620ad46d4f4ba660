// Texts from resource formats with inserts. The formats come from the control's resources or
// its satellite, so they are never handed to a printf or FormatMessage with outside data:
// each place holder takes the next (or the numbered) insert as text. Window-free.
#pragma once
#include <initializer_list>
#include <string>

// printf-style place holders (%s, %d, %u, %lu, %ld, ...) take the inserts in order; "%%" is
// a per cent sign; a place holder without an insert becomes empty.
std::string CtlFormatPrintf(const std::string& format, std::initializer_list<std::string> inserts);
// Message-style place holders %1 to %9, each optionally followed by a "!...!" format that is
// passed over (the insert is already text); "%%" is a per cent sign, "%n" a line break.
std::string CtlFormatMessage(const std::string& format, std::initializer_list<std::string> inserts);
