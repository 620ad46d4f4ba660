// The texts and the arithmetic of the FTP control's progress dialog. Window-free.
#pragma once
#include <cstdint>
#include <string>

// "1023 Bytes/s", "1.00 KB/s", "20 KB/s", "1 MB/s".
std::string FtpRateText(std::uint32_t bytesPerSecond);
// The remaining time and the bytes so far: "59 s     (1 KB)", "1 h 0 min     (1.50 MB)".
std::string FtpTimeLeftText(std::int32_t seconds, std::uint32_t bytes);
// Seconds left of a file of `size` bytes of which `done` took `elapsed` milliseconds.
std::int32_t FtpSecondsLeft(std::uint32_t size, std::uint32_t elapsed, std::uint32_t done);
// Bytes per second of a transfer: `bytes` in `milliseconds`.
std::uint32_t FtpRate(std::uint32_t bytes, std::uint32_t milliseconds);
// Whether a name takes ASCII: it is longer than one of the "|"-separated endings and ends
// with it, case ignored.
bool FtpMatchesAsciiEnding(const char* name, const char* endings);
