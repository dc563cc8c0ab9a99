// The gas-oil stream: the update from the measured-model run (filtered,
// direct, per-property switches, the reference set, no flow), the flow cut
// by line-up and sign, the distillation curve both ways and its check,
// shared and copied cells, the saved sets, and its texts and descriptors.
#include "gasoilstream.h"

#include "appl.h"
#include "engineharness.h"
#include "subrmodl.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using SI = StreamIndex;

// A consistent curve: Rec50 250, Rec80 300, Rec85 310, Rec90 320, Rec95 340.
void SetCurve(GasOilStream& s, double r50 = 250, double r80 = 300, double r85 = 310, double r90 = 320,
              double r95 = 340)
{
    *s.Cell(SI::Rec50) = r50;
    *s.Cell(SI::Rec80) = r80;
    *s.Cell(SI::Rec85) = r85;
    *s.Cell(SI::Rec90) = r90;
    *s.Cell(SI::Rec95) = r95;
}

// The fixture shared by the stream tests: a bare system with one-minute steps and a scratch
// directory whose log the tests read back.
class Stream : public ::testing::Test {
protected:
    // The step length in seconds sets the filter factor: the table of update cases counts on steps
    // of one minute against a time constant of 30 min.
    Stream() { sys.root->Nsecs = 60.0f; }
    // NetworkReInit is a global that outlives the test, so a case that sets it must not leave it
    // on for the next one.
    ~Stream() override { NetworkReInit = 0; }

    // Saves flow, density and sulphur as set A (with set B the save
    // before), takes the measured-model values as set C, restores A into
    // the cells and runs the update at step n.
    void Update(GasOilStream& s, int n, const double (&saved)[3], const double (&measured)[3],
                const double (&before)[3] = {0, 0, 0})
    {
        // Writes through Cell, so each call overwrites what the previous phase left in the three
        // cells.
        const auto put = [&s](const double (&v)[3]) {
            *s.Cell(SI::Flow) = v[0];
            *s.Cell(SI::Density) = v[1];
            *s.Cell(SI::Sulphur) = v[2];
        };
        // The step number must be set before the update runs, as it decides between taking the
        // measured values outright and filtering toward them.
        sys.SetN(n);
        // Each save checks the curve and logs an error unless it rises strictly, so the cells get
        // a valid one first.
        SetCurve(s);
        put(before);
        // Two saves are needed to fill both sets: this one puts `before` in A, and the next moves
        // it on to B as `saved` takes its place in A.
        s.Calc(SubrPhase::Save);
        put(saved);
        s.Calc(SubrPhase::Save);
        put(measured);
        s.Calc(SubrPhase::MeasMod);
        // The cells still hold the measured values here. Without the restore the update would
        // start from them, and the filter would have no distance left to move.
        s.Calc(SubrPhase::Restore);
        s.Calc(SubrPhase::Updt);
    }

    // Declared before sys, so the directory is constructed first and destroyed last, and it is
    // there for as long as the system lives.
    ScratchDir dir;
    BareSystem sys{"plant"};
};

} // namespace

// ---- The update ----

struct UpdateCase {
    const char* name;
    // Steps 3 and 5 in the table fall in the start-up, where measured values are taken whole; step
    // 10 is past it and filters.
    int n;
    // Copied to NetworkReInit; 1 makes even step 10 take the measured values whole.
    int reinit;
    // Four int switches in a row after two more ints: a row with two of them swapped still
    // compiles, so keep to this order when adding cases.
    int flowUpdate, propUpdate, densUpdate, delayed;
    // Also decides whether properties move: at 0.5 or below zero they keep their saved values,
    // though the flow itself is still taken.
    double measuredFlow;
    double flow, density, sulphur; // after the update
};

