// The trend plots' shared arithmetic by table: refresh thinning, the first
// fill, the status codes, autoscale and spanscale, the status label, the
// probe grab and the time-format axis titles.
#include "xvrplotrules.h"

#include <gtest/gtest.h>
#include <vector>

using namespace XvrPlotRules;

TEST(XvrPlotRules, RefreshSkipsUnderTheIntervalAndOldSteps)
{
    struct Case {
        int last, n, interval;
        bool skip;
    } cases[] = {
        {10, 11, 5, true},  {10, 14, 5, true},  {10, 15, 5, false}, // thinned to every 5th step
        {0, 1, 5, false},   {-1, 7, 5, false},                      // after step 0 or nothing: always
        {10, 10, 1, true},  {10, 9, 1, true},   {10, 11, 1, false}, // shown already
        {10, 11, 0, false}, {10, 11, -3, false},                    // an interval below 1 counts as 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(skipRefresh(c.last, c.n, c.interval), c.skip) << c.last << " " << c.n << " " << c.interval;
}

TEST(XvrPlotRules, FirstFillStep)
{
    struct Case {
        int last, n, H;
        bool remote;
        int r, current, first;
    } cases[] = {
        {10, 15, 100, false, 0, 15, 11},  // steps 11..15 in one refresh
        {-1, 3, 100, false, 0, 3, 0},     // a young system: steps 0..3
        {-1, 500, 100, false, 0, 500, 401},
        {-1, 500, 100, true, 0, 500, 401},  // master's history from 0: a full history
        {-1, 500, 100, true, -1, 500, 500}, // none reported yet: only the present
        {-1, 500, 100, true, 450, 500, 450}, // master's history from 450
        {-1, 500, 100, true, 400, 500, 401}, // older than a history: a full history
        {10, 500, 100, false, 0, 500, 401},  // a jump of more than a history
    };
    for (const Case& c : cases)
        EXPECT_EQ(firstFillStep(c.last, c.n, c.H, c.remote, c.r, c.current), c.first)
            << c.last << " " << c.n << " remote " << c.remote << " r " << c.r;
}

TEST(XvrPlotRules, StatusCodes)
{
    const int G = 1;
    struct Case {
        int word, code;
    } cases[] = {
        {0, 0},         {0x200 | 0x100, 0},      {G, 1},          {G | 0x10, 1},
        {G | 0x20, 32}, {G | 0x40, 64},          {G | 0x80, 128}, {G | 0x100, 256},
        {G | 0x400, 1024}, {G | 0x200 | 0x20, 512}, {G | 0x20 | 0x400, 32}, {G | 0x400 | 0x40, 1024},
        {G | 0x40 | 0x100, 64}, {G | 0x80 | 0x100, 128},
        {G | 0x1000 | 0x100, 0}, // held by its plant link, not read: shown bad
    };
    for (const Case& c : cases)
        EXPECT_EQ(statusCode(c.word), c.code) << std::hex << c.word;
}

TEST(XvrPlotRules, Autoscale)
{
    Range r = autoscaleRange(0, 100, 50, true, true, 80, true, 20);
    EXPECT_DOUBLE_EQ(r.min, 8);
    EXPECT_DOUBLE_EQ(r.max, 92);
    r = autoscaleRange(0, 100, 100, true, true, 80, true, 20);
    EXPECT_DOUBLE_EQ(r.min, 8);
    EXPECT_DOUBLE_EQ(r.max, 100 + 0.2 * (100 - 8));
    // Only the high limit on: the low side stays at PlotMin, the margin
    // counts from it.
    r = autoscaleRange(0, 100, 50, true, true, 80, false, 20);
    EXPECT_DOUBLE_EQ(r.min, 0);
    EXPECT_DOUBLE_EQ(r.max, 96);
    // A kind without limits: the plot range, widened for the value.
    r = autoscaleRange(0, 100, -10, false, true, 80, true, 20);
    EXPECT_DOUBLE_EQ(r.min, -10 - 0.2 * 110);
    EXPECT_DOUBLE_EQ(r.max, 100);
    // A sample that holds no data (status 0, before the first measurement)
    // widens nothing; a measured value, bad or not, does.
    smpl none;
    r = autoscaleRange(375, 395, scaleValue(none), false, false, 0, false, 0);
    EXPECT_DOUBLE_EQ(r.min, 375);
    EXPECT_DOUBLE_EQ(r.max, 395);
    smpl bad;
    bad.Set(0, 0x20);
    r = autoscaleRange(375, 395, scaleValue(bad), false, false, 0, false, 0);
    EXPECT_DOUBLE_EQ(r.min, -0.2 * 395);
}

TEST(XvrPlotRules, Spanscale)
{
    double centre = 0;
    Range w = spanscaleWindow(0, 100, centre, 50, 10);
    EXPECT_DOUBLE_EQ(w.min, 45);
    EXPECT_DOUBLE_EQ(w.max, 55);
    EXPECT_DOUBLE_EQ(centre, 50);
    // Inside the middle half (47.5 to 52.5): unchanged.
    double lo = w.min, hi = 100;
    EXPECT_FALSE(spanscaleStep(lo, hi, centre, 52, 10));
    EXPECT_DOUBLE_EQ(centre, 50);
    // Above it: the window follows, span wide.
    lo = 0, hi = 100;
    EXPECT_TRUE(spanscaleStep(lo, hi, centre, 60, 10));
    EXPECT_DOUBLE_EQ(hi, 65);
    EXPECT_DOUBLE_EQ(lo, 55);
    EXPECT_DOUBLE_EQ(centre, 60);
    // Near the top of the plot range: held at PlotMax.
    lo = 0, hi = 100;
    EXPECT_TRUE(spanscaleStep(lo, hi, centre, 98, 10));
    EXPECT_DOUBLE_EQ(hi, 100);
    EXPECT_DOUBLE_EQ(lo, 90);
    // Below: likewise at PlotMin.
    lo = 0, hi = 100;
    EXPECT_TRUE(spanscaleStep(lo, hi, centre, 2, 10));
    EXPECT_DOUBLE_EQ(lo, 0);
    EXPECT_DOUBLE_EQ(hi, 10);
    // Fresh windows at both ends and one wider than the range.
    w = spanscaleWindow(0, 100, centre, 99, 10);
    EXPECT_DOUBLE_EQ(w.min, 90);
    EXPECT_DOUBLE_EQ(w.max, 100);
    w = spanscaleWindow(0, 100, centre, 1, 10);
    EXPECT_DOUBLE_EQ(w.min, 0);
    EXPECT_DOUBLE_EQ(w.max, 10);
    w = spanscaleWindow(0, 5, centre, 4, 10);
    EXPECT_DOUBLE_EQ(w.min, 0);
    EXPECT_DOUBLE_EQ(w.max, 5);
}

TEST(XvrPlotRules, LabelsAndProbeGrab)
{
    struct Case {
        int mode, status;
        const char* text;
    } labels[] = {
        {-1, -1, "Err/ERR"}, {0, 0, "Off/OFF"}, {1, 1, "Trk/TRK"}, {2, 2, "Adv/ADV"},
        {3, 3, "Act/ACT"},   {7, 3, "Status/ACT"}, {3, 5, "STATE"}, {3, -2, "STATE"},
    };
    for (const Case& c : labels)
        EXPECT_EQ(statusLabelText(c.mode, c.status), QString::fromLatin1(c.text));

    EXPECT_TRUE(probeGrabbed(109, 100));
    EXPECT_TRUE(probeGrabbed(91, 100));
    EXPECT_FALSE(probeGrabbed(110, 100));
    EXPECT_FALSE(probeGrabbed(90, 100));

    EXPECT_EQ(timeFormatTitle(0), QStringLiteral("[seconds]"));
    EXPECT_EQ(timeFormatTitle(1), QStringLiteral("[steps]"));
    EXPECT_EQ(timeFormatTitle(2), QStringLiteral("[hh:mm:ss]"));
    EXPECT_TRUE(timeFormatTitle(3).isEmpty());
}

TEST(XvrPlotRules, ZoomRectangleAndRange)
{
    struct Case {
        int x1, y1, x2, y2;
        PixelRect r;
    } cases[] = {
        {50, 40, 50, 40, {45, 35, 55, 45}},    // a click: 10 x 10 around it
        {80, 90, 20, 10, {20, 10, 80, 90}},    // dragged up and left
        {20, 10, 29, 14, {20, 7, 29, 17}},     // 4 high: 3 more above and below
        {20, 10, 29, 30, {20, 10, 29, 30}},    // 9 wide: (9 + 1) / 2 = 5, kept
        {20, 10, 28, 30, {19, 10, 29, 30}},    // 8 wide: 1 more left and right
        {20, 10, 30, 20, {20, 10, 30, 20}},    // 10 x 10 as it is
    };
    for (const Case& c : cases) {
        const PixelRect r = zoomPixels(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(std::vector<int>({r.left, r.top, r.right, r.bottom}),
                  std::vector<int>({c.r.left, c.r.top, c.r.right, c.r.bottom}))
            << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
    // Narrower than one step: two steps more on the right.
    EXPECT_DOUBLE_EQ(zoomXRange(-300, -250, 60).max, -130);
    EXPECT_DOUBLE_EQ(zoomXRange(-300, -250, 60).min, -300);
    EXPECT_DOUBLE_EQ(zoomXRange(-300, -240, 60).max, -240);
}
