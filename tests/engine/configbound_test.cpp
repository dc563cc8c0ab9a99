// The bound of one configuration follows the machine: the room its limits
// leave, less a margin, and a fixed cap; a start that passes it does not
// run.
#include "appl.h"
#include "cnfg.h"
#include "enginefakes.h"
#include "engineharness.h"
#include "globals.h"
#include "memroom.h"
#include "parm.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <string>

#include <sys/resource.h>

namespace {

constexpr long long MB = 1LL << 20;
constexpr long long GB = 1LL << 30;

MemoryLimits Injected;
MemoryLimits InjectedLimits()
{
    return Injected;
}

// Puts the limits of another machine in place of this one's while it lives.
class InjectedMachine {
public:
    explicit InjectedMachine(const MemoryLimits& m) : previous_(SetMemoryLimitsSource(&InjectedLimits))
    {
        Injected = m;
    }
    ~InjectedMachine() { SetMemoryLimitsSource(previous_); }
    InjectedMachine(const InjectedMachine&) = delete;
    InjectedMachine& operator=(const InjectedMachine&) = delete;

private:
    MemoryLimitsSource previous_;
};

MemoryLimits Machine(long long physical, long long resident)
{
    MemoryLimits m;
    m.physical = physical;
    m.resident = resident;
    return m;
}

// A process connection whose start makes Make objects of its own, one by
// one until the bound of its configuration stops the start, as a model
// makes one element for each pair of its controller.
class StartMaker : public CnfgClass<StartMaker, cell> {
public:
    static constexpr const char* Keyword = "StartMaker:";
    static constexpr int HeaderFlags = Cnfg::HeaderInKeywordDump;
    static node* OwnerList() { return CurSystemList(&Appl::procs); }

    int Keywords() override
    {
        DefKeyword(this);
        cell::Keywords();
        ParmInt(ParmUse::ReadWrite, 0, 0x0f, "Make=", &Make);
        return 0;
    }
    int Calc(int flags) override
    {
        if (flags & CalcFlag::Init)
            for (int i = 0; i < Make && !CnfgStopped(); ++i)
                Append(new node);
        return 0;
    }
    long long Made()
    {
        long long n = 0;
        for (node* c = First(); c; c = c->Next())
            ++n;
        return n;
    }

    int Make = 0;
};

} // namespace

TEST(MemoryBound, TheTightestLimitLessItsMarginAndNeverAboveTheCap)
{
    struct Case {
        const char* name;
        MemoryLimits limits;
        long long resident;
        long long address;
        const char* residentBy;
    } const cases[] = {
        {"a machine of 8 GB, an eighth kept back", Machine(8 * GB, 100 * MB), 7 * GB - 100 * MB, -1,
         "what the machine's memory (8192 MB) leaves it"},
        {"a small machine keeps 64 MB back", Machine(256 * MB, 32 * MB), 160 * MB, -1,
         "what the machine's memory (256 MB) leaves it"},
        {"a large server: the fixed cap", Machine(512 * GB, GB), MemoryRoom::FixedCap, -1,
         "the most one configuration may take"},
        {"the process already beyond its room", Machine(GB, GB), 0, -1, "what the machine's memory (1024 MB) leaves it"},
        {"no word of the machine", MemoryLimits{}, MemoryRoom::FixedCap, -1, "the most one configuration may take"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MemoryBound b = BoundFor(c.limits);
        EXPECT_EQ(b.resident, c.resident);
        EXPECT_EQ(b.address, c.address);
        EXPECT_EQ(b.residentBy, c.residentBy);
    }

    // A container's limit below the machine's, and an address-space limit.
    MemoryLimits m = Machine(32 * GB, 200 * MB);
    m.groupLimit = 2 * GB;
    m.groupUsed = 500 * MB;
    m.addressLimit = 600 * MB;
    m.addressUsed = 88 * MB;
    const MemoryBound b = BoundFor(m);
    EXPECT_EQ(b.resident, 2 * GB - 500 * MB - 256 * MB);
    EXPECT_EQ(b.residentBy, "what the memory limit of its control group (2048 MB) leaves it");
    EXPECT_EQ(b.address, 600 * MB - 88 * MB - 75 * MB);
    EXPECT_EQ(b.addressBy, "what the process's address-space limit (600 MB) leaves it");
}

TEST(MemoryBound, TheLimitsAreThoseOfThisProcess)
{
    const MemoryLimits m = ReadMemoryLimits();
    EXPECT_GT(m.physical, 0);
    EXPECT_GT(m.resident, 0);
    EXPECT_GE(m.addressUsed, m.resident);
    rlimit as {};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &as), 0);
    EXPECT_EQ(m.addressLimit, as.rlim_cur == RLIM_INFINITY ? -1 : (long long)as.rlim_cur);
}

