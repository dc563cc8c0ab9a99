// The variable detail views on a running MPC system: each kind's plot over
// its property form, both following the step; the relays of property and
// value changes (the trend kinds never report a value change); the focus
// after a level change; a limit dragged in the plot reaching the property
// form before the view reports it; the context menu's place.
#include "xvrdetailform.h"

#include "cvr.h"
#include "cvrpropertyform.h"
#include "dvr.h"
#include "engineharness.h"
#include "fakeformhost.h"
#include "fieldbinder.h"
#include "formfit.h"
#include "mvr.h"
#include "mvrpropertyform.h"
#include "pictures.h"
#include "scopedclock.h"
#include "sampletvr.h"
#include "svr.h"
#include "tvr.h"
#include "xvrkindplots.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <qwt_plot.h>
#include <qwt_scale_map.h>

namespace {

// Runs a small plant in the engine and opens the detail view of each kind of variable, a plot form
// stacked over a property form. The tests step the engine, emit signals, move the focus or send
// mouse and menu events, and then check what the view passes on and in which order. Most of them
// walk one table of kinds, whose flag separates the views that relay value changes and return the
// focus to the plot from those that do neither. The names in this plant text are the keys of that
// table, so the two must change together. The last test uses a plant of its own for a picture.
const char* const Plant = "System: plant\nNsecs= 60\n"
                          "MsgBox: plant\nVmpcAppl: ctrl\nNhist= 10\nNpred= 5\nNhorz= 5\nNstep= 1\n"
                          "Mvr: Reflux Mode= TRACKING Nfix= 2 Meas= 1.95 HighOn= 2.1 LowOn= 1.5 "
                          "PlotMin= 1 PlotMax= 3\n"
                          "Cvr: Top Nfix= 1 Meas= 95 SetPntOn= 95 HighOn= 97 LowOn= 93 PlotMin= 90 PlotMax= 100\n"
                          "Dvr: Feed Nfix= 2 Meas= 2.45\n"
                          "Svr: Two Meas= 3\n"
                          "DmmyAppl: m\nNhist= 10\n"
                          "Tvr: T1\nSampleTvr: Lab\nEvr: E\n";

// What is expected of the view of one plant variable. The class names are compared with Qt's
// meta-object names, so they must match the C++ classes letter for letter.
struct ViewKind {
    const char* name;
    const char* detail;     // the view's class
    const char* plot;       // the class of the plot form on top
    const char* properties; // the class of the property form below
    bool controlled;        // value relays and the focus back on the plot
};

// One row for each variable in the plant. Lab expects the plot class of T1 but a detail view and a
// property form of its own.
const ViewKind Kinds[] = {
    {"Reflux", "MvrDetailForm", "MvrPlotForm", "MvrPropertyForm", true},
    {"Top", "CvrDetailForm", "CvrPlotForm", "CvrPropertyForm", true},
    {"Feed", "DvrDetailForm", "DvrPlotForm", "DvrPropertyForm", true},
    {"T1", "TvrDetailForm", "TvrPlotForm", "TvrPropertyForm", false},
    {"Lab", "SampleTvrDetailForm", "TvrPlotForm", "SampleTvrPropertyForm", false},
    {"E", "EvrDetailForm", "EvrPlotForm", "EvrPropertyForm", false},
    {"Two", "SvrDetailForm", "SvrPlotForm", "SvrPropertyForm", false},
};

// Each test gets a freshly started engine. The views are locals of the test bodies, so they are
// destroyed before the host and the engine they use.
class DetailForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = h.Start(Plant);
        ASSERT_NE(root, nullptr);
        // The setting is static and so shared by the plot forms. It is put to 1 before a view
        // exists, and the tests expect a plot to follow each single step.
        XvrPlotForm::setNxUpdate(1);
    }
    // The view of the variable, by its kind as the main window chooses it.
    std::unique_ptr<XvrDetailForm> Open(const char* name)
    {
        auto* v = dynamic_cast<Xvr*>(root->FindXvr(name));
        EXPECT_NE(v, nullptr) << name;
        if (auto* m = dynamic_cast<Mvr*>(v))
            return std::make_unique<MvrDetailForm>(host, m);
        if (auto* c = dynamic_cast<Cvr*>(v))
            return std::make_unique<CvrDetailForm>(host, c);
        if (auto* d = dynamic_cast<Dvr*>(v))
            return std::make_unique<DvrDetailForm>(host, d);
        // A dynamic_cast also succeeds for a base class, and the first match wins. SampleTvr and
        // Evr are therefore asked before Tvr, so that neither can end up in the plain trend view.
        if (auto* s = dynamic_cast<SampleTvr*>(v))
            return std::make_unique<SampleTvrDetailForm>(host, s);
        if (auto* e = dynamic_cast<Evr*>(v))
            return std::make_unique<EvrDetailForm>(host, e);
        if (auto* t = dynamic_cast<Tvr*>(v))
            return std::make_unique<TvrDetailForm>(host, t);
        if (auto* s = dynamic_cast<Svr*>(v))
            return std::make_unique<SvrDetailForm>(host, s);
        // Reached for a null variable or a kind without a view; the callers that loop over the
        // kinds assert on it or use the view at once.
        return nullptr;
    }

    EngineHarness h;
    Appl* root = nullptr;
    FakeFormHost host;
};

} // namespace

