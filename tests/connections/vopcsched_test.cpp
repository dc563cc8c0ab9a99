// Step pacing by an OPC clock item: the second counter of the schedule
// sink, the election of the scheduling connection, the schedule group, the
// fall-back to the run timer, and the scheduler stepping a paced system
// only after a period of the clock.
#include "opcfixture.h"
#include "enginefakes.h"
#include "globals.h"
#include "vopcsinks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// One report of the clock item.
struct Tick {
    // The type decides which member Value fills, so a tick can stand for any of the forms in which
    // a server may report the clock.
    VARTYPE vt;
    double value; // a number, or for VT_DATE and VT_R8 an OLE date
};

// Builds the variant a server would send. The number is cut, not rounded, for the integer types,
// and a type outside the switch, such as VT_EMPTY, goes out with its tag alone.
VARIANT Value(const Tick& t)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = t.vt;
    switch (t.vt) {
    case VT_I2: v.iVal = SHORT(t.value); break;
    case VT_I4: v.lVal = LONG(t.value); break;
    case VT_R4: v.fltVal = float(t.value); break;
    case VT_R8: v.dblVal = t.value; break;
    case VT_DATE: v.date = t.value; break;
    // The text is fixed and the tick's number is not used. The string belongs to the caller, who
    // must release it with VariantClear.
    case VT_BSTR: v.bstrVal = SysAllocString(u"12"); break;
    default: break;
    }
    return v;
}

// An OLE date: 2026-03-02 12:00:00 UTC plus the given seconds.
double At(double seconds)
{
    // The base time falls on second 0 of a minute, so At(21) reads as second 21. Rounding to whole
    // milliseconds keeps floating-point noise out of the date.
    return ComStandIn::DateFromMsecs(1772452800000LL + (long long)std::llround(seconds * 1000.0));
}

} // namespace

