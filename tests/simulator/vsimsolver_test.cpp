// The integrator on small linear systems whose steps are worked out here:
// each method against its own recurrence, RK4 against the exact lag
// response at fourth order, derivative evaluations per method, Jacobian
// reuse and refresh, the band, time handling at and past the target, and
// the settings that integrate nothing.
#include "vsimsolver.h"

#include "simplant.h"
#include "simtestunits.h"
#include "testsupport.h"
#include "vsimnodes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// dx/dt = A x + b, counting evaluations; the states live in fixed storage
// so that the solver's addresses stay valid.
struct Linear : VsimDerivs {
    explicit Linear(int n)
        : x(size_t(n), 0.0)
        , dx(size_t(n), 0.0)
        , A(size_t(n), std::vector<double>(size_t(n), 0.0))
        , b(size_t(n), 0.0)
    {
    }
    void CalcDeriv() override
    {
        ++evaluations;
        for (size_t i = 0; i < x.size(); ++i) {
            double f = b[i];
            for (size_t j = 0; j < x.size(); ++j)
                f += A[i][j] * x[j];
            dx[i] = f;
        }
    }
    void RegisterWith(VsimSolver& s)
    {
        for (size_t i = 0; i < x.size(); ++i)
            s.Add(&x[i], &dx[i]);
    }
    std::vector<double> x, dx;
    std::vector<std::vector<double>> A;
    std::vector<double> b;
    int evaluations = 0;
};

// The lag dx/dt = (u - x) / tau.
constexpr double U = 2.0;
constexpr double Tau = 5.0;

Linear Lag(double x0)
{
    Linear s(1);
    s.A[0][0] = -1.0 / Tau;
    s.b[0] = U / Tau;
    s.x[0] = x0;
    return s;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A nonlinear line of 24 cells whose derivatives read the cells up to two
// away.
struct BandedLine : VsimDerivs {
    BandedLine() : x(N, 0.0), dx(N, 0.0)
    {
        for (size_t i = 0; i < N; ++i)
            x[i] = 0.5 + 0.1 * double(i % 7);
    }
    static double At(const std::vector<double>& v, long long i)
    {
        return i >= 0 && i < (long long)N ? v[size_t(i)] : 0.0;
    }
    static double F(const std::vector<double>& v, long long i)
    {
        return -v[size_t(i)] * v[size_t(i)] * v[size_t(i)] + 0.3 * std::sin(At(v, i - 2)) +
               0.2 * At(v, i - 1) * At(v, i + 1) + 0.1 * At(v, i + 2) + 0.05;
    }
    void CalcDeriv() override
    {
        ++evaluations;
        for (size_t i = 0; i < N; ++i)
            dx[i] = F(x, (long long)i);
    }
    static constexpr size_t N = 24;
    std::vector<double> x, dx;
    int evaluations = 0;
};

} // namespace