TEST_F(DetailForm, EachKindStacksItsPlotOverItsPropertyForm)
{
    h.Step(2);
    for (const ViewKind& k : Kinds) {
        std::unique_ptr<XvrDetailForm> form = Open(k.name);
        ASSERT_NE(form, nullptr) << k.name;
        EXPECT_STREQ(form->metaObject()->className(), k.detail);
        ASSERT_EQ(form->layout()->count(), 2) << k.name;
        // Index 0 of the layout is the upper place, so these two lines fix the order of plot and
        // properties, not only their presence.
        QWidget* top = form->layout()->itemAt(0)->widget();
        QWidget* below = form->layout()->itemAt(1)->widget();
        EXPECT_EQ(top, form->plotForm()) << k.name;
        EXPECT_EQ(below, form->propertyForm()) << k.name;
        // The plot is tested with inherits, which also accepts a derived class, while the property
        // form below has to be exactly the named class.
        EXPECT_TRUE(top->inherits(k.plot)) << k.name;
        EXPECT_STREQ(below->metaObject()->className(), k.properties);
        EXPECT_EQ(form->plotForm()->mode(), XvrPlotForm::DetailMode) << k.name;
        EXPECT_EQ(form->plotForm()->variable(), root->FindXvr(k.name));
        // A new view starts with its focus in the plot, before any level change.
        EXPECT_EQ(form->focusWidget(), form->plotForm()->focusWidget()) << k.name;
        // The lab sample has no plot of its own.
        if (std::string(k.name) == "Lab") {
            EXPECT_STREQ(top->metaObject()->className(), "TvrPlotForm");
        }
        // Both follow the engine's step.
        h.Step(1);
        // The test never calls the plot's update slot, so this equality shows that the view is
        // connected to the engine's step. The view dies at the end of the pass, and the next one
        // starts from a later step.
        EXPECT_EQ(form->plotForm()->lastStep(), root->GetN()) << k.name;
    }
}

TEST_F(DetailForm, RelaysChangesAndOnlyControlledKindsReportValues)
{
    for (const ViewKind& k : Kinds) {
        std::unique_ptr<XvrDetailForm> form = Open(k.name);
        // The spies are attached after the view is built, so signals sent during construction are
        // not counted.
        QSignalSpy property(form.get(), &XvrDetailForm::propertyChanged);
        QSignalSpy value(form.get(), &XvrDetailForm::valueChanged);
        QWidget* properties = form->propertyForm();
        // Invoked by name because the property form is held as a plain QWidget here, and its
        // classes differ from kind to kind.
        QMetaObject::invokeMethod(properties, "propertyChanged");
        EXPECT_EQ(property.count(), 1) << k.name;
        // indexOfSignal returns -1 when the class has no such signal. The kinds that report no
        // values must lack it altogether, not merely leave it unconnected.
        const bool hasValue = properties->metaObject()->indexOfSignal("valueChanged()") >= 0;
        EXPECT_EQ(hasValue, k.controlled) << k.name;
        if (hasValue)
            QMetaObject::invokeMethod(properties, "valueChanged");
        emit form->plotForm()->valueChanged();
        // A controlled kind counts two, one from the property form and one from the plot. For the
        // others the plot does emit, but the view must not pass it on, so the count stays 0.
        EXPECT_EQ(value.count(), k.controlled ? 2 : 0) << k.name;
        // Still the single report from above: a value change must not be passed on as a property
        // change as well.
        EXPECT_EQ(property.count(), 1) << k.name;
    }
}

