// The mouse and menus of the trend plots on a system that runs by itself,
// driven through the canvas as an operator's hand would: the value drags
// (the manipulated variable's limit, the disturbance's manual move line,
// the estimated variable's entered value) and the member update each
// sends into the change log; the zoom rectangle and the scales it keeps;
// the picture and name drags; where the context menu opens.
#include "dvr.h"
#include "engineharness.h"
#include "fakeformhost.h"
#include "mvr.h"
#include "mywhatsthis.h"
#include "plotmarkers.h"
#include "plotscales.h"
#include "scopedclock.h"
#include "tvr.h"
#include "xvrkindplots.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>
#include <memory>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_scale_map.h>
#include <sstream>

namespace {

const char* const Plant = "System: plant\nRunOn= ON\nChngLogOn= ON\nNsecs= 60\n"
                          "MsgBox: plant\nVmpcAppl: ctrl\nNhist= 10\nNpred= 5\nNhorz= 5\nNstep= 1\n"
                          "Mvr: Reflux Mode= TRACKING Nfix= 2 Meas= 1.95 HighOn= 2.1 IvOn= 1.9 "
                          "PlotMax= 2.3 PlotMin= 1.5\n"
                          "Dvr: Feed Nfix= 2 Meas= 2.45 PlotMax= 3 PlotMin= 2\n"
                          "DmmyAppl: lab\nNhist= 10\n"
                          "Evr: Density Nfix= 1 UserInput= ON UserMeas= 850 Meas= 850 PlotMax= 900 PlotMin= 800 "
                          "MinInput= 800 MaxInput= 852\n"
                          "Evr: Viscosity UserInput= OFF Meas= 5 PlotMax= 10 PlotMin= 0\n";

class PlotMouse : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = h.Start(Plant);
        ASSERT_NE(root, nullptr);
        XvrPlotForm::setNxUpdate(1);
        XvrPlotForm::setDragRunner([this](QDrag&) { drags++; });
        h.Step(3);
    }
    void TearDown() override { XvrPlotForm::setDragRunner(nullptr); }

    template <class T>
    T* Var(const char* name)
    {
        T* v = dynamic_cast<T*>(root->FindXvr(name));
        EXPECT_NE(v, nullptr) << name;
        return v;
    }
    // Shows the form at a size where the canvas has room, filled.
    static void Show(XvrPlotForm& form)
    {
        form.resize(520, 260);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.slotInitUpdate();
    }
    // A mouse event on the canvas with the left button (held while it
    // moves).
    static void Mouse(XvrPlotForm& form, QEvent::Type type, QPoint at)
    {
        QWidget* canvas = form.plot->canvas();
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, at, canvas->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(canvas, &e);
    }
    // Press at from, move halfway and to to, release there.
    static void Drag(XvrPlotForm& form, QPoint from, QPoint to)
    {
        Mouse(form, QEvent::MouseButtonPress, from);
        Mouse(form, QEvent::MouseMove, (from + to) / 2);
        Mouse(form, QEvent::MouseMove, to);
        Mouse(form, QEvent::MouseButtonRelease, to);
    }
    static QwtScaleMap Map(XvrPlotForm& form, int axis) { return form.plot->canvasMap(axis); }
    // The pixel of value v on the left axis, in the prediction area.
    static QPoint Ahead(XvrPlotForm& form, double v)
    {
        return QPoint(int(Map(form, QwtPlot::xBottom).transform(60.0)),
                      int(std::lround(Map(form, QwtPlot::yLeft).transform(v))));
    }
    // The value of the change log's last line for the member, or NaN.
    double Logged(const std::string& member)
    {
        const std::string log = h.ReadFile("plant.chg");
        const size_t at = log.rfind(member);
        if (at == std::string::npos)
            return std::nan("");
        return std::stod(log.substr(at + member.size()));
    }

    EngineHarness h;
    FakeFormHost host;
    Appl* root = nullptr;
    int drags = 0;
};

} // namespace

