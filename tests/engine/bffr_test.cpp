#include "bffr.h"
#include "engineharness.h"
#include "globals.h"
#include "memroom.h"
#include "node.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

smpl Good(double v, int aux = 0)
{
    smpl s;
    s.Set(v, 1);
    s.aux = aux;
    return s;
}

// A current system at step 0 whose box takes the buffers' messages.
struct Buffers : ::testing::Test {
    // The texts posted so far, each after a line end.
    std::string Log() const
    {
        std::string text;
        for (const std::string& m : sys.Messages())
            text += "\n" + m;
        return text;
    }
    void SetN(int n) { sys.SetN(n); }
    ScratchDir dir;
    BareSystem sys;
};

// A ring of 10 written at steps 0 to 14.
void Fill0To14(bffr& b)
{
    CurSystem->N = 0;
    b.Init(10, Good(0));
    for (int i = 0; i <= 14; ++i)
        b.put(i, Good(i));
}

} // namespace

TEST(Sample, HasAndLacks)
{
    smpl s;
    s.Set(1.0, 1 | 0x100);
    s.aux = 7;
    EXPECT_TRUE(s.Has(1));
    EXPECT_TRUE(s.Has(0x101));
    EXPECT_FALSE(s.Has(0x201));
    EXPECT_FALSE(s.Has(0)); // mask 0: is it bad?
    EXPECT_TRUE(s.Lacks(0)); // mask 0: is it good?
    EXPECT_TRUE(s.Lacks(0x201));
    EXPECT_FALSE(s.Lacks(0x100));
    s.Clear();
    EXPECT_EQ(s.value, 0.0);
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.aux, 7);
    EXPECT_TRUE(s.Has(0));
    EXPECT_FALSE(s.Lacks(0));
}

TEST_F(Buffers, RingWindowAndClampedReads)
{
    bffr b;
    Fill0To14(b);
    EXPECT_EQ(b.n1, 5);
    EXPECT_EQ(b.n2, 14);
    EXPECT_EQ(b(3).value, 5.0);
    EXPECT_EQ(b(20).value, 14.0);
    EXPECT_EQ(b(9).value, 9.0);
    EXPECT_EQ(b(-1000).value, 5.0);

    // Steps below zero use their own slots too.
    bddr d;
    SetN(-3);
    d.Init(4, -3.0);
    d.put(-2, -2.0);
    d.put(-1, -1.0);
    EXPECT_EQ(d(-3), -3.0);
    EXPECT_EQ(d(-1), -1.0);
    EXPECT_EQ(Log(), "");
}

