// Each site model class adds its registration here.
#include "siteregister.h"

#include "blndmodl.h"
#include "goblendmodl.h"
#include "gasblendtib.h"
#include "mdl4modl.h"
#include "oilblendtib.h"
#include "orvellapwri.h"
#include "tarvomodl.h"

void RegisterSiteModelClasses()
{
    // Register keeps its registrars in function statics, so a second call adds nothing. A new
    // class needs its include above and a line here.
    SiteClass<Mdl4Modl>::Register();
    SiteClass<GasBlendTiBModl>::Register();
    SiteClass<OilBlendTiBModl>::Register();
    SiteClass<OrvellaPwriModl>::Register();
    SiteClass<BlndModl>::Register();
    SiteClass<TarvoModl>::Register();
    SiteClass<GoBlendModl>::Register();
}
