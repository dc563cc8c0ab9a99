// The adapter widgets: designed Qt 3 signals and header behaviour on Qt 5.
#include "formtestkit.h"
#include "formwidgets.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <gtest/gtest.h>

using FormKit::ButtonGroup;
using FormKit::ListView;
using FormKit::Table;
using FormKit::TabWidget;

// ---------------------------------------------------------------- ButtonGroup

class ButtonGroupTest : public ::testing::TestWithParam<bool> {};

// Runs twice, once with an exclusive group and once without. Ids come from the order in which
// buttons join the group: make() gives 0 and 1, and insert() gives 2 to the check box built by
// hand. The line edit between them takes no number. The clicks then check that both signals carry
// the id of the button.
TEST_P(ButtonGroupTest, NumbersButtonsInCreationOrderAndReportsTheirIds)
{
    const bool exclusive = GetParam();
    ButtonGroup group(nullptr, "debugBG", exclusive);
    auto* box = &group;
    auto* layout = new QVBoxLayout(box);
    auto* first = box->make<QCheckBox>("firstCB");
    auto* field = new QLineEdit(box);  // not a button: no id
    auto* second = box->make<QCheckBox>("secondCB");
    auto* third = new QCheckBox(box);
    first->setText(QStringLiteral("Alg->Plot"));
    second->setText(QStringLiteral("Alg->File"));
    // Having the box as parent is not enough to be numbered here, so the third button joins
    // through insert(), which returns the id it gave. The result 2 also shows that the line edit
    // did not use one up.
    EXPECT_EQ(box->insert(third), 2);
    // The casts give the braced list one element type; check boxes and a line edit side by side
    // would leave it undeducible.
    for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(field),
                       static_cast<QWidget*>(second), static_cast<QWidget*>(third)})
        layout->addWidget(w);
    EXPECT_EQ(box->objectName(), QStringLiteral("debugBG"));
    EXPECT_EQ(second->objectName(), QStringLiteral("secondCB"));
    EXPECT_EQ(box->group()->id(first), 0);
    EXPECT_EQ(box->group()->id(second), 1);
    EXPECT_EQ(box->group()->exclusive(), exclusive);
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));

    // In a spy the first index picks the emission and the second the argument, so
    // clicked.at(1).at(0) is the id sent by the second click.
    QSignalSpy clicked(box, &ButtonGroup::clicked);
    QSignalSpy released(box, &ButtonGroup::released);
    QTest::mouseClick(first, Qt::LeftButton);
    QTest::mouseClick(second, Qt::LeftButton);
    ASSERT_EQ(clicked.count(), 2);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 0);
    EXPECT_EQ(clicked.at(1).at(0).toInt(), 1);
    ASSERT_EQ(released.count(), 2);
    EXPECT_EQ(released.at(1).at(0).toInt(), 1);
    EXPECT_TRUE(second->isChecked());
    // Both boxes were clicked, first and then second. An exclusive group switches the first off
    // again and a free group leaves it on, so the expected state is the opposite of the parameter.
    EXPECT_EQ(first->isChecked(), !exclusive);
}

// The generator replaces the numeric suffix with a word, as in
// Kit/ButtonGroupTest.<test>/Exclusive. Such names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kit, ButtonGroupTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Exclusive" : "NotExclusive");
                         });

// ------------------------------------------------------------------- ListView

namespace {

// A list view in a dialog whose default button counts its clicks.
struct ListDialog {
    // Owns the list and the button through Qt's parent relation, so the two raw pointers below
    // must not be deleted by hand.
    QDialog dialog;
    ListView* list;
    QPushButton* ok;
    // Raised by a lambda that holds this, so the struct has to stay at one address; the QDialog
    // member already rules out copying it.
    int okClicks = 0;