TEST_F(Buffers, ValuesAreHeldAtTheSinglePrecisionRange)
{
    bffr b;
    b.Init(10, Good(0));
    struct Case {
        double stored;
        double read;
    } const cases[] = {
        {1e300, HistValueMax},
        {-1e300, -HistValueMax},
        {std::numeric_limits<double>::quiet_NaN(), -HistValueMax},
        {std::numeric_limits<double>::infinity(), HistValueMax},
        {3e38, 3e38},
        {-3e38, -3e38},
    };
    for (const Case& c : cases) {
        b.put(0, Good(c.stored));
        EXPECT_EQ(b(0).value, c.read) << c.stored;
        EXPECT_EQ(b.data[0].value, c.read) << "the slot itself is corrected";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.8g", HistValueMax);
    EXPECT_STREQ(text, "3.4028235e+38");
    EXPECT_EQ(static_cast<float>(HistValueMax), std::numeric_limits<float>::max());
}

TEST_F(Buffers, WritesOutsideTheWindow)
{
    // Two steps past a window of one step: restart, no message.
    bffr b;
    SetN(100);
    b.Init(10, Good(100));
    b.put(102, Good(102));
    EXPECT_EQ(b.n1, 102);
    EXPECT_EQ(b.n2, 102);
    // A stale step into a window of one step restarts it there too.
    b.put(50, Good(50));
    EXPECT_EQ(b.n1, 50);
    EXPECT_EQ(b.n2, 50);
    EXPECT_EQ(Log(), "");

    // Two steps past a longer window: message, and the sample is stored.
    b.put(51, Good(51));
    b.put(53, Good(53));
    EXPECT_EQ(Log(), "\n*** ERROR bffr.put(N>n2) ***");
    EXPECT_EQ(b.n1, 50);
    EXPECT_EQ(b.n2, 53);
    EXPECT_EQ(b(53).value, 53.0);
}

TEST_F(Buffers, StaleWritesNeverDropNewerSamples)
{
    bffr b;
    Fill0To14(b); // window 5..14 in 10 slots

    // Step 4 shares its slot with step 14 and would move the newest step
    // back: reported and refused.
    b.put(4, Good(-4));
    EXPECT_EQ(Log(), "\n*** ERROR bffr.put(N<n1) ***");
    EXPECT_EQ(b.n1, 5);
    EXPECT_EQ(b.n2, 14);
    for (int i = 5; i <= 14; ++i)
        EXPECT_EQ(b(i).value, i);

    // A step just before the window extends it without a message.
    bffr c;
    SetN(50);
    c.Init(10, Good(50));
    c.put(51, Good(51));
    c.put(49, Good(49));
    EXPECT_EQ(c.n1, 49);
    // A gap before a window that is not full: reported, stored, extended.
    c.put(45, Good(45));
    EXPECT_EQ(c.n1, 45);
    EXPECT_EQ(c.n2, 51);
    EXPECT_EQ(c(45).value, 45.0);

    // The same for the plain ring, which never restarts on an old step.
    bddr d;
    SetN(100);
    d.Init(10, 100.0);
    d.put(50, 50.0);
    EXPECT_EQ(d.n1, 100);
    EXPECT_EQ(d.n2, 100);
    EXPECT_EQ(d(100), 100.0);

    // putt at a current step older than the ring can hold.
    SetN(3);
    b.putt(Good(-3));
    EXPECT_EQ(b.n2, 14);
    EXPECT_EQ(b(13).value, 13.0);

    EXPECT_EQ(Log(), "\n*** ERROR bffr.put(N<n1) ***"
                     "\n*** ERROR bffr.put(N<n1) ***"
                     "\n*** ERROR bddr.put(N<n1) ***"
                     "\n*** ERROR bffr.putt(N<n1) ***");
}

TEST_F(Buffers, FallWithPositiveTimeConstantIsFiltered)
{
    bffr b;
    b.T = 4;
    SetN(90);
    b.Init(50, Good(10, 90));
    for (int n = 91; n < 100; ++n) {
        SetN(n);
        b.putt(Good(10, n));
    }
    SetN(100);
    smpl fall;
    fall.Set(0.0, 1 | 0x80);
    fall.aux = 555;
    b.putt(fall);

    EXPECT_EQ(b(100).value, 7.5);
    EXPECT_EQ(b(101).value, 5.625);
    for (int i = 100; i < 120; ++i) {
        const smpl s = b(i);
        EXPECT_DOUBLE_EQ(s.value, 10 * std::pow(0.75, i - 99)) << i;
        EXPECT_EQ(s.status, 1 | 0x80) << i;
        EXPECT_EQ(s.aux, 99) << "aux of the step before the transition";
    }
    EXPECT_EQ(b(120).value, 0.0);
    EXPECT_EQ(b(120).aux, 555);
    EXPECT_EQ(b.n2, 120);
    EXPECT_EQ(b.Now().value, 0.0);
    EXPECT_EQ(b.Now().aux, 555);

    // The same value again while the transition runs: written at its end.
    SetN(101);
    smpl again = fall;
    again.aux = 777;
    b.putt(again);
    EXPECT_EQ(b.n2, 120);
    EXPECT_EQ(b(120).aux, 777);
    EXPECT_EQ(b(101).value, 5.625);
    EXPECT_EQ(Log(), "");
}

TEST_F(Buffers, TransitionDirections)
{
    // T = 4: a rise is a step over the same range. T = -4: the rise is the
    // filtered direction and a fall jumps.
    struct Case {
        int T;
        double from, to;
        double at100, at101;
    } const cases[] = {
        {4, 0, 10, 10, 10},
        {-4, 0, 10, 2.5, 4.375},
        {-4, 10, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.T);
        bffr b;
        b.T = c.T;
        SetN(99);
        b.Init(50, Good(c.from));
        SetN(100);
        b.putt(Good(c.to));
        EXPECT_EQ(b(100).value, c.at100);
        EXPECT_EQ(b(101).value, c.at101);
        EXPECT_EQ(b(120).value, c.to);
        EXPECT_EQ(b.n2, 120);
        if (c.at100 == c.to) {
            for (int i = 100; i <= 120; ++i)
                EXPECT_EQ(b(i).value, c.to) << i;
        }
    }
}

TEST_F(Buffers, PuttHoldsOverSkippedStepsAndPlainStoreWithoutT)
{
    bffr b;
    SetN(100);
    b.Init(10, Good(5, 3));
    SetN(104);
    b.putt(Good(8));
    for (int i = 100; i < 104; ++i) {
        EXPECT_EQ(b(i).value, 5.0) << i;
        EXPECT_EQ(b(i).aux, 3) << i;
    }
    EXPECT_EQ(b(104).value, 8.0);
    EXPECT_EQ(b.n2, 104);
    EXPECT_EQ(b.Now().value, 8.0);

    // A jump of more than the ring: the window is the last n steps.
    SetN(1000);
    b.putt(Good(9));
    EXPECT_EQ(b.n1, 991);
    EXPECT_EQ(b.n2, 1000);
    EXPECT_EQ(b(991).value, 8.0);
    EXPECT_EQ(Log(), "");
}

TEST_F(Buffers, TransitionLongerThanTheRing)
{
    // 5T = 100 steps ahead in a ring of 30: the last 29 steps of the lag
    // are kept, with the values the step-by-step lag gives.
    bffr b;
    b.T = 20;
    SetN(0);
    b.Init(30, Good(10));
    SetN(1);
    b.putt(Good(0));
    EXPECT_EQ(b.n2, 101);
    EXPECT_EQ(b.n1, 72);
    const double u = 1.0f - 1.0f / 20.0f;
    double v = 10;
    for (int i = 1; i < 101; ++i) {
        v = u * v;
        if (i >= 72) {
            EXPECT_NEAR(b(i).value, v, 1e-12) << i;
        }
    }
    EXPECT_EQ(b(101).value, 0.0);

    // An absurd time constant ends at once.
    bffr c;
    c.T = 2000000000;
    c.Init(30, Good(10));
    SetN(2);
    c.putt(Good(0));
    EXPECT_EQ(c(c.n2).value, 0.0);
}

TEST_F(Buffers, Differences)
{
    bffr b;
    SetN(0);
    b.Init(10, Good(1));
    b.put(1, Good(4));
    smpl bad;
    bad.Set(9, 0);
    b.put(2, bad);
    b.put(3, Good(10));
    EXPECT_EQ(b.getdv(1, 1), 3.0);
    EXPECT_EQ(b.getdv(1, 0), 0.0);
    EXPECT_EQ(b.getdv(0, 1), 0.0); // step -1 is outside the window
    EXPECT_EQ(b.getdv(4, 1), 0.0);
    EXPECT_EQ(b.getdv(2, 1), 0.0); // bad sample
    EXPECT_EQ(b.getdv(3, 1), 0.0);
}

TEST_F(Buffers, MissingStorageIsReported)
{
    bffr b;
    EXPECT_FALSE(b.HasData());
    const smpl s = b(3);
    EXPECT_EQ(s.value, 0.0);
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(b.getdv(3, 1), 0.0);
    b.put(3, Good(1));
    b.putt(Good(1));
    b.Init(0, Good(1)); // no slots: still no storage
    EXPECT_FALSE(b.HasData());

    bddr d;
    EXPECT_EQ(d(1), 0.0);
    d.put(1, 1.0);
    d.Init(5, 2.0);
    d.Init(8, 3.0);
    EXPECT_EQ(d.n, 5);
    EXPECT_EQ(d(0), 2.0);

    EXPECT_EQ(Log(), "\n*** ERROR bffr(bfr=nb=0) ***"
                     "\n*** NO bffr constructed (getdv) ***"
                     "\n*** NO bffr constructed (put) ***"
                     "\n*** NO bffr constructed (putt) ***"
                     "\n*** ERROR bddr(bdr=nb=0) ***"
                     "\n*** NO bddr constructed ***"
                     "\n*** ILLEGAL to resize bddr ***");
}

TEST_F(Buffers, PlainRingWindow)
{
    bddr d;
    SetN(0);
    d.Init(10, 0.0);
    for (int i = 1; i <= 14; ++i)
        d.put(i, i);
    EXPECT_EQ(d.n1, 5);
    EXPECT_EQ(d.n2, 14);
    EXPECT_EQ(d(3), 5.0);
    EXPECT_EQ(d(20), 14.0);
    d.put(16, 16.0);
    EXPECT_EQ(d.n2, 16);
    EXPECT_EQ(d(16), 16.0);
    EXPECT_EQ(Log(), "\n*** ERROR bddr.put(N>n2) ***");
}

// A ring that cannot be allocated is reported (log and message) and left
// empty, so that a system short of memory says so instead of running
// without its histories. The allocation is made to fail in a child run of
// this program whose address space is held at what it already uses (the
// sanitizers told to let the allocation fail rather than end the program).
TEST(BffrAllocation, DISABLED_InAChildShortOfMemory)
{
    ScratchDir dir;
    BareSystem sys;
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    ASSERT_GT(pages, 0);
    const rlim_t used = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
    const rlimit limit{used + (rlim_t(16) << 20), used + (rlim_t(16) << 20)};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);

    bffr ring;
    smpl first;
    ring.Init(10000000, first); // 160 MB
    EXPECT_FALSE(ring.HasData());
    EXPECT_EQ(ring.n, 0);
    bddr doubles;
    doubles.Init(30000000, 0.0); // 240 MB
    EXPECT_FALSE(doubles.HasData());

    EXPECT_NE(dir.LogText().find("** ERROR: out of memory for a history of 10000000 samples **\n"), std::string::npos)
        << dir.LogText();
    EXPECT_NE(dir.LogText().find("** ERROR: out of memory for a history of 30000000 samples **\n"), std::string::npos);
    const std::vector<std::string> messages = sys.Messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "** ERROR: out of memory for a history of 10000000 samples **"),
              messages.end());
}

