// Benchmark of whole controller steps, with the time of each step split
// into its phases, for six controllers at a horizon of 120 steps:
//
//   10x20, 25x50, 50x100, MPC applications with that many Mvrs and Cvrs
//   100x200, 200x400      controlling a plant simulated by first-order-
//                         plus-dead-time transfer functions (the model is
//                         the same transfer functions), six move blocks per
//                         Mvr; fewer timed steps for the large ones (the
//                         largest writes 160,000 model files to start);
//   subr4x4               an MPC application on the two-tank subroutine
//                         model ("model4": two outflows and two heat
//                         inputs, two levels and two temperatures), the
//                         plant simulated by the same routine; its
//                         sensitivities cost one model run per Mvr.
//
// Every timed iteration is one system step: the plant's read pass, the
// controller step (statuses, history and prediction passes, sensitivities,
// steady-state and dynamic QP, the new moves) and the plant's write pass.
// Set points move every 40 steps so that the controllers keep working.
//
// After Google Benchmark's own lines it prints one row per controller: the
// milliseconds per step of each phase (the application's StepPhaseTimes;
// "plant" is the rest of the system step, the simulated plant's passes
// above all), the total, and the time inside the QP solver (both
// programmes) with its calls per step; beside it the processor time of the
// system's start (reading the configuration and the models, sizing the
// controller) and the memory the system holds resident: what the process's
// resident set grew by from before the start to the end of the timed steps.
//
// The runs are deterministic, so the moves of two builds can be compared:
// "--moves_out=FILE" writes every timed step's moves (each free move
// parameter's optimum, every Mvr's planned moves, every Mvr's next value)
// and "--moves_ref=FILE" compares them with such a file, printing the
// largest difference of each controller (relative to the largest value of
// its kind in the step), and exits with 2 when one exceeds 1e-9 (or a step
// is missing).
#include "appl.h"
#include "globals.h"
#include "logfile.h"
#include "mmbrupdt.h"
#include "mpcworkspace.h"
#include "mvr.h"
#include "ql0001.h"
#include "registerall.h"
#include "systems.h"
#include "vmpcappl.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double StepSeconds = 60.0;

struct Controller {
    const char* name;
    int mvrs;
    int cvrs;
    int horizon;
    bool subroutine; // the two-tank subroutine model, else transfer functions
    int steps;       // timed steps
};

const Controller Controllers[] = {
    {"10x20", 10, 20, 120, false, 400},
    {"25x50", 25, 50, 120, false, 200},
    {"50x100", 50, 100, 120, false, 100},
    {"100x200", 100, 200, 120, false, 40},
    {"200x400", 200, 400, 120, false, 20},
    {"subr4x4", 4, 4, 120, true, 200},
};

// What one controller's run measured, per step.
struct Result {
    const Controller* controller = nullptr;
    long steps = 0;
    double total = 0.0;                      // processor seconds of the system steps
    double wall = 0.0;                       // their wall-clock seconds
    double phase[StepPhase::Count] = {};     // seconds of the controller's phases
    double solver = 0.0;                     // seconds inside ql0001
    long solverCalls = 0;
    int failures = 0;
    int npar = 0, nvar = 0;
    double startSeconds = 0.0; // processor time of the system's start
    double residentMB = 0.0;   // growth of the resident set (see the header)
};
std::vector<Result> results;

// The moves of every timed step, one line per step when --moves_out or
// --moves_ref is given: "<controller> <step>", then three groups, each
// after a "|": the optimum of every free move parameter, every Mvr's
// planned moves, every Mvr's next value (17 digits).
std::string movesOut, movesRef;
std::vector<std::string> movesLines;

