// Each class of this library with an object keyword adds its Register()
// call here.
#include "connregister.h"

#include "remotetcip.h"
#include "vopclinks.h"
#include "vopcproc.h"

void RegisterConnectionClasses()
{
    VopcProc::Register();
    RegisterVopcLinks();
    RemoteTcip::Register();
}
