// Editing the display groups from the main window: the "&DisplayGroup"
// menu and the caption of a group, adding objects from the object menus
// (one object, all of a kind, a new multi-variable plot, "PlotGrp=" bits,
// dropped names), removing, moving and clearing items, and the group
// settings.
#include "freecell.h"
#include "groupitems.h"
#include "groupsettingsdialog.h"
#include "layoutplot.h"
#include "multixvrplotform.h"
#include "tciplink.h"
#include "windowfixture.h"
#include "xvrkindplots.h"
#include "plotcurves.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

namespace {

// A window whose "Grid..." answers are the test's; it reaches the
// engine's "PlotGrp=" hook.
class EditForm : public MainForm {
public:
    // Returning true stands for an accepted question, so slotGridDisplayGroup() runs here without
    // a dialog. The false in *clear goes with items that stay: the gridded group below still holds
    // its two.
    bool askGrid(GuiGroup&, int* rows, int* cols, bool* clear) override
    {
        *rows = gridRows;
        *cols = gridCols;
        *clear = false;
        return true;
    }
    // Goes straight to addXvrToGroup() with a group index counted from 0, past the menu entries
    // and whatever group is shown: 2 means the third group.
    void plotGroupBit(const char* name, int group)
    {
        addXvrToGroup(Systems[0].root->FindXvr(name), KorvanGui::DtXvr, group);
    }
    void allOfKind(const QString& appl, int kind) { addAllXvrsOfKind(appl, kind); }
    // Four cells for a group of two items leave two free, which the gridding test needs for its
    // two additions.
    int gridRows = 2, gridCols = 2;
};

// A link that only stands for the master link's presence.
class SilentLink : public TcipLink {
public:
    // Nothing is sent and the buffers stay untouched; the tests only need a non-null link pointer
    // in the system.
    int Send(const char*, char*, int) override { return 1; }
};

// Writes the items as "kind:name" in list order, so one string comparison covers kind, order and
// duplicates. FC1 followed by TI3 gives "4:FC1 4:TI3", 4 being DtXvr.
QString ItemNames(const GuiGroup& group)
{
    QStringList names;
    for (const auto& item : group.itemList())
        names << QStringLiteral("%1:%2").arg(item->kind()).arg(item->name());
    return names.join(QLatin1Char(' '));
}

// Looks at the frame's direct children only, so widgets nested inside a plot are not counted. An
// instance of a class derived from T counts as well, which is why Forms<QWidget> can show that a
// frame is empty.
template <class T>
QList<T*> Forms(QFrame* frame)
{
    return frame->findChildren<T*>(QString(), Qt::FindDirectChildrenOnly);
}

class GroupEditing : public TablePlant {
protected:
    // Groups "Plant" (the variables FC1 and TI3), "Locked" and "Empty",
    // the first shown.
    void Show(EditForm& form, const std::string& extra = "")
    {
        // The digits of "GrpLock=" count from the right: 10 leaves the first group open and locks
        // the second, the one named "Locked". The two plots go to group 1, so "Empty" has no items
        // until a test adds some.
        LoadPlant(form, "DisplayGroup: g  GroupNo= 1\nXvrPlot: FC1\nXvrPlot: TI3\n"
                        "System: plant  Grps= 3 \"Plant\" \"Locked\" \"Empty\"  GrpLock= 10\n" +
                            extra);
        ASSERT_EQ(form.groupList().size(), 3u);
        ASSERT_NE(form.currentGroupObject(), nullptr);
    }
    // The id of the menu entry of that kind and object name.
    static int EntryId(const MainForm& form, int kind, const QString& name)
    {
        // An entry matches on its kind and its first name. For an entry without names value(0)
        // gives an empty string instead of failing. When nothing matches, the test is marked as
        // failed and goes on with id 0.
        for (const auto& e : form.menuEntryList())
            if (e.kind == kind && e.names.value(0) == name)
                return e.id;
        ADD_FAILURE() << "no entry " << kind << " " << name.toStdString();
        return 0;
    }
    static QString Message(MainForm& form) { return form.statusBar()->currentMessage(); }
    // slotDisplayGroupActivated() takes the group's menu id, not its place in the list, so tests
    // translate the index here.
    static int GroupId(MainForm& form, int index) { return form.groupList()[size_t(index)]->menuId(); }
};

TEST_F(GroupEditing, TheGroupMenuHasItsSubmenuAndTheCaptionFollowsTheGroup)
{
    EditForm form;
    Show(form);
    QMenu* sub = form.groupSubMenuObject();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(Texts(sub), QStringList({"Clear group", "Settings...", "Grid..."}));
    QStringList names, tips;
    for (QAction* a : sub->actions())
        names << a->objectName(), tips << a->toolTip();
    EXPECT_EQ(names, QStringList({"clearaction", "settings", "grid"}));
    EXPECT_EQ(tips, QStringList({"Clear display group", "Group settings...", "Create grid..."}));
    EXPECT_EQ(Texts(form.groupMenuObject()).mid(0, 5), QStringList({"Group", "-", "Plant", "Locked", "Empty"}));

    EXPECT_EQ(form.windowTitle(), QStringLiteral("plant - Plant"));
    // Reads the check marks anew at each call. It returns a list, so a second mark left on by
    // mistake would show up in the comparison.
    const auto checked = [&] {
        QStringList on;
        for (QAction* a : form.groupMenuObject()->actions())
            if (a->isChecked())
                on << a->text();
        return on;
    };
    EXPECT_EQ(checked(), QStringList({"Plant"}));

    // A locked group, then the master link and view-only.
    form.slotDisplayGroupActivated(GroupId(form, 1));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("plant - Locked [Locked]"));
    EXPECT_EQ(checked(), QStringList({"Locked"}));
    SilentLink link;
    // The caption is composed while a group is activated, so the link and the view-only flag must
    // be set before the next activation to appear in it. The pointer goes back to null at once,
    // since the link is a local object of this test.
    Systems[0].root->masterLink = &link;
    form.setViewOnly(true);
    form.slotDisplayGroupActivated(GroupId(form, 2));
    Systems[0].root->masterLink = nullptr;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("plant [MASTER]  - Empty   ----- VIEW ONLY ------"));
    EXPECT_TRUE(Forms<QWidget>(form.groupFrameObject()).isEmpty()) << "a group nobody filled is empty";

    // An id without a group: the mark and the current id move, the rest
    // stays.
    form.slotDisplayGroupActivated(-9999);
    EXPECT_EQ(form.currentGroupId(), -9999);
    EXPECT_TRUE(checked().isEmpty());
    // The link pointer is null by now, yet "[MASTER]" still stands in the caption: without a group
    // to show, the caption is not composed again.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("plant [MASTER]  - Empty   ----- VIEW ONLY ------"));
}