// Joins the fixture, with its Update helper, to the table parameter, so each row gets a fresh
// system and log.
class StreamUpdates : public Stream, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(StreamUpdates, MoveTheCellsFromTheSavedTowardTheMeasuredValues)
{
    // The switches are set before Update, since its last phase reads them.
    const UpdateCase& c = GetParam();
    GasOilStream s;
    s.FlowUpdate = c.flowUpdate;
    s.PropUpdate = c.propUpdate;
    s.DensUpdate = c.densUpdate;
    s.DelayedPropUpdate = c.delayed;
    NetworkReInit = c.reinit;
    // Saved flow 100, density 820, sulphur 10 (the save before: 800 and 4);
    // measured 830 and 12.
    Update(s, c.n, {100, 820, 10}, {c.measuredFlow, 830, 12}, {100, 800, 4});
    EXPECT_NEAR(s.Value(SI::Flow), c.flow, 1e-12);
    EXPECT_NEAR(s.Value(SI::Density), c.density, 1e-12);
    EXPECT_NEAR(s.Value(SI::Sulphur), c.sulphur, 1e-12);
    EXPECT_EQ(s.Value(SI::GOratio), 0.0) << "the gas-oil ratio is never corrected";
}

// A time constant of 30 min at steps of a minute: a = 59/61, 1 - a = 2/61.
constexpr double G = 2.0 / 61.0;
// The filter adds G times (measured - saved) to the saved value: flow 100 + 10 * 2/61 = 100.328.
// With the delayed switch the difference is taken against the save before, but still added to the
// latest one: density 820 + (830 - 800) * 2/61 = 820.984, sulphur 10 + (12 - 4) * 2/61 = 10.262.
// The density switch ignores the delay and uses 830 - 820 in both of its rows.
const UpdateCase updateCases[] = {
    {"FlowFiltered", 10, 0, 1, 0, 0, 0, 110, 100 + G * 10, 820, 10},
    {"NoFlowUpdate", 10, 0, 0, 1, 0, 0, 110, 100, 820 + G * 10, 10 + G * 2},
    {"PropertiesFiltered", 10, 0, 1, 1, 0, 0, 110, 100 + G * 10, 820 + G * 10, 10 + G * 2},
    {"AgainstTheSaveBefore", 10, 0, 0, 1, 0, 1, 110, 100, 820 + G * 30, 10 + G * 8},
    {"DensityAlone", 10, 0, 0, 0, 1, 0, 110, 100, 820 + G * 10, 10},
    {"DensitySwitchAlwaysAgainstA", 10, 0, 0, 0, 1, 1, 110, 100, 820 + G * 10, 10},
    {"StartUpTakesTheMeasured", 5, 0, 1, 1, 0, 0, 110, 110, 830, 12},
    {"ReInitTakesTheMeasured", 10, 1, 1, 1, 0, 0, 110, 110, 830, 12},
    {"NoFlowNoProperties", 5, 0, 1, 1, 1, 0, 0.5, 0.5, 820, 10},
    {"NegativeMeasuredFlowIsCut", 3, 0, 1, 1, 0, 0, -20, 0, 820, 10},
};

// The row's name becomes part of the test name, so names must be unique and hold only letters and
// digits, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Table, StreamUpdates, ::testing::ValuesIn(updateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Flow, line-up and cells ----

TEST_F(Stream, FlowIsCutToZeroAndTimesTheLineUpAtEveryCall)
{
    // NaN fails every ordered comparison, so a cut written only as "less than 0" would let it
    // through; the case pins that it ends as 0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double flow, lineUp, after;
    } cases[] = {{12.5, 1.0, 12.5}, {-3.0, 1.0, 0.0}, {nan, 1.0, 0.0}, {12.5, 0.0, 0.0}};
    for (const auto& c : cases) {
        GasOilStream s;
        // A copy, because the table is const and the stream is bound to a double by pointer; it
        // must live as long as the stream uses it.
        double lineUp = c.lineUp;
        s.BindLineUp(&lineUp);
        *s.Cell(SI::Flow) = c.flow;
        // No phase bit is set, which shows that the cut does not depend on the phase.
        s.Calc(0);
        EXPECT_EQ(s.Value(SI::Flow), c.after) << c.flow << " lined up " << c.lineUp;
        EXPECT_EQ(s.ActFlow(), c.after);
    }
}

