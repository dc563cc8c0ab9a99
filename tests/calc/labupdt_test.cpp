// Lab-sample validation: each outcome with its line in "labupdates.log",
// the info code left on the sample variable, the reject counter and the
// ramp of an accepted correction.
#include "appl.h"
#include "baseappl.h"
#include "calcmodl.h"
#include "engineharness.h"
#include "globals.h"
#include "sampletvr.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

smpl Good(double v, bool good = true)
{
    smpl s;
    s.Set(v, good ? 1 : 0);
    return s;
}

// A dummy application with a lab-sample variable "lab" (limits 1 .. 10,
// largest difference 2), a model variable "model", the counters
// "derived_LABREJECT" and "LABREJECT", and the calculated model "derived"
// whose variable "corr" evaluates the expression. The wall clock stands at
// 5 November 2023 08:00:00 UTC, one step is a minute.
class LabUpdt : public ::testing::Test {
protected:
    void Start(const std::string& alg, const std::string& extra = "")
    {
        root = h.Start("System: plant\nNsecs= 60\nDmmyAppl: a\nNhist= 50\n"
                       "SampleTvr: lab\nHighLimit= 10\nLowLimit= 1\nMaxDiff= 2\n" +
                       extra +
                       "Tvr: model\nTvr: corr\nTvr: derived_LABREJECT\nTvr: LABREJECT\n"
                       "CalcModl: derived\nCalcPvr: corr\nAlg= \"" +
                       alg + "\"\n");
        ASSERT_NE(root, nullptr);
        appl = dynamic_cast<BaseAppl*>(root->FindAppl("a"));
        lab = dynamic_cast<SampleTvr*>(root->FindXvr("lab"));
        model = dynamic_cast<Xvr*>(root->FindXvr("model"));
        counter = dynamic_cast<Xvr*>(root->FindXvr("derived_LABREJECT"));
        common = dynamic_cast<Xvr*>(root->FindXvr("LABREJECT"));
        pvr = dynamic_cast<CalcPvr*>(root->Find("/Appls/a/Modls/derived/corr"));
        ASSERT_TRUE(appl && lab && model && counter && common && pvr);
        CurSystem = root;
        CurAppl = appl;
        pvr->Calc(CalcFlag::Init);
        root->stampSec = 1699171200;
        counter->Meas.put(0, Good(0.0));
        common->Meas.put(0, Good(0.0));
    }
    // A lab value received at step received for a sample taken at sampled.
    void Receive(int received, int sampled, smpl value)
    {
        root->N = received;
        lab->RecievedTime = received;
        lab->SampleTime = sampled;
        lab->Meas.put(received, value);
    }
    // One evaluation of the expression at step N.
    double Eval(int N, int* good = nullptr)
    {
        CurSystem = root;
        CurAppl = appl;
        root->N = N;
        CalcWinStart = N - 1;
        CalcWinEnd = N;
        pvr->Calc(CalcFlag::Step);
        if (good)
            *good = pvr->Qal;
        return pvr->Val;
    }
    // The lines written to the lab log since the last call, each without
    // the time text of the system and its " - ".
    std::vector<std::string> NewLines()
    {
        std::istringstream in(h.ReadFile("labupdates.log"));
        std::vector<std::string> lines;
        std::string line;
        for (int k = 0; std::getline(in, line); ++k) {
            if (k < seen)
                continue;
            const size_t dash = line.find(" - ");
            lines.push_back(dash == std::string::npos ? line : line.substr(dash + 3));
        }
        seen += int(lines.size());
        return lines;
    }
    double Count(Xvr* v) { return v->Meas.Now().value; }

    EngineHarness h;
    ScopedTimeZone utc{"UTC0"};
    Appl* root = nullptr;
    BaseAppl* appl = nullptr;
    SampleTvr* lab = nullptr;
    Xvr* model = nullptr;
    Xvr* counter = nullptr;
    Xvr* common = nullptr;
    CalcPvr* pvr = nullptr;
    int seen = 0;
};

struct Outcome {
    const char* what;
    int received;
    int sampled;
    smpl labValue;
    smpl modelValue; // at the sample step
    double value;    // the evaluation's result (UpdateFrac 0.5)
    int info;
    bool rejected;
    const char* line;
};

} // namespace