TEST_F(DetailForm, FocusReturnsToThePlotOnlyForControlledKinds)
{
    for (const ViewKind& k : Kinds) {
        std::unique_ptr<XvrDetailForm> form = Open(k.name);
        // Raising the level first is what gives the property form an enabled edit to put the focus
        // in.
        form->slotUserChanged(KorvanGui::Root);
        QLineEdit* edit = nullptr;
        for (QLineEdit* e : form->propertyForm()->findChildren<QLineEdit*>())
            if (!edit && e->isEnabled())
                edit = e;
        ASSERT_NE(edit, nullptr) << k.name;
        edit->setFocus();
        QWidget* before = form->focusWidget();
        // Makes sure that the focus really left the plot. Otherwise the comparison below could
        // hold without the level change having done anything.
        ASSERT_TRUE(before && form->propertyForm()->isAncestorOf(before)) << k.name;
        form->slotUserChanged(KorvanGui::Root);
        // The level is set to the same value again, and even that brings the focus back to the
        // plot for controlled kinds. For the rest it stays in the edit where the operator was
        // typing.
        QWidget* expected = k.controlled ? form->plotForm()->focusWidget() : before;
        EXPECT_EQ(form->focusWidget(), expected) << k.name;
    }
}

TEST_F(DetailForm, DraggedLimitReachesThePropertyFormBeforeTheReport)
{
    h.Step(3);
    root->RunOn = 1; // limits are dragged only in a running system
    auto* reflux = dynamic_cast<Mvr*>(root->FindXvr("Reflux"));
    auto* top = dynamic_cast<Cvr*>(root->FindXvr("Top"));
    ASSERT_TRUE(reflux && top);
    MvrDetailForm mvrForm(host, reflux);
    CvrDetailForm cvrForm(host, top);
    // Both targets lie inside the plotted ranges, 2.5 within 1 to 3 and 98.5 within 90 to 100, so
    // each drop point falls on the canvas.
    const struct {
        XvrDetailForm* form;
        QLineEdit* high; // the property form's high-limit edit
        bffr* history;   // the variable's high limit
        double from, to;
    } cases[] = {{&mvrForm, mvrForm.mvrProperties()->highLE, &reflux->High, 2.1, 2.5},
                 {&cvrForm, cvrForm.cvrProperties()->highLE, &top->High, 97, 98.5}};
    for (const auto& c : cases) {
        const char* kind = c.form->metaObject()->className();
        c.form->slotUserChanged(KorvanGui::Root);
        c.form->resize(700, 900);
        c.form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(c.form));
        XvrPlotForm* plotForm = c.form->plotForm();
        // The pixel positions below come from the axis maps, so the plot is filled and redrawn at
        // its final size before the maps are read.
        plotForm->slotInitUpdate();
        QwtPlot* plot = plotForm->plot;
        plot->replot();
        ASSERT_EQ(c.high->text(), QString::number(c.from)) << kind;

        QStringList shownAtReport;
        // Records the edit's text at the moment of the report. If the property form were refreshed
        // afterwards, the old limit would be caught here, such as 2.1 for Reflux. Comparing with a
        // list of one entry also requires exactly one report for the drag.
        QObject::connect(c.form, &XvrDetailForm::valueChanged, [&] { shownAtReport << c.high->text(); });
        const QwtScaleMap xm = plot->canvasMap(QwtPlot::xBottom);
        const QwtScaleMap ym = plot->canvasMap(QwtPlot::yLeft);
        // Press and release share this x, so the drag is purely vertical and only the limit's
        // value changes.
        const int x = int(xm.transform(plotForm->stepSeconds()));
        const QPoint grab(x, int(ym.transform(c.from)));
        const QPoint drop(x, int(ym.transform(c.to)));
        // The slots are called directly with canvas positions, and no move events come between.
        // The release carries no held buttons, as in a real one.
        plotForm->slotMousePressed(QMouseEvent(QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton, {}));
        plotForm->slotMouseReleased(QMouseEvent(QEvent::MouseButtonRelease, drop, Qt::LeftButton, {}, {}));

        const double now = c.history->Now().value;
        // Whole pixels cannot hit the target exactly, so 5 % of the dragged distance is allowed:
        // 0.02 for Reflux, dragged by 0.4, and 0.075 for Top, dragged by 1.5.
        EXPECT_NEAR(now, c.to, 0.05 * std::fabs(c.to - c.from)) << kind;
        // The limit as kept, in single precision, with that float's digits.
        EXPECT_EQ(shownAtReport, QStringList{floatEntryText(now)}) << kind;
        // The connected lambda refers to locals of this pass, so the form is put away here and not
        // driven again.
        c.form->hide();
    }
}

