/*
 * Runs one stream's flow and qualities through pointers to value cells, so that the storage can
 * belong to the stream, its owner or another stream. Calc drives the update cycle on these cells:
 * it cuts the flow, saves the live values to A, takes measured values into C and lets
 * UpdateFromMeasured correct the cells by a share of the deviation. A, B and C are copies inside
 * the stream; only cells are shared. EvapAtTemp and TempAtEvap read the cells as a distillation
 * curve, while lookups and the report show the line-up live and the quantities from A.
 */
#include "gasoilstream.h"

#include "appl.h"
#include "globals.h"
#include "logfile.h"
#include "subrmodl.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// A quantity of a stream: its descriptor key (also its keyword and its
// by-name key), long text, the initial value of its own cell and its label
// in the debug dump.
struct Quantity {
    const char* key;
    const char* text;
    double initial;
    const char* label;
};

// Indexed by StreamIndex, so the rows must stand in the order of that enum; a moved row would give
// a quantity another one's key, start value and label.
const Quantity Quantities[StreamIndex::Count] = {
    {"Flow", "Flow [m3/h]", -9999.0, "Flow      = "},
    {"Aromatics", "Aromatics [vol%]", -9999.0, "Arom      = "},
    {"Sulphur", "Sulphur [ppm]", -9999.0, "Sulph     = "},
    {"FlashPnt", "Flash point [C]", -9999.0, "FlashPnt  = "},
    {"Density", "Density [g/l]", -9999.0, "Dens      = "},
    {"CloudPnt", "Cloud point [C]", -9999.0, "CloudPnt  = "},
    {"Rec95", "95% Rec [C]", -9999.0, "Rec95     = "},
    {"Rec90", "90% Rec [C]", -9999.0, "Rec90     = "},
    {"Rec85", "85% Rec [C]", -9999.0, "Rec85     = "},
    {"Rec80", "80% Rec [C]", -9999.0, "Rec80     = "},
    {"Rec50", "50% Rec [C]", -9999.0, "Rec50     = "},
    {"IBP", "Initial Boiling Point", 150.0, "IBP       = "},
    {"KV40", "Viscosity at 40 degrees", 1.1, "KV40      = "},
    {"GOratio", "GO ratio to ActFlow", 0.0, "GOratio   = "},
};

// The order of the value descriptors and keywords.
const unsigned ValueOrder[StreamIndex::Count] = {
    StreamIndex::Flow,     StreamIndex::GOratio, StreamIndex::Rec95,   StreamIndex::Rec90,    StreamIndex::Rec85,
    StreamIndex::Rec80,    StreamIndex::Rec50,   StreamIndex::IBP,     StreamIndex::CloudPnt, StreamIndex::Density,
    StreamIndex::FlashPnt, StreamIndex::KV40,    StreamIndex::Sulphur, StreamIndex::Aromatics,
};

// The qualities an update corrects (all but the gas-oil ratio).
constexpr unsigned FirstProp = StreamIndex::Aromatics;
// The correction loop runs from FirstProp to here, indices 1 to 12, which works because the
// gas-oil ratio is the last quantity, 13.
constexpr unsigned LastCorrected = StreamIndex::KV40;

// The segment of the distillation curve a temperature or a fraction falls
// in: its lower and upper recovery points.
struct Segment {
    unsigned lowIndex, highIndex;
    double lowFraction, highFraction;
};
// Ordered from the hot end down: the searches take the first segment whose lower point is exceeded
// and fall back on the last one for everything below.
const Segment Segments[] = {
    {StreamIndex::Rec90, StreamIndex::Rec95, 0.90, 0.95},
    {StreamIndex::Rec85, StreamIndex::Rec90, 0.85, 0.90},
    {StreamIndex::Rec80, StreamIndex::Rec85, 0.80, 0.85},
    {StreamIndex::Rec50, StreamIndex::Rec80, 0.50, 0.80},
};

bool FilteringAllowed()
{
    // The sample numbered StartupSteps itself still counts as start-up.
    return CurN() > StartupSteps && NetworkReInit != 1;
}