// What a start makes counts against the bound its reading began: here the
// histories of the applications, sized at their start (each 1.6 MB, backed
// only where written). A start that passes it stops, and the system does
// not run: one line says why, nothing is written (no change log).
TEST(ConfigurationStart, AStartThatPassesTheBoundDoesNotRun)
{
    // A machine that leaves one configuration 64 MB.
    InjectedMachine machine(Machine(128 * MB, 0));
    ASSERT_EQ(BoundFor(ReadMemoryLimits()).resident, 64 * MB);
    auto plant = [](int appls) {
        std::string text = "System: plant\nChngLogOn= ON\n";
        for (int i = 0; i < appls; ++i)
            text += "RecVarAppl: a" + std::to_string(i) + "\nNhist= 100000\n";
        return text;
    };
    {
        EngineHarness h;
        RegisterEngineFakes();
        Appl* root = h.Start(plant(20)); // 32 MB
        ASSERT_NE(root, nullptr) << h.Log();
        EXPECT_NE(root->appls->Child("a19"), nullptr);
        EXPECT_EQ(h.Log().find("does not run"), std::string::npos) << h.Log();
        EXPECT_TRUE(QFile::exists("plant.chg"));
    }
    EngineHarness h;
    RegisterEngineFakes();
    h.WriteFile("system0.cfg", plant(60)); // 96 MB
    h.SetConfiguration(0, "system0.cfg");
    EXPECT_EQ(h.Init(), nullptr);
    EXPECT_EQ(h.Log(), "** Configuration system0.cfg does not run: its start takes more than 64 MB of memory, what "
                       "the machine's memory (128 MB) leaves it **\n");
    h.Pass();
    EXPECT_EQ(h.Root(), nullptr);
    EXPECT_FALSE(QFile::exists("plant.chg"));
}

// What a start makes counts by its memory, not by its number: the objects
// its text may make are limited (Cnfg::MaxObjects), but a start that makes
// more than that (a model of a large controller has one element per pair)
// runs on a machine that holds them. One that passes the memory the
// machine leaves stops at the object that passed it and does not run.
TEST(ConfigurationStart, WhatAStartMakesCountsByItsMemoryNotItsNumber)
{
    struct Case {
        const char* name;
        long long machine;
        int make;
        const char* line; // of the log, "" when the system runs
    } const cases[] = {
        {"more objects than a text may make", 4 * GB, int(Cnfg::MaxObjects) + 50000, ""},
        {"more than the machine leaves", 128 * MB, 4000000,
         "** Configuration system0.cfg does not run: its start takes more than 64 MB of memory, what the "
         "machine's memory (128 MB) leaves it **\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InjectedMachine machine(Machine(c.machine, 0));
        EngineHarness h;
        StartMaker::Register();
        h.WriteFile("system0.cfg", "System: plant\nChngLogOn= ON\nStartMaker: p\nMake= " +
                                       std::to_string(c.make) + "\n");
        h.SetConfiguration(0, "system0.cfg");
        Appl* root = h.Init();
        if (*c.line == 0) {
            ASSERT_NE(root, nullptr) << h.Log();
            auto* maker = dynamic_cast<StartMaker*>(root->procs->Child("p"));
            ASSERT_NE(maker, nullptr);
            EXPECT_EQ(maker->Made(), c.make);
            EXPECT_EQ(h.Log().find("does not run"), std::string::npos) << h.Log();
            EXPECT_TRUE(QFile::exists("plant.chg"));
        } else {
            EXPECT_EQ(root, nullptr);
            EXPECT_EQ(h.Log(), c.line);
            EXPECT_FALSE(QFile::exists("plant.chg"));
        }
    }
}
