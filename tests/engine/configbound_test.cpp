// The bound of one configuration follows the machine: the room its limits
// leave, less a margin, and a fixed cap; a start that passes it does not
// run.
#include "appl.h"
#include "bffr.h"
#include "cnfg.h"
#include "enginefakes.h"
#include "engineharness.h"
#include "globals.h"
#include "memroom.h"
#include "parm.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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

// The files of another machine's control group, below a folder of the
// test, in place of this machine's while it lives: the process's group and
// its mount, and the group's own limit, usage and memory.stat.
class GroupFiles {
public:
    struct Files {
        const char* cgroup;    // /proc/self/cgroup
        const char* mount;     // the line of /proc/self/mountinfo
        const char* folder;    // of the group under the mount
        const char* limitFile; // with usageFile, its two numbers
        long long limit;
        const char* usageFile;
        long long usage;
        std::string stat; // memory.stat
    };
    explicit GroupFiles(const Files& f)
    {
        const std::string root = dir_.path().toStdString() + "/root";
        const std::string group = root + f.folder;
        EXPECT_TRUE(QDir().mkpath(QString::fromStdString(root + "/proc/self")));
        EXPECT_TRUE(QDir().mkpath(QString::fromStdString(group)));
        WriteTextFile(root + "/proc/self/cgroup", f.cgroup);
        WriteTextFile(root + "/proc/self/mountinfo", std::string(f.mount) + "\n");
        WriteTextFile(group + "/" + f.limitFile, std::to_string(f.limit) + "\n");
        WriteTextFile(group + "/" + f.usageFile, std::to_string(f.usage) + "\n");
        WriteTextFile(group + "/memory.stat", f.stat);
        previous_ = SetControlGroupFilesRoot(root);
    }
    ~GroupFiles() { SetControlGroupFilesRoot(previous_); }
    GroupFiles(const GroupFiles&) = delete;
    GroupFiles& operator=(const GroupFiles&) = delete;

private:
    QTemporaryDir dir_;
    std::string previous_;
};

// cgroup v2 and v1: a group of 1 GB that has used 1000 MB, of which file
// cache pages it can give back are cache: inactive ones (a file written or
// read once) and active ones (read twice).
GroupFiles::Files V2Group(long long inactive, long long active = 0)
{
    return {"0::/unit\n", "30 23 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw", "/sys/fs/cgroup/unit",
            "memory.max", GB, "memory.current", 1000 * MB,
            "anon 104857600\nfile " + std::to_string(inactive + active) + "\nkernel 20971520\nactive_anon 7\n"
                "inactive_anon 7\nactive_file " + std::to_string(active) + "\ninactive_file " +
                std::to_string(inactive) + "\n"};
}

GroupFiles::Files V1Group(long long inactive, long long active = 0)
{
    // The group's own file pages are not the ones that count: its
    // hierarchy's totals are.
    return {"5:cpu:/\n4:memory:/unit\n0::/\n", "36 32 0:33 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory",
            "/sys/fs/cgroup/memory/unit", "memory.limit_in_bytes", GB, "memory.usage_in_bytes", 1000 * MB,
            "cache 943718400\nactive_file 7\ninactive_file 7\ntotal_cache 943718400\ntotal_active_anon 7\n"
            "total_active_file " + std::to_string(active) + "\ntotal_inactive_file " + std::to_string(inactive) +
                "\n"};
}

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

// A control group's usage counts the page cache its files left, which the
// group gives back as soon as memory is asked for: its room is its limit
// less what it uses without the file pages, active and inactive (cgroup
// v2's "active_file" and "inactive_file", v1's hierarchical
// "total_active_file" and "total_inactive_file"), never less than nothing
// used.
TEST(MemoryBound, AGroupsRoomLeavesOutTheCacheItCanGiveBack)
{
    struct Case {
        const char* name;
        GroupFiles::Files files;
        long long used;
    } const cases[] = {
        {"v2 after writing an 850 MB file", V2Group(850 * MB), 150 * MB},
        {"v2 after reading an 850 MB file twice", V2Group(0, 850 * MB), 150 * MB},
        {"v2 with both kinds of cache", V2Group(300 * MB, 550 * MB), 150 * MB},
        {"v2 without cache", V2Group(0), 1000 * MB},
        {"v1 after writing an 850 MB file", V1Group(850 * MB), 150 * MB},
        {"v1 after reading an 850 MB file twice", V1Group(0, 850 * MB), 150 * MB},
        {"v1 without cache", V1Group(0), 1000 * MB},
        {"cache counted beyond the usage", V2Group(600 * MB, 500 * MB), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GroupFiles group(c.files);
        const MemoryLimits m = ReadMemoryLimits();
        EXPECT_EQ(m.groupLimit, GB);
        EXPECT_EQ(m.groupUsed, c.used);
        MemoryLimits only;
        only.groupLimit = m.groupLimit;
        only.groupUsed = m.groupUsed;
        EXPECT_EQ(BoundFor(only).resident, std::max(0LL, GB - c.used - 128 * MB));
    }
}

// A unit that fits a container whose usage is mostly cache starts; its
// histories count by what its start writes into them, not by the most they
// may come to hold (500 applications at the longest history: 800 MB, more
// than the 746 MB the group leaves). The same container without the cache
// leaves nothing, and the unit does not run.
TEST(ConfigurationStart, AStartThatFitsAGroupWithCacheRuns)
{
    std::string unit = "System: long\nChngLogOn= ON\n";
    for (int i = 0; i < 500; ++i)
        unit += "RecVarAppl: a" + std::to_string(i) + "\nNhist= 100000\n";
    struct Case {
        const char* name;
        GroupFiles::Files files;
        bool runs;
    } const cases[] = {
        {"v2, 850 MB of cache", V2Group(850 * MB), true},
        {"v2, 850 MB of active cache", V2Group(0, 850 * MB), true},
        {"v1, 850 MB of cache", V1Group(850 * MB), true},
        {"v1, 850 MB of active cache", V1Group(0, 850 * MB), true},
        {"v2, no cache", V2Group(0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GroupFiles group(c.files);
        EngineHarness h;
        RegisterEngineFakes();
        Appl* root = h.Start(unit);
        if (c.runs) {
            ASSERT_NE(root, nullptr) << h.Log();
            EXPECT_NE(root->appls->Child("a499"), nullptr);
            EXPECT_EQ(h.Log().find("does not run"), std::string::npos) << h.Log();
            EXPECT_TRUE(QFile::exists("long.chg"));
        } else {
            // Stopped while it is read or while it starts, as the memory
            // it has made by then decides.
            EXPECT_EQ(root, nullptr);
            EXPECT_NE(h.Log().find("what the memory limit of its control group (1024 MB) leaves it"),
                      std::string::npos)
                << h.Log();
            EXPECT_NE(h.Log().find("does not run"), std::string::npos) << h.Log();
            EXPECT_FALSE(QFile::exists("long.chg"));
        }
    }
}

// What a start makes counts against the bound its reading began: here the
// histories of the applications, sized at their start (each 1.6 MB, from
// the heap as when the process can map no more: resident whole). A start
// that passes it stops, and the system does not run: one line says why,
// nothing is written (no change log).
TEST(ConfigurationStart, AStartThatPassesTheBoundDoesNotRun)
{
    // A machine that leaves one configuration 64 MB.
    InjectedMachine machine(Machine(128 * MB, 0));
    const RingMapper mapper = SetRingMapper([](size_t) -> void* { return nullptr; });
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
    SetRingMapper(mapper);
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
