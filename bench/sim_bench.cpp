// Benchmark of one engine step of a simulated plant of 400 states: a gas
// line of 200 tanks (mass and energy each) joined by valves, fed by a
// source and let down into a 5 bar header, run as the process connection
// of a system stepping one second at a time. Every iteration is one system
// step: the plant's read pass and its write pass, which integrates one
// second of plant time.
//
// The methods, each with internal steps of 0.1 s:
//   EULER, RK4;
//   IEULER with the band of the line ("leftband= 4", "rightband= 4": three
//   columns either side of the diagonal, where each tank's two states meet
//   its neighbours'; the Jacobian's columns are perturbed in 7 groups),
//   with a Jacobian at every internal step and with one Jacobian per
//   engine step ("updateJ= 10");
//   IEULER on the full matrix (one evaluation per state), for comparison;
// and IEULER with the band and one internal step of 1 s per engine step,
// on a line of tanks of 300 m3 (the judge of each step stops the line of
// 100 m3 at its first step of 1 s: its last tanks' pressures are 0.35 mbar
// off, above a quarter of a per cent of the 0.1 bar they range over).
// At the end the processor time per engine step of the banded IEULER with
// a Jacobian at every internal step is printed against RK4's.
#include "benchsystem.h"
#include "vsimmodl.h"
#include "vsimnodes.h"
#include "vsimsolver.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Processor time of the process, seconds.
double ProcessorSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Processor milliseconds per engine step of each run, by its name.
std::map<std::string, double>& ProcessorMs()
{
    static std::map<std::string, double> ms;
    return ms;
}

constexpr int Tanks = 200;

struct Settings {
    const char* name;
    const char* method;
    double dT;
    int band;    // leftband and rightband (0: the full matrix)
    int updateJ; // IEULER steps per Jacobian
    int volume = 100; // of each tank, m3
};

std::string Configuration(const Settings& s)
{
    std::ostringstream cfg;
    cfg << "System: simbench\nNsecs= 1\nMsgBox: simbench\nMinLvl= 1\nMaxLvl= 4\n"
        << "VsimProc: line\nNsecs= 1\ndT= " << s.dT << "\nmethod= " << s.method << "\nleftband= " << s.band
        << "\nrightband= " << s.band << "\nupdateJ= " << s.updateJ << "\n"
        << "CompDef: gas\nMw= 29\nCp= 1000\n";
    // A falling pressure profile along the line, close to its steady flow.
    for (int i = 0; i < Tanks; ++i)
        cfg << "Tank: T" << i << "\nmode= DYNAMIC\nV= " << s.volume << "\nT= 20\nP= " << 10.0 - 0.02 * i << '\n';
    cfg << "PType1: HEADER\nP= 5\nT= 20\n";
    cfg << "Source: FEED\nPortP0= T0\nW= 2\nP= 12\nT= 40\n";
    for (int i = 0; i + 1 < Tanks; ++i)
        cfg << "Valve: V" << i << "\nPortP0= T" << i << "\nPortP1= T" << i + 1 << "\nCv= 0.09\nhpos= 50\n";
    cfg << "Valve: VOUT\nPortP0= T" << Tanks - 1 << "\nPortP1= HEADER\nCv= 0.0022\nhpos= 50\n";
    return cfg.str();
}

void BM_SimulatorStep(benchmark::State& state, Settings settings)
{
    BenchSystem sys("simbench", Configuration(settings));
    SystemSlot& slot = sys.slot;
    Appl* root = sys.root;
    auto* sim = root ? dynamic_cast<VsimProc*>(root->procs->First()) : nullptr;
    if (!sim || sim->Solver()->Nstates() != 2 * Tanks) {
        state.SkipWithError("the benchmark plant did not build");
        return;
    }
    slot.command = CalcFlag::Step;
    RunSystem(&slot); // one step outside the timing (first Jacobian, warm caches)

    long steps = 0;
    double seconds = 0.0;
    double processor = 0.0;
    const long long internal0 = sim->Solver()->steps;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        const double p0 = ProcessorSeconds();
        RunSystem(&slot);
        processor += ProcessorSeconds() - p0;
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        ++steps;
    }
    state.counters["ms_per_step"] = steps ? 1e3 * seconds / steps : 0.0;
    state.counters["cpu_ms_per_step"] = steps ? 1e3 * processor / steps : 0.0;
    if (steps)
        ProcessorMs()[settings.name] = 1e3 * processor / steps;
    state.counters["states"] = sim->Solver()->Nstates();
    state.counters["internal_steps"] = steps ? double(sim->Solver()->steps - internal0) / steps : 0.0;
    if (sim->Diverged())
        state.SkipWithError("the plant stopped: its step was not followed");
    // The line must still be a line: finite, positive pressures.
    CurSystem = root;
    double lowest = 1e300;
    for (node* c = sim->PModels->First(); c; c = c->Next())
        if (auto* t = dynamic_cast<Tank*>(c))
            lowest = std::min(lowest, std::isfinite(t->P) ? t->P : -1.0);
    state.counters["lowest_P_bar"] = lowest;
}

} // namespace

BENCHMARK_CAPTURE(BM_SimulatorStep, EULER, Settings{"EULER", "EULER", 0.1, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);
BENCHMARK_CAPTURE(BM_SimulatorStep, RK4, Settings{"RK4", "RK4", 0.1, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);
BENCHMARK_CAPTURE(BM_SimulatorStep, IEULER_band_J_each_step,
                  Settings{"IEULER_band_J_each_step", "IEULER", 0.1, 4, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);
BENCHMARK_CAPTURE(BM_SimulatorStep, IEULER_band_J_per_engine_step,
                  Settings{"IEULER_band_J_per_engine_step", "IEULER", 0.1, 4, 10})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);
BENCHMARK_CAPTURE(BM_SimulatorStep, IEULER_full_J_per_engine_step,
                  Settings{"IEULER_full_J_per_engine_step", "IEULER", 0.1, 0, 10})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_SimulatorStep, IEULER_band_one_step_of_1s,
                  Settings{"IEULER_band_one_step_of_1s", "IEULER", 1.0, 4, 1, 300})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto& ms = ProcessorMs();
    const auto rk4 = ms.find("RK4");
    const auto ieuler = ms.find("IEULER_band_J_each_step");
    if (rk4 != ms.end() && ieuler != ms.end() && rk4->second > 0)
        std::printf("IEULER (band, Jacobian every internal step) / RK4, processor time per engine step: "
                    "%.3f ms / %.3f ms = %.1f\n",
                    ieuler->second, rk4->second, ieuler->second / rk4->second);
    return 0;
}