    ListDialog()
    {
        auto* layout = new QVBoxLayout(&dialog);
        list = new ListView(&dialog, "xvrLV");
        list->addColumn(QStringLiteral("Name"));
        list->addColumn(QStringLiteral("Value"));
        ok = new QPushButton(QStringLiteral("OK"), &dialog);
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, [this] { ++okClicks; });
        layout->addWidget(list);
        layout->addWidget(ok);
        dialog.resize(300, 300);
    }
    // Passing the list as parent appends each item as a top-level row and hands it over to the
    // list. Rows 0, 1 and 2 are therefore FI101, TI202 and PI303, which the tests address by
    // index.
    void addRows()
    {
        for (const char* name : {"FI101", "TI202", "PI303"})
            new QTreeWidgetItem(list, QStringList{QString::fromLatin1(name), QStringLiteral("1.0")});
    }
};

}  // namespace

// A list has no action of its own for Return: it reports the key with the
// current item, and the key goes on to the dialog's default button.
TEST(ListViewAdapter, ReturnReportsTheCurrentItemAndReachesTheDialog)
{
    ListDialog d;
    d.addRows();
    ShowActive(&d.dialog);
    d.list->setFocus();
    d.list->setCurrentItem(d.list->topLevelItem(1));
    QSignalSpy returned(d.list, &ListView::returnPressed);
    // Return and Enter on the keypad are different key codes, so both are sent. Each must give one
    // report and one click on OK, hence the two counts of 2.
    QTest::keyClick(d.list, Qt::Key_Return);
    QTest::keyClick(d.list, Qt::Key_Enter);
    ASSERT_EQ(returned.count(), 2);
    EXPECT_EQ(returned.at(0).at(0).value<QTreeWidgetItem*>(), d.list->topLevelItem(1));
    EXPECT_EQ(d.okClicks, 2);
}

// With no row there is no current item to report, so the signal stays silent. The key must still
// travel on, or the dialog could not be confirmed from an empty list.
TEST(ListViewAdapter, ReturnOnAnEmptyListGoesToTheDialog)
{
    ListDialog d;
    ShowActive(&d.dialog);
    d.list->setFocus();
    QSignalSpy returned(d.list, &ListView::returnPressed);
    QTest::keyClick(d.list, Qt::Key_Return);
    EXPECT_EQ(returned.count(), 0);
    EXPECT_EQ(d.okClicks, 1);
}