std::string Format(const char* fmt, double value)
{
    char buf[64];
    // snprintf cuts the text at 63 characters and ends it with a zero, so a huge value in a fixed
    // format is shortened and does not overrun the buffer.
    std::snprintf(buf, sizeof buf, fmt, value);
    return buf;
}

} // namespace

GasOilStream::GasOilStream()
    : SiteBlock("NONAME", "GasOilStream")
    , flowUpdateParam("FlowUpdate", "Update flow (1/0 = Y/N)", QString(), 12)
    , flowTauParam("FlowUpdateTau", "Flow update time constant [min]", QString(), 12)
    , propUpdateParam("PropUpdate", "Update properties (1/0 = Y/N)", QString(), 12)
    , propTauParam("PropUpdateTau", "Properties update time constant [min]", QString(), 12)
    , delayedParam("DelayedPropUpdate", "Update Model[N-1] (1) or Model[N] (0)", QString(), 12)
    , lineUpParam("LineUp", "Line Up", QString(), 0)
{
    // Each cell pointer starts on the stream's own storage, so the methods can follow cells[i]
    // without a null check.
    for (unsigned i = 0; i < StreamIndex::Count; ++i) {
        own[i] = Quantities[i].initial;
        cells[i] = &own[i];
        // Until the first save the sets hold the initial values: unset.
        A[i] = B[i] = C[i] = Quantities[i].initial;
    }
    connected = 1;
    flowUpdateParam.minimum = 0;
    flowUpdateParam.maximum = 1;
    flowTauParam.minimum = 0.0;
    flowTauParam.maximum = 2000.0;
    propUpdateParam.minimum = 0;
    propUpdateParam.maximum = 1;
    propTauParam.minimum = 0.0;
    propTauParam.maximum = 2000.0;
    delayedParam.minimum = 0;
    delayedParam.maximum = 1;
    params << &flowUpdateParam << &flowTauParam << &propUpdateParam << &propTauParam << &delayedParam
           << &lineUpParam;
    // Each index must occur in ValueOrder exactly once: a missing one would leave its valueParams
    // entry null, and a double one would free a descriptor whose address is already in params.
    for (unsigned i : ValueOrder) {
        valueParams[i] = std::make_unique<RealParam>(Quantities[i].key, Quantities[i].text, QString(), 0);
        params << valueParams[i].get();
    }
}

GasOilStream::~GasOilStream() = default;

// ---------------------------------------------------------------------------
// Cells

void GasOilStream::BindCell(unsigned i, double* cell)
{
    // Only the pointer moves: the value in the cell left behind is not carried over to the new
    // one.
    if (i < StreamIndex::Count)
        cells[i] = cell ? cell : &own[i];
}

void GasOilStream::BindLineUp(double* cell)
{
    lineUp = cell ? cell : &ownLineUp;
}

double GasOilStream::ActFlow() const
{
    // CutFlow may already have applied the line-up to the flow; with 0 or 1 the second
    // multiplication changes nothing, and a line-up just set to 0 gives 0 here before the next
    // Calc.
    return *lineUp * *cells[StreamIndex::Flow];
}

double GasOilStream::Value(unsigned i) const
{
    return i < StreamIndex::Count ? *cells[i] : 0.0;
}

unsigned GasOilStream::AddTo(unsigned i, double dx)
{
    if (i < StreamIndex::Count)
        *cells[i] += dx;
    return i;
}

void GasOilStream::CopyAll(const GasOilStream& from)
{
    *lineUp = *from.lineUp;
    *cells[StreamIndex::Flow] = *from.cells[StreamIndex::Flow];
    CopyProps(from);
}

void GasOilStream::CopyProps(const GasOilStream& from)
{
    // Writes through this stream's cells, so other streams that share them see the new values too.
    for (unsigned i = FirstProp; i < StreamIndex::Count; ++i)
        *cells[i] = *from.cells[i];
}

void GasOilStream::ShareProps(GasOilStream& other)
{
    // Copies addresses, not values, so a later BindCell on other is not followed here. Where other
    // still uses its own cells, this stream points into other's members and other must outlive it.
    for (unsigned i = FirstProp; i < StreamIndex::Count; ++i)
        cells[i] = other.cells[i];
}

// ---------------------------------------------------------------------------
// Phases

