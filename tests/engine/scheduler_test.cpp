// The scheduler: the system table, one pass in table order, deletion of a
// system whose name was cleared, OPC pacing, and the engine call itself.
#include "appl.h"
#include "cnfg.h"
#include "enginefakes.h"
#include "globals.h"
#include "logfile.h"
#include "systems.h"
#include "testsupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Each test drives the global system table with FillSystems and RunSystems over three small
// configuration files. The fakes append every call to one shared list, which Calls() drains, so an
// expected list covers only the passes since the last look.
class Scheduler : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterEngineClasses();
        RegisterEngineFakes();
        for (int k = 0; k < 3; ++k) {
            const std::string n = std::to_string(k);
            names[k] = "s" + n + ".cfg";
            WriteTextFile(dir.Path(names[k]),
                          "System: s" + n + "\nRecProc: p" + n + "\nRecLink: l" + n + "\n");
            // The table keeps these pointers themselves, so the strings must stay alive and
            // unresized until TearDown has emptied the table.
            args[k] = &names[k][0];
        }
    }
    void TearDown() override
    {
        // Systems are deleted while the table still holds their roots; the empty fill then drops
        // the name pointers into this fixture. The globals outlive the test, so they are reset
        // last.
        DeleteSystems();
        FillSystems(0, nullptr);
        CurSystem = nullptr;
        CurSlot = nullptr;
    }
    // The calls of the fakes since the last look, then forgets them.
    std::vector<std::string> Calls()
    {
        std::vector<std::string> c;
        // Swapping with an empty vector reads and clears the shared list in one go.
        c.swap(FakeCalls());
        return c;
    }

    ScratchDir dir;
    std::string names[3];
    char* args[3];
};

// Calls of one system's process p<k> and link l<k> on creation plus first
// step, and on a later step ("RunOn=" is on: the links read their messages
// after the inputs).
std::vector<std::string> FirstPass(int k)
{
    const std::string p = "p" + std::to_string(k), l = "l" + std::to_string(k);
    // The two ":1" entries come from creation and appear once; the other four are the step, the
    // same as LaterPass(k).
    return {p + ":1", l + ":1", p + ":80", l + ":10000", p + ":40", l + ":20"};
}
std::vector<std::string> LaterPass(int k)
{
    const std::string p = "p" + std::to_string(k), l = "l" + std::to_string(k);
    return {p + ":80", l + ":10000", p + ":40", l + ":20"};
}
// Keeps the order of the parts, so a comparison also checks that one system finishes before the
// next begins.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

} // namespace

TEST_F(Scheduler, TheTableTakesTheArgumentsAndNoSystemIsCreatedYet)
{
    char* many[12];
    std::string texts[12];
    for (int i = 0; i < 12; ++i) {
        texts[i] = "c" + std::to_string(i);
        many[i] = &texts[i][0];
    }
    // A nonzero marker, to show that filling the table also clears the values of the shared slot.
    SharedSlot.values[7] = 3.5f;
    FillSystems(12, many);
    for (int k = 0; k < MaxSystems; ++k) {
        EXPECT_EQ(Systems[k].cnfgName, many[k]) << "the argument itself, not a copy";
        EXPECT_EQ(Systems[k].root, nullptr);
    }
    EXPECT_EQ(SharedSlot.values[7], 0.0f);
    // A shorter refill must clear the entries behind it: index 2 held "c2" from the first fill.
    FillSystems(2, many);
    EXPECT_EQ(Systems[1].cnfgName, many[1]);
    EXPECT_EQ(Systems[2].cnfgName, nullptr);
}

TEST_F(Scheduler, ThreeSystemsAreCreatedAndSteppedInTableOrder)
{
    FillSystems(3, args);
    RunSystems();
    EXPECT_EQ(Calls(), Join({FirstPass(0), FirstPass(1), FirstPass(2)}));
    for (int k = 0; k < 3; ++k) {
        ASSERT_NE(Systems[k].root, nullptr);
        EXPECT_STREQ(Systems[k].root->Name(), ("s" + std::to_string(k)).c_str());
        // N is 0 after the creating pass and grows by one with each later step.
        EXPECT_EQ(Systems[k].root->N, 0) << "created and stepped once";
        EXPECT_EQ(Systems[k].command, CalcFlag::Step);
    }
    Appl* roots[3] = {Systems[0].root, Systems[1].root, Systems[2].root};

    RunSystems();
    EXPECT_EQ(Calls(), Join({LaterPass(0), LaterPass(1), LaterPass(2)}));
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(Systems[k].root, roots[k]) << "each keeps its own root";
        EXPECT_EQ(Systems[k].root->N, 1);
    }
    EXPECT_EQ(CurSlot, &SharedSlot);
}