TEST_F(PlotMouse, DraggingALimitSendsItsMemberUpdate)
{
    Mvr* m = Var<Mvr>("Reflux");
    MvrPlotForm p(host, m, XvrPlotForm::GroupMode);
    Show(p);
    const QPoint from = Ahead(p, 2.1), to = from + QPoint(0, 30);
    Mouse(p, QEvent::MouseButtonPress, from);
    EXPECT_TRUE(p.isLimitDrag());
    Mouse(p, QEvent::MouseMove, to);
    // The drag line follows the pointer and names its value.
    const double v = Map(p, QwtPlot::yLeft).invTransform(to.y());
    EXPECT_DOUBLE_EQ(p.dragLineMarker()->yValue(), v);
    EXPECT_EQ(p.dragLineMarker()->labelText(), QString::number(v, 'f', 2));
    EXPECT_EQ(p.dragLineMarker()->linePen(), QPen(Qt::black, 1, Qt::DashLine));
    Mouse(p, QEvent::MouseButtonRelease, to);

    EXPECT_FALSE(p.isLimitDrag());
    EXPECT_EQ(p.dragLineMarker()->linePen().style(), Qt::NoPen);
    EXPECT_TRUE(p.dragLineMarker()->labelText().isEmpty());
    EXPECT_NEAR(Logged("Reflux.HighOn= "), v, 1e-4);
    EXPECT_NEAR(m->High.Now().value, v, 1e-4);
    EXPECT_EQ(drags, 0) << "a value drag offers no picture";
}

TEST_F(PlotMouse, DraggingTheManualMoveLineMovesItAtOnce)
{
    Dvr* d = Var<Dvr>("Feed");
    DvrPlotForm p(host, d, XvrPlotForm::GroupMode);
    Show(p);
    const double before = p.deasLine()[0];
    // Left of the now line nothing is grabbed.
    QPoint from = Ahead(p, before);
    Mouse(p, QEvent::MouseButtonPress, QPoint(int(Map(p, QwtPlot::xBottom).transform(-120.0)), from.y()));
    EXPECT_FALSE(p.isLimitDrag());
    Mouse(p, QEvent::MouseButtonRelease, from);

    const QPoint to = from - QPoint(0, 40);
    Drag(p, from, to);
    const double v = Map(p, QwtPlot::yLeft).invTransform(to.y());
    EXPECT_DOUBLE_EQ(p.deasLine()[0], v);
    EXPECT_DOUBLE_EQ(p.deasLine()[1], v);
    EXPECT_NEAR(Logged("Feed.DeasOn= "), v, 1e-4);
    EXPECT_NEAR(d->Deas.Now().value, v, 1e-4);
}

TEST_F(PlotMouse, AnEstimateIsDraggedOnlyWithUserInput)
{
    Evr* e = Var<Evr>("Density");
    EvrPlotForm p(host, e, XvrPlotForm::GroupMode);
    Show(p);
    const QPoint from = Ahead(p, e->Meas.Now().value), to = from + QPoint(0, 20);
    Drag(p, from, to);
    EXPECT_NEAR(Logged("Density.UserMeas= "), Map(p, QwtPlot::yLeft).invTransform(to.y()), 1e-3);
    // Dragged above MaxInput: the engine refuses it, with its reason in
    // the status bar, and the value stays.
    const float kept = e->UserMeas;
    const QPoint grab = Ahead(p, e->Meas.Now().value);
    Drag(p, grab, Ahead(p, 880));
    EXPECT_EQ(e->UserMeas, kept);
    EXPECT_TRUE(host.window.statusBar()->currentMessage().startsWith(QStringLiteral("UserMeas= 8")))
        << host.window.statusBar()->currentMessage().toStdString();
    EXPECT_TRUE(host.window.statusBar()->currentMessage().endsWith(
        QStringLiteral(" of Density out of range 800 to 852, not changed")));

    // UserInput= OFF: the press goes to the base, and the move drags the
    // picture instead.
    Evr* off = Var<Evr>("Viscosity");
    EvrPlotForm q(host, off, XvrPlotForm::GroupMode);
    Show(q);
    const QPoint at = Ahead(q, off->Meas.Now().value);
    Drag(q, at, at + QPoint(0, 20));
    EXPECT_TRUE(std::isnan(Logged("Viscosity.UserMeas= ")));
    EXPECT_EQ(drags, 1);
}

TEST_F(PlotMouse, PictureDragOffersTheWholeForm)
{
    Dvr* d = Var<Dvr>("Feed");
    DvrPlotForm p(host, d, XvrPlotForm::GroupMode);
    Show(p);
    const QPoint at(20, 10);
    // A move shorter than the drag distance starts nothing.
    Mouse(p, QEvent::MouseButtonPress, at);
    Mouse(p, QEvent::MouseMove, at + QPoint(1, 0));
    EXPECT_EQ(drags, 0);
    Mouse(p, QEvent::MouseMove, at + QPoint(30, 0));
    Mouse(p, QEvent::MouseMove, at + QPoint(40, 0));
    Mouse(p, QEvent::MouseButtonRelease, at + QPoint(40, 0));
    ASSERT_EQ(drags, 1) << "one drag per press";
}

