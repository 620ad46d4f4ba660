// KompraX3 as an in-process server: module start-up with its satellite, the class factory of
// the one class, registration.
#include "KompraXResources.h"
#include "kmp_archiv.h"

namespace {

CCtlModule g_module(L"Tarvoni.KompraX.3");

}  // namespace

CCtlModule& KmpModule() { return g_module; }

CTL_SERVER_ENTRY_POINTS(KmpModule, CKompraArchiv, CLSID_KompraArchiv, IDR_KMP_REGISTRY)