void RecordMoves(const Controller& c, long step, const VmpcAppl& ctrl, Appl* root)
{
    std::ostringstream line;
    line.precision(17);
    line << c.name << ' ' << step << " |";
    for (int j = 0; j < Ws(ctrl).FreeParCount && j < Ws(ctrl).ParOpt.Size(); ++j)
        line << ' ' << Ws(ctrl).ParOpt[j];
    std::ostringstream next;
    next.precision(17);
    line << " |";
    const int N1 = StepAfter(root->N, 1);
    for (node* n = ctrl.Mvrs ? ctrl.Mvrs->First() : nullptr; n; n = n->Next())
        if (auto* m = dynamic_cast<Mvr*>(n)) {
            for (int b = 0; b < m->ParVal.Size(); ++b)
                line << ' ' << double(m->ParVal[b]);
            next << ' ' << m->Meas(N1).value;
        }
    line << " |" << next.str();
    movesLines.push_back(line.str());
}

// Splits a line of RecordMoves into its key and its groups of values.
bool ParseMoves(const std::string& text, std::string& key, std::vector<std::vector<double>>& groups)
{
    std::istringstream in(text);
    std::string name;
    long step = 0;
    if (!(in >> name >> step))
        return false;
    key = name + " " + std::to_string(step);
    groups.clear();
    for (std::string word; in >> word;) {
        if (word == "|")
            groups.emplace_back();
        else if (!groups.empty())
            groups.back().push_back(std::strtod(word.c_str(), nullptr));
    }
    return true;
}

// Writes or compares the recorded moves; false when they differ.
bool FinishMoves()
{
    if (!movesOut.empty()) {
        std::ofstream out(movesOut);
        for (const std::string& l : movesLines)
            out << l << '\n';
        std::printf("\nmoves of %zu steps written to %s\n", movesLines.size(), movesOut.c_str());
    }
    if (movesRef.empty())
        return true;
    std::ifstream in(movesRef);
    if (!in) {
        std::printf("\nmoves: cannot read %s\n", movesRef.c_str());
        return false;
    }
    std::vector<std::pair<std::string, std::vector<std::vector<double>>>> ref;
    for (std::string l; std::getline(in, l);) {
        std::string key;
        std::vector<std::vector<double>> g;
        if (ParseMoves(l, key, g))
            ref.emplace_back(key, g);
    }
    bool ok = true;
    std::vector<std::pair<std::string, double>> worst; // per controller
    for (const std::string& l : movesLines) {
        std::string key;
        std::vector<std::vector<double>> g;
        ParseMoves(l, key, g);
        const std::string name = key.substr(0, key.find(' '));
        auto it = std::find_if(ref.begin(), ref.end(), [&](const auto& r) { return r.first == key; });
        double diff = 0.0;
        if (it == ref.end() || it->second.size() != g.size()) {
            diff = HUGE_VAL;
        } else {
            // Each group relative to its own largest value.
            for (size_t k = 0; k < g.size(); ++k) {
                const std::vector<double>& a = g[k];
                const std::vector<double>& b = it->second[k];
                if (a.size() != b.size()) {
                    diff = HUGE_VAL;
                    break;
                }
                double scale = 0.0, d = 0.0;
                for (size_t i = 0; i < a.size(); ++i) {
                    scale = std::max(scale, std::fabs(b[i]));
                    d = std::max(d, std::fabs(a[i] - b[i]));
                }
                if (d > 0.0)
                    diff = std::max(diff, d / std::max(scale, 1e-300));
            }
        }
        auto w = std::find_if(worst.begin(), worst.end(), [&](const auto& x) { return x.first == name; });
        if (w == worst.end())
            worst.emplace_back(name, diff);
        else
            w->second = std::max(w->second, diff);
        ok = ok && diff <= 1e-9;
    }
    std::printf("\nmoves compared with %s (largest difference relative to the largest value):\n",
                movesRef.c_str());
    for (const auto& [name, d] : worst)
        std::printf("  %-9s %.3g%s\n", name.c_str(), d, d <= 1e-9 ? "" : "  DIFFERENT");
    return ok;
}

// Time spent in the solver since the last reset, and its calls.
double solverSeconds = 0.0;
long solverCalls = 0;

