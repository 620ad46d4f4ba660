// CRC-32 (reflected 0xEDB88320) on the register as it is: callers start and end it. No data
// leave the register unchanged.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zkcrc {

std::uint32_t Update(std::uint32_t crc, const void* data, std::size_t length);

}  // namespace zkcrc
