// The controller hooks of the two model families, called by the MPC
// application on its model through CtrlHorizons, CtrlSetup and CvrAmats:
//
//   CtrlModl (subroutine, calculated, simulator and site models): horizons
//   from the application, evaluation points from the blocking of every
//   Mvr, sensitivities by running the model once per perturbed Mvr (or
//   per perturbed move parameter with "EachParam=" ON).
//
//   ExprModl and ExprProc (transfer-function models): horizons from the
//   longest step response, evaluation points from the blocking of the Mvrs
//   each Cvr responds to (logged as "<Cvr>.EvalPnt = [...]"), sensitivities
//   straight from the step responses.
//
// The models live below the controller library, so the engine calls these
// through the hooks installed by InstallControllerHooks (called from
// RegisterMpcClasses).
#pragma once

class BaseModl;
class Cvr;
class MpcAppl;
class Mvr;

#include <vector>

// Installs both families' hooks; safe to call more than once.
void InstallControllerHooks();

// The evaluation points of one Cvr for an application horizon of n steps:
// "Neval=" clamped and stored back, k points spread evenly from "EvalDT="
// to the Cvr's horizon, plus a point at every block start after the first
// of the given Mvrs; written into Eval (its length = the number of points).
void SetupEvalPoints(Cvr& cvr, int n, const std::vector<Mvr*>& mvrs);

// The sensitivity offset N - LastCalcStep of a hook call: the steps since
// the application's last controller pass (0 inside a pass). Before the
// first pass (LastCalcStep 0) it is 0, so that the sensitivities at
// initialisation describe a plan made at the current step, whatever N the
// system starts at.
int SensitivityOffset(const MpcAppl& appl);
