// The XY plot of a display group on a running system: scales and titles,
// fixed curves of the shorter point list, the oil blend model's curves,
// the trail of a moving point, children that find nothing, the colour
// table, and the old curve, option and symbol numbers.
#include "engineharness.h"
#include "fakeformhost.h"
#include "formfit.h"
#include "formkit.h"
#include "layoutplot.h"
#include "oilblendtib.h"
#include "plotcompat.h"
#include "plotformkit.h"
#include "xyplotform.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <qwt_curve_fitter.h>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_div.h>
#include <qwt_spline.h>
#include <qwt_symbol.h>
#include <qwt_text.h>

namespace {

// Two trend variables that move with the step (px = N, py = 2N) and the
// oil blend model, whose tolerance box (set point 48, tolerance 0.5) and
// diagonal an XY plot draws.
const char* const Plant =
    "System: plant\nNsecs= 60\n"
    "DmmyAppl: a\nNhist= 20\n"
    "Tvr: APISetPointb\nTvr: px\nTvr: py\n"
    "OilBlendTiBModl: tindrem\nSubrXvr: APISetPointb\n"
    "CalcModl: calc\nCalcPvr: px Alg= \"getappln()\"\nCalcPvr: py Alg= \"getappln()*2\"\n"
    "DisplayGroup: Blend\n"
    "XYPlot: api  Row= 1  Col= 1  Title= \"API\"  xTitle= \"API A\"  yTitle= \"API C\"\n"
    "  xMin= 46  xMax= 50  yMin= 45  yMax= 51\n"
    "Curve: envelope  Color= RED  Text= \"Envelope\"  Width= 2\n"
    "  xPoints= 4 46 47 48 49  yPoints= 3 45 46 47  Style= 2  Option= 1\n"
    "DynCurve: box  ObjId= \"/Appls/a/Modls/tindrem\"  Color= GREEN  Width= 1  Type= 0\n"
    "DynCurve: flat  ObjId= \"/Appls/a/Xvrs/px\"  Color= RED  Width= 1  Type= 0\n"
    "DynCurve: lost  ObjId= \"/Appls/a/Modls/nothing\"  Color= RED  Width= 1  Type= 0\n"
    "DynPoint: now  Color= MAGENTA  Text= \"Now\"  Width= 3  HistSize= 5  xXvr= \"px\"  yXvr= \"py\"\n"
    "DynPoint: one  Color= BLUE  Text= \"One\"  Width= 1  HistSize= 1  xXvr= \"py\"  yXvr= \"px\"\n"
    "DynPoint: missing  Color= BLUE  Text= \"X\"  Width= 1  HistSize= 3  xXvr= \"px\"  yXvr= \"nowhere\"\n";

// Each test calls Start() first, since root stays null until then and both Item() and Model() go
// through it. The forms are locals of the test body, so they are destroyed before the host and the
// engine they were built on.
class XYPlotTest : public ::testing::Test {
protected:
    // Takes another configuration text where a test needs one. Start() does not check root, so a
    // configuration that fails shows up only where a test uses root or Item().
    void Start(const std::string& config = Plant)
    {
        root = h.Start(config);
    }
    // Walks the groups in order and returns the first XY plot, telling it from other grid items by
    // the cast. The result is null when no group holds one, which is why the first test asserts on
    // it before building a form.
    const XYPlot* Item() const
    {
        for (DisplayGroup* group : root->DisplayGroups())
            for (GridItem* item : group->GetItems())
                if (auto* xy = dynamic_cast<XYPlot*>(item))
                    return xy;
        return nullptr;
    }
    // Null when the path finds nothing or finds an object of another class. The callers
    // dereference the result at once, so the path must match the model named in the configuration.
    OilBlendTiBModl* Model() { return dynamic_cast<OilBlendTiBModl*>(root->Find("/Appls/a/Modls/tindrem")); }