// Sends four context-menu events and expects three reports. The signal carries the item, a global
// position and a column, where -1 stands for no particular column.
TEST(ListViewAdapter, ContextMenuReportsItemPositionAndColumn)
{
    ListDialog d;
    d.addRows();
    ShowActive(&d.dialog);
    QWidget* vp = d.list->viewport();
    QSignalSpy menu(d.list, &ListView::contextMenuRequested);

    // By mouse over the second column of the third row.
    const QRect row = d.list->visualItemRect(d.list->topLevelItem(2));
    // Five pixels into column 1, at the height of the third row. The point is in viewport
    // coordinates, and the event takes the global one separately because that is what the signal
    // has to report.
    const QPoint onValue(d.list->columnViewportPosition(1) + 5, row.center().y());
    QContextMenuEvent overItem(QContextMenuEvent::Mouse, onValue, vp->mapToGlobal(onValue));
    QCoreApplication::sendEvent(vp, &overItem);
    // By mouse below the rows.
    const QPoint below(10, vp->height() - 3);
    QContextMenuEvent overNothing(QContextMenuEvent::Mouse, below, vp->mapToGlobal(below));
    QCoreApplication::sendEvent(vp, &overNothing);
    // By keyboard, on the current item.
    d.list->setCurrentItem(d.list->topLevelItem(0));
    // A keyboard event goes to the list itself, not to its viewport, and its position says nothing
    // about the item. The check below therefore asks only that the reported point lies inside the
    // viewport.
    QContextMenuEvent byKey(QContextMenuEvent::Keyboard, QPoint(0, 0));
    QCoreApplication::sendEvent(d.list, &byKey);
    // Over the header nothing is reported.
    QContextMenuEvent overHeader(QContextMenuEvent::Mouse, QPoint(5, 5),
                                 d.list->header()->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(d.list->header()->viewport(), &overHeader);

    ASSERT_EQ(menu.count(), 3);
    EXPECT_EQ(menu.at(0).at(0).value<QTreeWidgetItem*>(), d.list->topLevelItem(2));
    EXPECT_EQ(menu.at(0).at(1).toPoint(), vp->mapToGlobal(onValue));
    EXPECT_EQ(menu.at(0).at(2).toInt(), 1);
    EXPECT_EQ(menu.at(1).at(0).value<QTreeWidgetItem*>(), nullptr);
    EXPECT_EQ(menu.at(1).at(1).toPoint(), vp->mapToGlobal(below));
    // Column -1 comes with a null item here, but with a valid item in the keyboard report, so a
    // receiver must test the item and the column separately.
    EXPECT_EQ(menu.at(1).at(2).toInt(), -1);
    EXPECT_EQ(menu.at(2).at(0).value<QTreeWidgetItem*>(), d.list->topLevelItem(0));
    EXPECT_TRUE(vp->rect().contains(vp->mapFromGlobal(menu.at(2).at(1).toPoint())));
    EXPECT_EQ(menu.at(2).at(2).toInt(), -1);
}

TEST(ListViewAdapter, ClickabilityAndAutomaticWidthArePerColumn)
{
    ListDialog d;
    d.list->setColumnClickable(0, false);
    d.list->setColumnResizable(0, false);
    ShowActive(&d.dialog);
    QHeaderView* header = d.list->header();
    QSignalSpy clicked(header, &QHeaderView::sectionClicked);
    // Clicks once into each header section, five pixels from its left edge. Column 0 was made
    // unclickable, so the only report is for section 1.
    for (int c = 0; c < 2; ++c)
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(c) + 5, header->height() / 2));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 1);
    // The two settings show up as header modes: a column that is not resizable follows its
    // contents, and a resizable one can be dragged by the user.
    EXPECT_EQ(header->sectionResizeMode(0), QHeaderView::ResizeToContents);
    EXPECT_EQ(header->sectionResizeMode(1), QHeaderView::Interactive);

    // The resizable column widens to new contents by itself.
    const int before = d.list->columnWidth(1);
    const QString wide(40, QLatin1Char('W'));
    new QTreeWidgetItem(d.list, QStringList{QStringLiteral("A"), wide});
    // No events are processed between adding the row and reading the width, so the growth must
    // already show in columnWidth(). The second check is stricter: the cell must be wider than the
    // bare text of 40 letters.
    EXPECT_GT(d.list->columnWidth(1), before);
    EXPECT_GT(d.list->columnWidth(1), d.list->fontMetrics().horizontalAdvance(wide));
}

// Columns that uic's code makes by setting the header text of a column the
// list does not have yet start like addColumn()'s: resizable, as wide as
// their header, and a longer header text widens them.
TEST(ListViewAdapter, ColumnsMadeByHeaderTextsStartAsAutomaticColumns)
{
    ListView list;
    QHeaderView* header = list.header();
    // Column 1 is named before column 0, so the list has to make a column ahead of the text for
    // the one before it. The order must not affect the count or the widths.
    list.headerItem()->setText(1, QStringLiteral("Text1"));
    list.headerItem()->setText(0, QStringLiteral("Name"));
    ASSERT_EQ(list.columnCount(), 2);
    // A second list built with addColumn() supplies the expected widths, which depend on font and
    // style and so cannot be written as numbers.
    ListView reference;
    reference.addColumn(QStringLiteral("Name"));
    reference.addColumn(QStringLiteral("Text1"));
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(header->sectionResizeMode(c), QHeaderView::Interactive);
        EXPECT_EQ(list.columnWidth(c), reference.columnWidth(c));
        EXPECT_TRUE(list.isColumnClickable(c));
    }
    const int before = list.columnWidth(1);
    list.headerItem()->setText(1, QString(30, QLatin1Char('W')));
    EXPECT_GT(list.columnWidth(1), before);

    // fixColumns() covers the columns present at the call and takes away both clicking and
    // resizing.
    list.fixColumns();
    for (int c = 0; c < 2; ++c) {
        EXPECT_FALSE(list.isColumnClickable(c));
        EXPECT_FALSE(list.isColumnResizable(c));
    }
}

// ---------------------------------------------------------------------- Table

