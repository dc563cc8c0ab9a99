// The variable base on its own: quality words, signal validation, manual
// moves, output selection, change limits of limit updates, plot
// auto-scaling, values at steps and the setters.
#include "cnfg.h"
#include "dvr.h"
#include "engineharness.h"
#include "globals.h"
#include "mmbrupdt.h"
#include "svr.h"
#include "tvr.h"
#include "varfixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Applies one member update to obj; returns the outcome left in CnfgMode.
int Update(node* obj, const char* text)
{
    std::vector<char> line(text, text + std::strlen(text) + 1);
    MmbrUpdt(line.data(), obj, MmbrFlag::Apply);
    return CnfgMode;
}

} // namespace

TEST(XvrQuality, StatusBitsReplaceBits4To11OfTheCallersWord)
{
    struct Case {
        int status;
        int in;
        int stored;
    } const cases[] = {
        {XvrStatus::FAILED, 0x1, 0x11},   {XvrStatus::STOPPED, 0x0, 0x20}, {XvrStatus::TRACKING, 0x1, 0x41},
        {XvrStatus::ADVISORY, 0x1, 0x81}, {XvrStatus::ACTIVE, 0x1, 0x101},
        {5, 0x1, 0x1},                    // no status bit for an unknown status
        {XvrStatus::ACTIVE, 0x1ff1, 0x1101}, // the caller's bits 4-11 go, bit 12 stays
    };
    BareSystem sys;
    Tvr v;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        sys.SetN(sys.root->N + 1);
        v.Status = c.status;
        v.StoreMeas(Sample(2.5, c.in));
        EXPECT_EQ(v.Meas(sys.root->N).status, c.stored);
        EXPECT_EQ(v.Meas(sys.root->N).value, 2.5);
    }
}

