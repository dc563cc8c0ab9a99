// Each class of this library with an object keyword adds its Register()
// call here.
#include "connregister.h"

#include "fdtaproc.h"
#include "noisproc.h"
#include "remotetcip.h"
#include "vdtaproc.h"
#include "vopclinks.h"
#include "vopcproc.h"

void RegisterConnectionClasses()
{
    VopcProc::Register();
    RegisterVopcLinks();
    RemoteTcip::Register();
    FdtaProc::Register();
    VdtaProc::Register();
    VdtaXvr::Register();
    NoisProc::Register();
    NoisXvr::Register();
}