// The line-up is 0 or 1: the flow is multiplied by it at the start and at
// the end of every call, so any other value would shrink the flow at each
// call.
void GasOilStream::CutFlow()
{
    double& flow = *cells[StreamIndex::Flow];
    // A NaN fails the comparison and so also ends as 0. The initial -9999 becomes 0 at the first
    // Calc.
    flow = (flow >= 0.0 ? flow : 0.0) * *lineUp;
}

void GasOilStream::Calc(int phase)
{
    CutFlow();
    RunPhases(phase, (phase & SubrPhase::Init) != 0, (phase & SubrPhase::Step) != 0);
    // One phase word can carry several bits, so the order counts: A is saved before C is taken,
    // and both are in place before the correction reads them.
    if (phase & SubrPhase::PreUpdt)
        SaveValues(phase);
    if (phase & SubrPhase::MeasMod)
        for (unsigned i = 0; i < StreamIndex::Count; ++i)
            C[i] = *cells[i];
    if (phase & SubrPhase::Updt)
        UpdateFromMeasured();
    // The phases above may have changed the flow, so it is cut again before the call ends.
    CutFlow();
}

void GasOilStream::Reinit(int phase)
{
    SaveValues(phase);
}

void GasOilStream::RestoreState()
{
    // Only the cells go back to A; B, C and the line-up keep their values.
    for (unsigned i = 0; i < StreamIndex::Count; ++i)
        *cells[i] = A[i];
}

void GasOilStream::StepState()
{
    double& kv = *cells[StreamIndex::KV40];
    // Written as a negation so that a NaN is raised to 1.0 as well; 0.7 becomes 1.0 and 3.9 stays.
    if (!(kv >= 1.0))
        kv = 1.0;
}

void GasOilStream::SaveState()
{
    // The result is not used: a curve out of order is logged and its values are saved all the
    // same.
    CheckCurve();
    SaveValues(SubrPhase::Save);
}

void GasOilStream::SaveValues(int phase)
{
    for (unsigned i = 0; i < StreamIndex::Count; ++i) {
        // The old A must reach B before it is overwritten. With A 100, B 95 and a cell of 104, a
        // word with the Save bit leaves B 100 and A 104; without it B stays 95 and A becomes 104.
        if (phase & SubrPhase::Save)
            B[i] = A[i];
        A[i] = *cells[i];
    }
}

void GasOilStream::UpdateFromMeasured()
{
    const bool filter = FilteringAllowed();
    double& flow = *cells[StreamIndex::Flow];
    if (FlowUpdate == 1) {
        const double a = LagPole(FlowUpdateTau);
        // The share 1 - a of the deviation is added to the live flow, not to A, so what the model
        // computed since the save is kept. With a = 0.9, A 100, C 120 and a live flow of 103, the
        // result is 103 + 0.1 * 20 = 105. When a is 0, or too small to change 1.0, C is taken
        // whole.
        if (filter && 1.0 - a != 1.0)
            flow += (1.0 - a) * (C[0] - A[0]);
        else
            flow = C[0];
        // The correction can push the flow below zero: a flow of 2 with a = 0.5, C 0 and A 10
        // gives -3. Cutting here lets the test below see the final flow, including a line-up of 0.
        CutFlow();
    }
    // A stream without flow keeps its properties.
    if (!(flow >= 1.0))
        return;

    const double a = LagPole(PropUpdateTau);
    const bool filtered = filter && 1.0 - a != 1.0;
    // Corrects one quantity by the same formula as the flow; reference is the set that C is
    // compared with.
    const auto correct = [&](unsigned i, const double* reference) {
        if (filtered)
            *cells[i] += (1.0 - a) * (C[i] - reference[i]);
        else
            *cells[i] = C[i];
    };
    if (PropUpdate == 1) {
        // Only the reference depends on DelayedPropUpdate; the correction still lands on the live
        // cells. With B 50, A 52 and C 54 the deviation is 4 against B and 2 against A.
        const double* reference = DelayedPropUpdate == 1 ? B : A;
        for (unsigned i = FirstProp; i <= LastCorrected; ++i)
            correct(i, reference);
        // Leaving here keeps the single switches below from correcting a property a second time.
        return;
    }
    // Five properties can be corrected one by one; their reference is A, whatever
    // DelayedPropUpdate holds.
    const struct {
        unsigned index;
        int on;
    } switches[] = {{StreamIndex::Aromatics, AromUpdate},
                    {StreamIndex::Sulphur, SulphUpdate},
                    {StreamIndex::FlashPnt, FlashUpdate},
                    {StreamIndex::Density, DensUpdate},
                    {StreamIndex::IBP, IbpUpdate}};
    for (const auto& s : switches)
        if (s.on == 1)
            correct(s.index, A);
}