int TimedQl0001(const int* m, const int* me, const int* mmax, const int* n, const int* nmax, const int* mnn,
                double* c, const double* d, const double* a, const double* b, const double* xl,
                const double* xu, double* x, double* u, const int* iout, int* ifail, const int* iprint,
                double* war, const int* lwar, int* iwar, const int* liwar, const double* eps, int* iter,
                QlRowNorms* rows)
{
    const double t0 = StepPhaseTimes::ThreadSeconds();
    const int r = ql0001KeepingNorms(m, me, mmax, n, nmax, mnn, c, d, a, b, xl, xu, x, u, iout, ifail, iprint, war,
                                     lwar, iwar, liwar, eps, iter, rows);
    solverSeconds += StepPhaseTimes::ThreadSeconds() - t0;
    ++solverCalls;
    return r;
}

// The process's resident set in MB (0 when it cannot be read).
double ResidentMB()
{
    std::ifstream statm("/proc/self/statm");
    long long size = 0, resident = 0;
    if (!(statm >> size >> resident))
        return 0.0;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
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
std::string ModelFile(double K, double tau, double theta, int horizon)
{
    std::ostringstream text;
    text.precision(9);
    text << "Nsecs= " << StepSeconds << "\nAmodl= " << horizon << '\n';
    for (int k = 0; k < horizon; ++k) {
        const double t = (k + 1) * StepSeconds / 60.0 - theta;
        const double y = t <= 0 ? 0.0 : K * (1.0 - std::exp(-t / tau));
        text << ' ' << y << ((k + 1) % 5 == 0 ? "\n" : "");
    }
    text << '\n';
    return text.str();
}

std::string Header(const Controller& c)
{
    std::ostringstream cfg;
    cfg << "System: bench\nNsecs= " << StepSeconds << "\nMsgBox: bench\nMinLvl= 1\nMaxLvl= 4\n"
        << "VmpcAppl: ctrl\nNhist= 200\nNpred= " << c.horizon << "\nNhorz= " << c.horizon
        << "\nFailMax= 1000000\n";
    return cfg.str();
}

// Transfer functions: Mvr j drives every Cvr, Cvr i mostly through Mvr
// i mod Mvrs. The first Mvrs Cvrs hold set points at priority 1, the
// others at priority 2; all have limits.
std::string TransferConfiguration(const Controller& c)
{
    std::ostringstream cfg;
    cfg << Header(c);
    for (int j = 0; j < c.mvrs; ++j)
        cfg << "Mvr: U" << j << "\nMode= ACTIVE\nMeas= 50\nSpan= 100\nHighOn= 90\nLowOn= 10\nMaxUp= 2\n"
            << "MaxDn= -2\nMovePnlty= 1\n";
    for (int i = 0; i < c.cvrs; ++i)
        cfg << "Cvr: Y" << i << "\nMode= ACTIVE\nMeas= 0\nSpan= 100\nSetPntOn= 0\nHighOn= 40\nLowOn= -40\n"
            << "SetPntPrio= " << (i < c.mvrs ? 1 : 2) << "\n";
    cfg << "ExprModl: model\nExprProc: ctrl\n";
    return cfg.str();
}

void WriteTransferModels(const Controller& c)
{
    QDir().mkpath("models");
    Lcg r;
    for (int i = 0; i < c.cvrs; ++i)
        for (int j = 0; j < c.mvrs; ++j) {
            // A dominant diagonal keeps the set-point block well
            // conditioned; the other pairs couple weakly.
            const double K = (i % c.mvrs == j ? 1.0 : 0.0) + r.Uniform(-0.3, 0.3) / std::sqrt(c.mvrs / 10.0);
            const double tau = r.Uniform(3.0, 20.0);
            const double theta = double(int(r.Uniform(0.0, 5.0)));
            const std::string text = ModelFile(K, tau, theta, c.horizon);
            for (const char* ext : {".mdf", ".pdf"}) {
                std::ofstream out("models/Y" + std::to_string(i) + "_U" + std::to_string(j) + ext);
                out << text;
            }
        }
}

// The two tanks of "model4" in steady state: flows 10, levels 4 (L 50),
// temperatures 90 and 120 with heat inputs 50 and 30.
std::string SubroutineConfiguration(const Controller& c)
{
    std::ostringstream cfg;
    cfg << Header(c);
    for (const char* flow : {"F1", "F2"})
        cfg << "Mvr: " << flow << "\nMode= ACTIVE\nMeas= 10\nSpan= 20\nHighOn= 16\nLowOn= 4\nMaxUp= 0.5\n"
            << "MaxDn= -0.5\nMovePnlty= 1\n";
    for (const char* heat : {"Heat1", "Heat2"})
        cfg << "Mvr: " << heat << "\nMode= ACTIVE\nMeas= " << (heat[4] == '1' ? 50 : 30)
            << "\nSpan= 100\nHighOn= 95\nLowOn= 5\nMaxUp= 5\nMaxDn= -5\nMovePnlty= 1\n";
    for (const char* level : {"L1", "L2"})
        cfg << "Cvr: " << level << "\nMode= ACTIVE\nMeas= 50\nSpan= 100\nSetPntOn= 50\nHighOn= 90\nLowOn= 10\n";
    cfg << "Cvr: T1\nMode= ACTIVE\nMeas= 90\nSpan= 50\nSetPntOn= 90\nHighOn= 110\nLowOn= 70\n"
        << "Cvr: T2\nMode= ACTIVE\nMeas= 120\nSpan= 50\nSetPntOn= 120\nHighOn= 140\nLowOn= 100\n";
    const char* links = "SubrXvr: F1\nSubrXvr: F2\nSubrXvr: Heat1\nSubrXvr: Heat2\n"
                        "SubrXvr: L1\nSubrXvr: L2\nSubrXvr: T1\nSubrXvr: T2\n";
    cfg << "SubrModl: model4\n" << links << "SubrProc: model4\n" << links;
    return cfg.str();
}

// Moves three set points (every 40 steps).
void MoveSetPoints(Appl* root, const Controller& c, Lcg& r)
{
    CurSystem = root;
    for (int k = 0; k < 3; ++k) {
        std::string name;
        double value = 0.0;
        if (c.subroutine) {
            const int which = int(r.Uniform(0.0, 3.999));
            const char* names[] = {"L1", "L2", "T1", "T2"};
            const double centre[] = {50, 50, 90, 120};
            name = names[which];
            value = centre[which] + r.Uniform(-5.0, 5.0);
        } else {
            name = "Y" + std::to_string(int(r.Uniform(0.0, c.mvrs - 0.001)));
            value = r.Uniform(-10.0, 10.0);
        }
        char line[64];
        std::snprintf(line, sizeof line, "SetPntOn= %.2f", value);
        MmbrUpdt(line, root->FindXvr(name.c_str()), MmbrFlag::Apply);
    }
    CurSystem = nullptr;
}

void BM_ControllerStep(benchmark::State& state, const Controller* c)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    RegisterAllClasses();
    LogFileName = "bench.out"; // the engine's log stays in the temporary folder
    {
        std::ofstream out("bench.cfg");
        if (c->subroutine) {
            out << SubroutineConfiguration(*c);
        } else {
            WriteTransferModels(*c);
            out << TransferConfiguration(*c);
        }
    }
    SystemSlot slot;
    slot.cnfgName = "bench.cfg";
    slot.command = CalcFlag::Init;
    const double residentBefore = ResidentMB();
    const double start0 = StepPhaseTimes::ThreadSeconds();
    RunSystem(&slot);
    const double startSeconds = StepPhaseTimes::ThreadSeconds() - start0;
    Appl* root = slot.root;
    auto* ctrl = root ? dynamic_cast<VmpcAppl*>(root->FindAppl("ctrl")) : nullptr;
    if (!ctrl || !ctrl->model) {
        state.SkipWithError("the benchmark system did not start");
        QDir::setCurrent(previous);
        return;
    }
    ctrl->Qld = &TimedQl0001;
    slot.command = CalcFlag::Step;
    for (int i = 0; i < 20; ++i)
        RunSystem(&slot);

    StepPhaseTimes phases;
    ctrl->PhaseTimes = &phases;
    Lcg r;
    Result res;
    res.controller = c;
    res.startSeconds = startSeconds;
    solverSeconds = 0.0;
    solverCalls = 0;
    for (auto _ : state) {
        if (res.steps % 40 == 0) {
            state.PauseTiming();
            MoveSetPoints(root, *c, r);
            state.ResumeTiming();
        }
        const int before = ctrl->FailCount;
        const Clock::time_point t0 = Clock::now();
        const double c0 = StepPhaseTimes::ThreadSeconds();
        RunSystem(&slot);
        res.total += StepPhaseTimes::ThreadSeconds() - c0;
        res.wall += std::chrono::duration<double>(Clock::now() - t0).count();
        if (!movesOut.empty() || !movesRef.empty()) {
            state.PauseTiming();
            RecordMoves(*c, res.steps, *ctrl, root);
            state.ResumeTiming();
        }
        if (ctrl->FailCount > before)
            ++res.failures;
        ++res.steps;
    }
    ctrl->PhaseTimes = nullptr;
    res.residentMB = ResidentMB() - residentBefore;
    for (int p = 0; p < StepPhase::Count; ++p)
        res.phase[p] = phases.seconds[p];
    res.solver = solverSeconds;
    res.solverCalls = solverCalls;
    res.npar = Ws(ctrl).npar - 1;
    res.nvar = Ws(ctrl).nvar;
    results.push_back(res);

    const double steps = double(std::max(res.steps, 1L));
    state.counters["ms_per_step"] = 1e3 * res.total / steps;
    state.counters["qp_ms_per_step"] = 1e3 * res.solver / steps;
    state.counters["failed_steps"] = res.failures;

    CurSystem = root;
    delete root;
    CurSystem = nullptr;
    LogClose();
    LogFileName.clear();
    QDir::setCurrent(previous);
}

