// The small dynamic blocks that site models are assembled from, and the
// conventions they share.
//
// A block is no object of the configuration tree: it lives inside its
// site model, which constructs it, names it, binds its value cells, declares
// its keywords in its own keyword table and calls Calc with the phase word
// of its compute (SubrPhase bits; one call may carry several).
//
//   DELAYLAGMODEL  first-order lag followed by a dead time in samples
//   SISOMODEL      adds the lagged, delayed effect of its input's changes
//                  (times a gain) to its output
//   PROPFILTER     the lagged, delayed input written to its output
//
// Value cells: a block reads and writes through pointers to doubles that
// the owner binds before the first phase call, as a rule to elements of the
// model's data array (and so to plant variables) or to cells of other
// blocks. A cell a block makes for itself is a member of the block; all
// blocks live and die with their model, so a shared cell never dangles.
#pragma once

#include "paramset.h"

#include <string>

class node;

// The pole of a first-order lag of time constant T minutes at the current
// system's step length (Nsecs=): the bilinear pole (2T' - h) / (2T' + h),
// h the step in minutes and T' the time constant raised to at least half a
// step, with half a step taken as Nsecs times the single-precision 1/120.
// So a lag of at most half a step gives the floor LagPoleFloor, never
// exactly 0. Without a current system or with a step length that is not
// above 0, the floor; an infinite time constant gives 1 (a held value).
double LagPole(double T);
// The pole of every lag of at most half a step, whatever the step length.
extern const double LagPoleFloor;

// The blocks of the rundown network never filter or step while the step
// number N is at most this.
constexpr int StartupSteps = 5;
// While 1, every block of the network re-initialises on the update phase;
// the network model sets it from its settings for one update pass.
extern int NetworkReInit;

// Samples a block keeps of its input, newest first.
constexpr int BlockHistory = 30;

// The phases of the network blocks: they re-initialise at init, at every
// step up to StartupSteps and on the update while NetworkReInit is 1, and
// step only after StartupSteps.
bool NetworkReinitPhase(int phase);
bool NetworkStepPhase(int phase);

// The validity test of an OK flag: the value truncated toward zero, raised
// by one when the dropped fraction exceeds 0.5, must be 1. So 0.6, 1.0 and
// 1.5 are valid; 0.5, 0.0, 1.6, negative values and NaN are not.
bool ValidityTest(double flag);

// The base of every block: its name (the prefix of its keywords, shown in
// its messages and as its title), its connected flag and its phase routine.
class SiteBlock : public ParamSet {
public:
    // typeWord names the block until its owner names it; messageWord begins
    // its log lines ("Model", "PropFilter").
    SiteBlock(const char* typeWord, const char* messageWord);
    ~SiteBlock() override;

    // The block's name, also the prefix of its logged changes.
    void SetBlockName(const std::string& text);
    const std::string& Name() const { return name; }
    QString Title() const override;

    // One phase word of the owner's compute.
    virtual void Calc(int phase) = 0;
    // Declares the block's keywords ("<name>->Lag=" ...) in the owner's
    // keyword table; called from the owner's Keywords().
    virtual void DeclareKeywords(node* owner) = 0;

    // 1 when every required cell is bound; decided at each initialisation.
    int connected = 0;

    // Declare "<name>-><key>" (key ending in "=") in the owner's keyword
    // table. A setting is read from and written to configuration text,
    // kept in saved state and sent to the peer, seen by every level and
    // changed by Manager and Root; a shown value (setting false) travels
    // with saved state and over the peer link only, seen by every level and
    // changed by none.
    void DeclareDouble(node* owner, const char* key, double* value, bool setting = true) const;
    void DeclareInt(node* owner, const char* key, int* value, bool setting = true) const;

protected:
    // The phase protocol of the blocks, in this order: re-initialise when
    // reinit is set (connected when Bound(); otherwise the connection
    // message and nothing more), then, while connected, restore, a step when
    // step is set, and save.
    void RunPhases(int phase, bool reinit, bool step);
    // Whether every required cell is bound.
    virtual bool Bound() const = 0;
    // The parts of the protocol.
    virtual void Reinit(int phase) = 0;
    virtual void RestoreState() = 0;
    virtual void StepState() = 0;
    virtual void SaveState() = 0;

    // The log line "N: <messageWord> <name> not appropriately connected
    // (input/output)".
    virtual void LogNotConnected() const;
    // A log line "N: <messageWord> <name>" followed by text.
    void LogLine(const std::string& text) const;
    // Limits a delay setting in place to 0..28 (samples d and d + 1 of a
    // history), with a log line naming the setting (key) when it changes.
    void ClampDelayInPlace(int& delay, const char* key) const;