TEST(XvrLink, SignalValidationMarksValuesOutsideTheBoundsBadAndIsKeptForUnvalidatedValues)
{
    BareSystem sys;
    Tvr v;
    Pvr link;
    link.SgnlVldt = 1;
    link.SgnlLow = 0.0f;
    link.SgnlHigh = 10.0f;
    struct Case {
        float value;
        Pvr* link;
        int good;
    } const cases[] = {
        {10.0f, &link, 1},    // the bounds are inclusive
        {10.5f, &link, 0},
        {5.0f, nullptr, 0},   // without validation the last result holds
        {0.0f, &link, 1},
        {-0.5f, &link, 0},
        {std::numeric_limits<float>::quiet_NaN(), &link, 0},
        {1e20f, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        sys.SetN(sys.root->N + 1);
        v.PutProcValue(c.value, c.link);
        EXPECT_EQ(v.Meas(sys.root->N).status & 1, c.good);
        EXPECT_EQ(v.SignalValid, c.good);
    }
    // A link with validation off leaves the result alone.
    link.SgnlVldt = 0;
    sys.SetN(sys.root->N + 1);
    v.PutProcValue(50.0f, &link);
    EXPECT_EQ(v.Meas(sys.root->N).status & 1, 0);
}

TEST(XvrLink, ManualMoveOfAnMvrIsAppliedOnceAsTheNextMeasurement)
{
    BareSystem sys;
    sys.SetN(5);
    FakeVar mvr(Kind::Mvr);
    mvr.Mode = XvrMode::TRACKING;
    mvr.Status = XvrStatus::TRACKING;

    // While the manual move is off it follows the process value.
    mvr.PutProcValue(7.0f, nullptr);
    EXPECT_EQ(mvr.Deas(5).value, 7.0);
    EXPECT_EQ(mvr.Deas(5).status, 0);
    EXPECT_EQ(mvr.Meas(5).value, 7.0);

    mvr.Deas.put(5, Sample(42.0, 1));
    EXPECT_EQ(mvr.GetProcValue(7.0f, nullptr), 42.0);
    EXPECT_EQ(mvr.Meas(6).value, 42.0);
    EXPECT_EQ(mvr.Meas(6).status, 1);
    EXPECT_EQ(mvr.Deas(5).value, 42.0);
    EXPECT_EQ(mvr.Deas(5).status, 0); // off again
    // Applied once: the next call gives the clamped newest sample again.
    EXPECT_EQ(mvr.GetProcValue(7.0f, nullptr), 42.0);

    // A manual move that is on does not follow the process.
    sys.SetN(6);
    mvr.Deas.put(6, Sample(43.0, 1));
    mvr.PutProcValue(8.0f, nullptr);
    EXPECT_EQ(mvr.Deas(6).value, 43.0);
    EXPECT_EQ(mvr.Deas(6).status, 1);

    // In ACTIVE mode the manual move waits.
    mvr.Mode = XvrMode::ACTIVE;
    mvr.Status = XvrStatus::ACTIVE;
    EXPECT_EQ(mvr.GetProcValue(8.0f, nullptr), 107.0); // the plan at N+1
    EXPECT_EQ(mvr.Deas(6).status, 1);
}

TEST(XvrLink, OutputSelectionMvrLast)
{
    BareSystem sys;
    sys.root->Npred = 12;
    sys.SetN(3);
    FakeVar mvr(Kind::Mvr);
    mvr.Meas.put(3, Sample(1.0, 1));
    Pvr last;
    last.Slct = Pvr::MVRLAST;

    // Incoming values are ignored entirely.
    mvr.PutProcValue(99.0f, &last);
    EXPECT_EQ(mvr.Meas.n2, 3);
    EXPECT_EQ(mvr.Meas(3).value, 1.0);

    struct Case {
        int status;
        Pvr* link;
        double expected;
    } const cases[] = {
        {XvrStatus::ACTIVE, &last, 100.0 + 3 + 12 - 2}, // the last value of the plan
        {XvrStatus::ACTIVE, nullptr, 104.0},            // the plan at N+1
        {XvrStatus::ADVISORY, &last, 55.0},             // the link's own value
        {XvrStatus::TRACKING, &last, 1.0},              // the newest measurement
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        mvr.Status = c.status;
        EXPECT_EQ(mvr.GetProcValue(55.0f, c.link), c.expected);
    }
}

TEST(XvrLink, ValuesAtStepsAndFromModelsByKind)
{
    BareSystem sys;
    sys.SetN(4);
    Tvr tvr;
    Evr evr;
    Svr svr;
    Dvr dvr;
    FakeVar mvr(Kind::Mvr);
    for (Xvr* v : std::vector<Xvr*>{&tvr, &evr, &svr, &dvr, &mvr})
        v->Meas.put(4, Sample(3.0, 1));

    struct Case {
        const char* name;
        Xvr* v;
        int status;
        double expected; // -1: untouched
    } const cases[] = {
        {"Tvr stopped", &tvr, XvrStatus::STOPPED, 3.0}, {"Tvr tracking", &tvr, XvrStatus::TRACKING, -1},
        {"Evr stopped", &evr, XvrStatus::STOPPED, -1},  {"Dvr tracking", &dvr, XvrStatus::TRACKING, 3.0},
        {"Dvr stopped", &dvr, XvrStatus::STOPPED, -1},  {"Mvr tracking", &mvr, XvrStatus::TRACKING, 104.0},
        {"Svr tracking", &svr, XvrStatus::TRACKING, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.v->Status = c.status;
        double out = -1;
        c.v->GetValueAt(out, 4);
        EXPECT_EQ(out, c.expected);
    }

    // Model results: an Evr's measurement, an Svr's model value; a Tvr
    // takes none.
    evr.PutSimValue(8.0, 4);
    EXPECT_EQ(evr.Meas(4).value, 8.0);
    EXPECT_EQ(evr.Meas(4).status, 1);
    svr.PutSimValue(9.0, 4);
    EXPECT_EQ(svr.ModelValue(4).value, 9.0);
    EXPECT_EQ(svr.Meas(4).value, 3.0);
    tvr.PutSimValue(10.0, 4);
    EXPECT_EQ(tvr.Meas(4).value, 3.0);

    // Nominal values: an Svr's model value, or its measurement while good.
    double nominal = -1;
    svr.GetNomVal(nominal);
    EXPECT_EQ(nominal, 9.0);
    svr.GetNomValOrMeas(nominal);
    EXPECT_EQ(nominal, 3.0);
    svr.Meas.put(4, Sample(3.0, 0));
    svr.GetNomValOrMeas(nominal);
    EXPECT_EQ(nominal, 9.0);
    svr.PutNomVal(11.0);
    EXPECT_EQ(svr.ModelValue(4).value, 11.0);
    nominal = -1;
    tvr.GetNomVal(nominal);
    tvr.GetNomValOrMeas(nominal);
    EXPECT_EQ(nominal, -1);
    tvr.PutNomVal(1.0); // stores nothing
    EXPECT_EQ(tvr.Meas(4).value, 3.0);
}

TEST(XvrLimits, MaxChgAcceptsOrRefusesLimitUpdates)
{
    struct Case {
        float maxChg;
        const char* line;
        bool accepted;
    } const cases[] = {
        {2.0f, "HighOn= 12", true},   {2.0f, "HighOn= 12.5", false}, {-1.0f, "HighOn= 12", true},
        {-1.0f, "HighOn= 12.5", true}, {0.0f, "HighOn= 10", true},    {0.0f, "HighOff= 10.001", false},
        {2.0f, "LowOn= 8", true},     {2.0f, "LowOn= 7.5", false},
        {0.0f, "Meas= 50", true}, // measurements have no change limit
    };
    ScratchDir scratch; // the refusals go to its log
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        BareSystem sys;
        FakeVar v(XvrKind::ModelVar);
        v.High.put(0, Sample(10.0, 1));
        v.Low.put(0, Sample(10.0, 1));
        v.MaxChg = c.maxChg;
        const std::size_t logged = scratch.LogText().size();
        const int outcome = Update(&v, c.line);
        EXPECT_EQ(outcome, c.accepted ? 0 : 256);
        const double value = std::strtod(std::strchr(c.line, '=') + 1, nullptr);
        bffr& h = c.line[0] == 'H' ? v.High : (c.line[0] == 'L' ? v.Low : v.Meas);
        EXPECT_EQ(h(0).value, c.accepted ? value : 10.0);
        const std::string refusal = std::string(c.line) + " of v differs from 10 by more than MaxChg=";
        EXPECT_EQ(scratch.LogText().find(refusal, logged) != std::string::npos, !c.accepted);
    }

    // The setters go the same way; "MaxChg=" itself is set by an update.
    BareSystem sys;
    FakeVar v(XvrKind::ModelVar);
    v.High.put(0, Sample(10.0, 1));
    v.SetMaxChg(2);
    EXPECT_EQ(v.MaxChg, 2.0f);
    v.SetHighOn(12.5);
    EXPECT_EQ(v.High(0).value, 10.0);
    EXPECT_NE(scratch.LogText().find("HighOn= 12.5 of v differs from 10 by more than MaxChg= 2, not changed"),
              std::string::npos);
    v.SetHighOff(11.5);
    EXPECT_EQ(v.High(0).value, 11.5);
    EXPECT_EQ(v.High(0).status, 0);
}

// The bounds are reckoned from the limits as they read: limits of 0.1 and
// 0.7 (kept as the floats nearest them) give the floats nearest -0.02 and
// 0.82, which the plot fields then show short; the binary digits of 0.1f
// and 0.7f would give -0.019999996.
TEST(XvrPlot, AutoScalingCoversTheLimitsThatAreOn)
{
    struct Case {
        const char* name;
        KindWord sub;
        int autoOn;
        double high;
        int highStatus;
        double low;
        int lowStatus;
        float plotMax;
        float plotMin;
    } const cases[] = {
        {"both limits on", Kind::Cvr, 1, 100.0, 1, 0.0, 1, 120.0f, -20.0f},
        {"low limit off", Kind::Cvr, 1, 100.0, 1, 0.0, 0, 121.0f, -5.0f},
        {"high limit off", Kind::Mvr, 1, 100.0, 0, 0.0, 1, 50.0f, -10.0f},
        {"status not exactly 1", Kind::Mvr, 1, 100.0, 0x41, 0.0, 0x41, 50.0f, -5.0f},
        {"Auto OFF", Kind::Cvr, 0, 100.0, 1, 0.0, 1, 50.0f, -5.0f},
        {"not a controller kind", Kind::Tvr, 1, 100.0, 1, 0.0, 1, 50.0f, -5.0f},
        {"decimal limits", Kind::Mvr, 1, 0.7, 1, 0.1, 1, 0.82f, -0.02f},
        {"decimal limits above 1", Kind::Cvr, 1, 2.4, 1, 1.5, 1, 2.58f, 1.32f},
        {"negative limits", Kind::Cvr, 1, -1.3, 1, -2.2, 1, -1.12f, -2.38f},
        {"limits of 7 digits", Kind::Mvr, 1, 1234567.8, 1, 1234566.8, 1, 1234568.0f, 1234566.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BareSystem sys;
        FakeVar v(c.sub);
        v.Auto = c.autoOn;
        v.PlotMax = 50.0f;
        v.PlotMin = -5.0f;
        // Kept in single precision, as the limits' histories keep them.
        v.High.put(0, Sample(double(float(c.high)), c.highStatus));
        v.Low.put(0, Sample(double(float(c.low)), c.lowStatus));
        v.Draw(DrawType::CollectPlotGroups);
        EXPECT_EQ(v.PlotMax, c.plotMax);
        EXPECT_EQ(v.PlotMin, c.plotMin);
        // A second drawing gives the same range.
        v.Draw(DrawType::CollectPlotGroups);
        EXPECT_EQ(v.PlotMax, c.plotMax);
        EXPECT_EQ(v.PlotMin, c.plotMin);
    }
}

TEST(XvrSetters, ApplyThroughTheDeclarations)
{
    BareSystem sys;
    FakeVar v(XvrKind::ModelVar);
    v.SetMode(XvrMode::ACTIVE);
    EXPECT_EQ(v.Mode, XvrMode::ACTIVE);
    v.SetMode(2); // no such mode: nothing is sent
    EXPECT_EQ(v.Mode, XvrMode::ACTIVE);
    v.SetMode(XvrMode::TRACKING);
    EXPECT_EQ(v.Mode, XvrMode::TRACKING);
    v.SetNfix(3);
    EXPECT_EQ(v.GetNfix(), 3);
    v.SetUnit("m3/h");
    EXPECT_STREQ(v.Unit, "m3/h");
    v.SetUnit("kilograms"); // the unit holds 7 characters
    EXPECT_STREQ(v.Unit, "kilogra");
    v.SetText1("Feed \"A\" flow");
    EXPECT_STREQ(v.GetText1(), "Feed \"A\" flow");
    v.SetText2(std::string(400, 'x').c_str()); // shortened to fit the line
    EXPECT_EQ(std::string(v.GetText2()), std::string(255 - std::strlen("Text2= \"\""), 'x'));

    // Under no application "GrpMask=", "GrpType=" and "Span=" are
    // placeholders, which member updates still apply.
    v.SetSpan(12.5);
    EXPECT_EQ(v.GetSpan(), 12.5f);
    v.SetGrpType(0x5);
    EXPECT_EQ(v.GetGrpType(), 0x5u);

    // Direct stores of the plot settings.
    v.SetAuto(7);
    EXPECT_EQ(v.IsAuto(), 1);
    v.SetPlotMax(80.25);
    v.SetPlotMin(-1.5);
    EXPECT_EQ(v.GetPlotMax(), 80.25f);
    EXPECT_EQ(v.GetPlotMin(), -1.5f);

    struct Menu {
        uint32_t bits;
        int position;
    } const menus[] = {{0, 0}, {0x1, 1}, {0x6, 2}, {0x80, 8}, {0x100, 0}};
    for (const Menu& m : menus) {
        v.XvrMnu = m.bits;
        EXPECT_EQ(v.GetXvrMnu(), m.position) << m.bits;
    }
}
