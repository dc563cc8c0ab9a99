/*
 * Caps statuses in place from the application down to its variables; ActiveFlag is derived last,
 * since either cap may still lower an Mvr from ACTIVE.
 */
#include "mpcutil.h"

#include "baseappl.h"
#include "dvr.h"
#include "mvr.h"

void MpcUtil::HoldWithinApplStatus(BaseAppl& appl)
{
    // Application and variable statuses share one ordering, so they compare directly as numbers.
    const int applStatus = appl.Status;
    Each<Dvr>(appl.Dvrs, [applStatus](Dvr& d) {
        if (d.Status > applStatus)
            d.Status = applStatus;
    });
    for (node* list : {appl.Mvrs, appl.Cvrs})
        Each<Xvr>(list, [applStatus](Xvr& v) {
            if (v.Status > applStatus)
                v.Status = applStatus;
            if (!v.InQualifiedSubAppl() && v.Status > XvrStatus::TRACKING)
                v.Status = XvrStatus::TRACKING;
        });
    Each<Mvr>(appl.Mvrs, [](Mvr& m) { m.ActiveFlag = m.Status == XvrStatus::ACTIVE ? 1 : 0; });
}
