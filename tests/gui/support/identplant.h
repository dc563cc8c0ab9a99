// A simulated plant with a controller's transfer-function model, for the
// model forms: "ctrl" holds the Cvr "Y", the Mvr "U", the Dvr "D" and the
// model "m" (element "Y_U" from models/Y_U.mdf); "ExprProc: ctrl" answers
// Y from the .pdf files (Y_U: gain 2, 5 min lag, 3 min dead time; Y_D:
// gain 3, 2 min lag). Steps are a minute long, the model 30 steps.
//
//   IdentPlant plant;           // in the engine harness's folder
//   plant.Move("U", 1.5);       // a manual move, measured from the next step
//   plant.Step(40);
//   plant.Element()->WriteCaptureData();
#pragma once

#include "engineharness.h"
#include "testplants.h"

#include <string>

class Appl;
class ExprIvr;
class Xvr;

class IdentPlant {
public:
    static const Fopdt ToU;
    static const Fopdt ToD;

    // Starts the system (the model files written first); extra lines go
    // at the end of the configuration.
    explicit IdentPlant(const std::string& extra = "");
    bool Started() const { return root != nullptr; }
    Appl* Root() const { return root; }
    EngineHarness& Harness() { return h; }
    Xvr* Var(const char* name) const;
    // The controller's element "Y_<input>".
    ExprIvr* Element(const char* input = "U") const;
    // A manual move of an input; its measurement from the next step on.
    void Move(const char* input, double value);
    void Step(int n = 1) { h.Step(n); }
    // A pseudo-random series of moves of U (+/- 1 around 0, held 4 steps
    // or more), n steps long.
    void Excite(int n);
    // Data for an identification that needs slices: U excited for 40
    // steps; D up for the next 20 while U goes on; U held for 50 while
    // Y settles; U excited for 90 more. Of a capture right after it, the
    // samples from DisturbedFrom up to DisturbedTo hold the disturbance
    // and the responses to the moves made during it.
    static constexpr int DisturbedFrom = 40;
    static constexpr int DisturbedTo = 110;
    void ExciteWithDisturbance();

private:
    EngineHarness h;
    Appl* root = nullptr;
};
