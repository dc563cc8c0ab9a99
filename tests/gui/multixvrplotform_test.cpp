// The multi-variable plot on a "MultiXvrPlot:" item: its curves from the
// item (unknown names and colours), drops (the limit of ten and its
// message, the colour sequence and its wrap, a raised PlotMax, a name
// already shown), the removal dialog, the PlotMax dialog, the probes and
// the zoom rules, each change written back into the layout item.
#include "engineharness.h"
#include "fakeformhost.h"
#include "formfit.h"
#include "formwidgets.h"
#include "guifixture.h"
#include "layoutplot.h"
#include "multixvrplotform.h"
#include "paintrecorder.h"
#include "xvr.h"

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>
#include <memory>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_scale_div.h>
#include <qwt_scale_map.h>

namespace {

// Twelve trend variables V1..V12 and a plot item with the given lists.
std::string Config(const std::string& item)
{
    // Twelve variables are two more than a plot may hold, which leaves names over for the drop
    // that must be refused. The item's own settings end up on the line of the plot, the last one.
    std::string text = "System: plant\nNsecs= 60\nMsgBox: plant\nDmmyAppl: a\nNhist= 10\nNpred= 4\n";
    for (int i = 1; i <= 12; ++i)
        text += "Tvr: V" + std::to_string(i) + " Nfix= 1 Text1= \"Variable " + std::to_string(i) + "\"\n";
    return text + "DisplayGroup: G\nMultiXvrPlot: temps Row= 1 Col= 1 " + item + "\n";
}

// "n "V1" "V2" ..." for V<from>..V<to>, and as many colours.
std::string Names(int from, int to)
{
    // The list format is a count followed by the quoted names: Names(1, 2) gives 2 "V1" "V2". The
    // count has to match the number of names.
    std::string out = std::to_string(to - from + 1);
    for (int i = from; i <= to; ++i)
        out += " \"V" + std::to_string(i) + "\"";
    return out;
}
// Same format, so Colours(2) gives 2 "red" "red". Pass the number of names, since colours are
// matched to names by index.
std::string Colours(int n)
{
    std::string out = std::to_string(n);
    for (int i = 0; i < n; ++i)
        out += " \"red\"";
    return out;
}

// The tests share one loaded system and its plot item, and compare what the form shows with what
// it has written back into that item.
class MultiPlot : public ::testing::Test {
protected:
    void Start(const std::string& item)
    {
        root = h.Start(Config(item));
        ASSERT_NE(root, nullptr);
        // The engine steps first and the history is overwritten afterwards, so the tests see known
        // values and not what the steps produced.
        h.Step(12);
        for (int v = 1; v <= 12; ++v)
            for (int i = 0; i <= root->GetN(); ++i) {
                smpl s;
                // Step 5 bad, step 7 held by a plant link (never read).
                s.Set(v * 10.0 + i, i == 5 ? 0 : i == 7 ? SmplBit::Good | SmplBit::Held : 1);
                Var(v)->Meas.put(i, s);
            }
        item_ = dynamic_cast<MultiXvrPlot*>(root->DisplayGroups()[0]->GetItems()[0]);
        // An ASSERT in a helper leaves the helper only; the calling test goes on.
        ASSERT_NE(item_, nullptr);
    }
    Xvr* Var(int i) { return dynamic_cast<Xvr*>(root->FindXvr(("V" + std::to_string(i)).c_str())); }
    // This member hides the free function of the same name inside the tests, which is why they
    // write ::Names for the configuration text.
    static QStringList Names(const MultiXvrPlotForm& p)
    {
        QStringList names;
        for (const auto& t : p.traces())
            names << t->name();
        return names;
    }
    // Declared first and so destroyed last: the system outlives the host, and the forms, being
    // locals of the tests, are gone before either.
    EngineHarness h;
    Appl* root = nullptr;
    FakeFormHost host;
    MultiXvrPlot* item_ = nullptr;
};

} // namespace