    // Declared before host, so it is destroyed after it.
    EngineHarness h;
    FakeFormHost host;
    Appl* root = nullptr;
};

// Reads back the samples the Qwt curve itself holds, not the form's own arrays. A comparison with
// it therefore shows what would be drawn, including how many points.
std::vector<double> Ys(const QwtPlotCurve* c)
{
    std::vector<double> out;
    for (size_t i = 0; i < c->dataSize(); ++i)
        out.push_back(c->sample(i).y());
    return out;
}

std::vector<double> Xs(const QwtPlotCurve* c)
{
    std::vector<double> out;
    for (size_t i = 0; i < c->dataSize(); ++i)
        out.push_back(c->sample(i).x());
    return out;
}

// Copies the model's vector into a std::vector, so that gtest can compare it whole and print both
// sides on a mismatch.
std::vector<double> Values(const Vector* v)
{
    std::vector<double> out;
    for (int i = 0; i < v->Size(); ++i)
        out.push_back((*v)[i]);
    return out;
}

} // namespace

TEST_F(XYPlotTest, ScalesTitlesAndTheFixedCurveOfTheShorterList)
{
    Start();
    ASSERT_NE(Item(), nullptr);
    XYPlotForm form(host, Item(), XYPlotForm::GroupMode);
    EXPECT_EQ(form.nameLabel->text(), QLatin1String("API")) << "captioned by its Title=";
    const QwtScaleDiv& x = form.plot->axisScaleDiv(QwtPlot::xBottom);
    const QwtScaleDiv& y = form.plot->axisScaleDiv(QwtPlot::yLeft);
    // A QPointF serves here as a pair of lower and upper bound, not as a place in the plot. Its ==
    // compares with a small tolerance, so rounding in the scale does not matter.
    EXPECT_EQ(QPointF(x.lowerBound(), x.upperBound()), QPointF(46, 50));
    EXPECT_EQ(QPointF(y.lowerBound(), y.upperBound()), QPointF(45, 51));
    EXPECT_EQ(form.plot->axisTitle(QwtPlot::xBottom).text(), QLatin1String("API A"));
    EXPECT_EQ(form.plot->axisTitle(QwtPlot::yLeft).text(), QLatin1String("API C"));

    ASSERT_EQ(form.fixedCurves().size(), 1u);
    const QwtPlotCurve* c = form.fixedCurves()[0];
    EXPECT_EQ(c->title().text(), QLatin1String("Envelope"));
    // The first number of each list is its count: xPoints= 4 gives 46 to 49, yPoints= 3 gives 45
    // to 47. Only three pairs are complete, so x= 49 has no partner and is dropped.
    EXPECT_EQ(Xs(c), (std::vector<double>{46, 47, 48}));
    EXPECT_EQ(Ys(c), (std::vector<double>{45, 46, 47}));
    EXPECT_EQ(c->pen(), QPen(QColor(Qt::red), 2, Qt::SolidLine));
    // Old style 2 (sticks) with option 1 (y of x): vertical sticks.
    EXPECT_EQ(c->style(), QwtPlotCurve::Sticks);
    EXPECT_EQ(c->orientation(), Qt::Vertical);
    // Qwt draws a curve only while it is attached to a plot, so the right samples and pen would
    // not be enough.
    EXPECT_EQ(c->plot(), form.plot);

    EXPECT_EQ(FormKit::unfitTextsOnEveryPage(&form), QStringList()) << "shown whole";
}

