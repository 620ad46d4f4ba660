// Text helpers of the FTP control: line ends, tokens and dotted addresses. Window-free.
#pragma once
#include <cstddef>

// Removes a trailing line end: when the next-to-last character is CR or LF the text ends
// there, else a last CR or LF is removed.
void StripLineEnd(char* text);
// Token `index` (from 0) of the runs of characters not in `delimiters`, copied when it fits
// size - 1 characters: 0; else (no such token, or too long) 1.
int GetToken(const char* text, const char* delimiters, int index, char* out, std::size_t size);
// Four decimal numbers 0-255 separated by dots, nothing else.
bool IsDottedAddress(const char* text);
// The address and port of a PASV answer's text: from its "(" on, the four address numbers
// and the two port numbers separated by any of "(", ")" and ","; port = first * 256 +
// second. 0; 163 no "("; 164 no dotted address; 165 a port outside 1-65535.
int ParsePassiveReply(const char* text, char* address, std::size_t size, int& port);
