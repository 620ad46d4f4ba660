// Hiding files in BMP, WAV and PCX carriers.
#include "custra_core.h"

namespace custra {

void HideInCarrier(const char*, const char*, const char*) { frame::SetStatus(kStatusBadVersion); }
void UnhideFromCarrier(const char*, const char*, const char*) { frame::SetStatus(kStatusBadVersion); }

}  // namespace custra
