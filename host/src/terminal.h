// The few terminal services of the host program: is a stream a terminal, line input with and
// without echo.
#pragma once
#include <string>

namespace host {

enum class Stream { In, Out, Err };

bool IsTerminal(Stream s);
// Width of the terminal on stderr in columns, 80 when unknown.
int TerminalColumns();
// Shows the prompt on stderr and reads one line from stdin (without the line end). False at the
// end of input.
bool ReadLine(const std::string& prompt, std::string& line);
// The same with echo switched off while the line is typed (when stdin is a terminal).
bool ReadSecret(const std::string& prompt, std::string& line);

}  // namespace host
