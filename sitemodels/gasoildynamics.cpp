/*
 * Moves stream quantities by increments instead of computing them afresh: each step shifts the
 * newest input into a history, takes the difference of two neighbouring delayed samples, passes it
 * through a first-order filter and adds the result to the output stream. GasOilPropDyn does this
 * from one driving variable with a gain per quantity, the two stream blocks from the matching
 * quantity of an input stream. Working arrays are paired with saved copies, so a restore drops
 * whatever was stepped since the last save. The drum also integrates a level and corrects it, with
 * an estimated balance flow, from measurements.
 */
#include "gasoildynamics.h"

#include "appl.h"
#include "globals.h"
#include "subrmodl.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The parameterised quantities of the property dynamics, in the order of
// their descriptors and keywords: key stem, long-text name, StreamIndex.
struct Stem {
    const char* stem;
    const char* text;
    unsigned index;
};
// The order here fixes the order of both the descriptors and the declared keywords. The gas-oil
// ratio has no row, so code that must cover every quantity treats it separately.
const Stem Stems[] = {
    {"Flow", "Flow", StreamIndex::Flow},         {"Rec95", "Rec95", StreamIndex::Rec95},
    {"Rec90", "Rec90", StreamIndex::Rec90},      {"Rec85", "Rec85", StreamIndex::Rec85},
    {"Rec80", "Rec80", StreamIndex::Rec80},      {"Rec50", "Rec50", StreamIndex::Rec50},
    {"Cloud", "CloudPnt", StreamIndex::CloudPnt}, {"Dens", "Density", StreamIndex::Density},
    {"Flash", "FlashPnt", StreamIndex::FlashPnt}, {"IBP", "IBP", StreamIndex::IBP},
    {"KV40", "KV40", StreamIndex::KV40},         {"Sulph", "Sulphur", StreamIndex::Sulphur},
    {"Arom", "Aromatics", StreamIndex::Aromatics},
};
constexpr int StemCount = int(sizeof Stems / sizeof Stems[0]);

// The stem whose key is the key text without the suffix, or none.
const Stem* FindStem(const QString& key, const char* suffix)
{
    // The match is on the whole key: with suffix "_Lag", "Rec95_Lag" finds the Rec95 row, while
    // "Rec95" or "Rec95_Gain" finds nothing.
    for (const Stem& s : Stems)
        if (key == QLatin1String((std::string(s.stem) + suffix).c_str()))
            return &s;
    return nullptr;
}

// Drops the oldest sample of a history and stores the newest at index 0.
template <class T>
void ShiftIn(T* h, T newest)
{
    // Source and target overlap by all but one element, so the copy has to run from the end; a
    // forward copy would overwrite samples before they were moved.
    std::copy_backward(h, h + BlockHistory - 1, h + BlockHistory);
    h[0] = newest;
}

// Copies a whole array (of numbers or rows of numbers).
template <class T>
void CopyArray(T& to, const T& from)
{
    // T is deduced as the array type itself, so both sides have the same size and a
    // two-dimensional history is copied in one go. Elements must be plain numbers, and a pointer
    // argument would copy only the pointer.
    std::memcpy(&to, &from, sizeof to);
}

double StepSeconds()
{
    // Zero stands for no current system. The drum's level then stays put in a step, and its
    // estimate skips the division by the step length.
    return CurSystem ? double(CurSystem->Nsecs) : 0.0;
}

} // namespace

// ---------------------------------------------------------------------------
// GasOilPropDyn

GasOilPropDyn::GasOilPropDyn() : SiteBlock("NONAME", "Model")
{
    int k = 0;
    const struct {
        const char* heading;
        const char* suffix;
        const char* word;
        bool real;
    } groups[] = {{"Gains", "_Gain", "Gain ", true}, {"Lags", "_Lag", "Lag ", true}, {"Delays", "_Delay", "Delay ", false}};
    for (const auto& g : groups) {
        // A heading takes a slot of its own, so each group fills 1 + 13 = 14 slots and the three
        // groups fill the 42 of descriptors.
        descriptors[k++] = std::make_unique<PlainParam>("g1-unused", g.heading);
        for (const Stem& s : Stems) {
            const QString key = QString::fromLatin1(s.stem) + g.suffix;
            const QString text = QString::fromLatin1(g.word) + s.text;
            if (g.real)
                descriptors[k++] = std::make_unique<RealParam>(key, text);
            else
                descriptors[k++] = std::make_unique<IntParam>(key, text);
        }
    }
    // The list gets bare pointers in display order; descriptors keeps the ownership.
    for (const auto& d : descriptors)
        params << d.get();
}

GasOilPropDyn::~GasOilPropDyn() = default;