TEST_F(MultiPlot, CurvesFromTheItemAndTheirValues)
{
    Start("Title= \"\" PlotMax= 200 PlotMin= 0 Xvrs= 3 \"V1\" \"Nope\" \"V2\" Colors= 3 \"#00ff00\" \"blue\" \"bogus\"");
    MultiXvrPlotForm p(host, item_, MultiXvrPlotForm::GroupMode);
    EXPECT_EQ(p.nameLabel->text(), QStringLiteral("MultiXvrPlot"));
    // The unknown name is skipped; the colour at its own index goes with each.
    EXPECT_EQ(Names(p), (QStringList{"V1", "V2"}));
    EXPECT_EQ(p.traces()[0]->colour(), QColor(0, 255, 0));
    // V2 stands third in the list and so takes the third colour, "bogus". That is no colour name,
    // and the curve becomes black. The "blue" at the second place goes unused together with
    // "Nope".
    EXPECT_EQ(p.traces()[1]->colour(), QColor(Qt::black));
    // The counter follows the curves made, not the names listed: three names, one of them unknown,
    // give 2.
    EXPECT_EQ(p.colourCounter(), 2);
    EXPECT_EQ(p.traces()[0]->statusCurve()->title().text(), QStringLiteral("V1:Variable 1"));
    EXPECT_EQ(p.traces()[0]->statusCurve()->penFor(1).width(), 3);
    EXPECT_EQ(p.traces()[0]->statusCurve()->penFor(0).width(), 3);

    // Values oldest first; bad and held samples 0, good 1.
    const int n = root->GetN(), H = p.histLength();
    p.slotUpdate(n);
    const MultiXvrTrace& t = *p.traces()[1];
    EXPECT_EQ(t.lastStep(), n);
    for (int i = n - H + 1; i <= n; ++i) {
        // Maps a step to its place in the window of H samples: the oldest, i = n - H + 1, gives 0
        // and the newest, i = n, gives H - 1.
        const size_t j = size_t(H + i - n - 1);
        EXPECT_DOUBLE_EQ(t.values()[j], 20.0 + i) << i;
        // The sample at step 7 has its Good bit set and still counts as 0, because the Held bit
        // overrules it.
        EXPECT_EQ(t.status()[j], i == 5 || i == 7 ? 0 : 1) << i;
    }
    EXPECT_EQ(t.valueText(), QStringLiteral("V2=") + QString::number(20.0 + n, 'f', 1));
    EXPECT_EQ(t.probeText(n - 2), QStringLiteral("V2=") + QString::number(20.0 + n - 2, 'f', 1));
}