TEST_F(GroupEditing, ChoosingTheShownGroupAgainRebuildsOnlyWhenChanged)
{
    EditForm form;
    Show(form);
    QFrame* frame = form.groupFrameObject();
    // A QPointer turns null when its widget is deleted, which tells reused forms from rebuilt ones
    // even if a new form got the same address. value(0) gives null for an empty list, and the next
    // line catches that.
    QPointer<QWidget> first = Forms<XvrPlotForm>(frame).value(0);
    ASSERT_TRUE(first);
    // The probe action is the second witness: its check survives when the forms are kept and is
    // gone after a rebuild.
    form.findChild<QAction*>(QStringLiteral("probeaction"))->setChecked(true);
    form.slotDisplayGroupActivated(form.currentGroupId());
    EXPECT_TRUE(first) << "nothing changed: the same forms";
    EXPECT_TRUE(form.findChild<QAction*>(QStringLiteral("probeaction"))->isChecked());
    form.setGroupChanged();
    form.slotDisplayGroupActivated(form.currentGroupId());
    // Forms released with deleteLater() live until their deferred delete event is handled. Sending
    // those events here makes the QPointer check below meaningful without running the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the old forms go
    EXPECT_FALSE(first) << "changed: rebuilt";
    EXPECT_FALSE(form.isGroupChanged());
    EXPECT_FALSE(form.findChild<QAction*>(QStringLiteral("probeaction"))->isChecked());
    EXPECT_EQ(Forms<XvrPlotForm>(frame).size(), 2);
}