TEST_F(Stream, SharedPropertiesAreOneCellCopiesAreNot)
{
    double flowA = 10, flowB = 20;
    GasOilStream a, b, c;
    a.BindCell(SI::Flow, &flowA);
    b.BindCell(SI::Flow, &flowB);
    // From here a property written through either stream is seen by the other, as both point at
    // the cells of b.
    a.ShareProps(b);
    *b.Cell(SI::Density) = 845.0;
    EXPECT_EQ(a.Value(SI::Density), 845.0);
    a.AddTo(SI::Sulphur, 3.0);
    // The sulphur cell was never set, so the sum starts from its initial -9999.
    EXPECT_EQ(b.Value(SI::Sulphur), -9999.0 + 3.0);
    EXPECT_EQ(a.Value(SI::Flow), 10.0) << "flow and line-up stay the stream's own";
    a.SetLineUp(0.0);
    EXPECT_EQ(b.LineUp(), 1.0);

    // Values are copied into the cells of c, so the write to its density below does not reach a or
    // b.
    c.CopyAll(a);
    EXPECT_EQ(c.Value(SI::Flow), 10.0);
    EXPECT_EQ(c.LineUp(), 0.0);
    EXPECT_EQ(c.Value(SI::Density), 845.0);
    *c.Cell(SI::Density) = 1.0;
    EXPECT_EQ(a.Value(SI::Density), 845.0);
    GasOilStream d;
    d.CopyProps(a);
    EXPECT_EQ(d.Value(SI::Flow), -9999.0) << "CopyProps leaves the flow";
    EXPECT_EQ(d.Value(SI::KV40), 1.1);

    // Indices beyond the last quantity read 0 and change nothing; binding
    // null gives the own cell back.
    EXPECT_EQ(a.Value(14), 0.0);
    // An index out of range comes back as the return value, and nothing is added.
    EXPECT_EQ(a.AddTo(99, 5.0), 99u);
    EXPECT_EQ(a.Cell(14), nullptr);
    // The own cell was never written while flowA was bound, so it still holds the initial -9999,
    // and later changes of flowA go unseen.
    a.BindCell(SI::Flow, nullptr);
    EXPECT_EQ(a.Value(SI::Flow), -9999.0);
    flowA = 7.0;
    EXPECT_EQ(a.Value(SI::Flow), -9999.0);
}

TEST_F(Stream, SavedSetsFollowInitSaveRestoreAndTheStepFloorsViscosity)
{
    GasOilStream s;
    SetCurve(s);
    double flow = 40.0;
    s.BindCell(SI::Flow, &flow);
    // Init fills set A from the cells, including those never set here, such as IBP with its
    // initial 150.
    s.Calc(SubrPhase::Init);
    EXPECT_EQ(s.A[SI::Flow], 40.0);
    EXPECT_EQ(s.A[SI::IBP], 150.0);
    flow = 50.0;
    *s.Cell(SI::KV40) = 0.4;
    // Phases are bits and can be combined. The step's floor acts before the save, so A receives
    // the raised viscosity 1.0 and not 0.4; the save first moves the old A, with flow 40, to B.
    s.Calc(SubrPhase::Step | SubrPhase::Save);
    EXPECT_EQ(s.Value(SI::KV40), 1.0);
    EXPECT_EQ(s.A[SI::KV40], 1.0);
    EXPECT_EQ(s.A[SI::Flow], 50.0);
    EXPECT_EQ(s.B[SI::Flow], 40.0);
    flow = 70.0;
    *s.Cell(SI::Rec95) = 350.0;
    s.Calc(SubrPhase::Restore);
    // Restore writes through the binding, so the caller's own variable goes back from 70 to 50.
    EXPECT_EQ(flow, 50.0);
    EXPECT_EQ(s.Value(SI::Rec95), 340.0);
    // An ordinary save would have moved A, with flow 50, to B; this phase must not.
    s.Calc(SubrPhase::PreUpdt);
    EXPECT_EQ(s.B[SI::Flow], 40.0) << "the update's save keeps B";
    EXPECT_EQ(dir.LogText(), "");
}