TEST_F(MultiPlot, DropsUpToTenCurvesWithTheColourSequence)
{
    Start("Title= \"Temps\" PlotMax= 50 PlotMin= 0 Xvrs= " + ::Names(1, 2) + " Colors= " + Colours(2));
    MultiXvrPlotForm p(host, item_, MultiXvrPlotForm::DetailMode);
    // The first drop on two curves takes the fourth colour, then on.
    const QColor want[] = {Qt::darkCyan, Qt::magenta, Qt::darkRed, Qt::darkBlue, Qt::black, Qt::darkYellow,
                           Qt::green};
    // V3 takes want[0] and V9 takes want[6]. Each drop moves the colour counter on by one, so the
    // order of the drops matters.
    for (int v = 3; v <= 9; ++v) {
        ASSERT_TRUE(p.dropName(QStringLiteral("V%1").arg(v))) << v;
        EXPECT_EQ(p.traces().back()->colour(), want[v - 3]) << v;
    }
    // The item stores colours as text, and a dropped curve's colour is written as hexadecimal red,
    // green and blue.
    EXPECT_EQ(item_->GetColors().back(), "#00ff00");
    EXPECT_EQ(item_->GetXvrs().size(), 9u);
    // A name already shown, or unknown: nothing changes.
    EXPECT_FALSE(p.dropName(QStringLiteral("V4")));
    EXPECT_FALSE(p.dropName(QStringLiteral("Nope")));
    EXPECT_EQ(p.traces().size(), 9u);
    // Removing curves does not move the counter back; after the tenth
    // colour the first comes again.
    p.removeCurves({QStringLiteral("V3"), QStringLiteral("V4")});
    EXPECT_EQ(Names(p), (QStringList{"V1", "V2", "V5", "V6", "V7", "V8", "V9"}));
    EXPECT_EQ(item_->GetXvrs(), (std::vector<std::string>{"V1", "V2", "V5", "V6", "V7", "V8", "V9"}));
    EXPECT_EQ(item_->GetColors().size(), 7u);
    ASSERT_TRUE(p.dropName(QStringLiteral("V10")));
    EXPECT_EQ(p.traces().back()->colour(), QColor(Qt::red));
    EXPECT_TRUE(p.isChanged());

    // A dropped variable above PlotMax raises it, in the item too.
    EXPECT_GT(item_->GetPlotMax(), 100.0 + root->GetN() - 1e-9);
    // Form, item and drawn axis each hold the limit, and all three must agree after the raise.
    EXPECT_DOUBLE_EQ(p.plotMax(), item_->GetPlotMax());
    EXPECT_DOUBLE_EQ(p.plot->axisScaleDiv(QwtPlot::yLeft).upperBound(), p.plotMax());
    EXPECT_DOUBLE_EQ(item_->GetPlotMin(), 0.0);
}

TEST_F(MultiPlot, TheEleventhCurveIsRefused)
{
    // Nine curves leave room for exactly one: the first drop below succeeds and the second meets
    // the limit.
    Start("PlotMax= 200 PlotMin= 0 Xvrs= " + ::Names(1, 9) + " Colors= " + Colours(9));
    MultiXvrPlotForm p(host, item_, MultiXvrPlotForm::GroupMode);
    // A dropped text: its first line, without the line break.
    auto drop = [&](const QString& text) {
        // The events keep a pointer to this object and do not own it, so it has to live until both
        // have been sent.
        QMimeData data;
        data.setText(text);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&p, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&p, &event);
    };
    // Both characters of the line break must go: a "\r" left behind would make the name unknown
    // and the drop would fail.
    drop(QStringLiteral("V10\r\nsecond line"));
    EXPECT_EQ(p.traces().size(), 10u);
    EXPECT_EQ(p.traces().back()->name(), QStringLiteral("V10"));
    drop(QStringLiteral("V11"));
    EXPECT_EQ(p.traces().size(), 10u);
    EXPECT_EQ(host.window.statusBar()->currentMessage(), QStringLiteral("Max 10 curves in plot"));
    // The refused name must not reach the item either, or a later load would bring an eleventh
    // curve.
    EXPECT_EQ(item_->GetXvrs().size(), 10u);
}

TEST_F(MultiPlot, RemovalDialogRefusesAnEmptyChoice)
{
    Start("PlotMax= 200 PlotMin= 0 Xvrs= " + ::Names(1, 3) + " Colors= " + Colours(3));
    MultiXvrPlotForm p(host, item_, MultiXvrPlotForm::GroupMode);
    {
        MultiXvrCurveDialog d(p.traces());
        ASSERT_EQ(d.curveList->topLevelItemCount(), 3);
        EXPECT_EQ(d.curveList->topLevelItem(1)->text(1), QStringLiteral("Variable 2"));
        d.show();
        EXPECT_EQ(FormKit::unfitTextsOnEveryPage(&d), QStringList());
        // No curve is checked. A QDialog has the result Rejected until it is accepted, so this
        // shows that OK did not accept an empty choice.
        d.okPB->click();
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_TRUE(d.selectedNames().isEmpty());
    }
    // Through the menu: V2 checked and OK.
    QPointer<QObject> waiting = OnNextModal([](QWidget* w) {
        auto* d = qobject_cast<MultiXvrCurveDialog*>(w);
        ASSERT_NE(d, nullptr);
        d->curveList->topLevelItem(1)->setCheckState(0, Qt::Checked);
        d->okPB->click();
    });
    p.slotRemoveCurves();
    StopWaiting(waiting);
    EXPECT_EQ(Names(p), (QStringList{"V1", "V3"}));
    EXPECT_EQ(item_->GetXvrs(), (std::vector<std::string>{"V1", "V3"}));
}