TEST_F(GroupEditing, AMenuAddRebuildsTheGroupOnceAndIsRefusedWhereItMayNot)
{
    EditForm form;
    Show(form);
    GuiGroup& g = *form.currentGroupObject();
    // The id is looked up once and used again after the switch to the locked group, because
    // showing another group leaves the object menu entries as they are.
    const int fi2 = EntryId(form, KorvanGui::DtXvr, QStringLiteral("FI2"));
    form.slotMenuActivated(fi2);
    EXPECT_EQ(ItemNames(g), QStringLiteral("4:FC1 4:TI3 4:FI2"));
    EXPECT_EQ(Forms<XvrPlotForm>(form.groupFrameObject()).size(), 3);
    // The same variable a second time is refused by name: the message appears and the list stays
    // at three items.
    form.slotMenuActivated(fi2);
    EXPECT_EQ(Message(form), QStringLiteral("Item already in group..."));
    EXPECT_EQ(g.itemList().size(), 3u);

    // Other kinds from their menus.
    form.slotMenuActivated(EntryId(form, KorvanGui::DtAppl, QStringLiteral("unit")));
    form.slotMenuActivated(EntryId(form, KorvanGui::DtSystem, QStringLiteral("plant")));
    // The prefixes are the kinds: 2 for the application and 1 for the system. New items go to the
    // end of the list, whatever their kind.
    EXPECT_EQ(ItemNames(g), QStringLiteral("4:FC1 4:TI3 4:FI2 2:unit 1:plant"));

    // The locked group takes nothing, whatever the path.
    form.slotDisplayGroupActivated(GroupId(form, 1));
    GuiGroup& locked = *form.currentGroupObject();
    form.slotMenuActivated(fi2);
    EXPECT_EQ(Message(form), QStringLiteral("Plotgroup is locked, cannot add items"));
    // The three paths give the same text, so the bar is cleared between them. Otherwise a path
    // that said nothing would pass on the message of the one before.
    form.statusBar()->clearMessage();
    form.slotAddXvrsToGroup({QStringLiteral("FI2")});
    EXPECT_EQ(Message(form), QStringLiteral("Plotgroup is locked, cannot add items"));
    form.statusBar()->clearMessage();
    form.slotAddMultiXvrPlot();
    EXPECT_EQ(Message(form), QStringLiteral("Plotgroup is locked, cannot add items"));
    EXPECT_TRUE(locked.itemList().empty());
}