// ---- Distillation curve ----

TEST_F(Stream, EvaporationCurveBothWays)
{
    GasOilStream s;
    SetCurve(s);
    // Linear between neighbouring points: 330 lies halfway from 320 to 340, so 0.90 + 10 * 0.05 /
    // 20 = 0.925. Beyond the ends the outer pieces are extended: 200 gives 0.50 - 50 * 0.30 / 50 =
    // 0.20. The result is limited to 0..1: 100 would give -0.4 and 400 would give 1.10.
    const struct {
        double T, fraction;
    } points[] = {{320, 0.90}, {330, 0.925}, {340, 0.95}, {305, 0.825}, {275, 0.65},
                  {250, 0.50}, {200, 0.20}, {100, 0.0},  {400, 1.0}};
    for (const auto& p : points)
        EXPECT_NEAR(s.EvapAtTemp(p.T), p.fraction, 1e-12) << p.T;
    // The inverse extends the same pieces: 0.99 lies 0.04 above Rec95, at 20 degrees per 0.05, so
    // 340 + 16 = 356.
    const struct {
        double fraction, T;
    } temps[] = {{0.95, 340}, {0.5, 250}, {0.925, 330}, {0.9, 320}, {0.85, 310},
                 {0.65, 275}, {0.99, 356}, {0.2, 200}};
    for (const auto& t : temps)
        EXPECT_NEAR(s.TempAtEvap(t.fraction), t.T, 1e-9) << t.fraction;
}

TEST_F(Stream, AFlatEndOfTheCurveKeepsThePreviousFraction)
{
    GasOilStream s;
    SetCurve(s, 250, 300, 310, 320, 320);
    // This call sets the remembered fraction, halfway from 0.85 to 0.90, that the checks below
    // rely on; their order matters.
    EXPECT_NEAR(s.EvapAtTemp(315), 0.875, 1e-12);
    EXPECT_NEAR(s.EvapAtTemp(330), 0.875, 1e-12) << "Rec90 = Rec95: no slope";
    SetCurve(s, 250, 250, 310, 320, 340);
    // Now the lower end is flat, Rec50 = Rec80. The 0.875 is carried over from the first curve,
    // since changing the cells does not reset it.
    EXPECT_NEAR(s.EvapAtTemp(200), 0.875, 1e-12);
    EXPECT_NEAR(s.EvapAtTemp(std::numeric_limits<double>::quiet_NaN()), 0.875, 1e-12);
    // The inverse needs no such fallback: a flat piece still has a temperature for its fraction.
    EXPECT_NEAR(s.TempAtEvap(0.5), 250.0, 1e-12);
}

TEST_F(Stream, CheckCurveIsStrictAndLogsTheCurve)
{
    sys.SetN(12);
    GasOilStream s;
    s.SetBlockName("KERO");
    SetCurve(s);
    EXPECT_EQ(s.CheckCurve(), 1);
    EXPECT_EQ(dir.LogText(), "");
    const struct {
        double r50, r80, r85, r90, r95;
    } bad[] = {{250, 300, 310, 310, 340}, {0, 300, 310, 320, 340}, {250, 300, 330, 320, 340}};
    // One case for each way to fail: two equal neighbours, a Rec50 of 0 although the order rises,
    // and a point above the next one.
    for (const auto& b : bad) {
        SetCurve(s, b.r50, b.r80, b.r85, b.r90, b.r95);
        EXPECT_EQ(s.CheckCurve(), 0);
    }
    // At every save while it lasts; the values stay.
    s.Calc(SubrPhase::Save);
    const std::string time = sys.root->TimeText(0);
    const std::string line = "Sample 12, Time " + time + ": ERROR in GasOilStream KERO distillation curve: Rec95 -> Rec50 = ";
    // Four lines: one from each CheckCurve call, and the last from the save, which repeats the
    // third curve because it is still in the cells.
    EXPECT_EQ(dir.LogText(), line + "340 310 310 300 250\n" + line + "340 320 310 300 0\n" + line +
                                 "340 320 330 300 250\n" + line + "340 320 330 300 250\n");
    EXPECT_EQ(s.Value(SI::Rec85), 330.0);
}