TEST_F(MultiPlot, AReloadUnderItsDialogsChangesNothing)
{
    // The system goes and another is loaded while a dialog is open: the
    // choice is dropped, and the old variables and layout item are not
    // touched (the sanitizer build sees any read of them).
    Start("PlotMax= 200 PlotMin= 0 Xvrs= " + ::Names(1, 3) + " Colors= " + Colours(3));
    MultiXvrPlotForm p(host, item_, MultiXvrPlotForm::GroupMode);
    // Deletes the old system, starts one with a single curve and then tells the host. The
    // fixture's item_ still points into the deleted system afterwards and must not be used again
    // in this test.
    const auto reload = [this] {
        h.Delete();
        root = h.Start(Config("Xvrs= 1 \"V1\" Colors= 1 \"red\""));
        host.reload();
    };
    QPointer<QObject> waiting = OnNextModal([&reload](QWidget* w) {
        auto* d = qobject_cast<MultiXvrCurveDialog*>(w);
        ASSERT_NE(d, nullptr);
        d->curveList->topLevelItem(1)->setCheckState(0, Qt::Checked);
        reload();
        d->okPB->click();
    });
    p.slotRemoveCurves();
    StopWaiting(waiting);
    // The form keeps its three curves as they were: the choice of V2 was made for a system that no
    // longer exists.
    EXPECT_EQ(p.traces().size(), 3u) << "nothing removed";
    // The host counts open modal dialogs, and the count must come back to zero even when the
    // system changed underneath.
    EXPECT_EQ(host.modalDepth, 0);

    // The limit dialog likewise, and neither opens after the reload.
    MultiXvrPlotForm q(host, dynamic_cast<MultiXvrPlot*>(root->DisplayGroups()[0]->GetItems()[0]),
                       MultiXvrPlotForm::GroupMode);
    waiting = OnNextModal([&reload](QWidget* w) {
        auto* d = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(d, nullptr);
        d->setDoubleValue(500);
        reload();
        d->accept();
    });
    q.slotPlotMax();
    StopWaiting(waiting);
    bool asked = false;
    // This handler should not run. If a dialog does open, it is noted and rejected, so the test
    // fails and does not hang.
    waiting = OnNextModal([&asked](QWidget* w) {
        asked = true;
        static_cast<QDialog*>(w)->reject();
    });
    // p was built on a system that has since been replaced, so both slots must return before they
    // open a dialog.
    p.slotRemoveCurves();
    p.slotPlotMin();
    StopWaiting(waiting);
    EXPECT_FALSE(asked);
}

