// A module with one export and state of its own.
#include "platform/win_crt.h"
#include "platform/win_types.h"

ZK_EXPORT int ProbeNext() { return win::rand(); }
ZK_EXPORT void ProbeSeed(unsigned seed) { win::srand(seed); }