// Feeds each row's ticks to a fresh sink and compares the running count and the run-now byte after
// every one. The sink needs no server, only a system to set the byte in.
TEST(OpcSchedule, TheSinkCountsSecondsAndSetsRunNowOncePerPeriod)
{
    // In the first row second 20 lies 5 past RunSec 15, so the count starts at 5; 40 and 0 bring
    // it to 25 and 45, and 15 completes 60 and leaves 0. In the row of types the empty report
    // starts nothing: 12.9 starts at 12, 17 adds 5 and second 21 adds 4. The text then adds 39, as
    // second 0 would: 9 + 39 = 48, a step with 8 left over.
    const struct {
        const char* name;
        int period;
        int runSec;
        std::vector<Tick> ticks;
        // What is left after whole periods are taken out, so a tick that completes a period shows
        // the remainder and not the sum.
        std::vector<int> accumulated; // after each tick
        std::vector<int> runNow;      // set by each tick
    } cases[] = {
        {"a minute from second 15", 60, 15, {{VT_I2, 20}, {VT_I2, 40}, {VT_I2, 0}, {VT_I2, 15}},
         {5, 25, 45, 0}, {0, 0, 0, 1}},
        {"RunSec only for a minute", 10, 15, {{VT_I2, 20}, {VT_I2, 25}, {VT_I2, 30}}, {0, 5, 0}, {0, 0, 1}},
        {"RunSec 0 counts from the first report", 60, 0, {{VT_I2, 20}, {VT_I2, 40}, {VT_I2, 20}},
         {0, 20, 0}, {0, 0, 1}},
        {"the minute wraps", 10, -1, {{VT_I2, 55}, {VT_I2, 5}, {VT_I2, 14}}, {0, 0, 9}, {0, 1, 0}},
        // A slow clock leaves no backlog: one step per report at most.
        {"a clock every 30 s", 10, -1, {{VT_I2, 0}, {VT_I2, 30}, {VT_I2, 0}, {VT_I2, 30}}, {0, 0, 0, 0},
         {0, 1, 1, 1}},
        {"seconds by type", 10, -1,
         {{VT_EMPTY, 0}, {VT_R4, 12.9}, {VT_I4, 17}, {VT_R8, At(21)}, {VT_BSTR, 0}},
         {0, 0, 5, 9, 8}, {0, 0, 0, 0, 1}},
        // Dates within about 1.36 s of the last one are repeats.
        {"repeated dates", 10, -1,
         {{VT_DATE, At(0)}, {VT_DATE, At(0)}, {VT_DATE, At(1)}, {VT_DATE, At(5)}, {VT_DATE, At(5)},
          {VT_DATE, At(10)}},
         {0, 0, 0, 5, 5, 0}, {0, 0, 0, 0, 0, 1}},
        // Rounded to the millisecond before the second is taken.
        {"dates rounded", 10, -1, {{VT_DATE, At(0)}, {VT_DATE, At(10) - 0.0004 / 86400.0}}, {0, 0}, {0, 1}},
        {"a step below a second", 0, -1, {{VT_I2, 1}, {VT_I2, 1}, {VT_I2, 2}}, {0, 0, 0}, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BareSystem sys("paced");
        VopcSchedCallback sink(c.period, c.runSec, sys.root);
        ASSERT_EQ(c.ticks.size(), c.accumulated.size());
        for (size_t i = 0; i < c.ticks.size(); ++i) {
            SCOPED_TRACE(i);
            VARIANT v = Value(c.ticks[i]);
            OPCHANDLE handle = 0;
            WORD quality = OPC_QUALITY_GOOD;
            // Time stamps and errors are passed as null: the second has to come from the value
            // itself, not from the stamp of the report.
            EXPECT_EQ(sink.OnDataChange(0, 1, S_OK, S_OK, 1, &handle, &v, &quality, nullptr, nullptr), S_OK);
            // Frees the string of the VT_BSTR tick; for the number types it only empties the
            // variant.
            VariantClear(&v);
            EXPECT_EQ(sink.accumulated, c.accumulated[i]);
            EXPECT_EQ(sys.root->VopcSchedBytes[2], c.runNow[i]);
            // The sink sets this byte but does not take it back, so it is cleared here. Otherwise
            // one step would show up as a run-now on every later tick.
            sys.root->VopcSchedBytes[2] = 0;
        }
    }
}

// Takes 61 reports, seconds 0 to 59 and 0 again. The first only starts the count, so the sixth
// step falls on the second 0 after the wrap.
TEST(OpcSchedule, EverySecondOfAMinuteGivesSixStepsOfTenSeconds)
{
    BareSystem sys("paced");
    VopcSchedCallback sink(10, -1, sys.root);
    std::vector<int> steps;
    for (int k = 0; k <= 60; ++k) {
        VARIANT v = Value({VT_I2, double(k % 60)});
        // Goes straight to the counting, without the data change call around it.
        sink.Take(v);
        if (sys.root->VopcSchedBytes[2])
            steps.push_back(k % 60);
        sys.root->VopcSchedBytes[2] = 0;
    }
    EXPECT_EQ(steps, (std::vector<int>{10, 20, 30, 40, 50, 0}));
}

// Both sinks live on the stack here, so a Release that deleted its object at zero would corrupt
// the test.
TEST(OpcSchedule, TheSinksAnswerTheirInterfacesAndCountWithoutDeletingThemselves)
{
    BareSystem sys("paced");
    VopcSchedCallback sched(10, -1, sys.root);
    VopcShutdownSink shutdown;
    void* itf = nullptr;
    EXPECT_EQ(sched.QueryInterface(IID_IOPCDataCallback, &itf), S_OK);
    EXPECT_EQ(itf, static_cast<IOPCDataCallback*>(&sched));
    EXPECT_EQ(sched.QueryInterface(IID_IOPCShutdown, &itf), E_NOINTERFACE);
    // The pointer still held the callback from the call before; a refused request must overwrite
    // it with null, so that no caller uses a stale interface.
    EXPECT_EQ(itf, nullptr);
    EXPECT_EQ(sched.QueryInterface(IID_IUnknown, nullptr), E_INVALIDARG);
    EXPECT_EQ(shutdown.QueryInterface(IID_IOPCShutdown, &itf), S_OK);
    EXPECT_EQ(shutdown.QueryInterface(IID_IOPCDataCallback, &itf), E_NOINTERFACE);
    EXPECT_EQ(sched.References(), 1u);
    EXPECT_EQ(sched.Release(), 0u);
    EXPECT_EQ(sched.Release(), 0u) << "never below 0, never deleted";
    EXPECT_EQ(shutdown.ShutdownRequest(u"going"), S_OK);
    EXPECT_EQ(sched.OnWriteComplete(0, 0, S_OK, 0, nullptr, nullptr), S_OK);
}

// Follows the clock from the configuration through the extra group to the run-now byte, then
// checks that deleting the system lets the server go.
TEST(OpcSchedule, TheFirstConnectionPacesTheSystemByItsClockItem)
{
    OpcPlant p;
    p.sim.AddItem("CLOCK", VT_I2, 0);
    Appl* root = p.Start(OpcPlant::Config(OPCSIMUL, "ScheduleTag= \"CLOCK\"\n", "OpcTestAppl: plant\n", 10));
    ASSERT_TRUE(p.exits.codes.empty());
    const std::string listing = p.Listing("plant.cnc");
    EXPECT_TRUE(Has(listing, "Site configured to: OPCSIMUL - Simulation\n"
                             "This VopcProc is the active Scheduler for the application\n"
                             "The application is scheduled by OPC Tag, CLOCK\n"))
        << listing;
    EXPECT_TRUE(Has(listing, "\nAdded group KORVAN, datarate = 100 ms\n"
                             "\nAdded group KORVAN_SCHED, datarate = 100 ms\n"
                             " ScheduleTag:\t CLOCK\t Datatype=Short int\n"
                             "\nConnecting Appl: plant\n"))
        << listing;
    EXPECT_EQ(root->VopcSchedBytes[0], 1);
    EXPECT_EQ(root->VopcSchedBytes[1], 1);
    EXPECT_EQ(root->VopcSchedBytes[2], 1) << "the first tick after the start steps";
    EXPECT_EQ(root->RunOn, 0);
    // Paced by the clock: continuous timer ticks, no interval of its own.
    EXPECT_EQ(p.h.mainForm.calls.front(), "setOpcTimed 1");
    for (const std::string& call : p.h.mainForm.calls)
        EXPECT_EQ(call.rfind("setRunInterval", 0), std::string::npos);

    bool found = false;
    for (const OpcSim::GroupInfo& g : p.sim.Groups()) {
        if (g.name != "KORVAN_SCHED")
            continue;
        found = true;
        EXPECT_TRUE(g.active);
        EXPECT_TRUE(g.enabled);
        EXPECT_EQ(g.clientHandle, 1u);
        EXPECT_EQ(g.advised, 1);
        EXPECT_EQ(g.items, std::vector<std::string>{"CLOCK"});
    }
    // Without this the checks in the loop would pass unnoticed if the group had never been added.
    EXPECT_TRUE(found);

    // The clock's reports arrive through the pump and count toward a step.
    root->VopcSchedBytes[2] = 0;
    EXPECT_EQ(p.sim.Pump(), 1); // the first value: the count starts
    p.sim.SetValue("CLOCK", 6);
    p.sim.Pump();
    EXPECT_EQ(root->VopcSchedBytes[2], 0);
    // From 0 to 6 was too little for a step of ten seconds. Now 6 + 5 = 11 gives one step, and the
    // 1 left over counts toward the next.
    p.sim.SetValue("CLOCK", 11);
    p.sim.Pump();
    EXPECT_EQ(root->VopcSchedBytes[2], 1);
    EXPECT_EQ(p.Proc()->SchedSink->accumulated, 1);

    p.h.Delete();
    EXPECT_EQ(p.sim.LiveServers(), 0);
}

// Each row breaks the clock at a different stage: the item, its group, or the callback that brings
// the reports. In the last row the item is added and listed as usual, so a good listing line alone
// does not prove that the system is paced.
TEST(OpcSchedule, AClockThatCannotBeHadFallsBackToTheRunTimerAndSaysSo)
{
    const struct {
        const char* name;
        std::function<void(OpcSim::Simulation&)> setup;
        const char* line;
    } cases[] = {
        {"no such item", [](OpcSim::Simulation&) {}, "  ScheduleTag: ERROR adding item: CLOCK\n"},
        {"the group is refused",
         [](OpcSim::Simulation& sim) {
             sim.AddItem("CLOCK", VT_I2, 0);
             sim.FailCall(OpcSim::Call::AddGroup, E_OUTOFMEMORY, "KORVAN_SCHED");
         },
         "\nError from AddGroup (KORVAN_SCHED) 0x8007000E\n"},
        {"no reports",
         [](OpcSim::Simulation& sim) {
             sim.AddItem("CLOCK", VT_I2, 0);
             sim.SetInterfaces(OpcSim::Standard & ~OpcSim::DataCallbackPoint);
         },
         " ScheduleTag:\t CLOCK\t Datatype=Short int\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpcPlant p;
        c.setup(p.sim);
        Appl* root = p.Start(OpcPlant::Config(FJELLHAV, "ScheduleTag= \"CLOCK\"\n", "OpcTestAppl: plant\nKind= DMMY\n",
                                              10));
        ASSERT_TRUE(p.exits.codes.empty());
        EXPECT_TRUE(Has(p.Listing("plant.cnc"), c.line)) << p.Listing("plant.cnc");
        EXPECT_EQ(root->VopcSchedBytes[0], 1);
        EXPECT_EQ(root->VopcSchedBytes[1], 0) << "not waiting for ticks that never come";
        EXPECT_EQ(p.Proc()->ScheduledByTag, 0);
        // The 10 s step of the configuration, in milliseconds.
        EXPECT_EQ(p.h.mainForm.calls.front(), "setRunInterval 10000");
        EXPECT_EQ(p.Messages().back(), "ScheduleTag CLOCK NOT CONNECTED, steps by timer");
        const Mssg* box = p.h.Box("plant");
        // Ix stands one past the newest line and the lines are used in a ring, hence the step back
        // and the modulo.
        EXPECT_EQ(box->LineLevel((box->Ix - 1) % Mssg::Lines), 1);
        EXPECT_TRUE(Has(p.Log(), "ScheduleTag CLOCK gives no clock")) << p.Log();
    }

    // At VINTERBERG the program ends instead.
    OpcPlant p;
    p.sim.AddTextItem("plant.KORVANID", "plant");
    // The exit scope turns the program's end into an exception and keeps the code, so the test can
    // go on and see that the server was released first.
    EXPECT_THROW(p.Start(OpcPlant::Config(VINTERBERG, "ScheduleTag= \"CLOCK\"\n", "OpcTestAppl: plant\n")),
                 ConnectionsExitScope::Exited);
    EXPECT_EQ(p.exits.codes, std::vector<int>{0});
    EXPECT_EQ(p.sim.LiveServers(), 0);
}

// Runs the real scheduler over a configuration file and reads from the fake link's calls whether a
// pass was a step or a poll.
TEST(OpcSchedule, APacedSystemStepsOnlyOnThePassAfterARunNowAndOtherwisePollsItsLinks)
{
    OpcPlant p;
    RegisterEngineFakes();
    p.sim.AddItem("CLOCK", VT_I2, 0);
    p.h.WriteFile("paced.cfg", OpcPlant::Config(OPCSIMUL, "ScheduleTag= \"CLOCK\"\n",
                                                "OpcTestAppl: plant\nKind= DMMY\nRecLink: l0\n", 10));
    std::string name = "paced.cfg";
    char* args[1] = {&name[0]};
    FillSystems(1, args);
    // A failed ASSERT returns from the test at once, so the globals are reset in a destructor. It
    // is declared after the plant and so runs before it, while the simulated server still exists.
    struct Cleanup {
        ~Cleanup()
        {
            DeleteSystems();
            FillSystems(0, nullptr);
            CurSystem = nullptr;
            CurSlot = nullptr;
        }
    } cleanup;
    // Swapping empties the shared record, so each use returns only the calls made since the last
    // one.
    auto calls = [] {
        std::vector<std::string> c;
        c.swap(FakeCalls());
        return c;
    };
    const std::vector<std::string> step = {"l0:10000", "l0:20"}; // "RunOn=" cleared: links before the inputs
    const std::vector<std::string> poll = {"l0:10000"};

    RunSystems(); // created, connected, and stepped on the run-now of the connection
    Appl* root = Systems[0].root;
    ASSERT_NE(root, nullptr);
    // The first pass has one call more, l0:1, which no later pass repeats.
    const std::vector<std::string> first = {"l0:1", "l0:10000", "l0:20"};
    EXPECT_EQ(calls(), first);
    const int n = root->N;

    RunSystems();
    EXPECT_EQ(calls(), poll);
    EXPECT_EQ(root->N, n);

    // Ten seconds of the clock: one step, then polling again.
    for (int s : {0, 4, 8}) {
        p.sim.SetValue("CLOCK", s);
        p.sim.Pump();
        RunSystems();
        EXPECT_EQ(calls(), poll) << s;
    }
    p.sim.SetValue("CLOCK", 10);
    p.sim.Pump();
    RunSystems();
    EXPECT_EQ(calls(), step);
    EXPECT_EQ(root->N, n + 1);
    // The step used up its run-now: without a new report this pass polls again and N stays.
    RunSystems();
    EXPECT_EQ(calls(), poll);
    EXPECT_EQ(root->N, n + 1);
}