void PrintPhaseTable()
{
    if (results.empty())
        return;
    std::printf("\nms per step by phase (processor time of the one thread; wall: elapsed time):\n\n");
    std::printf("%-9s %5s %6s | %7s %7s %7s %7s %7s %7s %7s | %7s %7s | %7s %5s %6s | %7s %8s\n", "", "moves",
                "steps", "plant", "predict", "ctrlvec", "steady", "dynbld", "qpsolve", "apply", "total", "wall",
                "solver", "calls", "failed", "start s", "resid MB");
    for (const Result& r : results) {
        const double k = 1e3 / double(std::max(r.steps, 1L));
        double controller = 0.0;
        for (double s : r.phase)
            controller += s;
        std::printf("%-9s %5d %6ld | %7.3f", r.controller->name, r.npar, r.steps, k * (r.total - controller));
        for (double s : r.phase)
            std::printf(" %7.3f", k * s);
        std::printf(" | %7.3f %7.3f | %7.3f %5.1f %6d | %7.3f %8.1f\n", k * r.total, k * r.wall, k * r.solver,
                    double(r.solverCalls) / double(std::max(r.steps, 1L)), r.failures, r.startSeconds,
                    r.residentMB);
    }
    std::printf("\nplant: the rest of the system step (the simulated plant's read and write passes above\n"
                "all); predict: statuses, history and prediction passes, sensitivities; ctrlvec: the rows\n"
                "and right-hand sides; steady: the steady-state priority passes with their solver calls;\n"
                "dynbld: the dynamic programme's matrices; qpsolve: the solver on the dynamic programme;\n"
                "apply: the moves, linear predictions and next values. solver: time inside ql0001 (both\n"
                "programmes) and its calls per step. start s: processor seconds of the system's start\n"
                "(configuration, models, sizing); resid MB: what the process's resident set grew by from\n"
                "before the start to the end of the timed steps.\n");
}

} // namespace

int main(int argc, char** argv)
{
    // Our own options, taken out before Google Benchmark reads the rest.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--moves_out=", 0) == 0)
            movesOut = a.substr(12);
        else if (a.rfind("--moves_ref=", 0) == 0)
            movesRef = a.substr(12);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    for (const Controller& c : Controllers)
        benchmark::RegisterBenchmark((std::string("BM_ControllerStep/") + c.name).c_str(), BM_ControllerStep, &c)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(c.steps);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintPhaseTable();
    return FinishMoves() ? 0 : 2;
}
