#include "vsimxvr.h"

#include "cnfg.h"
#include "globals.h"
#include "parm.h"
#include "vsimmodl.h"
#include "vsimsettings.h"
#include "vsimunit.h"

// ---------------------------------------------------------------------------
// VsimXvr

VsimXvr::VsimXvr() = default;

node* VsimXvr::DefKeyword(node* obj)
{
    return CnfgHeader(obj, VsimUnit::HeaderFlags, "VsimXvr:", CurVsimList(&VsimModl::VsimXvrs), &VsimXvr::Create);
}

node* VsimXvr::Create()
{
    return new VsimXvr;
}

void VsimXvr::Register()
{
    static CnfgRegistrar registrar(&VsimXvr::DefKeyword);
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
    node* root = Vsim.XvrRelAddr ? sim : CurRoot();
    node* const before = Obj;
    ParmUnitRef(this, ParmUse::ReadWrite, 0, 0x0f, "Obj=", &Obj, root);
    if (Obj != before)
        Data = nullptr; // the value belonged to the unit named before
    VsimRef ref(this, ParmUse::ReadWrite, 0, 0x0f, "Data=", &Data, &dataMark);
    ref.Open();
    if (auto* unit = dynamic_cast<VsimUnit*>(Obj))
        unit->DefXvrs(ref);
    ref.Close();
    return 0;
}

Pvr* VsimXvr::Clone()
{
    auto* copy = new VsimXvr;
    CopyBaseInto(copy);
    copy->Obj = Obj;
    copy->Data = Data;
    return copy;
}

int VsimXvr::Calc(int flags)
{
    if (flags & CalcFlag::Init)
        Pvr::Calc(flags);
    return 0;
}

// ---------------------------------------------------------------------------
// VsimPlot

VsimPlot::VsimPlot() = default;

node* VsimPlot::DefKeyword(node* obj)
{
    return CnfgHeader(obj, VsimUnit::HeaderFlags, "VsimPlot:", CurVsimList(&VsimModl::VsimPlots),
                      &VsimPlot::Create);
}

node* VsimPlot::Create()
{
    return new VsimPlot;
}

void VsimPlot::Register()
{
    static CnfgRegistrar registrar(&VsimPlot::DefKeyword);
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