TEST_F(XYPlotTest, TheOilBlendModelsCurveFollowsItsVectors)
{
    Start();
    XYPlotForm form(host, Item(), XYPlotForm::GroupMode);
    // "flat" names a variable, which offers no curve; "lost" nothing.
    ASSERT_EQ(form.objectCurves().size(), 3u);
    // The entries stand in the order of the configuration: box, flat, lost. An entry that finds no
    // curve keeps its place as an invalid one, so the index of the others does not shift.
    EXPECT_TRUE(form.objectCurves()[0]->isValid());
    EXPECT_FALSE(form.objectCurves()[1]->isValid());
    EXPECT_FALSE(form.objectCurves()[2]->isValid());
    EXPECT_NE(h.Log().find("** XYPlot DynCurve lost: no object /Appls/a/Modls/nothing **"), std::string::npos);
    EXPECT_NE(h.Log().find("** XYPlot DynCurve flat: /Appls/a/Xvrs/px offers no curve **"), std::string::npos);

    // The tolerance box around the set point 48 of 0.5.
    const XyObjectCurve& box = *form.objectCurves()[0];
    // 48 - 0.5 = 47.5 and 48 + 0.5 = 48.5 give the four corners, starting at the lower left. The
    // fifth point repeats the first, since a line curve does not close itself.
    EXPECT_EQ(box.xValues(), (std::vector<double>{47.5, 48.5, 48.5, 47.5, 47.5}));
    EXPECT_EQ(box.yValues(), (std::vector<double>{47.5, 47.5, 48.5, 48.5, 47.5}));
    EXPECT_EQ(Xs(box.plotCurve()), Values(Model()->CurveX(0)));
    EXPECT_EQ(box.plotCurve()->pen(), QPen(QColor(Qt::green), 1, Qt::SolidLine));

    // The model shrinks one vector: only the points both still have.
    Vector* ys = Model()->CurveY(0);
    ys->Resize(3);
    // Every element is written after the Resize, so the expected values do not depend on what
    // Resize leaves in them.
    for (int i = 0; i < 3; ++i)
        (*ys)[i] = 40.0 + i;
    form.slotUpdate();
    // x still has 5 points and y now has 3, so min(5, 3) = 3 are used. The x values kept are the
    // first three of the box.
    EXPECT_EQ(box.size(), 3);
    EXPECT_EQ(Xs(box.plotCurve()), (std::vector<double>{47.5, 48.5, 48.5}));
    EXPECT_EQ(Ys(box.plotCurve()), (std::vector<double>{40, 41, 42}));
    // Growing again checks that the count is taken anew at each update and does not stick at the
    // smaller size of the last one.
    ys->Resize(5);
    for (int i = 0; i < 5; ++i)
        (*ys)[i] = 30.0 + i;
    form.slotUpdate();
    EXPECT_EQ(Ys(box.plotCurve()), (std::vector<double>{30, 31, 32, 33, 34}));
}

TEST_F(XYPlotTest, AMovingPointLeavesATrail)
{
    Start();
    h.Step(2);
    // Kept as a copy, because root->N moves on with the steps below while the oldest trail points
    // must still show this value.
    const double n0 = root->N;
    XYPlotForm form(host, Item(), XYPlotForm::GroupMode);
    ASSERT_EQ(form.traces().size(), 3u);
    const XyTrace& now = *form.traces()[0];
    // This point has the variables the other way round: its x is py and its y is px. Its x is
    // therefore 2n where the first point's x is n.
    const XyTrace& one = *form.traces()[1];
    EXPECT_FALSE(form.traces()[2]->isValid()) << "a missing variable adds nothing";
    EXPECT_EQ(form.traces()[2]->trailCurve(), nullptr);
    EXPECT_NE(h.Log().find("** XYPlot DynPoint missing: no variable nowhere, the point is not drawn **"),
              std::string::npos);
    ASSERT_TRUE(now.isValid());
    EXPECT_EQ(now.xValues(), std::vector<double>(5, n0)) << "every point starts at the current one";

    h.Step(3); // each step moves the point through the step signal
    const double n = root->N;
    ASSERT_EQ(n, n0 + 3);
    // The newest point comes first and each step pushes the others back by one. Five copies of n0
    // and three steps give n0+3, n0+2, n0+1, n0, n0: two of the starting copies are left.
    EXPECT_EQ(now.xValues(), (std::vector<double>{n, n - 1, n - 2, n0, n0}));
    // py is calculated as twice px, so each y must be double the x at the same index. A trail that
    // shifted only one of its arrays would fail here.
    EXPECT_EQ(now.yValues(), (std::vector<double>{2 * n, 2 * (n - 1), 2 * (n - 2), 2 * n0, 2 * n0}));
    EXPECT_EQ(Xs(now.trailCurve()), now.xValues()) << "the curve shows the arrays";
    EXPECT_EQ(now.trailCurve()->pen(), QPen(QColor(Qt::magenta), 3, Qt::SolidLine));
    const QwtPlotMarker* m = now.pointMarker();
    EXPECT_EQ(m->value(), QPointF(n, 2 * n));
    EXPECT_EQ(m->label().text(), QLatin1String("Now"));
    EXPECT_EQ(m->labelAlignment(), Qt::AlignTop);
    ASSERT_NE(m->symbol(), nullptr);
    EXPECT_EQ(m->symbol()->style(), QwtSymbol::Cross);
    EXPECT_EQ(m->symbol()->size(), QSize(12, 12));
    EXPECT_EQ(m->symbol()->brush().color(), QColor(Qt::magenta));

    // HistSize= 1: the marker and one point, the newest.
    EXPECT_EQ(one.xValues(), std::vector<double>{2 * n});
    EXPECT_EQ(one.trailCurve()->dataSize(), 1u);

    // Three trails and markers of the two points found, the fixed curve
    // and the model's curve.
    int curves = 0, markers = 0;
    // itemList() holds only the items attached to the plot, and each comparison adds 1 or 0 to its
    // count.
    for (QwtPlotItem* item : form.plot->itemList()) {
        curves += item->rtti() == QwtPlotItem::Rtti_PlotCurve;
        markers += item->rtti() == QwtPlotItem::Rtti_PlotMarker;
    }
    // Two trails, the envelope and the box make 4. The two curves and the point that found nothing
    // must not leave an empty item behind.
    EXPECT_EQ(curves, 4);
    EXPECT_EQ(markers, 2);
}