TEST_F(MultiPlot, PlotMaxDialogWritesTheItem)
{
    Start("PlotMax= 200 PlotMin= 0 Xvrs= " + ::Names(1, 1) + " Colors= " + Colours(1));
    MultiXvrPlotForm p(host, item_, MultiXvrPlotForm::GroupMode);
    QPointer<QObject> waiting = OnNextModal([](QWidget* w) {
        auto* d = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("MultiPlot"));
        EXPECT_EQ(d->labelText(), QStringLiteral("PlotMax:"));
        EXPECT_EQ(d->doubleDecimals(), 1);
        d->setDoubleValue(150.5);
        d->accept();
    });
    p.slotPlotMax();
    StopWaiting(waiting);
    EXPECT_DOUBLE_EQ(item_->GetPlotMax(), 150.5);
    EXPECT_DOUBLE_EQ(p.plot->axisScaleDiv(QwtPlot::yLeft).upperBound(), 150.5);
    EXPECT_TRUE(p.isChanged());
    // Cancelled: nothing changes.
    waiting = OnNextModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    // Cancelling must leave the item as it is, so the 0 from the configuration is still there.
    p.slotPlotMin();
    StopWaiting(waiting);
    EXPECT_DOUBLE_EQ(item_->GetPlotMin(), 0.0);

    // The limits stay within what a float holds, and a minimum not below
    // the maximum (an upside-down or empty axis) is refused.
    const struct {
        // Tells which of the two dialogs the row uses. The rows build on each other: each starts
        // from the limits the one before left, so they cannot be reordered freely.
        bool max;
        double typed;
        // A refused row repeats the limits before it: a minimum of 150.5 equals the maximum and
        // 1000 is above it, while a maximum of -10 is below the minimum 0. In the last row the
        // minimum is cut to the lowest float, which is still below 150.5 and so is accepted.
        double min, maxShown; // after it
    } cases[] = {
        {true, 1e308, 0.0, 3.4028234663852886e38}, // the dialog's own bound
        {true, 150.5, 0.0, 150.5},
        {false, 150.5, 0.0, 150.5},
        {false, 1000, 0.0, 150.5},
        {true, -10, 0.0, 150.5},
        {false, -1e308, -3.4028234663852886e38, 150.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        waiting = OnNextModal([&c](QWidget* w) {
            auto* d = qobject_cast<QInputDialog*>(w);
            ASSERT_NE(d, nullptr);
            d->setDoubleValue(c.typed);
            d->accept();
        });
        if (c.max)
            p.slotPlotMax();
        else
            p.slotPlotMin();
        StopWaiting(waiting);
        EXPECT_DOUBLE_EQ(item_->GetPlotMin(), c.min);
        EXPECT_DOUBLE_EQ(item_->GetPlotMax(), c.maxShown);
        const QwtScaleDiv& axis = p.plot->axisScaleDiv(QwtPlot::yLeft);
        // Checked after refused rows too, so the axis cannot be left empty or upside down by any
        // of them.
        EXPECT_LT(axis.lowerBound(), axis.upperBound());
    }
}

TEST_F(MultiPlot, ProbesFollowTheSteps)
{
    Start("PlotMax= 200 PlotMin= 0 Xvrs= " + ::Names(1, 2) + " Colors= " + Colours(2));
    MultiXvrPlotForm p(host, item_, MultiXvrPlotForm::GroupMode);
    const int n = root->GetN(), H = p.histLength();
    p.slotProbe(true);
    // Switched on, the first probe stands one step before the newest sample.
    EXPECT_EQ(p.probeStep(1), n - 1);
    const QStringList lines = p.probeMarker(1)->labelText().split(QLatin1Char('\n'));
    // One line for the step and its time, then one for each of the two curves.
    ASSERT_EQ(lines.size(), 3);
    // Steps of a minute: whole minutes.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^%1  \\d\\d:\\d\\d:00$").arg(n - 1)).match(lines[0]).hasMatch())
        << lines[0].toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("V2=") + QString::number(20.0 + n - 1, 'f', 1));
    // Out of the history window: back to the newest point at the next step.
    p.slotProbePos(n - H - 3);
    EXPECT_EQ(p.probeStep(1), n - H - 3);
    // Stepping the engine is enough to bring the form to n + 1. The probe then moves to n, one
    // step before the newest again, which is -60 seconds on an axis that has now at 0.
    h.Step();
    EXPECT_EQ(p.lastStep(), n + 1);
    EXPECT_EQ(p.probeStep(1), n);
    EXPECT_DOUBLE_EQ(p.probeMarker(1)->xValue(), -60.0);
    p.slotProbe(false);
    // The marker stays in place when probing is off; its line is hidden by having no pen.
    EXPECT_EQ(p.probeMarker(1)->linePen().style(), Qt::NoPen);
}