void GasOilPropDyn::Calc(int phase)
{
    RunPhases(phase, NetworkReinitPhase(phase), NetworkStepPhase(phase));
}

void GasOilPropDyn::Reinit(int)
{
    const int ok = ValidityTest(*valid) ? 1 : 0;
    // With every sample equal to the present input, the delayed difference is zero for any delay.
    // The saved history is filled too, because a restore would otherwise bring the old samples
    // back.
    std::fill(H, H + BlockHistory, *input);
    std::fill(Hs, Hs + BlockHistory, *input);
    std::fill(L, L + BlockHistory, ok);
    std::fill(Ls, Ls + BlockHistory, ok);
    std::fill(X, X + StreamIndex::Count, 0.0);
}

void GasOilPropDyn::RestoreState()
{
    CopyArray(X, Xs);
    CopyArray(H, Hs);
    CopyArray(L, Ls);
}

void GasOilPropDyn::SaveState()
{
    CopyArray(Xs, X);
    CopyArray(Hs, H);
    CopyArray(Ls, L);
}

void GasOilPropDyn::StepState()
{
    // The clamp has to come before the loop below, which reads sample d + 1 as well as d and so
    // needs both inside the history.
    for (const Stem& s : Stems)
        ClampDelayInPlace(Delay[s.index], (std::string(s.stem) + "_Delay").c_str());
    // The ratio is not among the stems, yet the loop below indexes the histories with its delay
    // too.
    ClampDelayInPlace(Delay[StreamIndex::GOratio], "GOratio_Delay");
    ShiftIn(H, *input);
    // Shifted together with H, so that L[k] always tells whether H[k] was valid.
    ShiftIn(L, ValidityTest(*valid) ? 1 : 0);
    for (unsigned i = 0; i < StreamIndex::Count; ++i) {
        const double a = LagPole(Lag[i]);
        const int d = Delay[i];
        // A change counts only when both of its samples were valid. When validity returns, the
        // difference between the last bad and the first good sample is dropped, so the output does
        // not jump; the change over the gap is not made up later.
        const double u = (L[d] == 1 && L[d + 1] == 1) ? H[d] - H[d + 1] : 0.0;
        X[i] = (1.0 - a) * Gain[i] * u + a * X[i];
        output->AddTo(i, X[i]);
    }
}

// Grouped by kind, not by quantity: all gains, then all lags, then all delays.
void GasOilPropDyn::DeclareKeywords(node* owner)
{
    for (const Stem& s : Stems)
        DeclareDouble(owner, (std::string(s.stem) + "_Gain=").c_str(), &Gain[s.index]);
    for (const Stem& s : Stems)
        DeclareDouble(owner, (std::string(s.stem) + "_Lag=").c_str(), &Lag[s.index]);
    for (const Stem& s : Stems)
        DeclareInt(owner, (std::string(s.stem) + "_Delay=").c_str(), &Delay[s.index]);
}

// Delays are integers and are answered by GetInt only; a key that matches neither suffix is passed
// on to ParamSet.
double GasOilPropDyn::GetDouble(const QString& key, bool* ok) const
{
    if (const Stem* s = FindStem(key, "_Gain"))
        return Known(Gain[s->index], ok);
    if (const Stem* s = FindStem(key, "_Lag"))
        return Known(Lag[s->index], ok);
    return ParamSet::GetDouble(key, ok);
}

int GasOilPropDyn::GetInt(const QString& key, bool* ok) const
{
    if (const Stem* s = FindStem(key, "_Delay"))
        return Known(Delay[s->index], ok);
    return ParamSet::GetInt(key, ok);
}

// A new row in Stems also needs three more slots in descriptors, whose size of 42 is written out
// in the header.
static_assert(StemCount == 13, "thirteen parameterised quantities");

// ---------------------------------------------------------------------------
// StreamLagBlock

StreamLagBlock::StreamLagBlock(const char* word)
    : SiteBlock("NONAME", word)
    , propLagParam("PropLag", "Properties time constant [min]")
    , propDelayParam("PropDelay", "Properties time delay [samples]")
    , resetParam("OutputReset", "1/0, 1 will reset output to input values and remove history")
{
}

StreamLagBlock::~StreamLagBlock() = default;

// Called from the derived constructors once they have listed their own parameters. The base
// constructor runs before them, so appending there would put these first.
void StreamLagBlock::AppendPropParams()
{
    params << &propLagParam << &propDelayParam << &resetParam;
}

void StreamLagBlock::DeclarePropKeywords(node* owner)
{
    DeclareDouble(owner, "PropLag=", &PropLag);
    DeclareInt(owner, "PropDelay=", &PropDelay);
    DeclareInt(owner, "OutputReset=", &OutputReset);
}