// ---- Texts and descriptors ----

TEST_F(Stream, ReportInfoAndDebugTexts)
{
    sys.SetN(8);
    GasOilStream s;
    s.SetBlockName("PS202BL1");
    s.description = "KERO to TK1312";
    s.FlowCntr = 1;
    SetCurve(s);
    *s.Cell(SI::Flow) = 12.5;
    *s.Cell(SI::Density) = 812.345;
    *s.Cell(SI::CloudPnt) = -12.0;
    *s.Cell(SI::FlashPnt) = 61.0;
    *s.Cell(SI::Sulphur) = 8.0;
    *s.Cell(SI::Aromatics) = 21.5;
    *s.Cell(SI::GOratio) = 0.25;
    // Init copies the cells to set A, so cells and saved values agree before the texts are made.
    s.Calc(SubrPhase::Init);
    EXPECT_EQ(s.InfoText(), "12.50");
    // Two decimals, so the density 812.345 appears as 812.35; density and IBP are each listed
    // twice, and the order and padding are part of the check.
    EXPECT_EQ(s.ReportText().toStdString(), "   PS202BL1:\n"
                                            " LineUp=          1\n"
                                            " Flow=        12.50\n"
                                            " IBP=        150.00\n"
                                            " Rec50=      250.00\n"
                                            " Rec80=      300.00\n"
                                            " Rec85=      310.00\n"
                                            " Rec90=      320.00\n"
                                            " Rec95=      340.00\n"
                                            " Dens=       812.35\n"
                                            " CloudPnt=   -12.00\n"
                                            " Density=    812.35\n"
                                            " FlashPnt=    61.00\n"
                                            " IBP=        150.00\n"
                                            " KV40=         1.10\n"
                                            " Sulphur=      8.00\n"
                                            " Aromatics=   21.50\n");
    s.DebugPrint();
    // Unlike the report, the debug text goes to the log, led by the step number, and prints the
    // density unrounded.
    EXPECT_EQ(dir.LogText(), "8: DEBUG for GasOilStream PS202BL1\n"
                             "Description: KERO to TK1312\n"
                             "Flow      = 12.5\n"
                             "FlowUpdate  = 0\n"
                             "PropUpdate  = 0\n"
                             "GOratio   = 0.25\n"
                             "LineUp    = 1\n"
                             "FlowCntr  = 1\n"
                             "Rec95     = 340\n"
                             "Rec90     = 320\n"
                             "Rec85     = 310\n"
                             "Rec80     = 300\n"
                             "Rec50     = 250\n"
                             "IBP       = 150\n"
                             "Arom      = 21.5\n"
                             "Sulph     = 8\n"
                             "FlashPnt  = 61\n"
                             "Dens      = 812.345\n"
                             "CloudPnt  = -12\n"
                             "KV40      = 1.1\n"
                             "\n\n");
}