// ---------------------------------------------------------------------------
// Distillation curve

double GasOilStream::EvapAtTemp(double T) const
{
    // With Rec50 at 280 and Rec80 at 320, T = 300 exceeds none of the lower points tested, so this
    // last segment stands and gives 0.50 + 0.30 * 20 / 40 = 0.65. A T equal to an inner recovery
    // point falls in the segment below, which gives the same fraction.
    const Segment* s = &Segments[3];
    for (int k = 0; k < 3; ++k)
        if (T > *cells[Segments[k].lowIndex]) {
            s = &Segments[k];
            break;
        }
    const double tLow = *cells[s->lowIndex];
    const double tHigh = *cells[s->highIndex];
    // Two equal recovery points give no slope; a curve or temperature that
    // is no number gives no fraction: the call before stands.
    if (!(tHigh != tLow) || std::isnan(T))
        return lastEvap;
    const double f = s->lowFraction + (s->highFraction - s->lowFraction) * (T - tLow) / (tHigh - tLow);
    if (std::isnan(f))
        return lastEvap;
    // Remembered even though the method is const, so what a failing call returns depends on the
    // calls before it, and is 0 at first. With Rec90 at 340 and Rec95 at 355, T = 400 extends to
    // 0.90 + 0.05 * 60 / 15 = 1.10 and is limited to 1.
    lastEvap = f < 0.0 ? 0.0 : (f > 1.0 ? 1.0 : f);
    return lastEvap;
}

double GasOilStream::TempAtEvap(double x) const
{
    // The fractions of a segment always differ, so this divides by no zero.
    const Segment* s = &Segments[3];
    for (int k = 0; k < 3; ++k)
        if (x > Segments[k].lowFraction) {
            s = &Segments[k];
            break;
        }
    const double tLow = *cells[s->lowIndex];
    const double tHigh = *cells[s->highIndex];
    // Inverts EvapAtTemp on a rising curve: with Rec50 at 280 and Rec80 at 320, x = 0.65 gives 280
    // + 0.15 * 40 / 0.30 = 300.
    return tLow + (x - s->lowFraction) * (tHigh - tLow) / (s->highFraction - s->lowFraction);
}

int GasOilStream::CheckCurve() const
{
    const double r95 = *cells[StreamIndex::Rec95], r90 = *cells[StreamIndex::Rec90];
    const double r85 = *cells[StreamIndex::Rec85], r80 = *cells[StreamIndex::Rec80];
    const double r50 = *cells[StreamIndex::Rec50];
    // Equal neighbours fail, and so does a NaN or a curve still at its initial -9999 values.
    if (r95 > r90 && r90 > r85 && r85 > r80 && r80 > r50 && r50 > 0.0)
        return 1;
    // Without a current system the time is left blank.
    LogPrintf("Sample %d, Time %s: ERROR in GasOilStream %s distillation curve: Rec95 -> Rec50 = %g %g %g %g %g\n",
              CurN(), CurSystem ? CurSystem->TimeText(0) : "", name.c_str(), r95, r90, r85, r80, r50);
    return 0;
}

// ---------------------------------------------------------------------------
// Keywords, descriptors and texts

void GasOilStream::DeclareKeywords(node* owner)
{
    DeclareInt(owner, "FlowUpdate=", &FlowUpdate);
    DeclareDouble(owner, "FlowUpdateTau=", &FlowUpdateTau);
    DeclareInt(owner, "PropUpdate=", &PropUpdate);
    DeclareDouble(owner, "PropUpdateTau=", &PropUpdateTau);
    DeclareInt(owner, "DelayedPropUpdate=", &DelayedPropUpdate);
    // The address given is that of the line-up cell bound at this moment. The quantities below are
    // declared on A, and RestoreState carries them from there to the live cells.
    DeclareDouble(owner, "LineUp=", lineUp, false);
    for (unsigned i : ValueOrder)
        DeclareDouble(owner, (std::string(Quantities[i].key) + "=").c_str(), &A[i], false);
}

