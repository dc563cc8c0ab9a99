// The excitation application ("PrbsAppl:"): it moves each of its Mvrs in a
// pseudo-random binary pattern around the Mvr's ideal value, so that the
// plant's responses can be recorded and step-response models identified
// from them. It solves no optimisation; it runs its one model over the
// history and the prediction window every step so that the predictions
// and plots follow the experiment.
//
// The pattern goes into the future part of each Mvr's measurement history,
// from which the process connections take the value they send.
#pragma once

#include "baseappl.h"

class PrbsAppl : public CnfgClass<PrbsAppl, BaseAppl> {
public:
    static constexpr const char* Keyword = "PrbsAppl:";

    // MasterOn ON, DesMode ACTIVE.
    PrbsAppl();
    // Initialise (0x1): no move blocks for the Mvrs, the model chosen and
    // initialised; reload (0x4): the model chosen again and reloaded; step
    // (0x20), unless the system is blocked: statuses, sequence, model passes.
    int Calc(int flags) override;
    int Keywords() override;

    // ---- Operator interface.
    int GetPrbsN0() const { return PrbsN0; }
    bool GetPrbsGen() const { return PrbsGen == 1; }
    int GetPrbsTavg() const { return PrbsTavg; }
    // One member update each (apply, log, send to the master).
    void SetPrbsTavg(int steps);
    void SetPrbsN0(int n);
    void SetPrbsGen(bool on);

    // Seed of the generator for the k-th Mvr (k from 1) at step N.
    static unsigned Seed(int N, int k);

    // ---- Fields.
    int PrbsGen = 0;   // "PrbsGen=" 1: a new sequence at the next step
    int PrbsTavg = 25; // "PrbsTavg=": switching interval of Mvrs without their own
    int PrbsN0 = 0;    // "PrbsN0=": step of the current sequence; 0: none yet

private:
    void ChooseModel(bool report);
    void Step(int N);
    void Generate(int N, bool fresh);
    void Apply(int N);
};
