// Identification of step-response elements from recorded plant data: FIR
// and ARX fits of plants with closed-form step responses excited by a
// pseudo-random binary input, windows and marks, the last-step candidate,
// applying the candidate, the operator setters and the MATLAB scripts.
//
// The recorded data follow the models' own convention: an input move at
// step j adds coefficient k of the step response to the output at step
// j + k. The true coefficients come from the closed-form responses of
// tests/support/testplants.h (coefficient k: the response (k + 1) steps
// after the step), never from the code under test.
#include "stepmodl.h"

#include "appl.h"
#include "baseappl.h"
#include "cvr.h"
#include "enginefakes.h"
#include "engineharness.h"
#include "exprmodl.h"
#include "globals.h"
#include "mmbrupdt.h"
#include "mvr.h"
#include "testplants.h"
#include "testsupport.h"
#include "varfixtures.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

smpl Good(double value)
{
    smpl s;
    s.Set(value, 1);
    return s;
}

void Fill(FVector& v, const std::vector<float>& values)
{
    v.Resize(int(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        v[int(i)] = values[i];
}

std::vector<float> Coefs(const FVector& v)
{
    return std::vector<float>(v.Data(), v.Data() + v.Size());
}

// A fixed-seed generator that gives the same numbers on every platform.
class Lcg {
public:
    explicit Lcg(uint32_t seed) : state_(seed) {}
    uint32_t Next()
    {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    // Uniform in [-1, 1).
    double Uniform() { return double(Next()) / double(1u << 23) - 1.0; }

private:
    uint32_t state_;
};

// A pseudo-random binary input: levels base +/- ampl, held at least hold
// steps, each hold ending in a switch with probability one half.
std::vector<double> Prbs(int n, double base, double ampl, int hold, uint32_t seed)
{
    Lcg rng(seed);
    std::vector<double> u(size_t(n), base);
    double level = base + ampl;
    for (int i = 20; i < n; ++i) { // at rest for the first 20 steps
        if ((i - 20) % hold == 0 && (rng.Next() & 0x100))
            level = 2 * base - level;
        u[size_t(i)] = level;
    }
    return u;
}

// The output of a linear plant with step-response coefficients step(k):
// y(i) = y0 + sum over j <= i of (u(j) - u(j - 1)) step(i - j), plus noise
// uniform in +/- noise.
std::vector<double> Respond(const std::vector<double>& u, double y0, const std::function<double(int)>& step,
                            double noise, uint32_t seed)
{
    Lcg rng(seed);
    std::vector<double> y(u.size(), y0);
    for (size_t i = 0; i < u.size(); ++i) {
        double v = y0;
        for (size_t j = 1; j <= i; ++j)
            v += (u[j] - u[j - 1]) * step(int(i - j));
        y[i] = v + noise * rng.Uniform();
    }
    return y;
}

// A controller system with one Cvr "Y", one Mvr "U" and their transfer-
// function model, whose measurement histories the tests record directly.
class Ident : public ::testing::Test {
protected:
    Ident() { RegisterVariableFixtures(); }

    void Start(int nmodl, int nhist, const std::string& links = "")
    {
        root = h.Start("System: ident\nNsecs= 60\nNmodl= " + std::to_string(nmodl) + "\n" + links +
                       "TestVmpc: a\nNhist= " + std::to_string(nhist) +
                       "\nCvr: Y\nMode= TRACKING\nMvr: U\nMode= TRACKING\nExprModl: m\n");
        ASSERT_NE(root, nullptr);
        y = dynamic_cast<Cvr*>(root->FindCvr("Y"));
        u = dynamic_cast<Mvr*>(root->FindMvr("U"));
        appl = dynamic_cast<BaseAppl*>(root->FindAppl("a"));
        ASSERT_TRUE(y && u && appl);
        auto* model = dynamic_cast<ExprModl*>(appl->Modls->First());
        ASSERT_NE(model, nullptr);
        // The test application does not run its models: build the elements
        // as a controller's initialisation does.
        CurAppl = appl;
        model->Calc(CalcFlag::Init);
        CurAppl = nullptr;
        e = model->FindElement("Y", "U");
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(root->Nmodl, nmodl);
        u->Span = 10.0f;
    }

    // Records the series at steps first, first + 1, ... and makes the last
    // one the current step.
    void Record(const std::vector<double>& uv, const std::vector<double>& yv, int first = 0)
    {
        ASSERT_EQ(uv.size(), yv.size());
        ASSERT_GE(y->Meas.n, int(uv.size()));
        for (size_t i = 0; i < uv.size(); ++i) {
            u->Meas.put(first + int(i), Good(uv[i]));
            y->Meas.put(first + int(i), Good(yv[i]));
        }
        root->N = first + int(uv.size()) - 1;
    }

    std::vector<std::string> Messages() { return EngineHarness::Texts(h.Box("ident")); }

    EngineHarness h;
    Appl* root = nullptr;
    Cvr* y = nullptr;
    Mvr* u = nullptr;
    BaseAppl* appl = nullptr;
    ExprIvr* e = nullptr;
};

// The largest deviation of C from the true coefficients.
double Deviation(const FVector& c, const std::function<double(int)>& step)
{
    double worst = 0.0;
    for (int k = 0; k < c.Size(); ++k)
        worst = std::max(worst, std::fabs(double(c[k]) - step(k)));
    return worst;
}

const Fopdt FirstOrder{2.0, 5.0, 3.0}; // gain 2, 5 min lag, 3 min dead time, 1-min steps
double FirstOrderStep(int k)
{
    return FirstOrder.Step(k + 1.0);
}
// Gain -1.5, lags of 6 and 2 min, 2 min dead time.
double SecondOrderStep(int k)
{
    return SecondOrderLag(-1.5, 6.0, 2.0, k + 1.0 - 2.0);
}

} // namespace

// ---- Known plants recovered ----

struct PlantCase {
    const char* name;
    double (*step)(int);
    double noise;
    int arxNy, arxNu, arxNd;
    double firTol, arxTol;
};

TEST_F(Ident, FirAndArxRecoverKnownPlantsFromPrbsData)
{
    const PlantCase cases[] = {
        {"first order, exact", FirstOrderStep, 0.0, 1, 2, 3, 2e-4, 2e-4},
        {"first order, noisy", FirstOrderStep, 0.02, 1, 2, 3, 0.04, 0.06},
        {"second order, exact", SecondOrderStep, 0.0, 2, 3, 2, 1e-3, 2e-4},
        {"second order, noisy", SecondOrderStep, 0.02, 2, 3, 2, 0.04, 0.06},
    };
    Start(50, 400);
    for (const PlantCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> uv = Prbs(401, 20.0, 1.0, 3, 7);
        Record(uv, Respond(uv, 50.0, c.step, c.noise, 11));
        e->FIRsmooth = 0.0f;
        e->C.Resize(0);
        e->WriteCaptureData();

        e->IdentFir();
        ASSERT_EQ(e->WndwStart.Size(), 1);
        EXPECT_EQ(e->WndwStart[0], 20); // the first move
        ASSERT_EQ(e->C.Size(), 50);
        EXPECT_LT(Deviation(e->C, c.step), c.firTol);
        EXPECT_NE(std::string(e->GetCtext()).find(" Generert som multi-step FIR modell av Korvan "),
                  std::string::npos);
        EXPECT_EQ(e->GetCLength(), StepModl::SettleLength(e->C));

        e->ArxNy = c.arxNy;
        e->ArxNu = c.arxNu;
        e->ArxNd = c.arxNd;
        e->IdentArx();
        ASSERT_EQ(e->C.Size(), 50);
        EXPECT_LT(Deviation(e->C, c.step), c.arxTol);
        for (int k = 0; k < c.arxNd; ++k)
            EXPECT_EQ(e->C[k], 0.0f) << k;
        EXPECT_NE(std::string(e->GetCtext()).find(" Generert som multi-step ARX-modell av Korvan "),
                  std::string::npos);
        // The gain of a transfer-function element follows the candidate.
        EXPECT_FLOAT_EQ(e->GetAmpl(), e->C[49]);
        EXPECT_EQ(e->GetLag1(), 0.0f);
    }
    // Neither fit touches the active model.
    EXPECT_EQ(e->A.Size(), 0);
}

TEST_F(Ident, SmoothingShrinksTheLaterImpulseCoefficients)
{
    Start(50, 400);
    const std::vector<double> uv = Prbs(401, 20.0, 1.0, 3, 7);
    Record(uv, Respond(uv, 50.0, FirstOrderStep, 0.2, 3));
    e->WriteCaptureData();
    // The sum of the magnitudes of the impulse coefficients from 25 on
    // (the true ones are all but 0 there).
    const auto tail = [this] {
        double sum = 0.0;
        for (int k = 25; k < e->C.Size(); ++k)
            sum += std::fabs(e->C[k] - e->C[k - 1]);
        return sum;
    };
    e->FIRsmooth = 0.0f;
    e->IdentFir();
    const double plainTail = tail();
    const double plainDev = Deviation(e->C, FirstOrderStep);
    e->FIRsmooth = 10.0f;
    e->IdentFir();
    EXPECT_LT(tail(), 0.2 * plainTail);
    EXPECT_LT(Deviation(e->C, FirstOrderStep), plainDev);
    EXPECT_LT(Deviation(e->C, FirstOrderStep), 0.08);
}

TEST_F(Ident, AnIntegratingOutputIsIdentifiedFromItsIncrements)
{
    // The increments of an integrating output respond like a first-order
    // plant; the output itself is their running sum.
    Start(50, 400);
    y->Integ = 1;
    const std::vector<double> uv = Prbs(401, 20.0, 1.0, 3, 5);
    std::vector<double> yv = Respond(uv, 0.0, FirstOrderStep, 0.0, 1);
    for (size_t i = 1; i < yv.size(); ++i)
        yv[i] += yv[i - 1];
    for (double& v : yv)
        v += 100.0;
    Record(uv, yv);
    e->FIRsmooth = 0.0f;
    e->IdentFir();
    ASSERT_EQ(e->C.Size(), 50);
    EXPECT_LT(Deviation(e->C, FirstOrderStep), 2e-4);
    ASSERT_EQ(e->Yder.Size(), 401);
    EXPECT_EQ(e->Yder[0], 0.0);
    EXPECT_NEAR(e->Yder[400], yv[400] - yv[399], 1e-9);
}

// ---- Marks, filter and windows ----

TEST_F(Ident, WindowsStartAtMovesAndHoldAtMostTheModelLength)
{
    Start(80, 400);
    const auto steps = [](std::vector<std::pair<int, double>> moves) {
        std::vector<double> uv(301, 5.0);
        for (auto [at, to] : moves)
            for (size_t i = size_t(at); i < uv.size(); ++i)
                uv[i] = to;
        return uv;
    };
    const std::vector<double> flat(301, 1.0);

    // One move followed by 200 steady samples: one window of 80 samples.
    Record(steps({{100, 6.0}}), flat);
    EXPECT_EQ(e->WriteWindowData(0), 1); // captures first
    ASSERT_EQ(e->WndwStart.Size(), 1);
    EXPECT_EQ(e->WndwStart[0], 100);
    EXPECT_EQ(e->WndwEnd[0], 179);
    EXPECT_EQ(e->U0[0], 5.0);

    // A second move 50 samples later extends it to 130.
    Record(steps({{100, 6.0}, {150, 7.0}}), flat);
    e->WriteCaptureData();
    ASSERT_EQ(e->WndwStart.Size(), 1);
    EXPECT_EQ(e->WndwEnd[0] - e->WndwStart[0] + 1, 130);

    // A discarded slice ends the window; a move after it opens another.
    for (int i = 120; i < 140; ++i)
        e->DSraw[i] = 0;
    ASSERT_EQ(e->WriteWindowData(0), 2);
    EXPECT_EQ(e->WndwEnd[0], 119);
    EXPECT_EQ(e->WndwStart[1], 150);
    EXPECT_EQ(e->WndwEnd[1], 229);
    EXPECT_EQ(e->U0[1], 6.0);
    EXPECT_EQ(e->DataWindow[130], 0);
    EXPECT_EQ(e->ResWindow[125], 0);
    EXPECT_EQ(e->ResWindow[150], 2);

    // A move of less than 0.001 x Span is no move.
    Record(steps({{100, 5.009}}), flat);
    e->WriteCaptureData();
    EXPECT_EQ(e->WriteWindowData(0), 0);
    Fill(e->C, {1, 2});
    e->Ctext.Set("kept");
    e->IdentFir();
    e->IdentArx();
    EXPECT_EQ(Coefs(e->C), (std::vector<float>{1, 2}));
    EXPECT_STREQ(e->GetCtext(), "kept");

    // With Span 0 every sample of the same mark counts as a move.
    u->Span = 0.0f;
    EXPECT_EQ(e->WriteWindowData(0), 1);
    EXPECT_EQ(e->WndwStart[0], 1);
    EXPECT_EQ(e->WndwEnd[0], 300);
}

TEST_F(Ident, TheOutputFilterRestartsAtEachNewMark)
{
    Start(80, 400);
    std::vector<double> uv(11, 1.0), yv(11, 0.0);
    uv[3] = 2.0;
    for (int i = 4; i < 11; ++i)
        yv[size_t(i)] = 8.0;
    Record(uv, yv);
    e->WriteCaptureData();
    const std::vector<std::pair<float, std::vector<double>>> cases = {
        {0.0f, {0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8}},
        {0.5f, {0, 0, 0, 0, 4, 6, 8, 8, 8, 8, 8}}, // restarts at sample 6 (new mark)
        {3.0f, {0, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8}}, // acts as 1
    };
    for (int i = 6; i < 11; ++i)
        e->DSraw[i] = 0;
    for (const auto& [factor, expected] : cases) {
        e->FiltFactor = factor;
        e->WriteWindowData(0);
        for (int i = 0; i < 11; ++i)
            EXPECT_DOUBLE_EQ(e->Yfilt[i], expected[size_t(i)]) << factor << " at " << i;
    }
}

TEST_F(Ident, ExtensionAppendsNewSamplesAndOpensAPeriodAfterAGap)
{
    Start(80, 10);
    std::vector<double> uv(40), yv(40);
    for (int i = 0; i < 40; ++i) {
        uv[size_t(i)] = i;
        yv[size_t(i)] = 2.0 * i;
    }
    Record(std::vector<double>(uv.begin(), uv.begin() + 21), std::vector<double>(yv.begin(), yv.begin() + 21));
    e->WriteCaptureData(); // steps 10 to 20
    ASSERT_EQ(e->Nraw.Size(), 11);
    EXPECT_EQ(e->Nraw[0], 10);

    // Steps 21 to 25: appended without a gap.
    Record(uv, yv);
    root->N = 25;
    e->WriteExtendData();
    ASSERT_EQ(e->Nraw.Size(), 16);
    EXPECT_EQ(e->Nraw[15], 25);
    EXPECT_EQ(e->Uraw[15], 25.0);
    EXPECT_EQ(e->Yraw[15], 50.0);
    EXPECT_EQ(e->DPraw[15], 1);

    // At 39 the history reaches back to 29 only: a gap, a new period.
    root->N = 39;
    e->WriteExtendData();
    ASSERT_EQ(e->Nraw.Size(), 27);
    EXPECT_EQ(e->Nraw[16], 29);
    EXPECT_EQ(e->DPraw[15], 1);
    EXPECT_EQ(e->DPraw[16], 2);
    EXPECT_EQ(e->DWraw[26], 2);
    EXPECT_EQ(e->DSraw[26], 1);
}

TEST_F(Ident, ArxOrdersAreCorrectedAndASingularFitGivesZeros)
{
    Start(20, 400);
    // A single move and an output that never answers: the past outputs are
    // all zero, the normal matrix singular.
    std::vector<double> uv(100, 1.0);
    for (int i = 50; i < 100; ++i)
        uv[size_t(i)] = 2.0;
    Record(uv, std::vector<double>(100, 3.0));
    e->ArxNu = 0;
    e->ArxNy = -1;
    e->ArxNd = -2;
    e->IdentArx();
    EXPECT_EQ(e->ArxNu, 1);
    EXPECT_EQ(e->ArxNy, 1);
    EXPECT_EQ(e->ArxNd, 0);
    EXPECT_EQ(Coefs(e->C), std::vector<float>(20, 0.0f));
}

TEST_F(Ident, AFirFitWithoutInputChangeKeepsTheCandidate)
{
    // With Span 0 a window may start without any input change: the normal
    // matrix is singular and is reported instead of giving non-finite
    // coefficients.
    Start(20, 400);
    Record(std::vector<double>(60, 1.0), std::vector<double>(60, 3.0));
    u->Span = 0.0f;
    Fill(e->C, {4, 5});
    e->FIRsmooth = 0.0f;
    e->IdentFir();
    EXPECT_EQ(Coefs(e->C), (std::vector<float>{4, 5}));
    EXPECT_NE(Messages().back().find("singular"), std::string::npos) << Messages().back();
}

// ---- Last-step model ----

TEST_F(Ident, TheLastStepModelIsTheResponseToTheLastInputStep)
{
    Start(80, 400);
    u->Span = 100.0f;
    std::vector<double> uv(131, 10.0), yv(131, 50.0);
    for (int i = 100; i <= 130; ++i) {
        uv[size_t(i)] = 12.0;
        yv[size_t(i)] = 50.0 + FirstOrder.Step(i - 100 + 1.0) * 3.0; // ends near 56
    }
    Record(uv, yv);
    e->lag1 = 4.0f;
    ASSERT_EQ(e->MakeLastStepModel(), 1);
    ASSERT_EQ(e->C.Size(), 31);
    for (int k = 0; k < 31; ++k)
        EXPECT_FLOAT_EQ(e->C[k], float((yv[size_t(100 + k)] - 50.0) / 2.0)) << k;
    EXPECT_NEAR(e->C[30], 3.0, 0.02);
    EXPECT_NE(std::string(e->GetCtext()).find(" Generert som last-step modell av Korvan "), std::string::npos);
    EXPECT_EQ(e->GetCLength(), StepModl::SettleLength(e->C));
    EXPECT_FLOAT_EQ(e->GetAmpl(), e->C[30]);
    EXPECT_EQ(e->GetLag1(), 0.0f);
    EXPECT_EQ(e->A.Size(), 0);

    // Inputs that never step by 0.001 x Span keep the candidate.
    for (int i = 0; i < 131; ++i)
        uv[size_t(i)] = 10.0 + 0.05 * (i % 2);
    Record(uv, yv);
    Fill(e->C, {7});
    EXPECT_EQ(e->MakeLastStepModel(), 0);
    EXPECT_EQ(Coefs(e->C), std::vector<float>{7});

    // Span 0 stops at the first sample, here a zero step: refused, not
    // divided by.
    Record(std::vector<double>(131, 10.0), yv);
    u->Span = 0.0f;
    EXPECT_EQ(e->MakeLastStepModel(), 0);
    EXPECT_EQ(Coefs(e->C), std::vector<float>{7});
    EXPECT_NE(Messages().back().find("zero"), std::string::npos) << Messages().back();
}

TEST_F(Ident, TheLastStepModelOfAnIntegratingOutputUsesItsIncrements)
{
    Start(80, 400);
    y->Integ = 1;
    std::vector<double> uv(21, 0.0), yv(21, 0.0);
    double level = 5.0;
    for (int i = 0; i <= 20; ++i) {
        if (i >= 15)
            uv[size_t(i)] = 4.0;
        level += i >= 15 ? 1.0 + 0.5 * (i - 15) : 1.0; // slope 1, then growing
        yv[size_t(i)] = level;
    }
    Record(uv, yv);
    ASSERT_EQ(e->MakeLastStepModel(), 1);
    // Increments 1 before the step; after it 1 + 0.5 k, less 1, over 4.
    ASSERT_EQ(e->C.Size(), 6);
    for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(e->C[k], float(0.5 * k / 4.0)) << k;
}

// ---- Applying the candidate ----

TEST_F(Ident, ApplyingTwiceRestoresBothModels)
{
    Start(80, 400);
    std::vector<float> active(20), candidate(80);
    for (int k = 0; k < 20; ++k)
        active[size_t(k)] = float(FirstOrderStep(k));
    for (int k = 0; k < 80; ++k)
        candidate[size_t(k)] = float(FirstOrderLag(-1.0, 3.0, k + 1.0));
    Fill(e->A, active);
    Fill(e->C, candidate);
    e->Atext.Set("old");
    e->Ctext.Set("new");
    const int cut = StepModl::SettleLength(e->C);
    ASSERT_LT(cut, 80);

    ASSERT_EQ(e->ApplyCmodl(), 1);
    EXPECT_EQ(Coefs(e->A), std::vector<float>(candidate.begin(), candidate.begin() + cut));
    EXPECT_EQ(Coefs(e->C), active);
    EXPECT_STREQ(e->GetAtext(), "new");
    EXPECT_STREQ(e->GetCtext(), "old");
    EXPECT_EQ(appl->NewModl, 1);
    EXPECT_TRUE(QFileInfo("models/Y_U.mdf").exists());
    EXPECT_FLOAT_EQ(float(e->GetGain()), candidate[size_t(cut - 1)]);

    FVector old;
    Fill(old, active);
    const int activeCut = StepModl::SettleLength(old);
    ASSERT_EQ(e->ApplyCmodl(), 1);
    EXPECT_EQ(Coefs(e->A), std::vector<float>(active.begin(), active.begin() + activeCut));
    EXPECT_EQ(Coefs(e->C), std::vector<float>(candidate.begin(), candidate.begin() + cut));
    EXPECT_STREQ(e->GetAtext(), "old");
    EXPECT_STREQ(e->GetCtext(), "new");
}

TEST_F(Ident, ApplyingIntoAnEmptyModelAndAnEmptyCandidate)
{
    Start(80, 400);
    std::vector<float> candidate(80);
    for (int k = 0; k < 80; ++k)
        candidate[size_t(k)] = float(FirstOrderLag(2.0, 3.0, k + 1.0));
    Fill(e->C, candidate);
    e->Ctext.Set("ident");
    const int cut = StepModl::SettleLength(e->C);
    ASSERT_EQ(e->ApplyCmodl(), 1);
    const std::vector<float> expected(candidate.begin(), candidate.begin() + cut);
    EXPECT_EQ(Coefs(e->A), expected);
    EXPECT_EQ(Coefs(e->C), expected);
    EXPECT_STREQ(e->GetAtext(), "ident");
    EXPECT_STREQ(e->GetCtext(), "ident");

    // An empty candidate is refused: the active model stays.
    e->DeleteCmodl();
    appl->NewModl = 0;
    EXPECT_EQ(e->ApplyCmodl(), 0);
    EXPECT_EQ(Coefs(e->A), expected);
    EXPECT_EQ(appl->NewModl, 0);
    EXPECT_NE(Messages().back().find("No candidate model"), std::string::npos);
    EXPECT_EQ(e->GetGain(), double(expected.back()));
    e->A.Resize(0);
    EXPECT_EQ(e->GetGain(), 0.0);
}

TEST_F(Ident, AMasterSendsOneModelMessageAndWritesTheFile)
{
    RegisterEngineFakes();
    Start(80, 400, "RecLink: l1\nRole= MASTER\n");
    auto* link = dynamic_cast<RecLink*>(root->masterLink);
    ASSERT_NE(link, nullptr);
    Fill(e->C, {0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f});
    e->Nsecs = 60.0f; // as after reading a model file
    e->InUse = 1;
    ASSERT_EQ(e->ApplyCmodl(), 1);
    ASSERT_EQ(link->sent.size(), 1u);
    EXPECT_EQ(link->sent[0].rfind("MODL  Y_U\n", 0), 0u) << link->sent[0];
    EXPECT_NE(link->sent[0].find("Amodl="), std::string::npos);
    EXPECT_EQ(appl->NewModl, 1);
    EXPECT_EQ(e->InUse, 1);
    // The message body is the file without its comment line.
    std::string file = h.ReadFile("models/Y_U.mdf");
    file.erase(0, file.find('\n') + 1);
    EXPECT_EQ(link->sent[0], "MODL  Y_U\n" + file + '\0');
}

TEST_F(Ident, ARemoteDisplaySendsItsModelToTheMasterOnly)
{
    RegisterEngineFakes();
    Start(80, 400, "RecLink: l1\nRole= REMOTE\n");
    auto* link = dynamic_cast<RecLink*>(root->remoteLink);
    ASSERT_NE(link, nullptr);
    Fill(e->C, {0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f});
    e->InUse = 1;
    ASSERT_EQ(e->ApplyCmodl(), 1);
    ASSERT_EQ(link->sent.size(), 1u);
    EXPECT_EQ(link->sent[0].rfind("MODL  Y_U\n", 0), 0u);
    EXPECT_EQ(e->InUse, 0);
    EXPECT_EQ(appl->NewModl, 0);
    EXPECT_FALSE(QFileInfo("models/Y_U.mdf").exists());
    EXPECT_EQ(e->A.Size(), 6);
}

// ---- Setters ----

TEST_F(Ident, SettersSendOneMemberUpdateEach)
{
    Start(80, 400);
    e->SetArxNu(7.0);
    EXPECT_EQ(e->ArxNu, 7);
    EXPECT_EQ(e->GetArxNu(), 7.0);
    e->SetArxNy(3.0);
    e->SetArxNd(2.0);
    e->SetFiltFactor(0.25);
    e->SetFIRsmooth(0.5);
    EXPECT_EQ(e->GetArxNy(), 3.0);
    EXPECT_EQ(e->GetArxNd(), 2.0);
    EXPECT_EQ(e->GetFiltFactor(), 0.25);
    EXPECT_EQ(e->GetFIRsmooth(), 0.5);
    e->SetText1("first");
    e->SetText2("second");
    EXPECT_STREQ(e->Text1.Text(), "first");
    EXPECT_STREQ(e->Text2.Text(), "second");
    Fill(e->A, {1});
    e->SetAtext("active text");
    EXPECT_STREQ(e->GetAtext(), "active text");
    Fill(e->C, {1});
    e->SetCtext("candidate text");
    EXPECT_STREQ(e->GetCtext(), "candidate text");
    e->SetBtext("backup text");
    EXPECT_STREQ(e->GetBtext(), "backup text");
    EXPECT_FALSE(e->IsChanged());
    e->InUse = 1;
    EXPECT_TRUE(e->IsChanged());
    // The change log holds the lines as sent: a whole number without a
    // decimal point.
    const std::string log = h.ReadFile("ident.chg");
    EXPECT_NE(log.find("ArxNu= 7"), std::string::npos) << log;
    EXPECT_EQ(log.find("ArxNu= 7."), std::string::npos) << log;
}

// ---- Scripts ----

namespace {

std::string Golden(const std::string& name)
{
    return ReadTextFile(TestDataPath("variables/ident/" + name));
}

} // namespace

// Six samples at steps 10 to 15 with one input move at 12; the expected
// files were worked out by hand: Yfilt 0 0 0.5 1.75 2.875 3.4375 (factor
// 0.5), the FIR model 0.5 1.75 2.875 (the window's three rows solved
// exactly), the ARX model a = 121/234, b = 157/234 from the 2 x 2 normal
// equations.
TEST_F(Ident, EachScriptHasItsLayout)
{
    Start(3, 5);
    Record({0, 0, 1, 1, 1, 1}, {0, 0, 1, 3, 4, 4}, 10);
    e->FiltFactor = 0.5f;
    e->FIRsmooth = 0.0f;
    e->ArxNy = 1;
    e->ArxNu = 1;
    e->ArxNd = 0;

    e->WriteCaptureData();
    EXPECT_EQ(h.ReadFile("modeldoc/CaptureData_Y_U_15.m"), Golden("CaptureData_Y_U_15.m"));
    EXPECT_EQ(h.ReadFile("modeldoc/WindowData_Y_U_15.m"), Golden("WindowData_Y_U_15.m"));
    EXPECT_FALSE(QFileInfo("modeldoc/CMODLSIM_Y_U_15.m").exists()); // no candidate yet
    e->WriteExtendData(); // nothing new at the same step
    EXPECT_EQ(h.ReadFile("modeldoc/ExtendData_Y_U_15.m"), Golden("ExtendData_Y_U_15.m"));

    e->IdentFir();
    ASSERT_EQ(e->C.Size(), 3);
    EXPECT_NEAR(e->C[0], 0.5, 1e-6);
    EXPECT_NEAR(e->C[2], 2.875, 1e-6);
    EXPECT_EQ(h.ReadFile("modeldoc/FIR_Y_U_15.m"), Golden("FIR_Y_U_15.m"));
    EXPECT_EQ(h.ReadFile("modeldoc/CMODLSIM_Y_U_15.m"), Golden("CMODLSIM_Y_U_15.m"));
    ASSERT_EQ(e->PlotU.Size(), 4);
    EXPECT_NEAR(e->PlotYmod[3], 2.875, 1e-9);
    ASSERT_EQ(e->WndwLen.Size(), 1);
    EXPECT_EQ(e->WndwLen[0], 4);

    e->IdentArx();
    EXPECT_EQ(h.ReadFile("modeldoc/ARX_Y_U_15.m"), Golden("ARX_Y_U_15.m"));
    // The plot form's model view shows the open-loop output.
    EXPECT_NEAR(e->PlotYmod[3], 1.197279477, 1e-8);
}

TEST_F(Ident, AnIntegratingOutputAddsItsIncrementsToEveryScript)
{
    Start(3, 5);
    y->Integ = 1;
    Record({0, 0, 1, 1, 1, 1}, {5, 5, 5, 7, 10, 13}, 10);
    e->FIRsmooth = 0.0f;
    e->IdentFir();
    const std::string capture = h.ReadFile("modeldoc/CaptureData_Y_U_15.m");
    EXPECT_NE(capture.find("\n13  1  7  2  ;  ...\n"), std::string::npos) << capture;
    const std::string window = h.ReadFile("modeldoc/WindowData_Y_U_15.m");
    EXPECT_NE(window.find("\n3  13  1  7  1  1  1  1  2  1  2  ;  ...\n"), std::string::npos) << window;
    e->WriteExtendData();
    const std::string extend = h.ReadFile("modeldoc/ExtendData_Y_U_15.m");
    EXPECT_NE(extend.find("\n15  1  13  1  1  1  3  ;  ...\n"), std::string::npos) << extend;
    const std::string sim = h.ReadFile("modeldoc/CMODLSIM_Y_U_15.m");
    EXPECT_NE(sim.find("Data = [ ...\n0  0  0  0  ; ...\n"), std::string::npos) << sim;
    EXPECT_NE(sim.find("\n1  3  3  "), std::string::npos) << sim; // the increments, not the output
    const std::string fir = h.ReadFile("modeldoc/FIR_Y_U_15.m");
    EXPECT_NE(fir.find("\nFIR_Y_U_yder = [0 0 0 2 3 3 ]';\n"), std::string::npos) << fir;
    EXPECT_NE(fir.find("figure(1)\nsubplot(3,1,1)\n"), std::string::npos);
    EXPECT_NE(fir.find("subplot(3,1,3)\nplot([FIR_Y_U_yder FIR_Y_U_yfilt])\ngrid\n"
                       "xlabel('Y derivative, raw and filtered');\n"),
              std::string::npos);
}

TEST_F(Ident, TwoWindowsGiveTwoWindowFigures)
{
    Start(3, 20);
    Record({0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2}, {0, 0, 0, 1, 2, 2, 2, 2, 2, 3, 4, 4}, 10);
    e->ArxNy = 1;
    e->ArxNu = 1;
    e->IdentArx();
    ASSERT_EQ(e->WndwStart.Size(), 2);
    const std::string arx = h.ReadFile("modeldoc/ARX_Y_U_21.m");
    for (const char* text : {"\nARX_Y_U_u_wndw0 = [", "\nARX_Y_U_ymodopen_wndw1 = [",
                             "\nfigure(3)\nsubplot(3,1,1)\nplot(ARX_Y_U_u_wndw0)\n",
                             "title('Data window #1: Modeling Y from steps in U');\n",
                             "\nfigure(4)\nsubplot(3,1,1)\nplot(ARX_Y_U_u_wndw1)\n",
                             "title('Data window #2: Modeling Y from steps in U');\n"})
        EXPECT_NE(arx.find(text), std::string::npos) << text;
    EXPECT_EQ(arx.find("figure(5)"), std::string::npos);
    // Windows of equal length: each plot series row after the first point.
    EXPECT_EQ(e->WndwLen[0], 4);
    EXPECT_EQ(e->WndwLen[1], 3);
}
