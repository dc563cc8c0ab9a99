/*
 * Ties engine variables to single values inside simulated units, and holds the settings of plot
 * entries. Reading a link's keywords first resolves the unit, then lets that unit offer its values
 * by name, which leaves the link with raw pointers into the unit. PutMeas later passes a number on
 * to the variable, marking it bad when it cannot be used.
 */
#include "vsimxvr.h"

#include "cnfg.h"
#include "globals.h"
#include "parm.h"
#include "vsimmodl.h"
#include "vsimsettings.h"
#include "vsimunit.h"
#include "xvr.h"

#include <cfloat>
#include <cmath>

// ---------------------------------------------------------------------------
// VsimXvr

VsimXvr::VsimXvr() = default;

node* VsimXvr::OwnerList()
{
    return CurVsimList(&VsimModl::VsimXvrs);
}

int VsimXvr::Keywords()
{
    DefKeyword(this);
    Pvr::Keywords();
    // The simulator is the link's grandparent; the simulated plant's
    // measurements are validated like those of any process connection.
    node* sim = parent ? parent->Parent() : nullptr;
    if (dynamic_cast<VsimProc*>(sim))
        SignalKeywords();
    // The unit's path starts at the simulator with "XvrRelAddr=" TRUE, else
    // at the system root.
    auto* owner = dynamic_cast<VsimModl*>(sim);
    // A link whose grandparent is not a VsimModl takes the settings from Vsim() instead.
    const VsimSettings& settings = owner ? owner->shared->settings : Vsim();
    node* root = settings.XvrRelAddr ? sim : CurRoot();
    node* const before = Obj;
    ParmUnitRef(this, ParmUse::ReadWrite, 0, 0x0f, "Obj=", &Obj, root);
    if (Obj != before)
        Data = Reading = nullptr; // the value belonged to the unit named before
    // This must come after "Obj=", because the unit found there declares the selectable names
    // between Open and Close; with no VsimUnit, none are offered.
    VsimRef ref(this, ParmUse::ReadWrite, 0, 0x0f, "Data=", &Data, &dataMark, &Reading);
    ref.Open();
    if (auto* unit = dynamic_cast<VsimUnit*>(Obj))
        unit->DefXvrs(ref);
    ref.Close();
    return 0;
}

Pvr* VsimXvr::Clone()
{
    // The copy points at the same unit and the same double as the original, not at values of its
    // own.
    auto* copy = new VsimXvr;
    CopyBaseInto(copy);
    copy->Obj = Obj;
    copy->Data = Data;
    copy->Reading = Reading;
    return copy;
}

void VsimXvr::PutMeas(double value, bool good)
{
    if (!xvr)
        return;
    // The limit is FLT_MAX because the value is narrowed to float: 1e39 is a finite double but too
    // large for one.
    if (good && std::isfinite(value) && std::fabs(value) <= FLT_MAX) {
        xvr->PutProcValue(float(value), this);
        return;
    }
    const double last = xvr->Meas(StepAfter(CurN(), -1)).value;
    xvr->PutProcValue(float(last), this);
    if (Slct != 0)
        return; // an output-only link stores nothing
    smpl bad;
    bad.Set(last, 0);
    xvr->StoreMeas(bad);
}

int VsimXvr::Calc(int flags)
{
    // Any call without the Init flag returns 0 and does not reach Pvr::Calc.
    if (flags & CalcFlag::Init)
        Pvr::Calc(flags);
    return 0;
}

// ---------------------------------------------------------------------------
// VsimPlot

VsimPlot::VsimPlot() = default;

node* VsimPlot::OwnerList()
{
    return CurVsimList(&VsimModl::VsimPlots);
}

int VsimPlot::Keywords()
{
    DefKeyword(this);
    constexpr int RW = ParmUse::ReadWrite;
    ParmFloat(RW, 0, 0x0f, "PlotMax=", &PlotMax);
    ParmFloat(RW, 0, 0x0f, "PlotMin=", &PlotMin);
    ParmBits(RW, 0, 0x0f, "PlotGrp=", &PlotGrp, 31);
    ParmUnitRef(this, RW, 0, 0x0f, "UnitModl=", &UnitModl, CurRoot());
    return 0;
}

int VsimPlot::Calc(int)
{
    return 0;
}

int VsimPlot::Draw(int type)
{
    if (type == DrawType::RegisterMenus)
        return 0;
    return grph::Draw(type);
}
