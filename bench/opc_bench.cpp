// Benchmark of the OPC client's main group against the simulated server:
// one step's read (the group read, every item's value taken from it, the
// release) and one step's write (every item's value stored, the group
// write) of full item tables, 1500 read and 1500 write items, and of 100
// items. The server's own work (copying values, converting written values
// to the items' types, the write log) is part of the time, as a real
// server's would be.
//
// "per100" is the time per 100 items.
#include "opcsim.h"
#include "vopcproc.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A connection to the simulated server with n read and n write items: real
// numbers, floats and short integers in turn, as a plant's items come.
class Plant {
public:
    explicit Plant(int n)
    {
        ComStandIn::Reset();
        sim = std::make_unique<OpcSim::Simulation>("Korvan.OpcBench.1");
        const VARTYPE types[] = {VT_R8, VT_R4, VT_I2};
        for (int i = 0; i < n; ++i) {
            sim->AddItem("PV" + std::to_string(i), types[i % 3], i % 100);
            sim->AddItem("SP" + std::to_string(i), types[i % 3], 0.0);
        }
        proc = std::make_unique<VopcProc>("bench");
        proc->Site = VELMAR;
        proc->StartupBlock = 0;
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        proc->ComInitialized = true;
        CoGetMalloc(MEMCTX_TASK, &proc->Malloc);
        CLSID clsid;
        const std::u16string progId = ComStandIn::Wide(sim->ProgId());
        CLSIDFromProgID(progId.c_str(), &clsid);
        MULTI_QI qi{&IID_IOPCServer, nullptr, S_OK};
        CoCreateInstanceEx(clsid, nullptr, CLSCTX_LOCAL_SERVER, nullptr, 1, &qi);
        proc->Server = static_cast<IOPCServer*>(qi.pItf);
        DWORD revised = 0;
        float deadband = 0.0f;
        proc->Server->AddGroup(u"KORVAN", TRUE, 1000, 0, nullptr, &deadband, 0, &proc->GroupHandle, &revised,
                               IID_IOPCItemMgt, reinterpret_cast<IUnknown**>(&proc->ItemMgt));
        proc->ItemMgt->QueryInterface(IID_IOPCSyncIO, reinterpret_cast<void**>(&proc->SyncIO));
        for (int i = 0; i < n; ++i) {
            int index = -1;
            proc->AddItem(("PV" + std::to_string(i)).c_str(), 0, &index, 1);
            proc->AddItem(("SP" + std::to_string(i)).c_str(), 1, &index, 1);
        }
        ok = proc->ReadCount == n && proc->WriteCount == n;
    }
    ~Plant()
    {
        proc.reset();
        sim.reset();
    }
    // False, with the benchmark marked, when the connection failed.
    bool Ready(benchmark::State& state)
    {
        if (!ok)
            state.SkipWithError("the plant did not connect");
        return ok;
    }

    std::unique_ptr<OpcSim::Simulation> sim;
    std::unique_ptr<VopcProc> proc;
    bool ok = false;
};

void SetCounters(benchmark::State& state, int n)
{
    state.counters["per100"] = benchmark::Counter(
        double(n) / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_GroupRead(benchmark::State& state)
{
    const int n = int(state.range(0));
    Plant plant(n);
    if (!plant.Ready(state))
        return;
    VopcProc& proc = *plant.proc;
    double sum = 0.0;
    for (auto _ : state) {
        proc.GroupRead();
        for (int i = 0; i < n; ++i) {
            double v = 0.0;
            int q = 0;
            proc.GrpRead(i, &v, &q);
            sum += v;
        }
        proc.ReleaseRead();
    }
    benchmark::DoNotOptimize(sum);
    SetCounters(state, n);
}

void BM_GroupWrite(benchmark::State& state)
{
    const int n = int(state.range(0));
    Plant plant(n);
    if (!plant.Ready(state))
        return;
    VopcProc& proc = *plant.proc;
    double x = 0.0;
    for (auto _ : state) {
        x = x >= 99.5 ? 0.0 : x + 0.5;
        for (int i = 0; i < n; ++i)
            proc.ServWrite(i, x + i % 7);
        proc.GroupWrite();
        state.PauseTiming();
        plant.sim->ClearWrites();
        state.ResumeTiming();
    }
    SetCounters(state, n);
}

} // namespace

BENCHMARK(BM_GroupRead)->Arg(100)->Arg(1500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GroupWrite)->Arg(100)->Arg(1500)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