TEST_F(Scheduler, ASystemWhoseNameWasClearedIsDeletedOnTheNextPassAndTheOthersGoOn)
{
    FillSystems(3, args);
    RunSystems();
    // The system closes itself during its step, through the record of the
    // running call (as its close command does).
    bool closed = false;
    QObject::connect(Systems[1].root, &Appl::signalStep, [&](int) {
        if (!closed) {
            // The name is cleared in the record of the running call, not in Systems[1], so the
            // check below proves that it is copied back.
            CurSlot->cnfgName = nullptr;
            closed = true;
        }
    });
    RunSystems();
    EXPECT_TRUE(closed);
    EXPECT_EQ(Systems[1].cnfgName, nullptr) << "the cleared name comes back into the table";
    EXPECT_NE(Systems[1].root, nullptr) << "deleted on the next pass, not during its own call";
    // Drops the calls of the closing pass, so the next comparison sees the deleting pass alone.
    Calls();

    RunSystems();
    EXPECT_EQ(Systems[1].root, nullptr);
    EXPECT_EQ(Calls(), Join({LaterPass(0), LaterPass(2)}));
    EXPECT_EQ(Systems[0].root->N, 2);
    EXPECT_EQ(Systems[2].root->N, 2);

    // One more pass shows that the emptied entry is not created again.
    RunSystems();
    EXPECT_EQ(Calls(), Join({LaterPass(0), LaterPass(2)}));
}

TEST_F(Scheduler, ASystemPacedByItsScheduleTagStepsOnlyAfterTheTagReportedAPeriod)
{
    FillSystems(2, args);
    RunSystems();
    Appl* paced = Systems[1].root;
    // Pacing is switched on only after the first pass, so the system already exists with N at 0.
    paced->VopcSchedBytes[0] = 1; // active scheduler
    paced->VopcSchedBytes[1] = 1; // paced by the tag
    Calls();

    RunSystems();
    EXPECT_EQ(Calls(), Join({LaterPass(0), {"l1:10000"}})) << "only the link objects read their messages";
    EXPECT_EQ(paced->N, 0);

    paced->VopcSchedBytes[2] = 1; // the tag's callback: a new period
    RunSystems();
    EXPECT_EQ(Calls(), Join({LaterPass(0), LaterPass(1)}));
    EXPECT_EQ(paced->N, 1);
    EXPECT_EQ(paced->VopcSchedBytes[2], 0) << "the run-now byte is cleared before the step";

    // One reported period buys one step: with the run-now byte back at 0, N stays 1.
    RunSystems();
    EXPECT_EQ(Calls(), Join({LaterPass(0), {"l1:10000"}}));
    EXPECT_EQ(paced->N, 1);

    // Without the active scheduler the tag paces nothing.
    paced->VopcSchedBytes[0] = 0;
    // Byte 1 is still set and no period was reported, yet N goes from 1 to 2.
    RunSystems();
    EXPECT_EQ(paced->N, 2);
}

TEST_F(Scheduler, AStepForASlotWithoutASystemIsAFatalErrorInTheLog)
{
    // This slot is local and goes straight to RunSystem, bypassing the table.
    SystemSlot slot;
    slot.cnfgName = args[0];
    slot.command = CalcFlag::Step;
    RunSystem(&slot);
    EXPECT_EQ(slot.root, nullptr);
    EXPECT_NE(dir.LogText().find("*** FATAL KORVAN ERROR ***\n"), std::string::npos);
    EXPECT_EQ(LogFile, nullptr) << "the log is closed after the call";

    // The same slot still works after the fatal error: Init creates the system that Step could not
    // find.
    slot.command = CalcFlag::Init;
    RunSystem(&slot);
    ASSERT_NE(slot.root, nullptr);
    EXPECT_EQ(CurSystem, slot.root);
    EXPECT_STREQ(slot.root->Name(), "s0");
    // DeleteSystems works on the table and does not reach this slot, so the test owns the root.
    // TearDown then resets CurSystem, which pointed to it.
    delete slot.root;
}

TEST_F(Scheduler, AnEntryWithoutANameIsLeftAlone)
{
    // The gap is in the middle, so a pass that stopped at the first empty name would miss the
    // third system.
    char* sparse[3] = {args[0], nullptr, args[2]};
    FillSystems(3, sparse);
    RunSystems();
    EXPECT_NE(Systems[0].root, nullptr);
    EXPECT_EQ(Systems[1].root, nullptr);
    EXPECT_NE(Systems[2].root, nullptr);
    EXPECT_EQ(Calls(), Join({FirstPass(0), FirstPass(2)}));
}
