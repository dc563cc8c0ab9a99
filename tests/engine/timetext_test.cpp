// Time texts of the system root in every mode. Each case sets its time zone.
#include "appl.h"
#include "engineharness.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <limits>

namespace {

struct Case {
    const char* tz;
    int runOn;
    int n;
    float nsecs;
    int terr;
    long long stamp;
    int mode;
    const char* text;
};

// 1166187900 is Friday 15 December 2006 13:05:00 UTC, 1165306029 Tuesday
// 5 December 2006 08:07:09 UTC. The simulated clock is 1 January 1971
// 00:00 in a zone one hour east of Greenwich (CET-1) at N 0.
const Case cases[] = {
    // Mode 0 and below: the wall clock as ctime writes it.
    {"UTC0", 1, 0, 10, 0, 1166187900, 0, "Fri Dec 15 13:05:00 2006"},
    {"UTC0", 1, 0, 10, 0, 1165306029, -3, "Tue Dec  5 08:07:09 2006"},
    {"UTC0", 1, 0, 10, 3600, 1166187900, 0, "Fri Dec 15 14:05:00 2006"},
    {"CET-1", 1, 0, 10, 0, 1166187900, 0, "Fri Dec 15 14:05:00 2006"},
    // Mode 1 on wall-clock time: N in 7 digits and the simulated time of day.
    {"CET-1", 1, 123, 10, 0, 0, 1, "0000123 00:20:30"},
    {"CET-1", 1, 123, 10.9f, 0, 0, 1, "0000123 00:20:30"},
    {"CET-1", 1, 123, 10, 60, 0, 1, "0000123 00:21:30"},
    {"UTC0", 1, 123, 10, 0, 0, 1, "0000123 23:20:30"},
    {"CET-1", 1, 1234567, 60, 0, 0, 1, "1234567 08:07:00"},
    // Mode 1 otherwise: mode 2 of the wall clock.
    {"CET-1", 0, 123, 10, 0, 1166187900, 1, "15Dec06 14:05:00"},
    // Mode 2: the simulated clock on wall-clock time, else the wall clock.
    {"CET-1", 1, 123, 10, 0, 1166187900, 2, " 1Jan71 00:20:30"},
    {"UTC0", 0, 0, 10, 0, 1165306029, 2, " 5Dec06 08:07:09"},
    // Mode 10: for file names, always the wall clock.
    {"UTC0", 1, 123, 10, 0, 1165306029, 10, "2006Dec05_08.07"},
    {"UTC0", 0, 0, 10, 0, 1166187900, 10, "2006Dec15_13.05"},
    // Other modes, and clocks that cannot be converted.
    {"UTC0", 1, 0, 10, 0, 1166187900, 3, "** time_error **"},
    {"UTC0", 1, 0, 10, 0, 1166187900, 11, "** time_error **"},
    {"UTC0", 1, 5, 1e30f, 0, 0, 1, "** time_error **"},
    {"UTC0", 1, 5, std::numeric_limits<float>::quiet_NaN(), 0, 0, 2, "** time_error **"},
};

} // namespace

TEST(ApplTimeText, EveryMode)
{
    BareSystem sys;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tz) + " mode " + std::to_string(c.mode) + " N " + std::to_string(c.n));
        ScopedTimeZone tz(c.tz);
        sys.root->RunOn = c.runOn;
        sys.root->N = c.n;
        sys.root->Nsecs = c.nsecs;
        sys.root->Terr = c.terr;
        sys.root->stampSec = c.stamp;
        EXPECT_STREQ(sys.root->TimeText(c.mode), c.text);
    }
}

TEST(ApplTimeText, StampTakesTheWallClock)
{
    BareSystem sys;
    const long long before = QDateTime::currentSecsSinceEpoch();
    sys.root->StampTime();
    EXPECT_GE(sys.root->stampSec, before);
    EXPECT_LE(sys.root->stampSec, before + 5);
    EXPECT_GE(sys.root->stampMsec, 0);
    EXPECT_LT(sys.root->stampMsec, 1000);
}
