// The junctions of the gas-oil rundown network:
//
//   GasOilMix    blends input streams into one output: the flows add up,
//                the distillation curve of the blend is solved from the
//                inputs' curves, cloud point, flash point and viscosity
//                blend through blending indices, the others by volume
//   GasOilSplit  gives a source stream's properties to every output and
//                the balance flow (the source's flow less the controlled
//                outputs' flows) to the first free, lined-up output
//
// Neither has parameters, keywords or state; both act at init, at every
// step (the start-up window included) and on the update of a global
// re-initialisation (NetworkReInit). The streams belong to the owner.
#pragma once

#include "gasoilstream.h"

#include <string>
#include <vector>

// What the mixer and the splitter share: a name ("NONAME" until the owner
// names it) and the phases at which they act.
class GasOilJunction {
public:
    virtual ~GasOilJunction();
    GasOilJunction(const GasOilJunction&) = delete;
    GasOilJunction& operator=(const GasOilJunction&) = delete;

    void SetBlockName(const std::string& text) { name = text; }
    const std::string& Name() const { return name; }

protected:
    explicit GasOilJunction(const char* classWord) : word(classWord) {}
    // Whether the junction acts at this phase: at init, at every step, and
    // on the update while NetworkReInit is 1. One whose stream (wired) is
    // missing acts never and says so in the log at init.
    bool Acts(int phase, const GasOilStream* wired) const;

    std::string name = "NONAME";

private:
    const char* word;
};

class GasOilMix : public GasOilJunction {
public:
    GasOilMix();
    ~GasOilMix() override;

    // Appends an input (null is ignored).
    void AddInput(GasOilStream* stream);
    const std::vector<GasOilStream*>& Inputs() const { return inputs; }

    void Calc(int phase);
    // The temperature [C] at which the blend of the inputs evaporates the
    // fraction x: a damped Newton search on the blend's evaporated
    // fraction. Without flow, a warning in the log and 0; a search that does
    // not converge in 50 iterations gives its last trial and says so in the
    // log, once until the mixer converges again: in Calc, until a call whose
    // five searches all converge; on its own, until a search converges.
    double TempAtEvap(double x);

    GasOilStream* output = nullptr;

private:
    // The blend's evaporated fraction at T; F the inputs' total actual flow.
    double BlendEvap(double T, double F) const;

    std::vector<GasOilStream*> inputs;
    bool unconvergedSaid = false;
    bool inCalc = false;       // the searches of one Calc run
    bool failedInCalc = false; // one of them did not converge
};

class GasOilSplit : public GasOilJunction {
public:
    GasOilSplit();
    ~GasOilSplit() override;

    // Appends an output (null is ignored).
    void AddOutput(GasOilStream* stream);
    const std::vector<GasOilStream*>& Outputs() const { return outputs; }

    void Calc(int phase);

    GasOilStream* source = nullptr;

private:
    std::vector<GasOilStream*> outputs;
};
