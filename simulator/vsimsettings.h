// The process-wide settings of the simulator: one value for all simulators
// of the process, set by whichever configuration mentions them last
// ("pvt=", "doMolbal=", "XvrRelAddr=", "netSolverOn=" of "VsimModl:" and
// "VsimProc:"), and back at their defaults whenever a system is
// initialised, before its configuration is read.
#pragma once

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
extern VsimSettings Vsim;

// Puts the settings back at their defaults and forgets the current main
// solver (the system-initialisation hook of the simulator library).
void VsimResetSettings();
