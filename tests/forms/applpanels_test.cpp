// The application panel, the priority table and the calculation-model
// table bases: the group-status table, the change button, bold rules, list
// columns, and Return and context menu reaching the derived list slots.
#include "applplotformbase.h"
#include "applprioritytableformbase.h"
#include "calcmodeltableformbase.h"
#include "formtestkit.h"
#include "formwidgets.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// ------------------------------------------------------ application panel

TEST(ApplPlotFormBase, GroupTableShowsTwoRowsOfEightAndTakesNoInput)
{
    applPlotFormBase form(nullptr, nullptr, Qt::WindowFlags());
    FormKit::Table* table = form.groupTable;
    ASSERT_EQ(table->rowCount(), 2);
    ASSERT_EQ(table->columnCount(), 8);
    EXPECT_EQ(table->rowLabel(0), QStringLiteral("Desired"));
    EXPECT_EQ(table->rowLabel(1), QStringLiteral("Final"));
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(table->model()->headerData(c, Qt::Horizontal).toString(), QString::number(c + 1));
    EXPECT_FALSE(table->isEnabled());
    EXPECT_TRUE(table->isReadOnly());
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(table->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(table->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(table->parentWidget(), form.groupTableFrame);

    // Tabbing through the shown panel never lands on the table or on the
    // change button (which takes focus by click only).
    ShowActive(&form);
    // Tabbing starts from the form itself. Each key then goes to whichever widget holds the focus
    // at that moment, so the six presses walk along the focus chain instead of repeating the first
    // step.
    form.setFocus();
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), table);
        EXPECT_NE(QApplication::focusWidget(), form.changeButton);
    }
    EXPECT_FALSE(table->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(table->verticalScrollBar()->isVisible());
    EXPECT_LE(table->width(), table->maximumWidth());
    EXPECT_LE(table->height(), table->maximumHeight());
}

// The table cannot scroll: both rows and all eight groups lie in sight,
// each at least a line of text high and as wide as its number needs,
// within the designed 300 x 64 where the font allows (the X server's
// font) and beyond it where the font is larger.
TEST(ApplPlotFormBase, GroupTableShowsBothRowsAndAllEightGroups)
{
    for (const Look& look : Looks()) {
        SCOPED_TRACE(look.name);
        // The look has to be in force before the form is built, so that construction already sees
        // its font. Locals are destroyed in reverse order, so the form is gone before the look's
        // scope ends.
        ScopedLook scoped(look);
        applPlotFormBase form(nullptr, nullptr, Qt::WindowFlags());
        FormKit::Table* table = form.groupTable;
        // The exact 300 x 64 limit is expected only under this look. The others may need a larger
        // table and are held to the visibility checks below.
        if (std::string(look.name) == XvfbLook().name) {
            EXPECT_EQ(table->maximumSize(), QSize(300, 64));
        }
        form.show();
        // Row and column positions are read only once the window is exposed, when the layout has
        // given the table its real size.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        const QFontMetrics fm = table->fontMetrics();
        for (int r = 0; r < 2; ++r) {
            EXPECT_GE(table->rowHeight(r), fm.height()) << r;
            // Positions count from the viewport's top edge, so position plus height is the row's
            // lower edge. Beyond the viewport height the row would be cut off, with no scroll bar
            // to reach it.
            EXPECT_LE(table->rowViewportPosition(r) + table->rowHeight(r), table->viewport()->height()) << r;
        }
        for (int c = 0; c < 8; ++c) {
            EXPECT_GE(table->columnViewportPosition(c), 0) << c;
            EXPECT_LE(table->columnViewportPosition(c) + table->columnWidth(c), table->viewport()->width()) << c;
            // Strictly wider than the text: a column exactly as wide as its number would leave no
            // room around it.
            EXPECT_GT(table->columnWidth(c), fm.horizontalAdvance(QString::number(c + 1))) << c;
        }
    }
}