double StreamLagBlock::GetDouble(const QString& key, bool* ok) const
{
    if (key == QLatin1String("PropLag"))
        return Known(PropLag, ok);
    return ParamSet::GetDouble(key, ok);
}

int StreamLagBlock::GetInt(const QString& key, bool* ok) const
{
    if (key == QLatin1String("PropDelay"))
        return Known(PropDelay, ok);
    if (key == QLatin1String("OutputReset"))
        return Known(OutputReset, ok);
    return ParamSet::GetInt(key, ok);
}

// The reset request stays set until a save clears it, so every step before that save starts the
// output anew.
bool StreamLagBlock::ReinitPhase(int phase) const
{
    return NetworkReinitPhase(phase) || ((phase & SubrPhase::Step) && OutputReset == 1);
}

// Equal samples give zero differences at any delay. The saved copies are set as well, since the
// restore ahead of the next step would otherwise return the old histories and filter states.
void StreamLagBlock::StartHistories(unsigned from)
{
    for (unsigned i = from; i < StreamIndex::Count; ++i) {
        std::fill(H[i], H[i] + BlockHistory, input->Value(i));
        std::fill(Hs[i], Hs[i] + BlockHistory, input->Value(i));
        X[i] = Xs[i] = 0.0;
    }
}

void StreamLagBlock::ShiftInputs(unsigned from)
{
    for (unsigned i = from; i < StreamIndex::Count; ++i)
        ShiftIn(H[i], input->Value(i));
}

// The increments of one input change add up to that change. With a = 0.8 and an input rise of 10,
// the output moves by 2, then 1.6, then 1.28 and so on, 10 in total. The history must already be
// shifted for this step, and d + 1 must lie within it.
void StreamLagBlock::AddLagged(unsigned i, double lag, int d)
{
    const double a = LagPole(lag);
    X[i] = (1.0 - a) * (H[i][d] - H[i][d + 1]) + a * X[i];
    output->AddTo(i, X[i]);
}

void StreamLagBlock::RestoreState()
{
    CopyArray(X, Xs);
    CopyArray(H, Hs);
}

void StreamLagBlock::SaveState()
{
    // The request is used up here, so the reset acts once and not at every following step.
    OutputReset = 0;
    CopyArray(Xs, X);
    CopyArray(Hs, H);
}

// ---------------------------------------------------------------------------
// StreamDynamics

StreamDynamics::StreamDynamics()
    : StreamLagBlock("StreamDynamics")
    , flowLagParam("FlowLag", "Flow time constant [min]")
    , flowDelayParam("FlowDelay", "Flow time delay [samples]")
{
    params << &flowLagParam << &flowDelayParam;
    AppendPropParams();
}

StreamDynamics::~StreamDynamics() = default;

void StreamDynamics::Calc(int phase)
{
    RunPhases(phase, ReinitPhase(phase), NetworkStepPhase(phase));
}

void StreamDynamics::Reinit(int)
{
    output->CopyAll(*input);
    StartHistories(StreamIndex::Flow);
}

void StreamDynamics::StepState()
{
    // Increments alone never remove an offset between output and input, so the output is set equal
    // to the input at the first step after the start-up window.
    if (CurN() == StartupSteps + 1)
        output->CopyAll(*input);
    ClampDelayInPlace(FlowDelay, "FlowDelay");
    ClampDelayInPlace(PropDelay, "PropDelay");
    // Shifting first lets a delay of 0 see the change that arrived in this very step.
    ShiftInputs(StreamIndex::Flow);
    for (unsigned i = 0; i < StreamIndex::Count; ++i) {
        const bool flow = i == StreamIndex::Flow || i == StreamIndex::GOratio;
        AddLagged(i, flow ? FlowLag : PropLag, flow ? FlowDelay : PropDelay);
    }
    output->SetLineUp(input->LineUp());
}

void StreamDynamics::DeclareKeywords(node* owner)
{
    DeclareDouble(owner, "FlowLag=", &FlowLag);
    DeclareInt(owner, "FlowDelay=", &FlowDelay);
    DeclarePropKeywords(owner);
}

// Keys not known here go on to StreamLagBlock and from there to ParamSet.
double StreamDynamics::GetDouble(const QString& key, bool* ok) const
{
    if (key == QLatin1String("FlowLag"))
        return Known(FlowLag, ok);
    return StreamLagBlock::GetDouble(key, ok);
}

int StreamDynamics::GetInt(const QString& key, bool* ok) const
{
    if (key == QLatin1String("FlowDelay"))
        return Known(FlowDelay, ok);
    return StreamLagBlock::GetInt(key, ok);
}

// ---------------------------------------------------------------------------
// Drum

