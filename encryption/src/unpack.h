// The RAR 2.0-format decoder of entry data and hidden payloads: the RAR engine's unpacker on a
// zeroed 1 MB window, fed by the deciphering reader, writing through the unpacked writer.
#pragma once
#include <cstdint>

#include "packed_io.h"
#include "rar_unpack.h"

namespace custra {

enum class UnpackOutcome {
  kOk,
  kDamaged,  // the stream is invalid or ends early: the data CRC cannot match
  kStopped,  // a status was set (write error, cancel) or the input failed
};

// Decodes `size` bytes; io's reading side is set up (packed size, kind, key).
UnpackOutcome UnpackStream(rar::RarUnpacker& unpacker, PackedIo& io, std::uint32_t size);

}  // namespace custra