TEST(ApplPlotFormBase, PanelStaysAtMostFourHundredPixelsTall)
{
    applPlotFormBase form(nullptr, nullptr, Qt::WindowFlags());
    EXPECT_EQ(form.maximumHeight(), 400);
    EXPECT_EQ(form.focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(form.size(), QSize(560, 206));
    // Only the height is limited: asking for 900 x 1200 keeps the width of 900 and cuts the height
    // to 400.
    form.resize(900, 1200);
    EXPECT_EQ(form.size(), QSize(900, 400));
}

TEST(ApplPlotFormBase, ChangeButtonIsSmallTakesFocusByClickAndReachesItsSlot)
{
    applPlotFormBase form(nullptr, nullptr, Qt::WindowFlags());
    QPushButton* button = form.changeButton;
    EXPECT_EQ(button->maximumSize(), QSize(18, 18));
    EXPECT_EQ(button->focusPolicy(), Qt::ClickFocus);
    EXPECT_TRUE(button->autoDefault());
    ShowActive(&form);
    // The maximum size above is only a setting; after showing, the size the layout really gave the
    // button is checked too.
    EXPECT_LE(button->width(), 18);
    EXPECT_LE(button->height(), 18);

    // Capturing starts after the form is shown, so the exact comparison below covers just the
    // messages caused by the click. The base class's own slot answers with a single "Not
    // implemented yet" line, which proves the button is connected to it.
    MessageCapture capture;
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(capture.all(),
              QStringList{QStringLiteral("applPlotFormBase::slotChangeClicked(): Not implemented yet")});
    EXPECT_TRUE(button->hasFocus());
}

TEST(ApplPlotFormBase, CarriesTheDesignedTextsInABoldName)
{
    applPlotFormBase form(nullptr, nullptr, Qt::WindowFlags());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Appl group plot"));
    EXPECT_EQ(form.nameLabel->text(), QStringLiteral("Application:"));
    EXPECT_EQ(form.changeButton->text(), QStringLiteral("c"));
    EXPECT_EQ(form.stateLabel->text(), QStringLiteral("Act/ACT"));
    EXPECT_EQ(form.stateLabel->maximumSize(), QSize(80, 20));
    EXPECT_EQ(form.groupTableFrame->title(), QStringLiteral("Group status"));
    EXPECT_EQ(form.nameLabel->font().weight(), int(QFont::Bold));
    EXPECT_EQ(form.stateLabel->font().weight(), int(QFont::Normal));
    EXPECT_EQ(form.plotFrame->frameShadow(), QFrame::Sunken);
}

// ------------------------------------------------------------- list tables

TEST(ApplPriorityTableFormBase, WholeListIsBoldWithSixFixedColumns)
{
    applPriorityTableFormBase form(nullptr, nullptr, Qt::WindowFlags());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Application priority table"));
    EXPECT_EQ(form.nameLabel->text(), QStringLiteral("application name"));
    EXPECT_EQ(form.focusPolicy(), Qt::StrongFocus);
    FormKit::ListView* list = form.xvrLV;
    const QStringList columns{"Item name", "Priority #", "Status", "Meas", "Priority value", "Group info"};
    // Stops the test when the counts differ, so the loop never asks for a column that one side
    // lacks.
    ASSERT_EQ(list->columnCount(), columns.size());
    for (int c = 0; c < columns.size(); ++c) {
        EXPECT_EQ(list->columnText(c), columns[c]);
        EXPECT_FALSE(list->isColumnClickable(c));
        EXPECT_FALSE(list->isColumnResizable(c));
    }
    EXPECT_TRUE(list->allColumnsShowFocus());
    EXPECT_EQ(form.nameLabel->font().weight(), int(QFont::Bold));
    EXPECT_EQ(list->font().weight(), int(QFont::Bold));
    EXPECT_EQ(form.topFrame->layout()->contentsMargins(), QMargins(5, 5, 5, 5));
}

TEST(CalcModelTableFormBase, OnlyTheBoxTitleIsBoldAndTheListHasFiveColumns)
{
    calcModelTableFormBase form(nullptr, nullptr, Qt::WindowFlags());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("CalcModl table"));
    EXPECT_EQ(form.groupBox->title(), QStringLiteral("Name of calcmodel"));
    FormKit::ListView* list = form.calcpvrLV;
    const QStringList columns{"Name", "Desc", "Value", "Status", "Alg"};
    ASSERT_EQ(list->columnCount(), columns.size());
    for (int c = 0; c < columns.size(); ++c) {
        EXPECT_EQ(list->columnText(c), columns[c]);
        EXPECT_FALSE(list->isColumnClickable(c));
        EXPECT_FALSE(list->isColumnResizable(c));
    }
    EXPECT_TRUE(list->allColumnsShowFocus());
    EXPECT_EQ(form.groupBox->font().weight(), int(QFont::Bold));
    // The box is bold but the list inside it is not, so the list must not simply inherit its
    // parent's font. The priority table differs: there the list is bold as well.
    EXPECT_EQ(list->font().weight(), int(QFont::Normal));
    EXPECT_EQ(list->parentWidget(), form.groupBox);
    EXPECT_EQ(form.layout()->contentsMargins(), QMargins(5, 5, 5, 5));
}

// What reaches the list slots of a derived table.
struct ListCall {
    // Null when the menu was asked for where there is no row; column is then -1.
    QTreeWidgetItem* item;
    // In global screen coordinates, not relative to the list or its viewport.
    QPoint pos;
    int column;
};

// Stands in for a real derived form. The list's signals are connected in the form base, and the
// calls arrive here because the slots are virtual, so no further connection is made and the
// template needs no Q_OBJECT, which moc does not support in templates.
template <class Base>
class RecordingTable : public Base {
public:
    RecordingTable() : Base(nullptr, nullptr, Qt::WindowFlags()) {}
    QList<QTreeWidgetItem*> returned;
    QList<ListCall> menus;

protected:
    void slotReturnPressed(QTreeWidgetItem* item) override { returned << item; }
    void slotcontextMenu(QTreeWidgetItem* item, const QPoint& pos, int column) override
    {
        menus << ListCall{item, pos, column};
    }
};