// Every outcome, one after the other in one system; samples taken three
// minutes before the wall clock unless the case says otherwise.
TEST_F(LabUpdt, EachOutcomeWithItsLogLineAndInfoCode)
{
    Start("labupdt(lab,model)", "UpdateFrac= 0.5\n");
    const Outcome cases[] = {
        {"bad sample", 20, 17, Good(6, false), Good(5), 0.0, SampleInfo::BadSample, true,
         "lab: REJECTED due to BAD Status, Val= 6, sampletime=  5Nov23 07:57:00"},
        {"above high", 25, 22, Good(10.5), Good(9), 0.0, SampleInfo::High, true,
         "lab: REJECTED due to high value, Val= 10.5, sampletime=  5Nov23 07:57:00, HighLim= 10"},
        {"below low", 30, 27, Good(0.5), Good(1), 0.0, SampleInfo::Low, true,
         "lab: REJECTED due to low value, Val= 0.5, sampletime=  5Nov23 07:57:00, LowLim= 1"},
        {"at the high limit, difference at MaxDiff", 35, 32, Good(10), Good(8), 1.0, SampleInfo::Accepted, false,
         "lab: OK, model= 8, lab= 10, sampletime  5Nov23 07:57:00"},
        {"at the low limit", 40, 37, Good(1), Good(2.5), -0.75, SampleInfo::Accepted, false,
         "lab: OK, model= 2.5, lab= 1, sampletime  5Nov23 07:57:00"},
        {"model bad", 45, 42, Good(6), Good(5, false), 0.0, SampleInfo::BadModel, true,
         "lab: Model (model) was BAD when the sample was taken, update rejected"},
        {"difference too high", 50, 47, Good(7.5), Good(5), 0.0, SampleInfo::Difference, true,
         "lab: REJECTED due to high difference, model= 5, lab= 7.5, sampletime  5Nov23 07:57:00, MaxDiff= 2"},
        {"sample step unknown", 55, -1, Good(6), Good(5), 0.0, SampleInfo::NoHistory, false,
         "lab: sampletime=  5Nov23 07:04:00, before startup, no model data available"},
        {"older than the history", 120, 69, Good(6), Good(5), 0.0, SampleInfo::NoHistory, false,
         "lab: sampletime =  5Nov23 07:09:00, older than history, no model data available"},
    };
    for (const Outcome& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.sampled >= 0)
            model->Meas.put(c.sampled, c.modelValue);
        Receive(c.received, c.sampled, c.labValue);
        const double before = Count(counter);
        int good = 0;
        EXPECT_DOUBLE_EQ(Eval(c.received, &good), c.value);
        EXPECT_EQ(good, 1);
        EXPECT_EQ(lab->GetInfoCode(), c.info);
        EXPECT_EQ(Count(counter), before + (c.rejected ? 1 : 0));
        EXPECT_EQ(NewLines(), std::vector<std::string>{c.line});
        // The step after: nothing new, no ramp.
        EXPECT_EQ(Eval(c.received + 1), 0.0);
        EXPECT_TRUE(NewLines().empty());
    }
    EXPECT_TRUE(lab->HasModel());
    EXPECT_EQ(lab->GetModelVal(), 5.0); // the last comparison's model value
    EXPECT_EQ(Count(common), 0.0) << "the model's own counter takes the rejects";
    // Every line begins with the system's time text.
    const std::string log = h.ReadFile("labupdates.log");
    root->N = 20;
    EXPECT_EQ(log.rfind(std::string(root->TimeText(2)) + " - lab: REJECTED due to BAD Status", 0), 0u) << log;
}

// A manual sample is taken at the step after its entry and reported with
// info code 2; without a model variable the lab value itself is returned.
TEST_F(LabUpdt, ManualSampleWithoutModel)
{
    Start("labupdt(lab)");
    root->N = 30;
    lab->SetManualSample(4.5, 2);
    EXPECT_EQ(Eval(30), 0.0);
    EXPECT_TRUE(NewLines().empty());
    int good = 0;
    EXPECT_EQ(Eval(31, &good), 4.5);
    EXPECT_EQ(good, 1);
    EXPECT_EQ(lab->GetInfoCode(), SampleInfo::Manual);
    EXPECT_FALSE(lab->HasModel());
    EXPECT_EQ(NewLines(), std::vector<std::string>{"lab: OK, lab= 4.5 sampletime  5Nov23 07:57:00"});
    EXPECT_EQ(Eval(32), 0.0);
}