TEST_F(XYPlotTest, GroupItemFocusDoubleClickAndTheOtherMode)
{
    Start();
    {
        // The inner block destroys this form before the one of the other mode is built on the same
        // host.
        XYPlotForm form(host, Item(), XYPlotForm::GroupMode);
        int expands = 0;
        QObject::connect(&form, &XYPlotForm::expandDialog, [&] { ++expands; });
        // The canvas is a widget of its own and gets its mouse events itself, so the double click
        // is tried both there and on the form around it.
        QTest::mouseDClick(form.plot->canvas(), Qt::LeftButton);
        QTest::mouseDClick(&form, Qt::LeftButton);
        EXPECT_EQ(expands, 0) << "a double click does nothing";
        // The focus events are sent directly. The form is never shown here, so it could not get
        // the keyboard focus from the window system.
        QFocusEvent in(QEvent::FocusIn);
        QApplication::sendEvent(&form, &in);
        EXPECT_EQ(form.plotFrame->frameShadow(), QFrame::Sunken);
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(&form, &out);
        EXPECT_EQ(form.plotFrame->frameShadow(), QFrame::Raised);
        // Shape and shadow are separate parts of a QFrame style: the focus changes may switch the
        // shadow but must leave the shape as it was.
        EXPECT_EQ(form.plotFrame->frameShape(), FormKit::qtFrameShape(FormKit::FrameShape::TabWidgetPanel));
        EXPECT_TRUE(form.popupMenu()->actions().isEmpty());
        EXPECT_EQ(form.toolBar(), nullptr);
        // The slot by which the main window hands on its plot debug flag.
        ASSERT_TRUE(QMetaObject::invokeMethod(&form, "setDebugFlag", Q_ARG(int, 1)));
        // The call by name runs at once, as the form lives in the test's own thread, so the flag
        // can be read right away. It would return false if no invokable method had that name and
        // an int parameter.
        EXPECT_EQ(form.debugFlag(), 1);
    }
    // Any mode that is not GroupMode would miss the point of the block above: here the form has a
    // tool bar, which the group item does not.
    XYPlotForm form(host, Item(), 0);
    ASSERT_NE(form.toolBar(), nullptr);
    EXPECT_EQ(form.toolBar()->objectName(), QLatin1String("appl operations"));
    EXPECT_EQ(form.toolBar()->windowTitle(), QLatin1String("Application tools"));
    QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(5, 5));
    QApplication::sendEvent(&form, &right);
    // A Qt event starts out accepted, so false here means that it was passed on and that no menu
    // was opened for it.
    EXPECT_FALSE(right.isAccepted());
    form.slotShowGroup();
    // Objects given to deleteLater() go only when the event loop handles their deferred delete,
    // and no loop runs here. Without this call the search below could still find a tool bar that
    // is already due to go.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(host.window.findChild<QToolBar*>(QStringLiteral("appl operations")), nullptr);
}

TEST(XYPlotColours, TheColourTableWithItsDefault)
{
    // 0 is black by the table itself, while 7 and -1 lie outside it on either side and get black
    // as the default.
    const std::pair<int, Qt::GlobalColor> cases[] = {
        {0, Qt::black},   {1, Qt::blue},    {2, Qt::green}, {3, Qt::red},
        {4, Qt::yellow},  {5, Qt::magenta}, {7, Qt::black}, {-1, Qt::black},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlotFormKit::curveColor(c.first), QColor(c.second)) << c.first;
}

