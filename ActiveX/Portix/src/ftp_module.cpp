// Portix20 as an in-process server: module start-up with its satellite, the class factory of
// the one class, registration.
#include "PortixResources.h"
#include "ftp_client.h"

namespace {

CCtlModule g_module(L"Tarvoni.Portix.2");

}  // namespace

CCtlModule& PtxModule() { return g_module; }

CTL_SERVER_ENTRY_POINTS(PtxModule, CFtpClient2, CLSID_FtpClient2, IDR_PTX_REGISTRY)
