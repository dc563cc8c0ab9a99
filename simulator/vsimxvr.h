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

class VsimXvr : public Pvr {
public:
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
    static node* DefKeyword(node* obj);
    static node* Create();
    static void Register();

    node* Obj = nullptr;     // the unit
    double* Data = nullptr;  // the unit's value
    int dataMark = 0;        // what listings show of "Data=" (1 for the chosen name)
};

class VsimPlot : public grph {
public:
    VsimPlot();
    // Nothing to compute; no menu entries.
    int Calc(int flags) override;
    int Draw(int type) override;
    // "PlotMax=", "PlotMin=", "PlotGrp=", "UnitModl=".
    int Keywords() override;
    static node* DefKeyword(node* obj);
    static node* Create();
    static void Register();

    float PlotMin = 0.0f;
    node* UnitModl = nullptr; // a unit, path from the system root
};