    std::string name;
    const char* messageWord;
};

// The blocks with a lag in minutes and a delay in samples (DELAYLAGMODEL,
// PROPFILTER, SISOMODEL): their two descriptors, getters and keywords.
class DelayLagBlock : public SiteBlock {
public:
    // maxDelay: the largest delay the block's history supports.
    DelayLagBlock(const char* typeWord, const char* messageWord, int defaultDelay, int maxDelay);
    ~DelayLagBlock() override;

    double GetDouble(const QString& key, bool* ok) const override;
    int GetInt(const QString& key, bool* ok) const override;
    void DeclareKeywords(node* owner) override;

    // Delay limited to 0..maxDelay. A configured delay outside is logged at
    // initialisation (reinit) and whenever it is changed to another value
    // outside, not at every step.
    int UsedDelay(bool reinit);

    double Lag = 0.0; // time constant [min]
    int Delay;        // dead time [samples]
    // The cell that drives the block and the one it writes (SISOMODEL adds
    // to it).
    double* input = nullptr;
    double* output = nullptr;

protected:
    bool Bound() const override { return input && output; }
    const int maxDelay;

private:
    RealParam lagParam;
    IntParam delayParam;
    bool delayReported = false;
    int reportedDelay = 0;
};

// Declares "<name>->Lag=" (double) and "<name>->Delay=" (int) of a block in
// the owner's keyword table: read from and written to configuration text,
// kept in saved state and sent to the peer, seen by every level and
// changed by Manager and Root.
void DelayLagKeywords(node* owner, DelayLagBlock& block);

// The blocks that keep a history of their input and a filter state, each
// with the copy taken by the save phase: restore brings both back.
class HistoryBlock : public DelayLagBlock {
public:
    double H[BlockHistory] = {};  // input history, newest first
    double Hs[BlockHistory] = {}; // saved copy of H
    double X = 0.0;               // filter state
    double Xs = 0.0;              // saved copy of X

protected:
    using DelayLagBlock::DelayLagBlock;
    void RestoreState() override;
    void SaveState() override;
    // Phases of the blocks of the rundown network: re-initialise at init,
    // at every step up to StartupSteps and on the update while
    // NetworkReInit is 1; step only after StartupSteps.
    void RunNetworkPhases(int phase);
};

// A first-order lag followed by a dead time on values, written to the
// output: X = (1 - a) H[d] + a X, a = LagPole(Lag), d the delay. A
// re-initialisation fills the history, X and the output with the input.
class LagDelayFilter : public HistoryBlock {
protected:
    // reinitSaved: a re-initialisation sets Xs too.
    LagDelayFilter(const char* typeWord, const char* messageWord, int defaultDelay, int maxDelay, bool reinitSaved);
    void Reinit(int phase) override;
    void StepState() override;

private:
    const bool reinitSaved;
};

// The delay-lag header block of the blend models: defaults Lag 0, Delay
// 8; the delay reads H[Delay], 0..29. It re-initialises at init and at
// every step while the owner family's new-blend flag is 1, and steps from
// the first step on.
class DELAYLAGMODEL : public LagDelayFilter {
public:
    DELAYLAGMODEL();
    void Calc(int phase) override;

    // The owner family's new-blend flag (none: never set).
    const int* newBlend = nullptr;
};

// Gain, lag and delay acting on the increments of its input: adds
// X = (1 - a) Gain u + a X to its output each step, u the change of the
// input between delayed samples d + 1 and d when both were valid.
class SISOMODEL : public HistoryBlock {
public:
    SISOMODEL();
    ~SISOMODEL() override;
    void Calc(int phase) override;
    double GetDouble(const QString& key, bool* ok) const override;
    // "<name>->Gain=", then the lag and delay keywords.
    void DeclareKeywords(node* owner) override;

    double* valid = &ownValid; // validity of the input (1 = its changes count)
    int L[BlockHistory] = {};  // validity history (1 = valid)
    int Ls[BlockHistory] = {}; // saved copy of L
    double Gain = 0.0;

protected:
    void Reinit(int phase) override;
    void RestoreState() override;
    void StepState() override;
    void SaveState() override;

private:
    double ownValid = 1.0;
    RealParam gainParam;
};

// The property filter of the rundown network: the lagged, delayed input
// (delay 0..28) written to its output.
class PROPFILTER : public LagDelayFilter {
public:
    PROPFILTER();
    void Calc(int phase) override;
};