TEST_F(PlotMouse, PictureDragCarriesAnImage)
{
    // The mime data lives only while the drag runs: look at it there.
    QSize picture;
    XvrPlotForm::setDragRunner([&](QDrag& d) {
        picture = qvariant_cast<QImage>(d.mimeData()->imageData()).size();
        EXPECT_FALSE(d.pixmap().isNull());
    });
    DvrPlotForm p(host, Var<Dvr>("Feed"), XvrPlotForm::GroupMode);
    Show(p);
    Drag(p, QPoint(20, 10), QPoint(80, 10));
    EXPECT_EQ(picture, p.size() * p.devicePixelRatioF());
}

TEST_F(PlotMouse, NameDragOffersTheHistoryAsText)
{
    h.Step(9);
    Tvr* t = Var<Tvr>("Density");
    const int n = root->GetN();
    ASSERT_GE(n, 10) << "more steps than a history";
    for (int i = n - 9; i <= n; ++i) {
        smpl s;
        s.Set(850 + i / 3.0, 1);
        t->Meas.put(i, s);
    }
    QString text;
    XvrPlotForm::setDragRunner([&](QDrag& d) { text = d.mimeData()->text(); });
    EvrPlotForm p(host, t, XvrPlotForm::GroupMode);
    Show(p);
    QString want = QStringLiteral("Density");
    for (int i = n - 9; i <= n; ++i)
        want += QLatin1Char('\n') + QString::number(850 + i / 3.0, 'g', 6);
    EXPECT_EQ(p.nameDragText(), want);
    EXPECT_TRUE(want.contains(QStringLiteral("\n851.333\n"))) << "six significant digits";

    // A move with a button held over the name reaches the form.
    const QPoint inName = p.nameLabel->rect().center();
    QMouseEvent move(QEvent::MouseMove, inName, p.nameLabel->mapToGlobal(inName), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(p.nameLabel, &move);
    EXPECT_EQ(text, want);
    EXPECT_EQ(host.window.statusBar()->currentMessage(), QStringLiteral("drag started!"));
}

TEST_F(PlotMouse, ZoomRectangleKeepsItsScalesUntilZoomIsOff)
{
    Dvr* d = Var<Dvr>("Feed");
    DvrPlotForm p(host, d, XvrPlotForm::DetailMode);
    Show(p);
    p.slotZoom(true);
    EXPECT_NE(p.plot->canvas()->cursor().shape(), Qt::ArrowCursor);
    const QwtScaleMap xm = Map(p, QwtPlot::xBottom), ym = Map(p, QwtPlot::yLeft);
    const QPoint from(60, 30), to(200, 110);
    Drag(p, from, to);
    EXPECT_EQ(drags, 0) << "zoom drags no picture";
    auto range = [&p](int axis) {
        const QwtScaleDiv& div = p.plot->axisScaleDiv(axis);
        return std::make_pair(div.lowerBound(), div.upperBound());
    };
    const auto x = std::make_pair(xm.invTransform(60), xm.invTransform(200));
    const auto y = std::make_pair(ym.invTransform(110), ym.invTransform(30));
    EXPECT_EQ(range(QwtPlot::xBottom), x);
    EXPECT_EQ(range(QwtPlot::yLeft), y);
    // Refreshes keep the zoomed scales.
    h.Step();
    p.slotUpdate(root->GetN());
    EXPECT_EQ(range(QwtPlot::xBottom), x);
    EXPECT_EQ(range(QwtPlot::yLeft), y);

    // A click zooms into 10 x 10 pixels around it, and a range narrower
    // than a step gets two steps more.
    const QwtScaleMap xm2 = Map(p, QwtPlot::xBottom), ym2 = Map(p, QwtPlot::yLeft);
    Drag(p, QPoint(100, 50), QPoint(100, 50));
    ASSERT_LT(xm2.invTransform(105) - xm2.invTransform(95), 60);
    EXPECT_DOUBLE_EQ(range(QwtPlot::xBottom).first, xm2.invTransform(95));
    EXPECT_DOUBLE_EQ(range(QwtPlot::xBottom).second, xm2.invTransform(105) + 120);
    EXPECT_DOUBLE_EQ(range(QwtPlot::yLeft).first, ym2.invTransform(55));
    EXPECT_DOUBLE_EQ(range(QwtPlot::yLeft).second, ym2.invTransform(45));

    p.slotZoom(false);
    EXPECT_EQ(p.plot->canvas()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(range(QwtPlot::xBottom), std::make_pair(p.xValues().front(), p.xValues().back()));
    EXPECT_EQ(range(QwtPlot::yLeft), std::make_pair(2.0, 3.0));
}

TEST_F(PlotMouse, TimeTicksLieOnTheLabelledTimes)
{
    ScopedClock clock;
    DvrPlotForm p(host, Var<Dvr>("Feed"), XvrPlotForm::DetailMode);
    Show(p);
    const QwtScaleDiv& div = p.plot->axisScaleDiv(QwtPlot::xBottom);
    const QList<double> ticks = div.ticks(QwtScaleDiv::MajorTick);
    EXPECT_EQ(ticks, TimeScaleDraw::tickValues(div.lowerBound(), div.upperBound(), 60, 37));
    EXPECT_FALSE(ticks.isEmpty());
}

// The clock labels add the shown system's "Terr=" seconds to the clock,
// read at each draw: a change shows without a new axis.
TEST_F(PlotMouse, TimeLabelsFollowTheShownSystemsClock)
{
    ScopedClock clock;
    TimeScaleDraw::setTimeFormat(TimeScaleDraw::Clock);
    DvrPlotForm p(host, Var<Dvr>("Feed"), XvrPlotForm::DetailMode);
    Show(p);
    const auto* draw = dynamic_cast<const TimeScaleDraw*>(p.plot->axisScaleDraw(QwtPlot::xBottom));
    ASSERT_NE(draw, nullptr);
    const double now = draw->nowPosition();
    EXPECT_EQ(draw->label(now).text(), QStringLiteral("10:37"));
    root->SetTerr(3600);
    EXPECT_EQ(draw->label(now).text(), QStringLiteral("11:37"));
    EXPECT_EQ(draw->label(now - 1800).text(), QStringLiteral("11:07"));
}

TEST_F(PlotMouse, ContextMenuOpensWithTheActiveEntryUnderThePointer)
{
    DvrPlotForm p(host, Var<Dvr>("Feed"), XvrPlotForm::GroupMode);
    Show(p);
    const QPoint local(200, 100), global = p.mapToGlobal(local);
    struct Case {
        KorvanGui::UserLevel level;
        const char* active; // object name, "" none
    } cases[] = {{KorvanGui::Operator, "change"}, {KorvanGui::Manager, "expand"}, {KorvanGui::Root, "expand"},
                 {KorvanGui::User, ""}};
    for (const Case& c : cases) {
        p.slotUserChanged(c.level);
        QContextMenuEvent e(QContextMenuEvent::Mouse, local, global);
        QApplication::sendEvent(&p, &e);
        QMenu* menu = p.popupMenu();
        ASSERT_TRUE(menu->isVisible()) << c.level;
        const std::string name = menu->activeAction() ? menu->activeAction()->objectName().toStdString() : "";
        EXPECT_EQ(name, c.active) << c.level;
        if (menu->activeAction()) {
            const QRect entry = menu->actionGeometry(menu->activeAction()).translated(menu->pos());
            EXPECT_TRUE(entry.contains(global)) << c.level;
        } else {
            EXPECT_EQ(menu->pos(), global - QPoint(5, 0)) << c.level;
        }
        menu->hide();
    }
    // From the keyboard: at the plot's corner.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), p.mapToGlobal(QPoint(0, 0)));
    QApplication::sendEvent(&p, &key);
    EXPECT_EQ(p.popupMenu()->pos(), p.plot->mapToGlobal(QPoint(2, 2)));
    p.popupMenu()->hide();
}

TEST_F(PlotMouse, DetailToolBarEndsWithTheWhatsThisButton)
{
    DvrPlotForm p(host, Var<Dvr>("Feed"), XvrPlotForm::DetailMode);
    ASSERT_NE(p.toolBar(), nullptr);
    QStringList names;
    for (QAction* a : p.toolBar()->actions()) {
        QWidget* w = p.toolBar()->widgetForAction(a);
        names << (a->isSeparator() ? QStringLiteral("-") : w && qobject_cast<MyWhatsThisButton*>(w) ? w->objectName()
                                                                                                  : a->objectName());
    }
    EXPECT_EQ(names, (QStringList{"backaction", "zoomaction", "probeaction", "probe2action", "-", "my button"}));
}
