// The dynamic blocks of the gas-oil rundown network that act on whole
// streams (GasOilStream), quantity by quantity in StreamIndex order:
//
//   GasOilPropDyn   a driving variable's lagged, delayed changes (counted
//                   only while it was valid) times a gain per quantity,
//                   added to an output stream
//   StreamDynamics  the transport lag of a line: the output follows the
//                   input, flow and gas-oil ratio with one lag and delay,
//                   the properties with another
//   Drum            a buffer vessel: level balance in per cent of its
//                   active volume with an estimated unmeasured balance
//                   flow, the outlet's properties lagged and delayed
//
// They follow the phase protocol of the network blocks (siteblocks.h):
// re-initialise at init, at every step up to StartupSteps and on the
// update while NetworkReInit is 1; restore, step (after StartupSteps) and
// save while connected. Streams and cells belong to the owner.
#pragma once

#include "gasoilstream.h"

#include <memory>

class GasOilPropDyn : public SiteBlock {
public:
    GasOilPropDyn();
    ~GasOilPropDyn() override;

    void Calc(int phase) override;
    // "<name>-><stem>_Gain=" for the thirteen stems (Flow, Rec95, Rec90,
    // Rec85, Rec80, Rec50, Cloud, Dens, Flash, IBP, KV40, Sulph, Arom), then
    // the thirteen "_Lag=" and the thirteen "_Delay=".
    void DeclareKeywords(node* owner) override;
    double GetDouble(const QString& key, bool* ok) const override;
    int GetInt(const QString& key, bool* ok) const override;

    double* input = nullptr;   // the driving variable
    double* valid = &ownValid; // its OK flag (validity test)
    GasOilStream* output = nullptr;

    // Per quantity, by StreamIndex; the gas-oil ratio has no parameters.
    double Gain[StreamIndex::Count] = {};
    double Lag[StreamIndex::Count] = {}; // [min]
    int Delay[StreamIndex::Count] = {};  // [samples]

    double H[BlockHistory] = {};  // history of the driving variable
    double Hs[BlockHistory] = {};
    int L[BlockHistory] = {};     // validity history (1 = valid)
    int Ls[BlockHistory] = {};
    double X[StreamIndex::Count] = {}; // filter state: the increment added last
    double Xs[StreamIndex::Count] = {};

protected:
    bool Bound() const override { return input && output; }
    void Reinit(int phase) override;
    void RestoreState() override;
    void StepState() override;
    void SaveState() override;

private:
    double ownValid = 1.0;
    std::unique_ptr<ModelParam> descriptors[42];
};

// The part StreamDynamics and Drum share: an input and an output stream,
// the properties' lag and delay, the one-time output reset, and the
// histories and filter states of the input's quantities with their saved
// copies.
class StreamLagBlock : public SiteBlock {
public:
    ~StreamLagBlock() override;
    double GetDouble(const QString& key, bool* ok) const override;
    int GetInt(const QString& key, bool* ok) const override;

    GasOilStream* input = nullptr;
    GasOilStream* output = nullptr;

    double PropLag = 10.0; // the properties [min]
    int PropDelay = 0;     // [samples]
    int OutputReset = 0;   // 1: the next step starts the output from the input; the next save clears it

    // Per quantity, by StreamIndex.
    double H[StreamIndex::Count][BlockHistory] = {};
    double Hs[StreamIndex::Count][BlockHistory] = {};
    double X[StreamIndex::Count] = {};
    double Xs[StreamIndex::Count] = {};

protected:
    StreamLagBlock(const char* messageWord);
    // Appends the PropLag, PropDelay and OutputReset descriptors, after the
    // block's own.
    void AppendPropParams();
    // "<name>->PropLag=", "PropDelay=", "OutputReset=".
    void DeclarePropKeywords(node* owner);
    // The network's re-initialisation, and a step while OutputReset is 1.
    bool ReinitPhase(int phase) const;
    bool Bound() const override { return input && output; }

    // Every sample of quantities from..13 set to the input's values, the
    // filter states and their saved copies cleared.
    void StartHistories(unsigned from);
    // Quantities from..13: their histories shifted and the input's values
    // stored as the newest.
    void ShiftInputs(unsigned from);
    // Quantity i of the output moved by its lagged, delayed increment.
    void AddLagged(unsigned i, double lag, int delay);
    void RestoreState() override;
    // Clears OutputReset and saves histories and states.
    void SaveState() override;

private:
    RealParam propLagParam;
    IntParam propDelayParam;
    IntParam resetParam;
};

class StreamDynamics : public StreamLagBlock {
public:
    StreamDynamics();
    ~StreamDynamics() override;

    void Calc(int phase) override;
    // "<name>->FlowLag=", "FlowDelay=", "PropLag=", "PropDelay=",
    // "OutputReset=".
    void DeclareKeywords(node* owner) override;
    double GetDouble(const QString& key, bool* ok) const override;
    int GetInt(const QString& key, bool* ok) const override;

    double FlowLag = 0.0; // flow and gas-oil ratio [min]
    int FlowDelay = 0;    // [samples]

protected:
    void Reinit(int phase) override;
    void StepState() override;

private:
    RealParam flowLagParam;
    IntParam flowDelayParam;
};

// The drum's input is its inlet, its output its outlet; its histories hold
// the inlet's properties (the flow's row unused).
class Drum : public StreamLagBlock {
public:
    Drum();
    ~Drum() override;

    void Calc(int phase) override;
    // "<name>->EstLag=", "ActiveVolume=", "AddedInFlow=" (the saved
    // estimate: saved state and link only), "PropLag=", "PropDelay=",
    // "OutputReset=".
    void DeclareKeywords(node* owner) override;
    double GetDouble(const QString& key, bool* ok) const override;

    double* level = nullptr; // [% of ActiveVolume]

    double ActiveVolume = 30.0; // volume between 0 and 100 % level [m3]
    double EstLag = 15.0;       // filter of the balance-flow estimate [min]

    double savedLevel = 50.0;
    double estimate = 0.0;    // estimated balance flow [m3/h], added to the inlet
    double AddedInFlow = 0.0; // the estimate at the last save
    double measLevel = 50.0;  // level at the last MEASMOD
    double prevMeasLevel = 50.0;

protected:
    bool Bound() const override { return input && output && level; }
    void LogNotConnected() const override;
    void Reinit(int phase) override;
    void RestoreState() override;
    void StepState() override;
    void SaveState() override;

private:
    // Per cent of level per m3: 100 / ActiveVolume, the volume at least 1.
    double LevelPerVolume() const;

    RealParam estLagParam;
    RealParam volumeParam;
    RealParam addedParam;
};
