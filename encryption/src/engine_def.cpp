// The engine definition of the frame that Custra carries: family B, the option word starting at
// 0x0008, the password callback stored as in family A.
#include "frame/frame.h"

namespace {

void* StoreCryptKeyProc(void* user, SetCryptKeyProc fn) {
  frame::State().callbacks.cryptKeyUser = user;
  frame::State().callbacks.cryptKey = fn;
  return user;
}

}  // namespace

// Constant-initialized: the frame reads it while the library loads.
const frame::EngineDef frame::kEngine = {
    .name = "Custra",
    .family = frame::Family::B,
    .initialOptions = 0x0008,
    .overrides = {.SetSetCryptKeyProc = StoreCryptKeyProc},
};

