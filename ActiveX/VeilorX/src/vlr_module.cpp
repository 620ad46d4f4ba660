// VeilorX as an in-process server: module start-up with its satellite, the class factory of
// the one class, registration.
#include "VeilorXResources.h"
#include "vlr_archiv.h"

namespace {

CCtlModule g_module(L"Tarvoni.VeilorX.1");

}  // namespace

CCtlModule& VlrModule() { return g_module; }

CTL_SERVER_ENTRY_POINTS(VlrModule, CVeilorArchiv, CLSID_VeilorArchiv, IDR_VLR_REGISTRY)