TEST(VsimSolver, EachMethodFollowsItsOwnRecurrenceOnALag)
{
    struct Case {
        const char* name;
        int method;
        double scale; // dTscaleIEuler
        int evaluationsPerStep;
        std::function<double(double x, double dT)> next;
    };
    const std::vector<Case> cases = {
        {"EULER", VsimMethod::EULER, 1.0, 1, [](double x, double dT) { return x + dT * (U - x) / Tau; }},
        // Implicit Euler of a linear system: (1 + h / tau) x1 = x0 + h u / tau.
        {"IEULER", VsimMethod::IEULER, 1.0, 3,
         [](double x, double dT) { return (x + dT * U / Tau) / (1 + dT / Tau); }},
        {"IEULER scaled", VsimMethod::IEULER, 2.0, 3,
         [](double x, double dT) { return (x + 2 * dT * U / Tau) / (1 + 2 * dT / Tau); }},
        // RK4 multiplies the distance from u by its stability polynomial.
        {"RK4", VsimMethod::RK4, 1.0, 4,
         [](double x, double dT) {
             const double z = -dT / Tau;
             return U + (x - U) * (1 + z + z * z / 2 + z * z * z / 6 + z * z * z * z / 24);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VsimSolver solver;
        solver.method = c.method;
        solver.dT = 0.5;
        solver.dTscaleIEuler = c.scale;
        Linear lag = Lag(0.25);
        lag.RegisterWith(solver);
        solver.Init();
        double t = 0.0;
        solver.Step(t, 5.0, &lag);
        double expected = 0.25;
        for (int k = 0; k < 10; ++k)
            expected = c.next(expected, 0.5);
        // The implicit step's Jacobian is a forward difference.
        EXPECT_NEAR(lag.x[0], expected, c.method == VsimMethod::IEULER ? 1e-7 : 1e-14);
        EXPECT_DOUBLE_EQ(t, 5.0);
        EXPECT_EQ(lag.evaluations, 10 * c.evaluationsPerStep);
    }
}

TEST(VsimSolver, Rk4ReachesTheExactLagResponseAtFourthOrder)
{
    const double exact = U + (0.25 - U) * std::exp(-5.0 / Tau);
    std::vector<double> errors;
    for (double dT : {0.5, 0.25}) {
        VsimSolver solver;
        solver.method = VsimMethod::RK4;
        solver.dT = dT;
        Linear lag = Lag(0.25);
        lag.RegisterWith(solver);
        double t = 0.0;
        solver.Step(t, 5.0, &lag);
        errors.push_back(std::fabs(lag.x[0] - exact));
    }
    EXPECT_LT(errors[0], 1e-5);
    EXPECT_NEAR(errors[0] / errors[1], 16.0, 1.0);
}

TEST(VsimSolver, DerivativeEvaluationsPerMethodWithoutStates)
{
    struct Case {
        int method;
        int perStep;
    };
    // IEULER: its own evaluation plus a Jacobian of n + 1 evaluations.
    for (const Case c : {Case{VsimMethod::EULER, 1}, Case{VsimMethod::IEULER, 2}, Case{VsimMethod::RK4, 4}}) {
        VsimSolver solver;
        solver.method = c.method;
        solver.dT = 0.25;
        solver.Init();
        Linear none(0);
        double t = 0.0;
        solver.Step(t, 1.0, &none);
        EXPECT_EQ(none.evaluations, 4 * c.perStep) << c.method;
    }
    // NONE evaluates once per call and moves nothing, even at the target.
    VsimSolver solver;
    solver.method = VsimMethod::NONE;
    Linear lag = Lag(0.25);
    lag.RegisterWith(solver);
    double t = 3.0;
    solver.Step(t, 4.0, &lag);
    solver.Step(t, 3.0, &lag);
    EXPECT_EQ(lag.evaluations, 2);
    EXPECT_EQ(t, 3.0);
    EXPECT_EQ(lag.x[0], 0.25);
}

TEST(VsimSolver, TheJacobianIsReusedOverUpdateJStepsAndRefreshedAfterARestore)
{
    VsimSolver solver;
    solver.method = VsimMethod::IEULER;
    solver.dT = 1.0;
    solver.updateJ = 3;
    Linear s(2);
    s.A = {{-1.0, 0.5}, {0.25, -2.0}};
    s.b = {1.0, 1.0};
    s.RegisterWith(solver);
    solver.Init();
    // With two states a refresh costs n + 1 = 3 evaluations on top of the
    // step's own one.
    auto stepCost = [&](double& t) {
        const int before = s.evaluations;
        solver.Step(t, t + 1.0, &s);
        return s.evaluations - before;
    };
    double t = 0.0;
    std::vector<int> costs;
    for (int k = 0; k < 7; ++k)
        costs.push_back(stepCost(t));
    EXPECT_EQ(costs, (std::vector<int>{4, 1, 1, 4, 1, 1, 4}));

    solver.SaveState();
    costs.clear();
    costs.push_back(stepCost(t));
    solver.RestoreState();
    costs.push_back(stepCost(t));
    costs.push_back(stepCost(t));
    EXPECT_EQ(costs, (std::vector<int>{1, 4, 1}));

    // With updateJ 0 or 1 every step computes one.
    for (int every : {0, 1}) {
        solver.updateJ = every;
        EXPECT_EQ(stepCost(t), 4) << every;
    }
}

TEST(VsimSolver, ABandedJacobianGivesTheFullStepOnABandedSystem)
{
    // Diffusion along a line of five cells: a tridiagonal system.
    auto line = [] {
        Linear s(5);
        for (int i = 0; i < 5; ++i) {
            s.A[size_t(i)][size_t(i)] = -2.0;
            if (i > 0)
                s.A[size_t(i)][size_t(i - 1)] = 1.0;
            if (i < 4)
                s.A[size_t(i)][size_t(i + 1)] = 1.0;
            s.x[size_t(i)] = double(i * i);
        }
        s.b[0] = 3.0;
        return s;
    };
    auto run = [&line](int left, int right) {
        VsimSolver solver;
        solver.method = VsimMethod::IEULER;
        solver.dT = 0.1;
        solver.leftband = left;
        solver.rightband = right;
        Linear s = line();
        s.RegisterWith(solver);
        solver.Init();
        double t = 0.0;
        solver.Step(t, 1.0, &s);
        return s.x;
    };
    const std::vector<double> full = run(0, 0);
    const std::vector<double> band = run(2, 2);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(band[i], full[i], 1e-9) << i;

    // Band 1, 1 keeps the diagonal only: x1 = (x0 + h f0 - h a x0) / (1 - h a)
    // per cell with a = -2.
    Linear s = line();
    for (int k = 0; k < 10; ++k) {
        s.CalcDeriv();
        for (size_t i = 0; i < 5; ++i)
            s.x[i] = (s.x[i] + 0.1 * s.dx[i] + 0.1 * 2.0 * s.x[i]) / (1 + 0.1 * 2.0);
    }
    const std::vector<double> diagonal = run(1, 1);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(diagonal[i], s.x[i], 1e-7) << i;

    // A band that leaves out the diagonal still holds it.
    const std::vector<double> upper = run(0, 2);
    const std::vector<double> upperWithDiagonal = run(1, 2);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_TRUE(std::isfinite(upper[i])) << i;
        EXPECT_EQ(upper[i], upperWithDiagonal[i]) << i;
    }
}

TEST(VsimSolver, ABandedJacobianPerturbsGroupsOfColumnsAndGivesTheEntriesOfTheWholeOne)
{
    // The band (3, 3) takes in exactly the cells the derivatives read.
    VsimSolver solver;
    solver.method = VsimMethod::IEULER;
    solver.dT = 0.05;
    solver.leftband = 3;
    solver.rightband = 3;
    BandedLine s;
    for (size_t i = 0; i < BandedLine::N; ++i)
        solver.Add(&s.x[i], &s.dx[i]);
    solver.Init();
    double t = 0.0;
    auto step = [&] {
        const int before = s.evaluations;
        solver.Step(t, t + 0.05, &s);
        return s.evaluations - before;
    };
    // The first Jacobian is computed whole: n + 1 evaluations and the
    // step's own. Then the columns go in 5 groups (coupling 2 either side).
    EXPECT_EQ(step(), 26);
    EXPECT_EQ(step(), 7);

    const std::vector<double> x0 = s.x;
    EXPECT_EQ(step(), 7);
    // Each entry of the band is the forward difference of its column alone.
    const long long n = (long long)BandedLine::N;
    for (long long j = 0; j < n; ++j) {
        double d = x0[size_t(j)] * 1e-10;
        if (std::fabs(d) < 1e-10)
            d = 1e-10;
        std::vector<double> moved = x0;
        moved[size_t(j)] += d;
        for (long long i = std::max(0LL, j - 2); i <= std::min(n - 1, j + 2); ++i) {
            const double alone = (BandedLine::F(moved, i) - BandedLine::F(x0, i)) / d;
            EXPECT_EQ(solver.jacobian.Data()[size_t(i) * BandedLine::N + size_t(j)], alone) << i << ", " << j;
        }
    }
}

TEST(VsimSolver, ATankLineOnItsBandFollowsTheStepsOnTheWholeMatrix)
{
    // Twenty gas tanks (two states each) joined by valves, fed by a source
    // and let down into a header: each tank's states meet its neighbours'
    // within three places of the diagonal.
    auto line = [](int band) {
        std::ostringstream cfg;
        cfg << "dT= 0.1\nmethod= IEULER\nleftband= " << band << "\nrightband= " << band << "\n";
        std::ostringstream units;
        units << "CompDef: gas\nMw= 29\nCp= 1000\n";
        for (int i = 0; i < 20; ++i)
            units << "Tank: T" << i << "\nmode= DYNAMIC\nV= 100\nT= 20\nP= " << 10.0 - 0.2 * i << '\n';
        units << "PType1: HEADER\nP= 5\nT= 20\nSource: FEED\nPortP0= T0\nW= 2\nP= 12\nT= 40\n";
        for (int i = 0; i + 1 < 20; ++i)
            units << "Valve: V" << i << "\nPortP0= T" << i << "\nPortP1= T" << i + 1 << "\nCv= 0.09\nhpos= 50\n";
        units << "Valve: VOUT\nPortP0= T19\nPortP1= HEADER\nCv= 0.0022\nhpos= 50\n";
        return std::make_unique<SimPlant>(cfg.str(), units.str());
    };
    auto banded = line(4);
    auto whole = line(0);
    ASSERT_EQ(banded->sim->Solver()->Nstates(), 40);
    banded->Step(5);
    whole->Step(5);
    for (int i = 0; i < 20; ++i) {
        const std::string name = "T" + std::to_string(i);
        const Tank* a = banded->Node<Tank>(name.c_str());
        const Tank* b = whole->Node<Tank>(name.c_str());
        EXPECT_NEAR(a->P / b->P, 1.0, 1e-9) << name;
        EXPECT_NEAR(a->T / b->T, 1.0, 1e-9) << name;
    }
}

TEST(VsimSolver, TimeAtOrPastTheTargetEvaluatesNothing)
{
    for (int method : {VsimMethod::EULER, VsimMethod::IEULER, VsimMethod::RK4}) {
        VsimSolver solver;
        solver.method = method;
        Linear lag = Lag(0.25);
        lag.RegisterWith(solver);
        solver.Init();
        for (double target : {7.0, 6.5}) {
            double t = 7.0;
            solver.Step(t, target, &lag);
            EXPECT_EQ(t, 7.0) << method;
        }
        EXPECT_EQ(lag.evaluations, 0) << method;
        EXPECT_EQ(lag.x[0], 0.25) << method;
    }
}

TEST(VsimSolver, TheOvershootOfTheLastStepShortensTheNextEngineStep)
{
    VsimSolver solver;
    solver.dT = 0.3;
    Linear lag = Lag(0.0);
    lag.RegisterWith(solver);
    double t = 0.0;
    solver.Step(t, 1.0, &lag);
    EXPECT_EQ(lag.evaluations, 4);
    EXPECT_NEAR(t, 1.2, 1e-12);
    solver.Step(t, 2.0, &lag);
    EXPECT_EQ(lag.evaluations, 7);
    EXPECT_NEAR(t, 2.1, 1e-12);
}

TEST(VsimSolver, RoundingInTheSumOfStepsAddsNoInternalStep)
{
    // Minutes of model time, plant seconds as internal steps, 10-second
    // engine steps: ten steps each, however 1/60 rounds.
    VsimSolver solver;
    solver.dT = 1.0 / 60;
    Linear none(0);
    double t = 0.0;
    for (int k = 1; k <= 600; ++k) {
        const int before = none.evaluations;
        solver.Step(t, k * 10.0 / 60, &none);
        ASSERT_EQ(none.evaluations - before, 10) << k;
    }
}

TEST(VsimSolver, The401stStateIsRefused)
{
    ScratchDir dir;
    VsimSolver solver;
    std::vector<double> x(401), dx(401);
    for (size_t i = 0; i < 401; ++i)
        solver.Add(&x[i], &dx[i]);
    EXPECT_EQ(solver.Nstates(), 400);
    EXPECT_TRUE(Contains(dir.LogText(), "ERROR: To many dynamic states.( MAXSTATES = 400 )\n"));

    // Through the current main solver too; none current is refused.
    CurVsimSolver = &solver;
    AddState(&x[0], &dx[0]);
    CurVsimSolver = nullptr;
    AddState(&x[0], &dx[0]);
    EXPECT_EQ(solver.Nstates(), 400);
    EXPECT_TRUE(Contains(dir.LogText(), "ERROR: AddState without a simulator"));
}

TEST(VsimSolver, AStepThatCannotReachItsTargetIntegratesNothing)
{
    struct Case {
        const char* name;
        double dT;
        const char* line;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases = {
        {"zero", 0.0, "** dT= 0 is not positive: method= RK4 integrates nothing **\n"},
        {"negative", -1.0, "** dT= -1 is not positive: method= RK4 integrates nothing **\n"},
        {"nan", nan, "is not positive: method= RK4 integrates nothing **\n"},
        {"too small", 1e-9, "** 1000000000 internal steps of dT= 1e-09 to reach model time 1: nothing integrated **\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        VsimSolver solver;
        solver.method = VsimMethod::RK4;
        solver.dT = c.dT;
        Linear lag = Lag(0.25);
        lag.RegisterWith(solver);
        solver.Init();
        double t = 0.0;
        solver.Step(t, 1.0, &lag);
        solver.Step(t, 2.0, &lag);
        // The states stay and time follows the target.
        EXPECT_EQ(lag.evaluations, 0);
        EXPECT_EQ(lag.x[0], 0.25);
        EXPECT_EQ(t, 2.0);
        EXPECT_EQ(Occurrences(dir.LogText(), c.line), 1u) << dir.LogText();

        // A usable dT integrates from the present on.
        solver.dT = 0.5;
        solver.Step(t, 3.0, &lag);
        EXPECT_EQ(lag.evaluations, 8);
    }
    ScratchDir dir;
    VsimSolver solver;
    solver.dT = 0.0;
    EXPECT_FALSE(solver.CheckSettings());
    EXPECT_TRUE(Contains(dir.LogText(), "** dT= 0 is not positive: method= EULER integrates nothing **\n"));
    solver.dT = 0.1;
    EXPECT_TRUE(solver.CheckSettings());
}

TEST(VsimSolver, DopriAndCvodeMoveNothingAndOpenEmptyFiles)
{
    struct Case {
        int method;
        const char* name;
        const char* file; // null: none
    };
    for (const Case c : {Case{VsimMethod::DOPRI, "DOPRI", nullptr}, Case{VsimMethod::DOPRI5, "DOPRI5", "dopri5_out"},
                         Case{VsimMethod::CVODE, "CVODE", "cvode_out"}}) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        {
            VsimSolver solver;
            solver.method = c.method;
            Linear lag = Lag(0.25);
            lag.RegisterWith(solver);
            solver.Init();
            EXPECT_FALSE(solver.CheckSettings());
            double t = 0.0;
            solver.Step(t, 5.0, &lag);
            EXPECT_EQ(lag.evaluations, 0);
            EXPECT_EQ(lag.x[0], 0.25);
            EXPECT_EQ(t, 0.0);
        }
        EXPECT_TRUE(Contains(dir.LogText(), std::string(">>> method= ") + c.name + " integrates nothing"));
        for (const char* f : {"dopri5_out", "cvode_out"}) {
            std::ifstream in(dir.Path(f), std::ios::binary | std::ios::ate);
            const bool made = c.file && std::string(c.file) == f;
            EXPECT_EQ(in.is_open(), made) << f;
            if (made) {
                EXPECT_EQ(in.tellg(), 0) << f;
            }
        }
    }
}

// The output file is written only when it is a regular file or new: a
// FIFO of its name (whose open would wait for a reader) is refused and the
// start goes on.
TEST(VsimSolver, AnOutputFileThatIsNoRegularFileIsRefused)
{
    ScratchDir dir;
    ASSERT_EQ(::mkfifo(dir.Path("dopri5_out").c_str(), 0600), 0);
    VsimSolver solver;
    solver.method = VsimMethod::DOPRI5;
    solver.Init();
    EXPECT_TRUE(Contains(dir.LogText(), "Cannot open file dopri5_out\n")) << dir.LogText();
}

TEST(VsimSolver, ASingularImplicitStepKeepsTheStateWhileTimeGoesOn)
{
    // dx/dt = 2 x + c from x = 0: the forward difference gives J = 2
    // exactly (c = 2^-40 adds without rounding), so h = 0.5 makes
    // 1 - h J zero.
    const double c = std::ldexp(1.0, -40);
    for (double dT : {0.5, 0.25}) {
        ScratchDir dir;
        VsimSolver solver;
        solver.method = VsimMethod::IEULER;
        solver.dT = dT;
        Linear s(1);
        s.A[0][0] = 2.0;
        s.b[0] = c;
        s.RegisterWith(solver);
        solver.Init();
        double t = 0.0;
        solver.Step(t, dT, &s);
        EXPECT_EQ(t, dT);
        if (dT == 0.5) {
            EXPECT_EQ(s.x[0], 0.0);
            EXPECT_TRUE(Contains(dir.LogText(), "Routine IEuler: Error gausss  i= 1\n"));
        } else {
            EXPECT_DOUBLE_EQ(s.x[0], 0.25 * c / (1 - 0.25 * 2));
            EXPECT_FALSE(Contains(dir.LogText(), "Routine IEuler"));
        }
    }
}

TEST(VsimSolver, SaveAndRestoreTheStateValues)
{
    VsimSolver solver;
    Linear lag = Lag(0.25);
    lag.RegisterWith(solver);
    solver.Init();
    // A restore before the first save goes back to the state at Init.
    lag.x[0] = 9.0;
    solver.RestoreState();
    EXPECT_EQ(lag.x[0], 0.25);
    lag.x[0] = 1.5;
    solver.SaveState();
    lag.x[0] = 4.0;
    solver.RestoreState();
    EXPECT_EQ(lag.x[0], 1.5);
}