TEST(BffrAllocation, AFailedAllocationIsReported)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("allocator_may_return_null=1:detect_leaks=0"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=BffrAllocation.DISABLED_InAChildShortOfMemory"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// A mapping that fails, as mmap does once the process has used up its
// mappings (vm.max_map_count) while memory is still there.
void* RefuseMapping(size_t)
{
    return nullptr;
}

// A long ring is pages mapped for it alone, backed only where written: it
// keeps the same window and wrap-around as a short one, and counts the
// pages it has written among what histories take while it lives. When its
// mapping fails it comes from the heap instead (resident whole, counted
// there as its start's), works the same and is not said to be short of
// memory; each ring is given back the way it was allocated, also when a
// second Init allocates it the other way.
TEST_F(Buffers, ALongRingBehavesAsAShortOneAndCountsWhatItWrites)
{
    constexpr int n = 8192; // 128 KB of samples
    const long long page = ::sysconf(_SC_PAGESIZE);
    struct Case {
        const char* name;
        bool refuseFirst;  // the mapping of the first Init fails
        bool refuseSecond; // that of the second Init of b
        long long started; // written by b and d after the first Init, in bytes
        long long filled;  // after they were written past their length
        long long second;  // after the second Init of b
    } const cases[] = {
        {"mapped", false, false, 2 * page, n * (16 + 8), page + n * 8},
        {"the mappings used up", true, true, 0, 0, 0},
        {"from the heap, then mapped", true, false, 0, 0, page},
        {"mapped, then from the heap", false, true, 2 * page, n * (16 + 8), n * 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long long before = HistoryWrittenBytes();
        SetN(0);
        {
            SetRingMapper(c.refuseFirst ? &RefuseMapping : nullptr);
            bffr b;
            b.Init(n, Good(-1));
            bddr d;
            d.Init(n, -1.0);
            ASSERT_TRUE(b.HasData() && d.HasData());
            EXPECT_EQ(HistoryWrittenBytes() - before, c.started);
            EXPECT_EQ(b(0).value, -1.0);
            EXPECT_EQ(b(0).status, 1);
            for (int i = 1; i <= n + 100; ++i) {
                SetN(i);
                b.put(i, Good(i, i % 7));
                d.put(i, i);
            }
            EXPECT_EQ(HistoryWrittenBytes() - before, c.filled);
            EXPECT_EQ(b.n1, 101);
            EXPECT_EQ(b.n2, n + 100);
            EXPECT_EQ(b(50).value, 101.0) << "clamped into the window";
            EXPECT_EQ(b(n + 99).value, double(n + 99));
            EXPECT_EQ(b(n + 99).aux, (n + 99) % 7);
            EXPECT_EQ(d(n + 100), double(n + 100));
            EXPECT_EQ(d(100), 101.0);
            // A second Init gives the old ring back and allocates a new one.
            SetRingMapper(c.refuseSecond ? &RefuseMapping : nullptr);
            b.Init(2 * n, Good(3));
            ASSERT_TRUE(b.HasData());
            EXPECT_EQ(HistoryWrittenBytes() - before, c.second);
            EXPECT_EQ(b(n + 100).value, 3.0);
            EXPECT_EQ(b(0).value, 3.0) << "a fresh ring: its window is the current step";
        }
        SetRingMapper(nullptr);
        EXPECT_EQ(HistoryWrittenBytes(), before);
        EXPECT_EQ(Log(), "");
    }
}

namespace {

// A container of GroupLimit bytes whose only user is the histories.
long long GroupLimit = 0;
long long GroupBase = 0;
MemoryLimits HistoriesGroup()
{
    MemoryLimits m;
    m.groupLimit = GroupLimit;
    m.groupUsed = HistoryWrittenBytes() - GroupBase;
    return m;
}

} // namespace

// What long histories write counts against the room the machine leaves
// as they write it. Rings that fill within the room fill whole without a
// word. Once the room is used up, each ring that needs another page keeps
// the newest steps of the pages it has, every step still stored and read
// back; the histories take no more, and that is said once. A transition
// (putt) that runs over the shortening keeps its values too.
TEST_F(Buffers, HistoriesThatFillAreBoundedByTheRoomTheMachineLeaves)
{
    constexpr int n = 100000; // 1.6 MB of samples, 0.8 MB of doubles
    constexpr long long MB = 1LL << 20;
    struct Case {
        const char* name;
        long long limit;
        bool shortened;
    } const cases[] = {
        {"a group of 1 GB", 1024 * MB, false},
        {"a group of 72 MB: 64 MB kept back, 8 MB of room", 72 * MB, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GroupBase = HistoryWrittenBytes();
        GroupLimit = c.limit;
        const MemoryLimitsSource previous = SetMemoryLimitsSource(&HistoriesGroup);
        SetN(0);
        {
            std::vector<bffr> rings(3);
            bddr d;
            for (bffr& b : rings)
                b.Init(n, Good(0));
            d.Init(n, 0.0);
            long long grown = 0; // the most the histories held
            const int steps = 2 * n;
            for (int i = 1; i <= steps; ++i) {
                SetN(i);
                for (bffr& b : rings)
                    b.put(i, Good(i));
                d.put(i, i);
                grown = std::max(grown, HistoryWrittenBytes() - GroupBase);
            }
            // A transition of 5 steps per unit of T over the newest steps.
            bffr& lagged = rings[0];
            lagged.T = 3;
            SetN(steps + 1);
            lagged.putt(Good(0));
            const std::string said = "Histories are not lengthened from step ";
            if (!c.shortened) {
                EXPECT_EQ(Log(), "");
                for (const bffr& b : rings)
                    EXPECT_EQ(b.n, n);
                EXPECT_EQ(d.n, n);
            } else {
                const std::string log = Log();
                const size_t at = log.find(said);
                ASSERT_NE(at, std::string::npos) << log;
                EXPECT_EQ(log.find(said, at + 1), std::string::npos) << "said once: " << log;
                EXPECT_NE(log.find(" on: their memory would take more than what the memory limit of its control "
                                   "group (72 MB) leaves it; each keeps the newest steps the memory it has holds"),
                          std::string::npos)
                    << log;
                EXPECT_LE(grown, 8 * MB) << "never into what is kept back";
                for (const bffr& b : rings) {
                    EXPECT_LT(b.n, n);
                    EXPECT_GE(b.n, 256) << "at least the page it started with";
                }
                EXPECT_LT(d.n, n);
            }
            // Each holds as many steps as its length, the newest, all there.
            for (bffr& b : rings) {
                EXPECT_EQ(b.n2 - b.n1 + 1, b.n);
                for (int i = b.n1; i <= steps; ++i)
                    ASSERT_EQ(b(i).value, double(i)) << i;
            }
            EXPECT_EQ(d.n2 - d.n1 + 1, d.n);
            for (int i = d.n1; i <= steps; ++i)
                ASSERT_EQ(d(i), double(i)) << i;
            EXPECT_LT(lagged(steps + 1).value, double(steps)) << "the lag starts down";
            EXPECT_EQ(lagged(steps + 1 + 15).value, 0.0) << "and ends where it goes";
        }
        SetMemoryLimitsSource(previous);
    }
}
