/*
 * Couples a disturbance's measurement history with its manual-move history: StoreMeas reconciles
 * the two at step N, and the setters write neither directly but send update lines.
 */
#include "dvr.h"

#include "appl.h"
#include "cnfg.h"
#include "globals.h"
#include "mmbrupdt.h"
#include "parm.h"
#include "updtline.h"

Dvr::Dvr()
{
    kind |= Kind::Dvr;
    int nhist = 0;
    int npred = 0;
    CurLengths(nhist, npred);
    const smpl none;
    Deas.Init(HistLength(npred), none);
}

int Dvr::Keywords()
{
    DefKeyword(this);
    Xvr::Keywords();
    // Set by member updates only.
    ParmHist(ParmUse::ListOnly, ParmAttr::Send | ParmAttr::Follows, 0xcf, "Deas", &Deas, "On=", 1, "Off=", 0, -1.0f);
    return 0;
}

void Dvr::StoreMeas(const smpl& s)
{
    // Must come first, as both branches below work on the sample at N: one overwrites it, the
    // other copies it.
    Xvr::StoreMeas(s);
    const int N = CurN();
    const smpl manual = Deas(N);
    const bool rootLoggedOn = CurSystem && (CurSystem->LogOn & 0x80);
    if (manual.status & SmplBit::Good) {
        // When this test fails, a manual move that is on stays as it is and the measurement
        // stands.
        if (rootLoggedOn && OwnedBy(ApplKind::Dmmy)) {
            smpl m;
            m.Set(manual.value, SmplBit::Manual | SmplBit::Good);
            Meas.put(N, m);
        }
    } else {
        smpl follow;
        // Status 0 leaves Good clear, so the move stays off: a measurement of 42.5 gives a manual
        // value of 42.5, off.
        follow.Set(Meas(N).value, 0);
        Deas.put(N, follow);
    }
}

int Dvr::Doc(int level)
{
    // The closing tag of the title stands as the pages have always had it.
    return DocPage(level, "M&aring;lt forstyrrelse ",
                   "<b>Denne variabelen har aktive eksperimentelle "
                   "modeller mot f&oslash;lgende regulerte variable:<b><br>");
}

int Dvr::DataLogColumns(const DataLogColumn** columns) const
{
    // Static because the caller keeps a pointer into it; the count returned below must match its
    // rows.
    static const DataLogColumn table[] = {
        {".STATE", "State", 5},
        {".MODE", "Mode", 4},
        {".FS", "FinalStatus", 11},
    };
    *columns = table;
    return 3;
}

void Dvr::SetDeasOn(double v)
{
    UpdtLine("DeasOn=").Float(v).Send(this, MmbrFlag::Setter);
}

void Dvr::SetDeasOff()
{
    UpdtLine("DeasOff=").Float(GetDeas()).Send(this, MmbrFlag::Setter);
}