// The correction F * D is spread over exactly R evaluations: R - 1 after
// the accepting one. A rejection in between returns 0 for its evaluation
// and leaves the ramp running.
TEST_F(LabUpdt, RampedCorrectionAddsUpToTheDifference)
{
    Start("labupdt(lab,model)", "RampTime= 3\n");
    model->Meas.put(7, Good(5));
    Receive(10, 7, Good(6.5)); // D = 1.5, F = 1
    std::vector<double> values;
    for (int N = 10; N <= 14; ++N)
        values.push_back(Eval(N));
    EXPECT_EQ(values, (std::vector<double>{0.5, 0.5, 0.5, 0.0, 0.0}));

    model->Meas.put(17, Good(5));
    Receive(20, 17, Good(7)); // D = 2
    EXPECT_NEAR(Eval(20), 2.0 / 3, 1e-12);
    Receive(21, 18, Good(50)); // above the high limit
    EXPECT_EQ(Eval(21), 0.0);
    EXPECT_NEAR(Eval(22), 2.0 / 3, 1e-12);
    EXPECT_NEAR(Eval(23), 2.0 / 3, 1e-12);
    EXPECT_EQ(Eval(24), 0.0);
}

TEST_F(LabUpdt, SettingsOutsideTheirRange)
{
    struct Case {
        double frac, ramp, first, second;
    };
    Start("labupdt(lab,model)");
    model->Meas.put(7, Good(5));
    std::string alg = "labupdt(lab,model)";
    // D = 2 in every case.
    for (Case c : {Case{0.5, 1, 1.0, 0.0}, Case{1.7, 0, 2.0, 0.0}, Case{-0.2, -4, 0.0, 0.0}, Case{1, 2.9, 1.0, 1.0}}) {
        SCOPED_TRACE(c.ramp);
        alg += " "; // a changed text builds a fresh node
        pvr->Alg.Set(alg.c_str());
        lab->UpdateFrac = c.frac;
        lab->RampTime = c.ramp;
        Receive(10, 7, Good(7));
        EXPECT_DOUBLE_EQ(Eval(10), c.first);
        EXPECT_DOUBLE_EQ(Eval(11), c.second);
        EXPECT_EQ(Eval(12), 0.0);
    }
}

// Three rejections count 0 to 3; after 100 the count starts again at 0.
// Without a counter of the calculated model the common one counts.
TEST_F(LabUpdt, RejectCounterWrapsAfterHundred)
{
    Start("labupdt(lab,model)");
    for (int k = 0; k < 3; ++k) {
        Receive(10 + k, 8 + k, Good(20)); // above 10
        Eval(10 + k);
    }
    EXPECT_EQ(Count(counter), 3.0);
    counter->Meas.put(13, Good(100));
    Receive(14, 12, Good(20));
    Eval(14);
    EXPECT_EQ(Count(counter), 0.0);
    EXPECT_EQ(counter->Meas(14).status & 1, 1);

    // No counter of the model's own name: LABREJECT counts.
    counter->SetName("other_LABREJECT");
    pvr->Alg.Set("labupdt(lab, model)");
    Receive(15, 13, Good(20));
    Eval(15);
    EXPECT_EQ(Count(common), 1.0);
    EXPECT_EQ(Count(counter), 0.0);
}

// The first argument must be a lab-sample variable.
TEST_F(LabUpdt, FirstArgumentNotASampleVariable)
{
    Start("labupdt(model,lab)");
    Receive(10, 7, Good(20));
    int good = 1;
    EXPECT_EQ(Eval(10, &good), 0.0);
    EXPECT_EQ(good, 0);
    EXPECT_EQ(h.ReadFile("labupdates.log"), "");
    EXPECT_EQ(Count(counter), 0.0);
}