TEST_F(GroupEditing, AGriddedGroupTakesAnItemOnlyInTheFocusedFreeCell)
{
    EditForm form;
    Show(form);
    // Positions in this comment are row and column counted from 1, and the items fill the first
    // column downwards. That leaves (1,2) and (2,2) free.
    form.slotGridDisplayGroup(); // 2 x 2: FC1 (1,1), TI3 (2,1)
    GuiGroup& g = *form.currentGroupObject();
    QFrame* frame = form.groupFrameObject();
    const int fi2 = EntryId(form, KorvanGui::DtXvr, QStringLiteral("FI2"));
    form.slotMenuActivated(fi2);
    EXPECT_EQ(Message(form), QStringLiteral("Use gridding to add items to this group!"));
    form.slotMenuActivated(EntryId(form, KorvanGui::DtAllCvrs, QStringLiteral("all cvrs")));
    EXPECT_EQ(Message(form), QStringLiteral("Use gridding to add items to this group!"));
    form.slotAddMultiXvrPlot();
    EXPECT_EQ(Message(form), QStringLiteral("Use gridding to add items to this group!"));
    EXPECT_EQ(g.itemList().size(), 2u);

    FreeCell* cell = nullptr;
    // A FreeCell counts rows and columns from 0, a group item from 1. The cell at 1, 1 is
    // therefore the place that the item FI2 reports as row 2, column 2.
    for (FreeCell* c : Forms<FreeCell>(frame))
        if (c->row() == 1 && c->col() == 1)
            cell = c;
    ASSERT_NE(cell, nullptr);
    cell->setFocus();
    // The plots are remembered by pointer: finding the same ones afterwards proves that only the
    // new plot was built.
    QList<XvrPlotForm*> before = Forms<XvrPlotForm>(frame);
    form.slotMenuActivated(fi2);
    EXPECT_EQ(g.findItem(QStringLiteral("FI2"))->row(), 2);
    EXPECT_EQ(g.findItem(QStringLiteral("FI2"))->col(), 2);
    QList<XvrPlotForm*> after = Forms<XvrPlotForm>(frame);
    ASSERT_EQ(after.size(), 3);
    for (XvrPlotForm* f : before)
        EXPECT_TRUE(after.contains(f)) << "placed in the cell, no rebuild";
    auto* grid = static_cast<QGridLayout*>(frame->layout());
    int r = -1, c = -1, rs, cs;
    // The layout counts from 0 like the cells, so (1,1) is expected here where the item says
    // (2,2). QPoint takes the column first, as x.
    grid->getItemPosition(grid->indexOf(after.last()), &r, &c, &rs, &cs);
    EXPECT_EQ(QPoint(c, r), QPoint(1, 1));
    EXPECT_NE(form.focusWidget(), cell) << "the next item does not go into the same cell";

    // A new multi-variable plot in another focused cell: named by the
    // time, its layout object placed there.
    for (FreeCell* c2 : Forms<FreeCell>(frame))
        if (c2->row() == 0 && c2->col() == 1)
            c2->setFocus();
    form.slotAddMultiXvrPlot();
    // A new item is the last of the list. The cast gives null for an item of another class, and
    // the next line stops the test before it is used.
    auto* multi = dynamic_cast<MultiXvrPlotGroupItem*>(g.itemList().back().get());
    ASSERT_NE(multi, nullptr);
    EXPECT_TRUE(QRegExp(QStringLiteral("\\d{6}")).exactMatch(multi->name())) << multi->name().toStdString();
    EXPECT_EQ(multi->row(), 1);
    EXPECT_EQ(multi->col(), 2);
    // The position is held twice, in the group item and in its layout object. Both must say row 1,
    // column 2 for the cell at 0, 1.
    EXPECT_EQ(multi->layout().GetRow(), 1);
    EXPECT_EQ(multi->layout().GetCol(), 2);
}

TEST_F(GroupEditing, BulkAddersTakeTheKindsOfTheApplication)
{
    // The expected names are in the order they are added. DtAllXvrs takes the variables of the Evr
    // and Tvr rows here, but not TC1, FC1 or FI2, and the sample row is a part of the Tvr row.
    const struct {
        int kind;
        const char* entry;
        const char* added;
    } cases[] = {
        {KorvanGui::DtAllCvrs, "all cvrs", "TC1"},
        {KorvanGui::DtAllMvrs, "alle mvrs", "FC1"},
        {KorvanGui::DtAllDvrs, "alle dvrs", "FI2"},
        {KorvanGui::DtAllTvrs, nullptr, "TI3 LAB"},
        {KorvanGui::DtAllEvrs, nullptr, "EST FLAG CALC"},
        {KorvanGui::DtAllSampleTvrs, nullptr, "LAB"},
        {KorvanGui::DtAllXvrs, nullptr, "EST FLAG CALC TI3 LAB"},
    };
    EditForm form;
    Show(form);
    GuiGroup& g = *form.groupList()[2];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        form.slotDisplayGroupActivated(g.menuId());
        // The group is shown first and emptied after that, so the names found belong to this case
        // alone and none is left out as already present.
        g.clear();
        if (c.entry) {
            form.slotMenuActivated(EntryId(form, c.kind, QLatin1String(c.entry)));
        } else {
            // The kinds without an entry of their own in this plant.
            form.setGroupChanged();
            form.allOfKind(QStringLiteral("unit"), c.kind);
        }
        QStringList names;
        for (const auto& item : g.itemList())
            names << item->name();
        EXPECT_EQ(names.join(QLatin1Char(' ')), QLatin1String(c.added));
        EXPECT_EQ(Forms<XvrPlotForm>(form.groupFrameObject()).size(), g.itemList().size()) << "rebuilt";
    }
    // A choice with nothing (more) to add says so.
    form.statusBar()->clearMessage();
    // The last case left EST, FLAG, CALC, TI3 and LAB in the group. The first choice therefore
    // still adds FC1, and only the second one has nothing to add.
    form.slotMenuActivated(EntryId(form, KorvanGui::DtAllMvrs, QStringLiteral("alle mvrs")));
    form.slotMenuActivated(EntryId(form, KorvanGui::DtAllMvrs, QStringLiteral("alle mvrs")));
    EXPECT_EQ(Message(form), QStringLiteral("Nothing to add: no such object, or all in the group already"));
}