Drum::Drum()
    : StreamLagBlock("Drum")
    , estLagParam("EstLag", "Balance flow estimate filter time constant [min]")
    , volumeParam("ActiveVolume", "Drum volume between 0 and 100% level [m3]")
    , addedParam("AddedInFlow", "Estimated balance flow [m3/h]")
{
    params << &estLagParam << &volumeParam << &addedParam;
    AppendPropParams();
}

Drum::~Drum() = default;

void Drum::LogNotConnected() const
{
    LogLine(" not appropriately connected (input/output/drumlevel)");
}

// The floor of 1 m3 keeps a zero or negative volume from dividing by zero or turning the sign. A
// volume of 30 gives 3.33 % per m3; 0.5 counts as 1 and gives 100.
double Drum::LevelPerVolume() const
{
    return 100.0 / (ActiveVolume > 1.0 ? ActiveVolume : 1.0);
}

void Drum::Calc(int phase)
{
    // Measurement and update come between the step and the save, and do
    // not wait for the start-up window.
    RunPhases(phase & ~SubrPhase::Save, ReinitPhase(phase), NetworkStepPhase(phase));
    // Everything below dereferences the level and both streams.
    if (!connected)
        return;
    if (phase & SubrPhase::MeasMod) {
        // The old measurement must be moved before the new one is read, or the level change would
        // always come out as zero.
        prevMeasLevel = measLevel;
        measLevel = *level;
    }
    if (phase & SubrPhase::Updt) {
        *level = measLevel;
        const double nsecs = StepSeconds();
        // Without a step length no level change explains a flow: the
        // estimate stands.
        if (nsecs > 0.0) {
            // The measured level change as a flow, less what the streams explain. With 30 m3, a
            // rise of 1 % in 60 s is 0.3 m3, or 18 m3/h; at 100 in and 90 out, 8 m3/h remain for
            // the balance flow.
            const double e = (measLevel - prevMeasLevel) * 3600.0 / (nsecs * LevelPerVolume()) - input->ActFlow() +
                             output->ActFlow();
            // While the network re-initialises, the pole is 0 and the estimate takes the new value
            // unfiltered.
            const double l = NetworkReInit == 1 ? 0.0 : LagPole(EstLag);
            estimate = (1.0 - l) * e + l * estimate;
        }
    }
    // Saved only now, so that the saved level and estimate include the correction above; an
    // earlier save would let the next restore undo it.
    if (phase & SubrPhase::Save)
        SaveState();
}

void Drum::Reinit(int)
{
    output->CopyProps(*input);
    StartHistories(StreamIndex::Aromatics);
    savedLevel = *level;
    AddedInFlow = 0.0;
}

void Drum::RestoreState()
{
    StreamLagBlock::RestoreState();
    *level = savedLevel;
    // A value loaded through the AddedInFlow keyword therefore takes effect at the next restore.
    estimate = AddedInFlow;
}

void Drum::SaveState()
{
    StreamLagBlock::SaveState();
    savedLevel = *level;
    AddedInFlow = estimate;
}

// Only the rows from Aromatics on are lagged; the outlet flow is read for the level and not
// written here. The level integrates inlet plus estimate less outlet, the reverse of the balance
// in Calc: a surplus of 18 m3/h over 60 s raises a 30 m3 drum by 1 %. The level is not limited to
// 0..100 here.
void Drum::StepState()
{
    if (CurN() == StartupSteps + 1)
        output->CopyProps(*input);
    ClampDelayInPlace(PropDelay, "PropDelay");
    ShiftInputs(StreamIndex::Aromatics);
    for (unsigned i = StreamIndex::Aromatics; i < StreamIndex::Count; ++i)
        AddLagged(i, PropLag, PropDelay);
    output->SetLineUp(input->LineUp());
    *level += (input->ActFlow() + estimate - output->ActFlow()) * StepSeconds() * LevelPerVolume() * (1.0 / 3600.0);
}

void Drum::DeclareKeywords(node* owner)
{
    DeclareDouble(owner, "EstLag=", &EstLag);
    DeclareDouble(owner, "ActiveVolume=", &ActiveVolume);
    DeclareDouble(owner, "AddedInFlow=", &AddedInFlow, false);
    DeclarePropKeywords(owner);
}

double Drum::GetDouble(const QString& key, bool* ok) const
{
    if (key == QLatin1String("EstLag"))
        return Known(EstLag, ok);
    if (key == QLatin1String("ActiveVolume"))
        return Known(ActiveVolume, ok);
    if (key == QLatin1String("AddedInFlow"))
        return Known(AddedInFlow, ok);
    return StreamLagBlock::GetDouble(key, ok);
}
