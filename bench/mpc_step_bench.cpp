// Benchmark of one full controller step: an MPC application with 10 Mvrs
// and 20 Cvrs over a horizon of 120 steps ("Nhorz=" 120), controlling a
// plant simulated by first-order-plus-dead-time transfer functions (its own
// model is the same). Every iteration is one system step: the plant's read
// pass, the controller step (statuses, history and prediction passes,
// steady-state and dynamic QP, the new moves) and the plant's write pass.
// Set points of a few Cvrs move every 40 steps so that the controller keeps
// working.
//
// Besides the time per step it reports the share of the step spent inside
// the QP solver (both programmes): the solver the application calls is
// wrapped by a timer.
#include "appl.h"
#include "globals.h"
#include "logfile.h"
#include "mmbrupdt.h"
#include "mpcappl.h"
#include "ql0001.h"
#include "registerall.h"
#include "systems.h"
#include "vmpcappl.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Mvrs = 10;
constexpr int Cvrs = 20;
constexpr int Horizon = 120;
constexpr double StepSeconds = 60.0;

// Time spent in the solver since the last reset, and its calls.
double solverSeconds = 0.0;
long solverCalls = 0;

int TimedQl0001(const int* m, const int* me, const int* mmax, const int* n, const int* nmax, const int* mnn,
                double* c, const double* d, const double* a, const double* b, const double* xl,
                const double* xu, double* x, double* u, const int* iout, int* ifail, const int* iprint,
                double* war, const int* lwar, int* iwar, const int* liwar, const double* eps, int* iter)
{
    const Clock::time_point t0 = Clock::now();
    const int r = ql0001(m, me, mmax, n, nmax, mnn, c, d, a, b, xl, xu, x, u, iout, ifail, iprint, war, lwar,
                         iwar, liwar, eps, iter);
    solverSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
    ++solverCalls;
    return r;
}

// A small deterministic generator for the plant's parameters.
struct Lcg {
    unsigned s = 12345u;
    double Uniform(double lo, double hi)
    {
        s = s * 1664525u + 1013904223u;
        return lo + (hi - lo) * double(s >> 8) / double(1u << 24);
    }
};

// Step-response coefficients of K e^(-theta s) / (tau s + 1), k-th at the
// end of step k + 1.
std::string ModelFile(double K, double tau, double theta)
{
    std::ostringstream text;
    text.precision(9);
    text << "Nsecs= " << StepSeconds << "\nAmodl= " << Horizon << '\n';
    for (int k = 0; k < Horizon; ++k) {
        const double t = (k + 1) * StepSeconds / 60.0 - theta;
        const double y = t <= 0 ? 0.0 : K * (1.0 - std::exp(-t / tau));
        text << ' ' << y << ((k + 1) % 5 == 0 ? "\n" : "");
    }
    text << '\n';
    return text.str();
}

std::string Configuration()
{
    std::ostringstream cfg;
    cfg << "System: bench\nNsecs= " << StepSeconds << "\nMsgBox: bench\nMinLvl= 1\nMaxLvl= 4\n"
        << "VmpcAppl: ctrl\nNhist= 200\nNpred= " << Horizon << "\nNhorz= " << Horizon << "\nFailMax= 1000\n";
    for (int j = 0; j < Mvrs; ++j)
        cfg << "Mvr: U" << j << "\nMode= ACTIVE\nMeas= 50\nSpan= 100\nHighOn= 90\nLowOn= 10\nMaxUp= 2\n"
            << "MaxDn= -2\nMovePnlty= 1\n";
    for (int i = 0; i < Cvrs; ++i)
        cfg << "Cvr: Y" << i << "\nMode= ACTIVE\nMeas= 0\nSpan= 100\nSetPntOn= 0\nHighOn= 40\nLowOn= -40\n"
            << "SetPntPrio= " << (i < Mvrs ? 1 : 2) << "\n";
    cfg << "ExprModl: model\nExprProc: ctrl\n";
    return cfg.str();
}

void WriteModels()
{
    QDir().mkpath("models");
    Lcg r;
    for (int i = 0; i < Cvrs; ++i)
        for (int j = 0; j < Mvrs; ++j) {
            // A dominant diagonal keeps the 10 x 10 set-point block well
            // conditioned; the other pairs couple weakly.
            const double K = (i % Mvrs == j ? 1.0 : 0.0) + r.Uniform(-0.3, 0.3);
            const double tau = r.Uniform(3.0, 20.0);
            const double theta = double(int(r.Uniform(0.0, 5.0)));
            const std::string text = ModelFile(K, tau, theta);
            for (const char* ext : {".mdf", ".pdf"}) {
                std::ofstream out("models/Y" + std::to_string(i) + "_U" + std::to_string(j) + ext);
                out << text;
            }
        }
}

void BM_ControllerStep(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    RegisterAllClasses();
    LogFileName = "bench.out"; // the engine's log stays in the temporary folder
    WriteModels();
    {
        std::ofstream out("bench.cfg");
        out << Configuration();
    }
    SystemSlot slot;
    slot.cnfgName = "bench.cfg";
    slot.command = CalcFlag::Init;
    RunSystem(&slot);
    Appl* root = slot.root;
    auto* ctrl = root ? dynamic_cast<VmpcAppl*>(root->FindAppl("ctrl")) : nullptr;
    if (!ctrl || !ctrl->model) {
        state.SkipWithError("the benchmark system did not start");
        return;
    }
    ctrl->Qld = &TimedQl0001;
    slot.command = CalcFlag::Step;
    for (int i = 0; i < 20; ++i)
        RunSystem(&slot);

    Lcg r;
    long steps = 0;
    double stepSeconds = 0.0;
    solverSeconds = 0.0;
    solverCalls = 0;
    int failures = 0;
    for (auto _ : state) {
        if (steps % 40 == 0) {
            state.PauseTiming();
            CurSystem = root;
            for (int i = 0; i < 3; ++i) {
                const int cvr = int(r.Uniform(0.0, Mvrs - 0.001));
                char line[64];
                std::snprintf(line, sizeof line, "SetPntOn= %.2f", r.Uniform(-10.0, 10.0));
                MmbrUpdt(line, root->FindXvr(("Y" + std::to_string(cvr)).c_str()), MmbrFlag::Apply);
            }
            CurSystem = nullptr;
            state.ResumeTiming();
        }
        const int before = ctrl->FailCount;
        const Clock::time_point t0 = Clock::now();
        RunSystem(&slot);
        stepSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
        if (ctrl->FailCount > before)
            ++failures;
        ++steps;
    }
    state.counters["ms_per_step"] = steps ? 1e3 * stepSeconds / steps : 0.0;
    state.counters["qp_ms_per_step"] = steps ? 1e3 * solverSeconds / steps : 0.0;
    state.counters["qp_share_pct"] = stepSeconds > 0 ? 100.0 * solverSeconds / stepSeconds : 0.0;
    state.counters["qp_calls_per_step"] = steps ? double(solverCalls) / steps : 0.0;
    state.counters["failed_steps"] = failures;
    state.counters["npar"] = ctrl->npar - 1;
    state.counters["nvar"] = ctrl->nvar;

    CurSystem = root;
    delete root;
    CurSystem = nullptr;
    LogClose();
    LogFileName.clear();
    QDir::setCurrent(previous);
}

} // namespace

BENCHMARK(BM_ControllerStep)->Unit(benchmark::kMillisecond)->Iterations(400);

BENCHMARK_MAIN();