TEST_F(MultiPlot, ZoomRules)
{
    // A click without dragging spans 10 x 10 pixels around it; a larger
    // area stays as drawn.
    const struct {
        QPoint press, release;
        // A short drag grows by (10 - drawn) / 2 on both sides, in whole pixels. From 20 to 23
        // that is 3, giving 17 to 26; from 40 to 42 it is 4, giving 36 to 46. A drag to the left
        // is turned round so that the corners are in order.
        QRect area;
    } cases[] = {{{50, 50}, {50, 50}, QRect(QPoint(45, 45), QPoint(55, 55))},
                 {{60, 40}, {20, 80}, QRect(QPoint(20, 40), QPoint(60, 80))},
                 {{20, 40}, {23, 42}, QRect(QPoint(17, 36), QPoint(26, 46))}};
    for (const auto& c : cases)
        EXPECT_EQ(MultiXvrPlotForm::zoomArea(c.press, c.release), c.area) << c.press.x() << "," << c.press.y();

    Start("PlotMax= 200 PlotMin= 0 Xvrs= " + ::Names(1, 2) + " Colors= " + Colours(2));
    MultiXvrPlotForm p(host, item_, MultiXvrPlotForm::DetailMode);
    // Size and layout have to be settled before the scale maps are read, since pixel positions are
    // converted with them.
    p.resize(600, 400);
    p.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
    p.slotZoom(true);
    QWidget* canvas = p.plot->canvas();
    // Copies of the maps from before the zoom. The zoom changes the axes, so maps read later would
    // not turn the clicked pixels into the expected limits.
    const QwtScaleMap xm = p.plot->canvasMap(QwtPlot::xBottom);
    const QwtScaleMap ym = p.plot->canvasMap(QwtPlot::yLeft);
    const QPoint at(canvas->width() / 2, canvas->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &release);
    // Ten pixels are less than a step here: two steps more to the right.
    const QwtScaleDiv& xd = p.plot->axisScaleDiv(QwtPlot::xBottom);
    // Guards the case being tested: the two extra steps, 120 seconds, are expected because the
    // area is narrower than one step of 60. A wider window or shorter axis could break that
    // silently.
    ASSERT_LT(xm.invTransform(at.x() + 5) - xm.invTransform(at.x() - 5), 60.0);
    EXPECT_NEAR(xd.lowerBound(), xm.invTransform(at.x() - 5), 1e-9);
    EXPECT_NEAR(xd.upperBound(), xm.invTransform(at.x() + 5) + 120.0, 1e-9);
    const QwtScaleDiv& yd = p.plot->axisScaleDiv(QwtPlot::yLeft);
    // Pixels count downwards while values count upwards, so the lower limit comes from the pixel
    // below the click.
    EXPECT_NEAR(yd.lowerBound(), ym.invTransform(at.y() + 5), 1e-9);
    EXPECT_NEAR(yd.upperBound(), ym.invTransform(at.y() - 5), 1e-9);
    // Steps keep the zoom; switching it off restores the item's scale.
    h.Step();
    EXPECT_NEAR(p.plot->axisScaleDiv(QwtPlot::xBottom).lowerBound(), xm.invTransform(at.x() - 5), 1e-9);
    p.slotZoom(false);
    EXPECT_DOUBLE_EQ(p.plot->axisScaleDiv(QwtPlot::yLeft).upperBound(), 200.0);
    // The time axis starts at the oldest sample again.
    EXPECT_DOUBLE_EQ(p.plot->axisScaleDiv(QwtPlot::xBottom).lowerBound(), p.xValues().front());
    EXPECT_TRUE(p.toolBar() != nullptr);
    EXPECT_EQ(p.toolBar()->objectName(), QStringLiteral("mulitxvrplot operations"));
    EXPECT_EQ(FormKit::unfitTextsOnEveryPage(&p), QStringList());
}