TEST(PlotCompat, OldCurveStylesOptionsAndSymbolsByTable)
{
    const std::pair<int, QwtPlotCurve::CurveStyle> styles[] = {
        {0, QwtPlotCurve::NoCurve}, {1, QwtPlotCurve::Lines}, {2, QwtPlotCurve::Sticks},
        {3, QwtPlotCurve::Steps},   {4, QwtPlotCurve::Dots},  {5, QwtPlotCurve::Lines},
    };
    for (const auto& s : styles) {
        // Starts as the opposite of what is expected, so the call must really write it. The
        // unknown style 6 below starts from true for the same reason.
        bool known = false;
        EXPECT_EQ(PlotCompat::curveStyle(s.first, &known), s.second) << s.first;
        EXPECT_TRUE(known);
    }
    bool known = true;
    EXPECT_EQ(PlotCompat::curveStyle(6, &known), QwtPlotCurve::Lines);
    EXPECT_FALSE(known);

    const std::pair<int, QwtSymbol::Style> symbols[] = {
        {0, QwtSymbol::NoSymbol},   {1, QwtSymbol::Ellipse},   {2, QwtSymbol::Rect},
        {3, QwtSymbol::Diamond},    {4, QwtSymbol::Triangle},  {5, QwtSymbol::DTriangle},
        {6, QwtSymbol::UTriangle},  {7, QwtSymbol::LTriangle}, {8, QwtSymbol::RTriangle},
        {9, QwtSymbol::Cross},      {10, QwtSymbol::XCross},
    };
    for (const auto& s : symbols)
        EXPECT_EQ(PlotCompat::symbolStyle(s.first), s.second) << s.first;
    EXPECT_NE(int(QwtSymbol::Cross), 9) << "the numbers differ, hence the table";
    for (int unknown : {-1, 11}) {
        EXPECT_EQ(PlotCompat::symbolStyle(unknown, &known), QwtSymbol::NoSymbol);
        EXPECT_FALSE(known);
    }

    struct Case {
        int style, options;
        QwtPlotCurve::CurveStyle qwt;
        Qt::Orientation orientation;
        bool inverted, fitted;
        bool known;
    };
    // Option 16 inverts the steps, 2 lays the sticks horizontally, and 4 | 8 makes style 5 a
    // fitted line. The last two rows each have one unknown number, the option 32 or the style 9:
    // the result is false, yet the curve still gets plain lines.
    const Case cases[] = {
        {3, 16, QwtPlotCurve::Steps, Qt::Vertical, true, false, true},
        {2, 2, QwtPlotCurve::Sticks, Qt::Horizontal, false, false, true},
        {5, 4 | 8, QwtPlotCurve::Lines, Qt::Vertical, false, true, true},
        {1, 32, QwtPlotCurve::Lines, Qt::Vertical, false, false, false},
        {9, 0, QwtPlotCurve::Lines, Qt::Vertical, false, false, false},
    };
    for (const Case& c : cases) {
        // A new curve for each row, so that no attribute or orientation set by one case can carry
        // over into the next.
        QwtPlotCurve curve;
        EXPECT_EQ(PlotCompat::applyCurveStyle(&curve, c.style, c.options), c.known) << c.style;
        EXPECT_EQ(curve.style(), c.qwt) << c.style;
        EXPECT_EQ(curve.orientation(), c.orientation) << c.style;
        EXPECT_EQ(curve.testCurveAttribute(QwtPlotCurve::Inverted), c.inverted) << c.style;
        EXPECT_EQ(curve.testCurveAttribute(QwtPlotCurve::Fitted), c.fitted) << c.style;
    }
    // A periodic parametric spline.
    QwtPlotCurve spline;
    PlotCompat::applyCurveStyle(&spline, 5, 4 | 8);
    // The Fitted attribute only says that a fitter is applied. How it fits is held by the fitter,
    // so the mode and the spline type are read from there, and the cast also checks that it is a
    // spline fitter.
    auto* fitter = dynamic_cast<QwtSplineCurveFitter*>(spline.curveFitter());
    ASSERT_NE(fitter, nullptr);
    EXPECT_EQ(fitter->fitMode(), QwtSplineCurveFitter::ParametricSpline);
    EXPECT_EQ(fitter->spline().splineType(), QwtSpline::Periodic);
}
