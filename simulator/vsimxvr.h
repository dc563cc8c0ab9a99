// The simulator's link to an engine variable and its plot entry.
//
//   VsimXvr: LEVEL             (a link named after its variable)
//     Obj=  /Procs/plant/PModel/T1   (the unit; from the simulator when "XvrRelAddr=" is TRUE)
//     Data= level              (a name the unit declares in DefXvrs)
//
// The simulator moves the values itself (vsimmodl.h): the link binds to
// its variable at initialisation and points at one double of its unit.
#pragma once

#include "node.h"
#include "pvr.h"

class VsimXvr : public CnfgClass<VsimXvr, Pvr> {
public:
    static constexpr const char* Keyword = "VsimXvr:";
    static node* OwnerList();

    VsimXvr();
    // Initialise (0x1): binds to the variable; nothing else.
    int Calc(int flags) override;
    // The Pvr keywords, "Obj=", "Data=".
    int Keywords() override;
    Pvr* Clone() override;
    // Hands the unit's value to the variable as its measurement, through
    // the variable's validation of process values. A value the simulator
    // cannot vouch for (good false, or no finite number a variable can
    // hold) goes as bad: the variable keeps its last measured value with a
    // bad quality, so that no controller acts on it.
    void PutMeas(double value, bool good);

    // The value the variable receives: the unit's value, or for a given
    // flow the flow that passes (VsimRef::Name).
    double Value() const { return Reading ? *Reading : *Data; }

    node* Obj = nullptr;     // the unit
    double* Data = nullptr;  // the unit's value
    double* Reading = nullptr; // what the variable reads of it (null: Data)
    int dataMark = 0;        // what listings show of "Data=" (1 for the chosen name)
};

class VsimPlot : public CnfgClass<VsimPlot, grph> {
public:
    static constexpr const char* Keyword = "VsimPlot:";
    static constexpr int HeaderFlags = Cnfg::HeaderInKeywordDump | Cnfg::HeaderInPositional;
    static node* OwnerList();

    VsimPlot();
    // Nothing to compute; no menu entries.
    int Calc(int flags) override;
    int Draw(int type) override;
    // "PlotMax=", "PlotMin=", "PlotGrp=", "UnitModl=".
    int Keywords() override;

    float PlotMin = 0.0f;
    node* UnitModl = nullptr; // a unit, path from the system root
};