struct ListFormCase {
    // Becomes the last part of the test's name, so it must be unique and consist of letters,
    // digits and underscores.
    const char* name;
    // Builds the recording table and hands out its list and the calls.
    std::function<QWidget*(FormKit::ListView**, QList<QTreeWidgetItem*>**, QList<ListCall>**)> make;
};

// List is a pointer to the member holding the form's list view, which differs between the forms
// (xvrLV, calcpvrLV). As Base and List are template arguments, the lambda captures nothing, and
// forms of different types fit into the same ListFormCase.
template <class Base, auto List>
ListFormCase MakeCase(const char* name)
{
    return {name, [](FormKit::ListView** list, QList<QTreeWidgetItem*>** returned,
                     QList<ListCall>** menus) -> QWidget* {
                // The caller takes ownership of the form. The three pointers handed out refer to
                // the form's own list and records, so they are valid only as long as it lives.
                auto* form = new RecordingTable<Base>;
                *list = form->*List;
                *returned = &form->returned;
                *menus = &form->menus;
                return form;
            }};
}

class ListFormSlots : public ::testing::TestWithParam<ListFormCase> {};

// Runs once for each form base. It drives the list with real key and context menu events, then
// compares what the recording overrides received.
TEST_P(ListFormSlots, ReturnAndContextMenuReachTheDerivedSlots)
{
    FormKit::ListView* list = nullptr;
    QList<QTreeWidgetItem*>* returned = nullptr;
    QList<ListCall>* menus = nullptr;
    std::unique_ptr<QWidget> form(GetParam().make(&list, &returned, &menus));
    for (const char* name : {"FI101", "TI202", "PI303"})
        new QTreeWidgetItem(list, QStringList{QString::fromLatin1(name), QStringLiteral("1"),
                                              QStringLiteral("OK")});
    ShowActive(form.get());
    list->setFocus();

    // Return and Enter are separate key codes, the latter on the keypad, and both must report the
    // current item. Choosing a different row for each shows that the slot gets the row current at
    // that moment: TI202 first, then PI303.
    list->setCurrentItem(list->topLevelItem(1));
    QTest::keyClick(list, Qt::Key_Return);
    list->setCurrentItem(list->topLevelItem(2));
    QTest::keyClick(list, Qt::Key_Enter);
    EXPECT_EQ(*returned, (QList<QTreeWidgetItem*>{list->topLevelItem(1), list->topLevelItem(2)}));

    // The menu by mouse over the third column of the first row, and below
    // the rows, where there is no item.
    QWidget* vp = list->viewport();
    // Three pixels inside the left edge of column 2, at half the height of the first row, in
    // viewport coordinates.
    const QPoint onStatus(list->columnViewportPosition(2) + 3,
                          list->visualItemRect(list->topLevelItem(0)).center().y());
    QContextMenuEvent overItem(QContextMenuEvent::Mouse, onStatus, vp->mapToGlobal(onStatus));
    // Sent to the viewport, where a scroll area receives its mouse and menu events. sendEvent
    // delivers before it returns, so the event can live on the stack.
    QCoreApplication::sendEvent(vp, &overItem);
    // Three pixels above the viewport's lower edge, which is empty with just three rows in the
    // list.
    const QPoint below(5, vp->height() - 3);
    QContextMenuEvent overNothing(QContextMenuEvent::Mouse, below, vp->mapToGlobal(below));
    QCoreApplication::sendEvent(vp, &overNothing);

    // Must hold before the entries are read, since at() with an index out of range is an error.
    ASSERT_EQ(menus->size(), 2);
    EXPECT_EQ(menus->at(0).item, list->topLevelItem(0));
    EXPECT_EQ(menus->at(0).pos, vp->mapToGlobal(onStatus));
    EXPECT_EQ(menus->at(0).column, 2);
    EXPECT_EQ(menus->at(1).item, nullptr);
    EXPECT_EQ(menus->at(1).pos, vp->mapToGlobal(below));
    // The point's x of 5 lies over the first column, yet -1 is expected: without an item no column
    // is reported either.
    EXPECT_EQ(menus->at(1).column, -1);
}

// The last argument names each run after its form instead of a bare index, so a failure shows at
// once which base is affected.
INSTANTIATE_TEST_SUITE_P(
    Forms, ListFormSlots,
    ::testing::Values(MakeCase<applPriorityTableFormBase, &applPriorityTableFormBase::xvrLV>(
                          "applPriorityTableFormBase"),
                      MakeCase<calcModelTableFormBase, &calcModelTableFormBase::calcpvrLV>(
                          "calcModelTableFormBase")),
    [](const ::testing::TestParamInfo<ListFormCase>& info) { return std::string(info.param.name); });

}  // namespace