TEST(TableAdapter, LabelledRowsKeepTheOtherHeadersNumbered)
{
    Table table(nullptr, "groupTable");
    table.addLabelledRow(QStringLiteral("Member"));
    table.addLabelledRow(QStringLiteral("Critical"));
    // The labelled rows already make two rows, so setting the count to 2 must neither add any nor
    // drop the labels.
    table.setRowCount(2);
    table.setColumnCount(31);
    EXPECT_EQ(table.objectName(), QStringLiteral("groupTable"));
    EXPECT_EQ(table.rowLabel(0), QStringLiteral("Member"));
    EXPECT_EQ(table.rowLabel(1), QStringLiteral("Critical"));
    // No column was given a label, so columnLabel() has to fall back to the section number counted
    // from 1: index 30 reads "31". The model's header data must give the same text.
    EXPECT_EQ(table.columnLabel(0), QStringLiteral("1"));
    EXPECT_EQ(table.columnLabel(30), QStringLiteral("31"));
    EXPECT_EQ(table.model()->headerData(30, Qt::Horizontal).toString(), QStringLiteral("31"));
    table.setRowLabel(1, QStringLiteral("Kritisk"));
    EXPECT_EQ(table.rowLabel(1), QStringLiteral("Kritisk"));
}

// The signal must tell edits by the user from calls by the program, though both end up changing an
// item. The test makes the program's changes first and expects none reported, then makes three
// edits of which two alter a value.
TEST(TableAdapter, ValueChangedReportsUserChangesOnly)
{
    Table table(nullptr, "groupLockTable");
    table.setRowCount(4);
    table.setColumnCount(10);
    QSignalSpy changed(&table, &Table::valueChanged);

    // Changes by program are not reported.
    table.setItem(2, 3, new QTableWidgetItem(QStringLiteral("7")));
    table.item(2, 3)->setText(QStringLiteral("8"));
    auto* check = new QTableWidgetItem;
    // The flags leave out editing, so a key on this cell can only toggle its box.
    check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    check->setCheckState(Qt::Unchecked);
    table.setItem(1, 4, check);
    EXPECT_EQ(changed.count(), 0);

    ShowActive(&table);
    table.setFocus();
    // A typed value committed with Return.
    table.setCurrentCell(2, 3);
    // Typing on the current cell opens an editor and replaces the old text, so "8" becomes "5" and
    // not "85".
    QTest::keyClicks(&table, QStringLiteral("5"));
    // While the editor is open it has the focus, so Return must go to the focus widget and not to
    // the table.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();  // the editor commits through a queued call
    EXPECT_EQ(table.item(2, 3)->text(), QStringLiteral("5"));
    // An edit that ends with the same value.
    QTest::keyClick(&table, Qt::Key_F2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    // A check box toggled from the keyboard.
    table.setCurrentCell(1, 4);
    QTest::keyClick(&table, Qt::Key_Space);
    EXPECT_EQ(check->checkState(), Qt::Checked);

    // The edit that ended with the same value is missing from the count. The arguments are row and
    // then column.
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(0), (QList<QVariant>{2, 3}));
    EXPECT_EQ(changed.at(1), (QList<QVariant>{1, 4}));

    // A read-only table takes no typed value.
    table.setReadOnly(true);
    EXPECT_TRUE(table.isReadOnly());
    table.setCurrentCell(2, 3);
    QTest::keyClicks(&table, QStringLiteral("9"));
    EXPECT_EQ(table.item(2, 3)->text(), QStringLiteral("5"));
    EXPECT_EQ(changed.count(), 2);
}

