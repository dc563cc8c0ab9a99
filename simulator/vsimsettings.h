// What the simulators of one system share: the settings of "VsimModl:" and
// "VsimProc:" that hold for all of them ("pvt=", "doMolbal=",
// "XvrRelAddr=", "netSolverOn=": set by whichever simulator of the
// configuration mentions them last), and the component table with its
// "CompDef" list. Each system has its own, made with its first simulator
// and gone with its last one, so that starting or reloading another system
// leaves a running plant as its configuration built it.
//
// The simulator that computes makes its system's data current (as it does
// its main solver); the fluid models and the units' equations read the
// current data. Components and fluid states used outside every simulator
// (the tests of the fluid models) share one data set of their own.
#pragma once

class Appl;
class CompDef;
class node;

// Fluid models, the values of "pvt=".
namespace VsimPvt {
constexpr int Idealgas = 1;
constexpr int Liquid = 2;
constexpr int CLiquid = 3;
constexpr int Vapour = 4;
constexpr int ThreePhase = 5; // "3phase"
} // namespace VsimPvt

struct VsimSettings {
    int pvt = VsimPvt::Idealgas; // the fluid model of units without their own
    int doMolbal = 0;            // tanks also balance moles (one component only)
    int XvrRelAddr = 0;          // "Obj=" paths from the simulator, not the root
    int netSolverOn = 0;         // a network solver steps before the main solver
};

struct VsimShared {
    static constexpr int MaxComps = 8;

    VsimSettings settings;
    // The "CompDef" list: a child of the simulator that made it (the first
    // of the system while none existed), deleted with it.
    node* compList = nullptr;
    // The components in the order they were made; ncomp entries in use.
    CompDef* table[MaxComps] = {};
    int ncomp = 0;
    const Appl* system = nullptr;
    int users = 0; // simulators that hold it
};

// The data of system's simulators, made for the first one (with the
// default settings); every Acquire is paired with a Release, and the last
// Release deletes it.
VsimShared* VsimAcquire(const Appl* system);
void VsimRelease(VsimShared* shared);

namespace VsimDetail {
extern VsimShared* current; // never null
}

// The data of the simulator that computes now (VsimModl makes its own
// current at the start of each of its calculations); outside every
// simulator (null given to VsimMakeCurrent), the data set of the process's
// loose components. Read in the fluid models' inner loops: kept inline.
inline VsimShared& VsimNow()
{
    return *VsimDetail::current;
}
void VsimMakeCurrent(VsimShared* shared);
// The settings of VsimNow().
inline VsimSettings& Vsim()
{
    return VsimNow().settings;
}

// The system-initialisation hook of the simulator library: the system
// about to read its configuration starts from the default settings, and no
// simulator's data or main solver is current.
void VsimResetSettings();