TEST_F(MultiPlot, GroupMenuDetailsAndReturnToTheGroup)
{
    Start("Title= \"Temps\" PlotMax= 200 PlotMin= 0 Xvrs= " + ::Names(1, 1) + " Colors= " + Colours(1));
    MultiXvrPlotForm g(host, item_, MultiXvrPlotForm::GroupMode);
    EXPECT_EQ(g.nameLabel->text(), QStringLiteral("Temps"));
    QStringList texts;
    for (QAction* a : g.popupMenu()->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts, (QStringList{"Details", "-", "PlotMax...", "PlotMin...", "Remove Curves...", "-", "Remove"}));
    QString expanded;
    KorvanGui::DialogType kind = KorvanGui::DialogType(0);
    QObject::connect(&g, &MultiXvrPlotForm::expandDialog, [&](const QString& n, KorvanGui::DialogType k) {
        expanded = n;
        kind = k;
    });
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(g.plot->canvas(), &dbl);
    // The signal carries the item's name "temps", not its title "Temps", so the receiver can look
    // the item up.
    EXPECT_EQ(expanded, QStringLiteral("temps"));
    EXPECT_EQ(kind, KorvanGui::DtMultiXvrPlot);

    // Back from the detail view: its tool bar leaves the main window.
    MultiXvrPlotForm d(host, item_, MultiXvrPlotForm::DetailMode);
    ASSERT_NE(d.toolBar(), nullptr);
    d.slotShowGroup();
    // Both pointers must be null as soon as the slot returns, without waiting for events.
    EXPECT_EQ(d.toolBar(), nullptr);
    EXPECT_EQ(d.popupMenu(), nullptr);
}

TEST_F(MultiPlot, NowLineListsTheCurrentValuesInTheirColours)
{
    Start("PlotMax= 200 PlotMin= 0 Xvrs= 2 \"V1\" \"V2\" Colors= 2 \"red\" \"blue\"");
    MultiXvrPlotForm p(host, item_, MultiXvrPlotForm::GroupMode);
    MultiNowMarker* now = p.nowMarker();
    // The form is not shown, so these maps have no particular size. That does no harm, because the
    // marker draws with the same map that gives the expected x.
    const QwtScaleMap xm = p.plot->canvasMap(QwtPlot::xBottom);
    const QwtScaleMap ym = p.plot->canvasMap(QwtPlot::yLeft);
    const QRectF canvas(0, 0, 400, 300);
    PaintRecorder rec;
    {
        // The painter has its own scope so that it has finished with the recorder before the
        // recorded operations are read.
        QPainter painter(&rec);
        now->draw(&painter, xm, ym, canvas);
    }
    // Now is at 0 on the time axis, and both the line and the texts are placed from there.
    const double x = xm.transform(0.0);
    const std::vector<PaintOp> lines = rec.of(PaintOp::Line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_DOUBLE_EQ(lines[0].line.x1(), x);
    EXPECT_EQ(lines[0].pen.width(), 2);
    const std::vector<PaintOp> texts = rec.of(PaintOp::Text);
    ASSERT_EQ(texts.size(), 2u);
    const int n = root->GetN();
    const double h = QFontMetrics(now->font()).height();
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(texts[i].text, QStringLiteral("V%1=").arg(i + 1) + QString::number((i + 1) * 10.0 + n, 'f', 1));
        EXPECT_EQ(texts[i].pen.color(), i == 0 ? QColor(Qt::red) : QColor(Qt::blue));
        EXPECT_DOUBLE_EQ(texts[i].pos.x(), x + 5);
        // The first text stands one line height below the top and the second two, so the values
        // are listed downwards without overlapping.
        EXPECT_DOUBLE_EQ(texts[i].pos.y(), h * double(i + 1));
        EXPECT_TRUE(texts[i].font.bold());
        EXPECT_EQ(texts[i].font.pointSize(), 8);
    }
}
