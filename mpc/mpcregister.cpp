#include "mpcregister.h"

#include "ctrlhooks.h"

void RegisterMpcClasses()
{
    InstallControllerHooks();
}
