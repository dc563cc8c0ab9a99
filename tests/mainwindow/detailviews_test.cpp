// The detail views in place of a display group and the way back; removing,
// moving and clearing items; the group settings.
#include "applpropertyform.h"
#include "calcforms.h"
#include "cvrplotform.h"
#include "formfit.h"
#include "freecell.h"
#include "groupitems.h"
#include "groupsettingsdialog.h"
#include "layoutplot.h"
#include "multixvrplotform.h"
#include "plotcurves.h"
#include "windowfixture.h"
#include "xvrdetailform.h"
#include "xvrkindplots.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <qwt_plot.h>
#include <qwt_scale_div.h>

namespace {

// Drives the main window through its slots and checks what stands in its central stack and what
// the shown group holds afterwards. Tests load a small configuration with one group through
// Show(), call a slot or trigger an action, and then compare the frame's child forms with the
// items of the GuiGroup. QPointer copies of forms taken beforehand tell a form that was kept from
// one that was deleted and rebuilt, so Settle() has to run before a deletion is expected. The
// second half reuses the same fixture for removing, moving, clearing and the settings dialog. The
// window class here answers the grid question itself, so that no dialog blocks a test.
class ViewForm : public MainForm {
public:
    // Answers with a grid of 2 x 2 that keeps the items. The return value of true stands for an
    // accepted dialog, so slotGridDisplayGroup() goes on with these numbers.
    bool askGrid(GuiGroup&, int* rows, int* cols, bool* clear) override
    {
        *rows = 2;
        *cols = 2;
        *clear = false;
        return true;
    }
};

// Looks at the frame's own children, so a widget nested inside a form is not found. The match
// includes derived classes: asking for XvrPlotForm also gives the CvrPlotForm of TC1.
template <class T>
QList<T*> Forms(QFrame* frame)
{
    return frame->findChildren<T*>(QString(), Qt::FindDirectChildrenOnly);
}

// Gives the first form in child order whose variable has this raw name, or null. A form without a
// variable is passed over before its name is read.
template <class T>
T* FormOf(QFrame* frame, const char* variable)
{
    for (T* f : Forms<T>(frame))
        if (f->variable() && qstrcmp(f->variable()->RawName(), variable) == 0)
            return f;
    return nullptr;
}

// Lets the deferred deletions run.
void Settle()
{
    // Without a running event loop processEvents() leaves objects marked by deleteLater() alive,
    // so their events are sent explicitly first. Otherwise a QPointer would still see a view that
    // is already on its way out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

class DetailViews : public TablePlant {
protected:
    // Puts the items under one group with number 1, which becomes the current group. A failing
    // ASSERT leaves this function alone, and the window then stays unshown.
    void Show(ViewForm& form, const std::string& items)
    {
        LoadPlant(form, "DisplayGroup: g  GroupNo= 1\n" + items);
        ASSERT_NE(form.currentGroupObject(), nullptr);
        form.show();
    }
    // Asks for both conditions: the frame is the stack's current page and is not hidden itself.
    // isHidden() reports the widget's own state, so the answer does not wait for the window to
    // appear on screen.
    static bool GroupShown(ViewForm& form)
    {
        return form.centralStack()->currentWidget() == form.groupFrameObject() &&
               !form.groupFrameObject()->isHidden();
    }
};

TEST_F(DetailViews, APlotsDetailViewReplacesTheGroupAndGroupPlotReturnsToTheSameFrame)
{
    ViewForm form;
    Show(form, "XvrPlot: TC1\nXvrPlot: FC1\n");
    QFrame* frame = form.groupFrameObject();
    // A QPointer turns null when the form is deleted, which lets the end of the test tell a kept
    // form from a new one for the same variable.
    QPointer<CvrPlotForm> plot = FormOf<CvrPlotForm>(frame, "TC1");
    ASSERT_TRUE(plot);
    // The double-click goes to the plot form itself, so this covers the way from the mouse event
    // to the view, not just the slot behind it.
    QTest::mouseDClick(plot.data(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QPointer<QWidget> view = form.detailViewObject();
    auto* detail = qobject_cast<CvrDetailForm*>(view.data());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(form.centralStack()->currentWidget(), detail);
    EXPECT_TRUE(frame->isHidden());
    EXPECT_TRUE(form.groupToolBarObject()->isHidden());

    // The view's changes reach the group plot that asked.
    X("TC1")->SetPlotMax(123.0);
    // Setting the limit changes the variable; the signal stands for an edit made in the view, and
    // the axis of the group's plot has to follow it to 123.
    emit detail->propertyChanged();
    EXPECT_EQ(plot->plot->axisScaleDiv(QwtPlot::yLeft).upperBound(), 123.0);

    // "Group plot" from inside the view: the same frame and forms again.
    QAction* back = detail->plotForm()->findChild<QAction*>(QStringLiteral("backaction"));
    ASSERT_NE(back, nullptr);
    back->trigger();
    // The triggered action is a descendant of the view it closes, so the deletion may be deferred
    // until the action has returned. Settle() completes it before the QPointer is read.
    Settle();
    EXPECT_FALSE(view) << "the view went";
    EXPECT_EQ(form.groupFrameObject(), frame);
    EXPECT_TRUE(plot) << "no rebuild";
    EXPECT_TRUE(GroupShown(form));
    EXPECT_FALSE(form.groupToolBarObject()->isHidden());
}

TEST_F(DetailViews, EachKindGetsItsDetailForm)
{
    ViewForm form;
    Show(form, "XvrPlot: TC1\nBlckAppl: blocks\nNhist= 5\n");
    // The block application must really exist. If it were missing, its row in the table would find
    // no view for the wrong reason, the same as the rows for "nothing".
    ASSERT_NE(Systems[0].root->appls->Child("blocks"), nullptr);
    const struct {
        const char* name;
        KorvanGui::DialogType type;
        const char* form; // null: nothing shown
    } cases[] = {
        {"FC1", KorvanGui::DtXvr, "MvrDetailForm"},
        {"TC1", KorvanGui::DtXvr, "CvrDetailForm"},
        {"FI2", KorvanGui::DtXvr, "DvrDetailForm"},
        {"LAB", KorvanGui::DtXvr, "SampleTvrDetailForm"},
        {"TI3", KorvanGui::DtXvr, "TvrDetailForm"},
        {"EST", KorvanGui::DtXvr, "EvrDetailForm"},
        {"unit", KorvanGui::DtAppl, "ApplDetailForm"},
        {"blocks", KorvanGui::DtAppl, nullptr}, // a kind without a detail form
        {"nothing", KorvanGui::DtXvr, nullptr},
        {"nothing", KorvanGui::DtAppl, nullptr},
        {"TC1", KorvanGui::DtTable, nullptr},
    };
    // Every round first returns to the group and lets the previous view go. A null
    // detailViewObject() after the slot then means that this name and type opened nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.type));
        form.slotShowCurrentGroup();
        Settle();
        ASSERT_TRUE(GroupShown(form));
        form.slotExpandDialog(QLatin1String(c.name), c.type);
        QWidget* view = form.detailViewObject();
        if (!c.form) {
            EXPECT_EQ(view, nullptr);
            EXPECT_TRUE(GroupShown(form));
            EXPECT_FALSE(form.groupToolBarObject()->isHidden()) << "the group keeps its tools";
            continue;
        }
        ASSERT_NE(view, nullptr);
        // The meta object gives the class of the created object, not of the pointer, so a more
        // general form in place of the expected one fails here.
        EXPECT_STREQ(view->metaObject()->className(), c.form);
        EXPECT_EQ(form.centralStack()->currentWidget(), view);
    }
    // A second view without a return replaces the first, which goes.
    QPointer<QWidget> first = form.detailViewObject();
    form.slotExpandDialog(QStringLiteral("TC1"), KorvanGui::DtXvr);
    Settle();
    EXPECT_FALSE(first);

    // The system's view keeps the group's tools.
    form.slotShowCurrentGroup();
    form.slotExpandSystem();
    EXPECT_STREQ(form.detailViewObject()->metaObject()->className(), "SystemDetailForm");
    EXPECT_FALSE(form.groupToolBarObject()->isHidden());
    EXPECT_TRUE(form.groupFrameObject()->isHidden());
}

// Follows two multi-variable plots through one shared box. Going back with slotShowMultiPlot()
// keeps the box, while the back action of a stacked form ends it and takes changes to the group.
TEST_F(DetailViews, MultiVariablePlotsStackInOneViewAndTheirChangesRebuildTheGroup)
{
    ViewForm form;
    Show(form, "MultiXvrPlot: one\nMultiXvrPlot: two\nXvrPlot: TC1\n");
    form.slotExpandDialog(QStringLiteral("one"), KorvanGui::DtMultiXvrPlot);
    QPointer<QWidget> box = form.detailViewObject();
    ASSERT_TRUE(box);
    form.slotShowMultiPlot();
    EXPECT_TRUE(GroupShown(form));
    EXPECT_EQ(form.detailViewObject(), box) << "kept, hidden";
    form.slotExpandDialog(QStringLiteral("two"), KorvanGui::DtMultiXvrPlot);
    EXPECT_EQ(form.detailViewObject(), box);
    // Searches at any depth, as the forms may sit inside the box's inner widgets. Index 1 is the
    // plot opened second, "two".
    const QList<MultiXvrPlotForm*> stacked = box->findChildren<MultiXvrPlotForm*>();
    ASSERT_EQ(stacked.size(), 2);

    // A curve dropped in the view reaches the group when the view
    // returns: the group is rebuilt with it.
    QPointer<XvrPlotForm> before = Forms<XvrPlotForm>(form.groupFrameObject()).value(0);
    ASSERT_TRUE(before);
    ASSERT_TRUE(stacked[1]->dropName(QStringLiteral("TC1")));
    stacked[1]->findChild<QAction*>(QStringLiteral("backaction"))->trigger();
    Settle();
    EXPECT_FALSE(box);
    EXPECT_FALSE(before) << "rebuilt";
    // The rebuild has used up the change mark. If it stayed set, the next return to the group
    // would build the frame once more.
    EXPECT_FALSE(form.isGroupChanged());
    auto* item = dynamic_cast<MultiXvrPlotGroupItem*>(form.currentGroupObject()->findItem(QStringLiteral("two")));
    ASSERT_NE(item, nullptr);
    // "two" was read without any Xvrs=, so the one variable in its layout is the TC1 dropped in
    // the view.
    EXPECT_EQ(item->layout().GetXvrs().size(), 1u);
    EXPECT_TRUE(GroupShown(form));
}

TEST_F(DetailViews, AConfigurationLoadEndsTheDetailView)
{
    ViewForm form;
    Show(form, "XvrPlot: TC1\nMultiXvrPlot: one\n");
    // The two types use different widgets, a single detail form and the box for stacked plots, and
    // both have to end with the menus' rebuild.
    for (KorvanGui::DialogType type : {KorvanGui::DtXvr, KorvanGui::DtMultiXvrPlot}) {
        SCOPED_TRACE(type);
        form.slotExpandDialog(QLatin1String(type == KorvanGui::DtXvr ? "TC1" : "one"), type);
        QPointer<QWidget> view = form.detailViewObject();
        ASSERT_TRUE(view);
        // The view's menu and tool bar sit in the window's bars, which the
        // rebuild clears.
        form.slotInitMenus();
        Settle();
        EXPECT_FALSE(view);
        // Checks the window's own pointer besides the QPointer above: the widget being gone is not
        // enough if the window still hands out its address.
        EXPECT_EQ(form.detailViewObject(), nullptr);
        EXPECT_TRUE(GroupShown(form));
    }
}

// ---------------------------------------------------------------------------
// Remove, move, clear

class GroupChanges : public DetailViews {
protected:
    // Pending events run after the request, so a removal that was queued has taken place when the
    // caller looks at the group.
    static void Remove(MainForm& form, const char* name, KorvanGui::DialogType kind)
    {
        form.requestRemoval(QLatin1String(name), kind);
        QCoreApplication::processEvents();
    }
    static QString Names(const GuiGroup& g)
    {
        QStringList names;
        for (const auto& item : g.itemList())
            names << item->name();
        return names.join(QLatin1Char(' '));
    }
    // Gives the cell as x = column, y = row, counted from 0, while items and Row=/Col= count from
    // 1. The item at row 1, column 2 thus shows up as QPoint(1, 0). The frame must carry a grid
    // layout.
    static QPoint CellOf(QFrame* frame, QWidget* w)
    {
        auto* grid = static_cast<QGridLayout*>(frame->layout());
        int r = -1, c = -1, rs, cs;
        grid->getItemPosition(grid->indexOf(w), &r, &c, &rs, &cs);
        return {c, r};
    }
    // Keeps the order of the frame's children, which the comparisons rely on: a free cell added
    // later comes last in the list.
    static QList<QPoint> FreeCells(QFrame* frame)
    {
        QList<QPoint> cells;
        for (FreeCell* f : Forms<FreeCell>(frame))
            cells << QPoint(f->col(), f->row());
        return cells;
    }
};

TEST_F(GroupChanges, RemovingFromAnAutomaticGroupReflowsIt)
{
    ViewForm form;
    Show(form, "XvrPlot: TC1\nXvrPlot: FC1\nXvrPlot: FI2\nXvrPlot: TI3\n");
    GuiGroup& g = *form.currentGroupObject();
    // Name and kind must both match. With the wrong kind all four items stay, and the next line
    // with the right kind takes FC1 out.
    Remove(form, "FC1", KorvanGui::DtCalcPvr); // kind differs
    EXPECT_EQ(g.itemList().size(), 4u);
    Remove(form, "FC1", KorvanGui::DtXvr);
    EXPECT_EQ(Names(g), QStringLiteral("TC1 FI2 TI3"));
    QFrame* frame = form.groupFrameObject();
    // Four automatic items stand two by two, with TI3 in the second column; three need a single
    // column, so TI3 moves to the third row of the first.
    ASSERT_EQ(Forms<XvrPlotForm>(frame).size(), 3);
    // One column of three.
    EXPECT_EQ(CellOf(frame, FormOf<XvrPlotForm>(frame, "TI3")), QPoint(0, 2));
    EXPECT_EQ(form.pendingRemoveItemName(), QString());
    EXPECT_EQ(form.pendingRemoveItemKind(), -1);
}

TEST_F(GroupChanges, AFixedGridKeepsAFreeCellAndAMoveLeavesOne)
{
    ViewForm form;
    Show(form, "XvrPlot: TC1  Row= 1  Col= 1\nXvrPlot: FC1  Row= 2  Col= 1\nXvrPlot: FI2  Row= 1  Col= 2\n");
    form.slotGridDisplayGroup(); // 2 x 2
    QFrame* frame = form.groupFrameObject();
    GuiGroup& g = *form.currentGroupObject();
    // Kept to see that removing FI2 leaves the other forms untouched: in a fixed grid nothing else
    // has to change its place.
    QPointer<XvrPlotForm> tc1 = FormOf<XvrPlotForm>(frame, "TC1");
    const QList<QPoint> cells = FreeCells(frame);

    Remove(form, "FI2", KorvanGui::DtXvr);
    EXPECT_EQ(Names(g), QStringLiteral("TC1 FC1"));
    EXPECT_TRUE(tc1) << "no rebuild";
    EXPECT_EQ(FreeCells(frame), cells + QList<QPoint>({QPoint(1, 0)})) << "a new free cell over FI2's place";

    // TC1 dragged onto the free cell at row 2, column 2.
    form.setMoveItem(QStringLiteral("TC1"), 1, 1);
    // The move names its target counted from 0, and the item stores it counted from 1: cell 1, 1
    // becomes row 2, column 2.
    form.slotMoveDialogItem();
    EXPECT_EQ(g.findItem(QStringLiteral("TC1"))->row(), 2);
    EXPECT_EQ(g.findItem(QStringLiteral("TC1"))->col(), 2);
    EXPECT_TRUE(FreeCells(frame).contains(QPoint(0, 0))) << "its old place";
    XvrPlotForm* moved = nullptr;
    // The old form of TC1 may still be a child of the frame while its deletion is pending.
    // Comparing with tc1 skips it and finds the new one.
    for (XvrPlotForm* f : Forms<XvrPlotForm>(frame))
        if (f != tc1 && qstrcmp(f->variable()->RawName(), "TC1") == 0)
            moved = f;
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(CellOf(frame, moved), QPoint(1, 1));
    EXPECT_EQ(form.pendingMoveItemName(), QString());

    // A later rebuild places it by its stored cell.
    form.setGroupChanged();
    form.slotShowCurrentGroup();
    EXPECT_EQ(CellOf(frame, FormOf<XvrPlotForm>(frame, "TC1")), QPoint(1, 1));

    // Clearing returns to the automatic layout.
    form.slotClearDisplayGroup();
    EXPECT_TRUE(g.itemList().empty());
    // -1 stands for no fixed size. The free cells belong to the fixed grid, so no child widget is
    // left in the frame either.
    EXPECT_EQ(g.rows(), -1);
    EXPECT_EQ(g.cols(), -1);
    EXPECT_TRUE(Forms<QWidget>(frame).isEmpty());
}

TEST_F(GroupChanges, AnAutomaticallyPlacedItemOfAFixedGridLeavesItsComputedCell)
{
    ViewForm form;
    Show(form, "XvrPlot: TC1\nXvrPlot: FC1\nXvrPlot: FI2\n");
    GuiGroup& g = *form.currentGroupObject();
    // Sets the size directly instead of going through slotGridDisplayGroup(), which would write
    // the computed cells into the items. The loop below makes sure that they still say -1.
    g.setRowsCols(2, 2); // a grid read with automatic items
    for (const auto& item : g.itemList())
        item->setRow(-1), item->setCol(-1);
    form.setGroupChanged();
    form.slotShowCurrentGroup();
    ASSERT_NE(qobject_cast<QGridLayout*>(form.groupFrameObject()->layout()), nullptr);
    const QList<QPoint> cells = FreeCells(form.groupFrameObject());
    Remove(form, "FI2", KorvanGui::DtXvr); // third down the columns: (1, 2)
    // Filling goes down the columns: TC1 at row 1, FC1 at row 2, and FI2 at the top of column 2.
    // As the item itself holds -1, the place for the free cell has to come from the layout.
    EXPECT_EQ(FreeCells(form.groupFrameObject()), cells + QList<QPoint>({QPoint(1, 0)}));
}

TEST_F(GroupChanges, ALockedGroupRefusesRemoveMoveClearAndSettings)
{
    ViewForm form;
    Show(form, "XvrPlot: TC1\nXvrPlot: FC1\nDisplayGroup: g  GroupNo= 1  Locked= ON\nXvrPlot: TC1\n");
    GuiGroup& g = *form.currentGroupObject();
    ASSERT_TRUE(g.isLocked());
    // Clears the message after reading it. Removing and clearing give the same text, so a leftover
    // could otherwise pass for the answer to the next call.
    const auto message = [&] {
        const QString m = form.statusBar()->currentMessage();
        form.statusBar()->clearMessage();
        return m;
    };
    Remove(form, "TC1", KorvanGui::DtXvr);
    EXPECT_EQ(message(), QStringLiteral("Plot group is locked, cannot remove item"));
    form.setMoveItem(QStringLiteral("TC1"), 1, 1);
    form.slotMoveDialogItem();
    EXPECT_EQ(message(), QStringLiteral("Plot group is locked, cannot move item"));
    form.slotClearDisplayGroup();
    EXPECT_EQ(message(), QStringLiteral("Plot group is locked, cannot remove item"));
    form.slotDisplayGroupSettings(); // no dialog opens
    EXPECT_EQ(message(), QStringLiteral("Plot group is locked, cannot change settings"));
    // The second object with GroupNo= 1 replaced the first one, so the group started with TC1
    // alone and still has it after all four refusals.
    EXPECT_EQ(Names(g), QStringLiteral("TC1"));
    EXPECT_EQ(g.findItem(QStringLiteral("TC1"))->row(), -1);
}

// ---------------------------------------------------------------------------
// Settings

TEST_F(GroupChanges, SettingsDialogLoadsAndStoresTheGroup)
{
    GuiGroup g(QStringLiteral("g"));
    g.setXGrid(true);
    g.setSpanscale(true);
    g.setPenWidth(5);
    g.setHistLength(-1);
    GroupSettingsDialog dialog(&g);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Group settings"));
    EXPECT_TRUE(dialog.xgridCB->isChecked());
    EXPECT_FALSE(dialog.ygridCB->isChecked());
    EXPECT_TRUE(dialog.yaxisCB->isChecked());
    EXPECT_TRUE(dialog.spanscaleCB->isChecked());
    EXPECT_FALSE(dialog.minmaxCB->isChecked());
    // A history length of -1, meaning none set, is shown as 0, so accepting the dialog stores 0
    // even when nobody touched the field.
    EXPECT_EQ(dialog.histSizeSB->value(), 0);
    EXPECT_EQ(dialog.measCurveSB->value(), 5) << "the group's pen";
    dialog.show();
    EXPECT_EQ(FormKit::unfitTextsOnEveryPage(&dialog), QStringList());
    // The scaling choices exclude one another. This one has no flag of its own in the group: it
    // shows as autoscale and spanscale both being off.
    dialog.minmaxCB->click();
    dialog.xaxisCB->click();
    dialog.histSizeSB->setValue(150);
    dialog.okButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(g.autoscale());
    EXPECT_FALSE(g.spanscale()) << "PlotMin/PlotMax: neither";
    EXPECT_TRUE(g.xAxis());
    EXPECT_EQ(g.histLength(), 150);
}

TEST_F(GroupChanges, SettingsRebuildForANewLengthAndSetThePenWithout)
{
    ViewForm form;
    Show(form, "XvrPlot: TC1\nXvrPlot: TI3\n");
    GuiGroup& g = *form.currentGroupObject();
    ASSERT_EQ(g.histLength(), -1);
    QFrame* frame = form.groupFrameObject();
    QPointer<XvrPlotForm> first = Forms<XvrPlotForm>(frame).value(0);
    int maximum = -1;
    // The handler has to be in place before the slot runs, because the slot does not return until
    // the modal dialog is closed. Here the dialog is accepted unchanged.
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<GroupSettingsDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        maximum = dialog->histSizeSB->maximum();
        dialog->okButton->click();
    });
    form.slotDisplayGroupSettings();
    Settle();
    EXPECT_EQ(maximum, 20) << "Nhist=";
    EXPECT_EQ(g.histLength(), 0);
    EXPECT_FALSE(first) << "-1 to 0 rebuilds";

    // The rebuild deleted the old form, so the pointer is taken again from the same frame before
    // the second round.
    first = Forms<XvrPlotForm>(frame).value(0);
    int reopened = 0;
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<GroupSettingsDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->measCurveSB->setValue(4);
        dialog->autoscaleCB->click();
        dialog->okButton->click();
    });
    form.slotDisplayGroupSettings();
    QCoreApplication::processEvents();
    ASSERT_TRUE(first) << "the same length: no rebuild";
    // The pen width reaches the existing curves directly, without new forms.
    for (MeasPlotForm* f : Forms<MeasPlotForm>(frame))
        EXPECT_EQ(f->measCurve()->getPenWidth(), 4);
    bool a, s, xa, ya, xg, yg;
    form.getDisplaySettings(a, s, xa, ya, xg, yg);
    EXPECT_TRUE(a);
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<GroupSettingsDialog*>(w);
        reopened = dialog ? dialog->measCurveSB->value() : -1;
        // Closes whatever dialog came up, even if it is not the expected one; left open, it would
        // keep the slot from returning.
        static_cast<QDialog*>(w)->reject();
    });
    form.slotDisplayGroupSettings();
    EXPECT_EQ(reopened, 4);
}

} // namespace
