// Each class of this library with an object keyword adds its Register()
// call here.
#include "mpcregister.h"

#include "ctrlhooks.h"
#include "prbsappl.h"
#include "vmpcappl.h"

void RegisterMpcClasses()
{
    InstallControllerHooks();
    VmpcAppl::Register();
    PrbsAppl::Register();
}