TEST_F(DetailForm, ContextMenuIsThePlotsOwnAtTheRequestedPlace)
{
    std::unique_ptr<XvrDetailForm> form = Open("Top");
    form->move(20, 20);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QWidget* anchor = form->plotForm()->plot;
    const QContextMenuEvent keys(QContextMenuEvent::Keyboard, QPoint(5, 5));
    const QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(200, 210));
    // A request from the keyboard has no pointer place, so the menu goes to a fixed point, 30
    // pixels in from the plot's left edge at its top. A mouse request uses the real cursor, not
    // the 200, 210 carried by the event.
    EXPECT_EQ(form->contextMenuPos(&keys), anchor->mapToGlobal(QPoint(30, 0)));
    EXPECT_EQ(form->contextMenuPos(&mouse), QCursor::pos());

    // A right click anywhere in the view opens the plot's menu there.
    QWidget* shown = nullptr;
    QPoint at;
    QTimer poll;
    poll.setInterval(1);
    // sendEvent does not return while the menu is open, so the timer fires inside the menu's own
    // event loop. It notes the popup and its place and closes it, which lets sendEvent return.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            shown = popup;
            at = popup->pos();
            popup->close();
        }
    });
    poll.start();
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(5, 5));
    // Sent to the property form and not to the plot, to show that a request from the lower half
    // also reaches the view. The keyboard reason makes the expected place independent of the
    // cursor.
    QApplication::sendEvent(form->propertyForm(), &request);
    poll.stop();
    EXPECT_EQ(shown, form->plotForm()->popupMenu());
    EXPECT_EQ(at, anchor->mapToGlobal(QPoint(30, 0)));
}

TEST_F(DetailForm, TextsShowWholeInEveryKind)
{
    // Two steps first, so that the forms show a running system's values.
    h.Step(2);
    for (const ViewKind& k : Kinds) {
        std::unique_ptr<XvrDetailForm> form = Open(k.name);
        form->slotUserChanged(KorvanGui::Root);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // The texts are joined into one string, so a failure prints every text that does not fit;
        // an empty string means none.
        EXPECT_EQ(FormKit::unfitTextsOnEveryPage(form.get()).join('\n').toStdString(), "") << k.name;
    }
}

// The detail view of a column's top purity after an hour of 60 s steps,
// as the operator sees it at Root: every text whole, and the picture
// cvr-detail.png.
class DetailShots : public ::testing::Test {
protected:
    // As a fixture member it exists before the test body starts the engine and outlasts the engine
    // and the view.
    ScopedClock clock;
};

TEST_F(DetailShots, CvrDetailView)
{
    EngineHarness h;
    Appl* root = h.Start("System: plant\nNsecs= 60\n"
                         "MsgBox: plant\nVmpcAppl: ctrl\nNhist= 60\nNpred= 20\nNhorz= 20\nNstep= 1\n"
                         "Cvr: TopPurity Nfix= 2 Meas= 96.2 SetPntOn= 96.5 HighOn= 98.5 LowOn= 94 "
                         "PlotMin= 92 PlotMax= 100 Text1= \"Top purity\" Text2= \"AI-201 analyser\" "
                         "Unit= \"mol%\"\n");
    ASSERT_NE(root, nullptr);
    FakeFormHost host;
    // More steps than the 60 of Nhist, so the history is full and the curve spans the whole plot.
    h.Step(64);
    auto* top = dynamic_cast<Cvr*>(root->FindXvr("TopPurity"));
    ASSERT_NE(top, nullptr);
    const int n = root->GetN();
    // Overwrites the newest 60 samples, as many as Nhist keeps; with n at 64 these are steps 5 to
    // 64. The lower bound of 0 guards a shorter run.
    for (int i = std::max(0, n - 59); i <= n; ++i) {
        smpl s;
        // A slow wave of 0.5 around 96.2, lifted by 0.3 over the last 25 steps. It stays between
        // 95.7 and 97.0, so the curve keeps clear of the limits at 94 and 98.5.
        s.Set(96.2 + 0.5 * std::sin(i / 7.0) + (i > n - 25 ? 0.3 : 0.0), 0x301);
        top->Meas.put(i, s);
    }
    CvrDetailForm form(host, top);
    form.slotUserChanged(KorvanGui::Root);
    // Called after the samples are replaced, so that the plot is filled from the wave and not from
    // what the engine stored.
    form.plotForm()->slotInitUpdate();
    form.plotForm()->slotDisplaySettings(false, false, true, true, true, true);
    // A fixed size, set before the view is shown, keeps the saved picture's dimensions the same
    // from run to run.
    form.resize(760, 900);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(FormKit::unfitTextsOnEveryPage(&form).join('\n').toStdString(), "");
    EXPECT_TRUE(Pictures::save(form.grab(), QStringLiteral("cvr-detail.png")));
}