// The header and the rows share the maximum height; with a font too large
// for it, each section keeps a line of text and the table grows to hold
// them all.
TEST(TableAdapter, FittedSectionsShowEveryRowWithinTheMaximumHeight)
{
    // The small font is meant to fit the shared height and the large one to exceed it, so that
    // both branches of the maximum below are used.
    for (int pixels : {12, 30}) {
        ScopedFontSize font(pixels);
        for (int rows : {2, 3}) {
            SCOPED_TRACE(testing::Message() << pixels << " px, " << rows << " rows");
            Table table(nullptr, "groupTable");
            table.setRowCount(rows);
            table.setColumnCount(5);
            table.setMaximumHeight(65);
            table.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            table.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            // Called after the row count and the maximum height are set, because the section
            // height is derived from both.
            table.fitSectionsToMaximumHeight();
            table.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
            const int line = table.fontMetrics().height();
            // The header counts as one more section, hence rows + 1. With a frame of 1 and 3 rows
            // this is 63 / 4 = 15, and the 3 pixels left over go to no section.
            const int shared = (65 - 2 * table.frameWidth()) / (rows + 1);
            const int section = std::max(line, shared);
            // The limit rises only when the lines of text need more than 65 pixels. With a line of
            // 35, 3 rows and a frame of 1 it becomes 4 * 35 + 2 = 142.
            EXPECT_EQ(table.maximumHeight(), std::max(65, (rows + 1) * line + 2 * table.frameWidth()));
            EXPECT_LE(table.height(), table.maximumHeight());
            EXPECT_LE(table.horizontalHeader()->height(), section);
            for (int r = 0; r < rows; ++r)
                EXPECT_EQ(table.rowHeight(r), section);
            // The scroll bars are off, so a row ending below the viewport could not be reached;
            // the bottom of the last row has to lie inside it.
            EXPECT_LE(table.rowViewportPosition(rows - 1) + table.rowHeight(rows - 1),
                      table.viewport()->height());
            // Rows added later get the same height.
            table.setRowCount(rows + 1);
            // Shows that the height was also set as the default for new rows. Whether the extra
            // row still fits is not checked.
            EXPECT_EQ(table.rowHeight(rows), section);
        }
    }
}

// The columns share the maximum width beside the row labels, so that a
// table without scroll bars shows them all; with a font too large for it,
// each keeps room for its label and the table grows to hold them.
TEST(TableAdapter, FittedColumnsShowEveryColumnWithinTheMaximumWidth)
{
    for (int pixels : {12, 40}) {
        SCOPED_TRACE(pixels);
        ScopedFontSize font(pixels);
        Table table(nullptr, "groupTable");
        table.addLabelledRow(QStringLiteral("Desired"));
        table.setColumnCount(8);
        table.setMaximumWidth(300);
        table.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table.fitSectionsToMaximumWidth();
        // Uses the limit as it stands after fitting, which may be above 300, so that the columns
        // get all the width they were fitted for.
        table.resize(table.maximumWidth(), 100);
        table.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
        // The columns are labelled "1" to "8", so one digit is enough to measure. A column must be
        // strictly wider than it, which leaves room around the text.
        const int label = table.fontMetrics().horizontalAdvance(QStringLiteral("8"));
        if (pixels == 12)
            EXPECT_EQ(table.maximumWidth(), 300);
        else
            EXPECT_GT(table.maximumWidth(), 300);
        for (int c = 0; c < 8; ++c) {
            EXPECT_GT(table.columnWidth(c), label) << c;
            // All columns are compared with the first, so pixels left over from the division must
            // not be given to one of them.
            EXPECT_EQ(table.columnWidth(c), table.columnWidth(0)) << c;
        }
        EXPECT_LE(table.columnViewportPosition(7) + table.columnWidth(7), table.viewport()->width());
    }
}

// ------------------------------------------------------------------ TabWidget

TEST(TabWidgetAdapter, CurrentChangedCarriesThePage)
{
    TabWidget tabs(nullptr, "mvrTW");
    auto* basePage = new QWidget;
    auto* advansedPage = new QWidget;
    tabs.addTab(basePage, QString());
    tabs.addTab(advansedPage, QString());
    ShowActive(&tabs);
    // Adding the first page already makes it current, so the spy starts after the setup and sees
    // only the two changes below.
    QSignalSpy changed(&tabs, &TabWidget::currentChanged);
    // The page is switched once by program and once by a click on the other tab. Both must report,
    // and each report carries the page that became current, not its index.
    tabs.setCurrentIndex(1);
    QTabBar* bar = tabs.tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(0).center());
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(0).at(0).value<QWidget*>(), advansedPage);
    EXPECT_EQ(changed.at(1).at(0).value<QWidget*>(), basePage);
}