TEST(GasOilStreamParams, DescriptorsAndValuesByName)
{
    GasOilStream s;
    EXPECT_EQ(s.Title(), "NONAME");
    EXPECT_EQ(s.description, "NoDesc");
    EXPECT_EQ(s.LineUp(), 1.0);
    const QList<ModelParam*> params = s.Params();
    // The order matters as well as the content, since the loop compares by position. The five
    // update settings carry edit level 12, line-up and the stream values 0.
    const struct {
        const char* key;
        const char* text;
        int kind;
        int levels;
    } expected[] = {
        {"FlowUpdate", "Update flow (1/0 = Y/N)", ModelParam::IntKind, 12},
        {"FlowUpdateTau", "Flow update time constant [min]", ModelParam::RealKind, 12},
        {"PropUpdate", "Update properties (1/0 = Y/N)", ModelParam::IntKind, 12},
        {"PropUpdateTau", "Properties update time constant [min]", ModelParam::RealKind, 12},
        {"DelayedPropUpdate", "Update Model[N-1] (1) or Model[N] (0)", ModelParam::IntKind, 12},
        {"LineUp", "Line Up", ModelParam::RealKind, 0},
        {"Flow", "Flow [m3/h]", ModelParam::RealKind, 0},
        {"GOratio", "GO ratio to ActFlow", ModelParam::RealKind, 0},
        {"Rec95", "95% Rec [C]", ModelParam::RealKind, 0},
        {"Rec90", "90% Rec [C]", ModelParam::RealKind, 0},
        {"Rec85", "85% Rec [C]", ModelParam::RealKind, 0},
        {"Rec80", "80% Rec [C]", ModelParam::RealKind, 0},
        {"Rec50", "50% Rec [C]", ModelParam::RealKind, 0},
        {"IBP", "Initial Boiling Point", ModelParam::RealKind, 0},
        {"CloudPnt", "Cloud point [C]", ModelParam::RealKind, 0},
        {"Density", "Density [g/l]", ModelParam::RealKind, 0},
        {"FlashPnt", "Flash point [C]", ModelParam::RealKind, 0},
        {"KV40", "Viscosity at 40 degrees", ModelParam::RealKind, 0},
        {"Sulphur", "Sulphur [ppm]", ModelParam::RealKind, 0},
        {"Aromatics", "Aromatics [vol%]", ModelParam::RealKind, 0},
    };
    // An assert and not an expect, because the loop below indexes 20 entries and must not run on a
    // shorter list.
    ASSERT_EQ(params.size(), 20);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(params[i]->name, expected[i].key);
        EXPECT_EQ(params[i]->label, expected[i].text);
        EXPECT_EQ(params[i]->kind, expected[i].kind);
        EXPECT_EQ(params[i]->editLevels, expected[i].levels);
        EXPECT_TRUE(params[i]->description.isEmpty());
    }
    // The static casts rely on the kinds compared in the loop: entries 1 and 6 are real, entry 4
    // is an integer.
    EXPECT_EQ(static_cast<const RealParam*>(params[1])->maximum, 2000.0);
    EXPECT_EQ(static_cast<const IntParam*>(params[4])->maximum, 1);
    // The lowest finite double, so the descriptor puts no practical lower limit on the flow.
    EXPECT_EQ(static_cast<const RealParam*>(params[6])->minimum, -1.7976931348623157e308);

    s.PropUpdateTau = 12.0;
    s.DelayedPropUpdate = 1;
    // Written to the saved set and not to the cell: a lookup by name returns a quantity's saved
    // value, while the line-up set next is seen without any save.
    s.A[SI::CloudPnt] = -7.5;
    s.SetLineUp(0.0);
    bool ok = false;
    EXPECT_EQ(s.GetDouble("PropUpdateTau", &ok), 12.0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(s.GetDouble("CloudPnt", &ok), -7.5);
    EXPECT_TRUE(ok);
    EXPECT_EQ(s.GetDouble("LineUp", &ok), 0.0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(s.GetInt("DelayedPropUpdate", &ok), 1);
    EXPECT_TRUE(ok);
    // Names must match whole and in case: "Cloud" is only a beginning and "flow" differs in case.
    // FlowCntr and DensUpdate are members without a descriptor, so they are not found either.
    for (const char* other : {"Cloud", "flow", "FlowCntr", "DensUpdate"}) {
        EXPECT_EQ(s.GetDouble(other, &ok), 0.0);
        EXPECT_FALSE(ok) << other;
        EXPECT_EQ(s.GetInt(other, &ok), 0);
        EXPECT_FALSE(ok) << other;
    }
    EXPECT_EQ(s.GetInt("Flow", &ok), 0);
    EXPECT_FALSE(ok) << "the saved values are reals";
}