double GasOilStream::GetDouble(const QString& key, bool* ok) const
{
    if (key == QLatin1String("FlowUpdateTau"))
        return Known(FlowUpdateTau, ok);
    if (key == QLatin1String("PropUpdateTau"))
        return Known(PropUpdateTau, ok);
    if (key == QLatin1String("LineUp"))
        return Known(*lineUp, ok);
    // These keys read A, so a change in a live cell shows only after SaveValues has run.
    for (unsigned i = 0; i < StreamIndex::Count; ++i)
        if (key == QLatin1String(Quantities[i].key))
            return Known(A[i], ok);
    return ParamSet::GetDouble(key, ok);
}

int GasOilStream::GetInt(const QString& key, bool* ok) const
{
    if (key == QLatin1String("FlowUpdate"))
        return Known(FlowUpdate, ok);
    if (key == QLatin1String("PropUpdate"))
        return Known(PropUpdate, ok);
    if (key == QLatin1String("DelayedPropUpdate"))
        return Known(DelayedPropUpdate, ok);
    return ParamSet::GetInt(key, ok);
}

QString GasOilStream::InfoText() const
{
    // Reads -9999.00 until a first save has filled A.
    return QString::fromStdString(Format("%.2f", A[StreamIndex::Flow]));
}

QString GasOilStream::ReportText() const
{
    // Each label is paired with its index here, so the lines need not follow the order of
    // StreamIndex.
    const struct {
        const char* label;
        unsigned index;
    } lines[] = {{" Flow=     ", StreamIndex::Flow},     {" IBP=      ", StreamIndex::IBP},
                 {" Rec50=    ", StreamIndex::Rec50},    {" Rec80=    ", StreamIndex::Rec80},
                 {" Rec85=    ", StreamIndex::Rec85},    {" Rec90=    ", StreamIndex::Rec90},
                 {" Rec95=    ", StreamIndex::Rec95},    {" Dens=     ", StreamIndex::Density},
                 {" CloudPnt= ", StreamIndex::CloudPnt}, {" Density=  ", StreamIndex::Density},
                 {" FlashPnt= ", StreamIndex::FlashPnt}, {" IBP=      ", StreamIndex::IBP},
                 {" KV40=     ", StreamIndex::KV40},     {" Sulphur=  ", StreamIndex::Sulphur},
                 {" Aromatics=", StreamIndex::Aromatics}};
    std::string text = "   " + name + ":\n LineUp=   " + Format("%8g", *lineUp) + "\n";
    for (const auto& line : lines)
        text += line.label + Format("%8.2f", A[line.index]) + "\n";
    return QString::fromLatin1(text.c_str());
}

void GasOilStream::DebugPrint() const
{
    LogPrintf("%d: DEBUG for GasOilStream %s\n", CurN(), name.c_str());
    LogPrintf("Description: %s\n", description.c_str());
    // Prints the live cell, where ReportText prints the saved value.
    const auto value = [this](unsigned i) { LogPrintf("%s%g\n", Quantities[i].label, *cells[i]); };
    value(StreamIndex::Flow);
    LogPrintf("FlowUpdate  = %d\n", FlowUpdate);
    LogPrintf("PropUpdate  = %d\n", PropUpdate);
    value(StreamIndex::GOratio);
    LogPrintf("LineUp    = %g\n", *lineUp);
    LogPrintf("FlowCntr  = %d\n", FlowCntr);
    for (unsigned i : {StreamIndex::Rec95, StreamIndex::Rec90, StreamIndex::Rec85, StreamIndex::Rec80,
                       StreamIndex::Rec50, StreamIndex::IBP, StreamIndex::Aromatics, StreamIndex::Sulphur,
                       StreamIndex::FlashPnt, StreamIndex::Density, StreamIndex::CloudPnt, StreamIndex::KV40})
        value(i);
    LogWrite("\n\n");
}