TEST_F(GroupEditing, WithoutAGroupShownAChoiceThatAddsSaysSo)
{
    // A configuration without display groups: the object menus are there,
    // no group is.
    EditForm form;
    LoadPlant(form, "");
    // The precondition of the whole test: with a group shown, the choices below would add to it
    // instead of giving the message.
    ASSERT_EQ(form.currentGroupObject(), nullptr);
    form.slotMenuActivated(EntryId(form, KorvanGui::DtAllMvrs, QStringLiteral("alle mvrs")));
    EXPECT_EQ(Message(form), QStringLiteral("No display group shown"));
    form.statusBar()->clearMessage();
    form.slotAddMultiXvrPlot();
    EXPECT_EQ(Message(form), QStringLiteral("No display group shown"));
    form.statusBar()->clearMessage();
    form.slotGridDisplayGroup();
    EXPECT_EQ(Message(form), QStringLiteral("No display group shown"));
}

TEST_F(GroupEditing, PlotGroupBitsAndDroppedNamesAddEachVariableOnce)
{
    EditForm form;
    Show(form);
    form.plotGroupBit("FI2", 2);
    form.plotGroupBit("FI2", 2);
    form.plotGroupBit("FI2", 7); // no such group
    // One entry after three calls: the repeated call adds nothing, and index 7 is beyond the three
    // groups. The group changed here is not the one shown.
    EXPECT_EQ(ItemNames(*form.groupList()[2]), QStringLiteral("4:FI2"));

    // Names from a calculation table: unknown ones are left out, the
    // group is rebuilt with the others.
    form.slotAddXvrsToGroup({QStringLiteral("TC1"), QStringLiteral("nothing"), QStringLiteral("FC1")});
    // FC1 was in the group already, so only TC1 is appended. The order of the dropped names does
    // not move the items that were there.
    EXPECT_EQ(ItemNames(*form.currentGroupObject()), QStringLiteral("4:FC1 4:TI3 4:TC1"));
    EXPECT_EQ(Forms<XvrPlotForm>(form.groupFrameObject()).size(), 3);
}

TEST_F(GroupEditing, VariablesOfTheConfigurationsGroupBitsJoinTheirGroups)
{
    EditForm form;
    // The digits of "PlotGrp=" count from the right, one for each group. T1 with 11 joins both A
    // and B; T2 with 10 joins B only.
    Load(form, "Grps= 2 \"A\" \"B\"\nDmmyAppl: u\nNhist= 5\nTvr: T1\nPlotGrp= 11\nTvr: T2\nPlotGrp= 10\n");
    EXPECT_EQ(ItemNames(*form.groupList()[0]), QStringLiteral("4:T1"));
    EXPECT_EQ(ItemNames(*form.groupList()[1]), QStringLiteral("4:T1 4:T2"));
}

} // namespace
