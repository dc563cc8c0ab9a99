// Benchmark of the rundown network model (135 blocks, 444 data elements):
//   process  one step of the network as the system's process connection
//            (the write pass: one fixed pass over the network);
//   history  the model's history pass over the current step (restore, one
//            step, the measurement update's three phases, save);
//   predict  the model's prediction pass over a window of 60 steps
//            (restore, then 60 passes over the network).
// The step number stands beyond the blocks' start-up window, so every
// block filters and steps.
#include "baseappl.h"
#include "benchsystem.h"
#include "tarvomodl.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Window = 60;

enum class Role { Process, History, Predict };

void BM_TarvoNetwork(benchmark::State& state, Role role)
{
    // The application's prediction covers the window: the system cuts a
    // pass at its longest "Npred=".
    BenchSystem sys("tarvobench", "System: tarvobench\nNsecs= 60\nMsgBox: tarvobench\nMinLvl= 1\nMaxLvl= 4\n"
                                  "DmmyAppl: a\nNhist= 200\nNpred= " +
                                      std::to_string(Window) + "\nTarvoModl: m\nTarvoProc: p\n");
    Appl* root = sys.root;
    auto* a = root ? dynamic_cast<BaseAppl*>(root->FindAppl("a")) : nullptr;
    auto* m = a ? dynamic_cast<TarvoModl*>(a->Modls->First()) : nullptr;
    auto* p = root ? dynamic_cast<TarvoProc*>(root->procs->First()) : nullptr;
    if (!m || !p) {
        state.SkipWithError("the network did not build");
        return;
    }
    CurSystem = root;
    LogOpen(); // the initialisation's stream dump goes to the log file
    root->N = 20;
    // A first call outside the timing.
    m->Calc(CalcFlag::Init | CalcFlag::SaveState);
    p->Calc(CalcFlag::WriteOutputs);

    // The steps a pass covers, as the model's step loop takes them.
    long long passes = 1;
    if (role != Role::Process) {
        CalcWinStart = role == Role::History ? root->N - 1 : root->N;
        CalcWinEnd = role == Role::History ? root->N : root->N + Window;
        const StepSpan span = CalcWinSteps();
        passes = span.last - span.first + 1;
        if (passes != (role == Role::History ? 1 : Window)) {
            state.SkipWithError(("the pass covers " + std::to_string(passes) + " steps").c_str());
            return;
        }
    }

    long calls = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        switch (role) {
        case Role::Process: p->Calc(CalcFlag::WriteOutputs); break;
        case Role::History:
            CalcWinStart = root->N - 1;
            CalcWinEnd = root->N;
            m->Calc(0xC30);
            break;
        case Role::Predict:
            CalcWinStart = root->N;
            CalcWinEnd = root->N + Window;
            m->Calc(0x30);
            break;
        }
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        ++calls;
    }
    state.counters["us_per_call"] = calls ? 1e6 * seconds / calls : 0.0;
    const TarvoModl* x = role == Role::Process ? static_cast<TarvoModl*>(p) : m;
    state.counters["passes_per_call"] = double(passes);
    state.counters["RunDown1_FLOW"] = x->State[TarvoData::RunDown1_FLOW];
    bool finite = true;
    for (int i = 0; i < TarvoData::Count; ++i)
        finite = finite && std::isfinite(x->State[i]);
    if (!finite)
        state.SkipWithError("a data element is no number");
}

} // namespace

BENCHMARK_CAPTURE(BM_TarvoNetwork, process_step, Role::Process)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK_CAPTURE(BM_TarvoNetwork, model_history_pass, Role::History)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000);
BENCHMARK_CAPTURE(BM_TarvoNetwork, model_prediction_60_steps, Role::Predict)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200);

BENCHMARK_MAIN();
