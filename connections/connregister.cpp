// Each class of this library with an object keyword adds its Register()
// call here.
#include "connregister.h"

#include "fdtaproc.h"
#include "mastertcip.h"
#include "noisproc.h"
#include "remotetcip.h"
#include "tcipproc.h"
#include "vdtaproc.h"
#include "vopclinks.h"
#include "vopcproc.h"

void RegisterConnectionClasses()
{
    VopcProc::Register();
    RegisterVopcLinks();
    RemoteTcip::Register();
    MasterTcip::Register();
    TcipProc::Register();
    TcipXvr::Register();
    FdtaProc::Register();
    VdtaProc::Register();
    VdtaXvr::Register();
    NoisProc::Register();
    NoisXvr::Register();
}
