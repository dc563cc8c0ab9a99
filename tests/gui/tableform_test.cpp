// The table view: column widths and headers, the rows' texts and colours,
// the measurement lines and value columns, and the row menus by user level.
#include "formwidgets.h"
#include "layouttable.h"
#include "sampletvr.h"
#include "statedialog.h"
#include "tableform.h"
#include "tableplant.h"
#include "tablerows.h"
#include "tvr.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QHelpEvent>

namespace {

// The constructor takes the name, text, value and groups sizes in characters, in the order in
// which Page() passes them. A size of 0 for name, value and groups, and -1 for the text, gives the
// default here; -1 for the groups goes with a later setGroupsFromUsed().
TEST(TableWidths, ColumnSizesAndTheGroupsRule)
{
    const TableWidths defaults(0, -1, 0, 0);
    EXPECT_EQ(defaults.name, 8);
    EXPECT_EQ(defaults.text, 15);
    EXPECT_EQ(defaults.applText, 19);
    EXPECT_EQ(defaults.value, 5);
    EXPECT_EQ(defaults.groups, 10);
    // The sum is 68. Its last 15 are the columns of fixed width: unit 4, the two states 3 each and
    // computer control 5.
    EXPECT_EQ(defaults.total(), 10 + 4 * 5 + 15 + 8 + 15);
    // Configured groups: 8 gives 10, 2 gives 4; found from the used
    // groups: 12 give 15, 14 give 18, none 4.
    EXPECT_EQ(TableWidths(0, 0, 0, 8).groups, 10);
    EXPECT_EQ(TableWidths(0, 0, 0, 2).groups, 4);
    const struct {
        int used, groups;
    } found[] = {{12, 15}, {14, 18}, {0, 4}, {9, 11}, {10, 12}};
    // The room added to the number of used groups grows with it: 2 characters at 9 and 10, 3 at 12
    // and 4 at 14. With no group used the column still gets 4.
    for (const auto& f : found) {
        TableWidths w(0, 0, 0, -1);
        w.setGroupsFromUsed(f.used);
        EXPECT_EQ(w.groups, f.groups) << f.used;
    }
    // Mvr, Cvr and Dvr lists are as wide as each other.
    EXPECT_EQ(defaults.rowWidth(TableKind::Dvr), defaults.rowWidth(TableKind::Mvr));
    // An Evr row has only name, text, unit and value, 32 characters in all, without states, limits
    // or groups.
    EXPECT_EQ(defaults.rowWidth(TableKind::Evr), 8 + 15 + 4 + 5);
}

TEST(TableText, StatesColoursAndLimits)
{
    // The state numbers of applications and variables differ: 2 is a state for an application but
    // an error for a variable's desired state. A number outside the range gives ERR and no
    // exception.
    EXPECT_EQ(TableText::applDesired(2), QStringLiteral("Adv/"));
    EXPECT_EQ(TableText::xvrDesired(2), QStringLiteral("ERR"));
    EXPECT_EQ(TableText::xvrDesired(3), QStringLiteral("Act/"));
    EXPECT_EQ(TableText::applDesired(7), QStringLiteral("ERR"));
    EXPECT_EQ(TableText::finalState(-1), QStringLiteral("ERR"));
    EXPECT_EQ(TableText::finalColor(-1), QColor(Qt::red));
    EXPECT_EQ(TableText::finalState(2), QStringLiteral("ADV"));
    EXPECT_EQ(TableText::finalColor(2), QColor(255, 170, 0));
    EXPECT_EQ(TableText::finalColor(3), QColor(0, 150, 0));
    EXPECT_EQ(TableText::finalColor(9), QColor(Qt::black));

    // Rows: single precision, inclusive; lines: double precision, strict.
    const struct {
        double value;
        int nfix;
        bool lowOn;
        double low;
        bool highOn;
        double high;
        bool row, line;
    } cases[] = {
        {4.998, 2, false, 0, true, 5, true, true},  {4.99, 2, false, 0, true, 5, false, false},
        {4.998, 2, false, 0, false, 5, false, false}, {9.9, 1, false, 0, true, 10, false, false},
        {9.96, 1, false, 0, true, 10, true, true},  {9.95, 1, false, 0, true, 10, true, false},
        {1.004, 2, true, 1, false, 0, true, true},  {1.005, 2, true, 1, false, 0, true, false},
    };
    // The cases fit a margin of half the last shown decimal. With one decimal and a high limit of
    // 10 the border is 9.95: 9.96 is near for both functions, 9.9 for neither, and 9.95 itself
    // only for the inclusive one. The third case has the value of the first with its limit
    // switched off, so it is near nothing.
    for (const auto& c : cases) {
        EXPECT_EQ(TableText::nearLimitSingle(c.value, c.nfix, c.lowOn, c.low, c.highOn, c.high), c.row)
            << c.value;
        EXPECT_EQ(TableText::nearLimitDouble(c.value, c.nfix, c.lowOn, c.low, c.highOn, c.high), c.line)
            << c.value;
    }

    // A configured "Nfix=" outside 0 to 15 neither hangs nor loses the number.
    EXPECT_TRUE(TableText::nearLimitSingle(5.0, 2000000000, false, 0, true, 5));
    // Negative decimals count as 0, so 2.25 becomes "2". Too many are cut to 15, which makes 17
    // characters with the leading "0.".
    EXPECT_EQ(TableText::fixed(2.25, -3), QStringLiteral("2"));
    EXPECT_EQ(TableText::fixed(0.5, 99).size(), 17);

    // Groups 1, 3 and 12, critical in 3; the application uses 1 to 3 with 3 bad.
    const auto marks = groupMarks(0x805, 0x4, 0x3);
    // Bit n - 1 stands for group n, so 0x805 has bits 0, 2 and 11 for groups 1, 3 and 12. In the
    // last mask, 0x3, bit 2 is clear, which makes group 3 unusable.
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0].text, QStringLiteral("1  "));
    EXPECT_EQ(marks[0].x, 0);
    EXPECT_TRUE(marks[0].usable);
    EXPECT_EQ(marks[1].text, QStringLiteral("3*"));
    // The place follows from the group number and not from the order in the list: group 3 stands
    // at 2 * 16 although group 2 is absent. Group 12 stands at 184 and not at 11 * 16 = 176, as
    // numbers of two digits take more room.
    EXPECT_EQ(marks[1].x, 32);
    EXPECT_FALSE(marks[1].usable);
    EXPECT_EQ(marks[2].text, QStringLiteral("12  "));
    EXPECT_EQ(marks[2].x, 184);

    // The same section number means another column in another kind of list, so the kind has to be
    // passed along: section 7 is the setpoint for a Cvr but the groups for a Dvr.
    EXPECT_EQ(TableHeaderTip::tip(TableKind::Mvr, 9), QStringLiteral("Computer control"));
    EXPECT_EQ(TableHeaderTip::tip(TableKind::Cvr, 7), QStringLiteral("Setpoint"));
    EXPECT_EQ(TableHeaderTip::tip(TableKind::Dvr, 7), QStringLiteral("Group membership, * for criticals"));
    EXPECT_EQ(TableHeaderTip::tip(TableKind::SampleTvr, 6), QStringLiteral("Lab result recieved"));
    EXPECT_EQ(TableHeaderTip::tip(TableKind::Evr, 3), QStringLiteral("Current value"));
    for (int section : {0, 11})
        EXPECT_TRUE(TableHeaderTip::tip(TableKind::Mvr, section).isEmpty()) << section;
    // Section 4 of an Evr list and section 8 of a Dvr list are the free column at the end, which
    // has no tip.
    EXPECT_TRUE(TableHeaderTip::tip(TableKind::Evr, 4).isEmpty());
    EXPECT_TRUE(TableHeaderTip::tip(TableKind::Dvr, 8).isEmpty());
}

// A page with every kind of list and line. It mixes in names that lead to no row: "nothing" is no
// application, "NOPE" no variable, and TI3 is a Tvr in a list of lab samples. The tests find
// lists, rows and measurement lines by their order here, so a new entry in the middle shifts the
// indexes they use.
const char* const PageLines = R"(DisplayGroup: g  GroupNo= 1
Table: t  Row= 1  Col= 1
Heading: h  Text= "Crude unit"  SizeOffset= -2
Appl: unit
Appl: nothing
MvrList: m  Text= "Moves"  Mvrs= 2 "FC1" "NOPE"
ListMeas: FC1  ColPos= 5  StatusXvr= "FC1"
ListMeas: TC1  ColPos= 12  Heading= "Top"
ListMeas: TI3
ColumnList: c  Heading= "Extra"  Tooltip= "Extra values"
  Xvrs= 5 "TI3" "NOPE" "TC1" "FI2" "EST"  StatusXvrs= 1 "TC1"
CvrList: c  Cvrs= 1 "TC1"
DvrList: d  Text= "Dist"  Dvrs= 1 "FI2"
EvrList: e  Evrs= 3 "EST" "CALC" "FLAG"
TvrList: tv  Tvrs= 1 "TI3"
SampleTvrList: s  SampleTvrs= 2 "LAB" "TI3"
Heading: h2  Text= "Free"
ListMeas: FC1  ColPos= 5
FreeMeas: TC1  Heading= "Temp"  StatusXvr= "TC1"  ColPos= 5
Spacer: sp  Size= 2
)";

// Each test loads the plant with PageLines and builds its own page on the fake host. The tests
// then change the engine's variables through the helpers of TablePlantKit and look at the page's
// widgets.
class TableFormTest : public TableForms {
protected:
    // The plant must be loaded first, since the form is built from the entries of the loaded
    // Table. The caller owns the page, so it is gone at the end of the test body, before the
    // fixture is torn down.
    std::unique_ptr<TableForm> Page()
    {
        LoadPlant(PageLines);
        Table* t = FirstItem<Table>();
        EXPECT_NE(t, nullptr);
        return std::make_unique<TableForm>(host, t->GetChildren(), t->GetNameColSize(), t->GetTextColSize(),
                                           t->GetValueColSize(), t->GetGroupsColSize());
    }
    // The lists come in the order of the configuration: 0 is Mvr, 1 Cvr, 2 Dvr, 3 Evr, 4 Tvr and 5
    // SampleTvr.
    static QList<QTreeWidget*> Lists(TableForm& page)
    {
        return page.findChildren<QTreeWidget*>(QStringLiteral("tableLV"));
    }
    static QStringList Headers(QTreeWidget* list)
    {
        QStringList texts;
        for (int c = 0; c < list->columnCount(); ++c)
            texts << list->headerItem()->text(c);
        return texts;
    }
    // Null if no row shows a variable of that name, and the first such row if several do.
    static XvrRow* Row(TableForm& page, const char* name)
    {
        for (XvrRow* r : page.xvrRows())
            if (qstrcmp(r->xvr()->Name(), name) == 0)
                return r;
        return nullptr;
    }
};

TEST_F(TableFormTest, BuildsThePageFromTheEntries)
{
    auto page = Page();
    const int W = page->charWidth();
    QFont bold = QApplication::font();
    // 75 is bold on Qt's weight scale from 0 to 99. The width of a "W" in this font is the unit
    // for all column widths and positions below.
    bold.setWeight(75);
    const QFontMetrics fm(bold);
    EXPECT_EQ(W, fm.horizontalAdvance(QLatin1Char('W')));

    const QList<QTreeWidget*> lists = Lists(*page);
    ASSERT_EQ(lists.size(), 6);
    QTreeWidget* mvrs = lists[0];
    // Header texts; "Value" and the limits right-aligned by blanks.
    // The fewest n blanks with width(text) + (n + 1) W >= 5 W.
    auto blanks = [&](const QString& text) {
        // A text 2 W wide gets two blanks, as 2 W + 3 W reaches 5 W; one of 4 W or more gets none.
        int n = 0;
        while (fm.horizontalAdvance(text) + (n + 1) * W < 5 * W)
            ++n;
        return n;
    };
    const QString value = QString(blanks("Value"), QLatin1Char(' ')) + "Value";
    const QString ll = QString(blanks("LL"), QLatin1Char(' ')) + "LL";
    // IV, SP and HL take the number of blanks worked out for LL, not one of their own.
    const QString pad(ll.size() - 2, QLatin1Char(' '));
    EXPECT_EQ(Headers(mvrs), (QStringList{"Moves", "Desc", "Unit", "DS", "FS", value, ll, pad + "IV", pad + "HL",
                                          " CTRL", "Groups", "free col"}));
    // The Cvr list has no "Text=", so its first header is empty. It keeps the Mvr list's columns,
    // with SP in place of IV and no title over the control column.
    EXPECT_EQ(Headers(lists[1]), (QStringList{"", "Desc", "Unit", "DS", "FS", value, ll, pad + "SP", pad + "HL",
                                              "", "Groups", "free col"}));
    EXPECT_EQ(Headers(lists[2]).mid(5), (QStringList{value, "", "Groups", "free col"}));
    EXPECT_EQ(Headers(lists[3]).mid(3), (QStringList{value, "free col"}));
    EXPECT_EQ(Headers(lists[5]).mid(4), (QStringList{"ModelValue", "Sampletime", "Recieved", "Low", "High",
                                                     "MaxDiff", "Frac", "Ramp", "Info", "free col"}));
    // Widths in characters of W; the groups width from the application of
    // the first listed variable.
    const TableWidths& c = page->widths();
    // The Table line gives no groups size, so the page has to arrive at the width that
    // setGroupsFromUsed() gives for the highest group in use.
    TableWidths expected(0, 0, 0, -1);
    expected.setGroupsFromUsed(dynamic_cast<Xvr*>(X("FC1"))->GetAppl()->TopGroupUsed());
    EXPECT_EQ(c.groups, expected.groups);
    const int mvrWidths[] = {8, 15, 4, 3, 3, 5, 5, 5, 5, 5, c.groups, 0};
    for (int k = 0; k < 12; ++k) {
        // Column 10 is checked by itself below, because its header may need more room than the
        // groups do.
        if (k != 10) {
            EXPECT_EQ(mvrs->columnWidth(k), mvrWidths[k] * W) << k;
        }
    }
    // The groups column never narrower than its header.
    EXPECT_EQ(mvrs->columnWidth(10), qMax(c.groups * W, mvrs->header()->sectionSizeHint(10)));
    // One blank column of 20 characters stands in for the three limits and computer control, so
    // that the groups of a Dvr list line up with those of the lists above.
    EXPECT_EQ(lists[2]->columnWidth(6), (3 * 5 + 5) * W);
    EXPECT_EQ(lists[1]->width(), mvrs->width());
    EXPECT_EQ(lists[2]->width(), mvrs->width());
    EXPECT_LT(lists[3]->width(), mvrs->width());
    // A click on a header sorts the rows only if both are on; either alone would pass.
    EXPECT_FALSE(mvrs->header()->sectionsClickable() && mvrs->isSortingEnabled());
    EXPECT_EQ(mvrs->header()->sectionResizeMode(5), QHeaderView::Fixed);

    // Header tips by the section under the pointer.
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    QHeaderView* header = mvrs->header();
    // The event goes straight to the header's viewport and is handled before sendEvent returns, so
    // the tip can be read at once. The point lies 2 pixels inside the section. An empty result
    // means that no tip is visible.
    const auto tipAt = [header](int section) {
        const QPoint p(header->sectionViewportPosition(section) + 2, header->height() / 2);
        QHelpEvent e(QEvent::ToolTip, p, header->viewport()->mapToGlobal(p));
        QApplication::sendEvent(header->viewport(), &e);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipAt(9), QStringLiteral("Computer control"));
    EXPECT_EQ(tipAt(6), QStringLiteral("Low limit"));
    QToolTip::hideText();

    // Rows for found names only, shaded alternately; the application line.
    EXPECT_EQ(mvrs->topLevelItemCount(), 1);
    EXPECT_EQ(lists[3]->topLevelItemCount(), 3);
    EXPECT_EQ(lists[5]->topLevelItemCount(), 1); // TI3 is no lab sample
    // Shading starts with the first row of the list and changes with each one.
    EXPECT_TRUE(Row(*page, "EST")->shaded());
    EXPECT_FALSE(Row(*page, "CALC")->shaded());
    EXPECT_TRUE(Row(*page, "FLAG")->shaded());
    ASSERT_EQ(page->applRows().size(), 1u);
    EXPECT_EQ(page->applRows()[0]->text(1), QStringLiteral("Crude unit"));

    // The heading two points below the bold font.
    auto* heading = page->findChild<QLabel*>(QStringLiteral("headingTL"));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text(), QStringLiteral("Crude unit"));
    EXPECT_EQ(heading->font().pointSize(), QApplication::font().pointSize() - 2);

    // Measurement lines: FC1 under the Value column, TC1 at position 12,
    // TI3 without "ColPos=" has no width; the ListMeas after the heading is
    // ignored; the free line's value; two value cells for two names.
    const auto& meas = page->measLabels();
    // The order is that of the page: three ListMeas lines, the one found variable of the column
    // list, then the free line.
    ASSERT_EQ(meas.size(), 5u);
    double x;
    int width;
    Qt::Alignment align;
    page->columnGeometry(5, x, width, align);
    // The position is in characters, here the sum of columns 0 to 4, which is 33; the label's
    // place in pixels is that times W.
    EXPECT_EQ(x, 8 + 15 + 4 + 3 + 3);
    EXPECT_EQ(align, Qt::AlignRight);
    EXPECT_EQ(meas[0].label->x(), int(W * x));
    EXPECT_EQ(meas[0].label->width(), 5 * W);
    EXPECT_EQ(meas[0].label->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    // Position 12 lies to the right of the table's own columns, 6 characters after their end. The
    // label still shares its parent with the one under the Value column, so both stand on one
    // line.
    EXPECT_EQ(meas[1].label->x(), int(W * (c.total() + 0.5 + 5.5)));
    EXPECT_EQ(meas[1].label->parentWidget(), meas[0].label->parentWidget());
    EXPECT_EQ(meas[2].label->width(), 0);
    // Headings of the page and of measurement lines have the same object name. The search starts
    // at the line's parent, as one from the page finds "Crude unit" first.
    auto* top = meas[0].label->parentWidget()->findChild<QLabel*>(QStringLiteral("headingTL"));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->text(), QStringLiteral("Top"));
    EXPECT_EQ(top->width(), 3 * W);
    const QList<QLabel*> cells = page->findChildren<QLabel*>(QStringLiteral("columnCellTL"));
    // The column list names five variables but gets two cells, as many as the Mvr list before it
    // has names. The first cell shows TI3; the second belongs to "NOPE" and has no measurement
    // label.
    EXPECT_EQ(cells.size(), 2);
    EXPECT_EQ(meas[3].label, cells[0]);
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("columnHeadingTL"))->toolTip(),
              QStringLiteral("Extra values"));
    EXPECT_EQ(meas[4].xvr, X("TC1"));
    EXPECT_EQ(meas[4].status, X("TC1"));
}

TEST_F(TableFormTest, RowsAndLinesFollowTheEngine)
{
    auto page = Page();
    Xvr* fc1 = X("FC1");
    // Neither number is a valid state for a variable, so both state columns must show ERR.
    fc1->Mode = 2;
    fc1->Status = -1;
    Put(fc1->Meas, 4.998);
    auto* lab = dynamic_cast<SampleTvr*>(X("LAB"));
    lab->SetInfoCode(SampleInfo::BadModel);
    lab->SetHasModel(1);
    lab->SetModelVal(7.24);
    // Six steps of 60 seconds back, which is the 360 seconds taken from the clock further down.
    lab->RecievedTime = CurN() - 6;
    Put(X("TC1")->Meas, 99.96);
    // The page refreshes on the engine's step signal, so all values have to be set before it is
    // sent. Later changes call slotUpdate() directly.
    emit Systems[0].root->signalStep(CurN());

    XvrRow* mvr = Row(*page, "FC1");
    EXPECT_EQ(mvr->text(3), QStringLiteral("ERR"));
    EXPECT_EQ(mvr->text(4), QStringLiteral("ERR"));
    EXPECT_EQ(mvr->data(4, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    // 4.998 is rounded to two decimals for display and lies within 0.005 of the high limit 5,
    // hence the red.
    EXPECT_EQ(mvr->text(5), QStringLiteral("5.00"));
    EXPECT_EQ(mvr->data(5, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    EXPECT_EQ(mvr->text(8), QStringLiteral("5.00"));
    EXPECT_EQ(mvr->text(9), QStringLiteral("COMP"));
    EXPECT_EQ(mvr->text(2), QStringLiteral("[t/h]"));
    EXPECT_EQ(mvr->data(1, Qt::FontRole).value<QFont>().weight(), 50);
    Put(fc1->Meas, 4.99);
    page->slotUpdate();
    // Away from the limit the row drops its colour altogether instead of setting black, so the
    // view's own text colour applies.
    EXPECT_FALSE(mvr->data(5, Qt::ForegroundRole).isValid());

    // An Evr row: no state texts, no colours.
    XvrRow* evr = Row(*page, "EST");
    // Column 3 of an Evr row is its value and column 4 the free one, where an Mvr row has its two
    // states.
    EXPECT_TRUE(evr->text(3).size() > 0);
    EXPECT_TRUE(evr->text(4).isEmpty());
    EXPECT_FALSE(evr->data(3, Qt::ForegroundRole).isValid());

    // Lab sample: a bad model marks the model value and the info, not the value.
    XvrRow* sample = Row(*page, "LAB");
    EXPECT_EQ(sample->text(12), QStringLiteral("BAD MODEL"));
    EXPECT_EQ(sample->text(4), QStringLiteral("7.2"));
    EXPECT_EQ(sample->data(12, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    EXPECT_EQ(sample->data(4, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    EXPECT_FALSE(sample->data(3, Qt::ForegroundRole).isValid());
    EXPECT_EQ(sample->text(6), TableText::stepTime(CurN() - 6, CurN(), 60));
    // The text has no year, so only hours and minutes are compared.
    const QDateTime received = QDateTime::fromString(sample->text(6), QStringLiteral("d.MMM hh:mm"));
    const QDateTime expected = QDateTime::currentDateTime().addSecs(-360);
    EXPECT_EQ(received.time().toString("hh:mm"), expected.time().toString("hh:mm"));

    // The free line of TC1 (High 100 on, Nfix 1): 99.96 red, 99.9 black.
    const MeasLabel& free = page->measLabels()[4];
    // 99.96 is above 100 - 0.05 and is rounded up to 100.0, while 99.9 below stays under the
    // border.
    EXPECT_EQ(free.label->text(), QStringLiteral("100.0"));
    EXPECT_EQ(free.label->palette().color(QPalette::WindowText), QColor(Qt::red));
    Put(X("TC1")->Meas, 99.9);
    page->slotUpdate();
    EXPECT_EQ(free.label->palette().color(QPalette::WindowText), QColor(Qt::black));
    // Without a status variable the colour stays the palette's.
    const MeasLabel& plain = page->measLabels()[2];
    EXPECT_EQ(plain.status, nullptr);
    EXPECT_EQ(plain.label->palette().color(QPalette::WindowText),
              page->palette().color(QPalette::WindowText));
}

// What a double click does depends on the level last given to slotUserChanged() and on the kind of
// row. The steps build on each other: the spy counts on through the whole test, and each menu is
// hidden before the next check of its visibility.
TEST_F(TableFormTest, DoubleClicksByUserLevel)
{
    auto page = Page();
    QSignalSpy expand(page.get(), &TableForm::expandDialog);
    const QPoint at(200, 200);

    // Manager: the menu, its "Change..." disabled.
    page->slotUserChanged(KorvanGui::Manager);
    page->slotXvrDblClicked(Row(*page, "FC1"), at, 5);
    EXPECT_TRUE(page->xvrMenu()->isVisible());
    EXPECT_FALSE(page->xvrChangeAction()->isEnabled());
    page->xvrMenu()->hide();
    EXPECT_EQ(expand.count(), 0);

    // Operator: "Change..." of an Evr only with an operator's value.
    page->slotUserChanged(KorvanGui::Operator);
    // EST has "UserInput= ON" in the plant and CALC has not, which decides whether an operator may
    // change it.
    page->slotXvrContext(Row(*page, "EST"), at, 0);
    EXPECT_TRUE(page->xvrChangeAction()->isEnabled());
    page->xvrMenu()->hide();
    page->slotXvrContext(Row(*page, "CALC"), at, 0);
    EXPECT_FALSE(page->xvrChangeAction()->isEnabled());
    page->xvrMenu()->hide();
    // "Details" of the menu: the detail view, and the selection ends.
    page->slotXvrExpand();
    ASSERT_EQ(expand.count(), 1);
    EXPECT_EQ(expand[0][0].toString(), QStringLiteral("CALC"));
    EXPECT_EQ(page->selectedXvr(), nullptr);

    // Root: a Tvr row opens its detail view, no menu, no dialog.
    page->slotUserChanged(KorvanGui::Root);
    page->slotXvrDblClicked(Row(*page, "TI3"), at, 0);
    ASSERT_EQ(expand.count(), 2);
    EXPECT_EQ(expand[1][0].toString(), QStringLiteral("TI3"));
    EXPECT_EQ(expand[1][1].value<KorvanGui::DialogType>(), KorvanGui::DtXvr);
    EXPECT_FALSE(page->xvrMenu()->isVisible());
    // No row: nothing. An Mvr row: its change dialog, which hears the live
    // value while it is open; closed, the selection ends.
    page->slotXvrDblClicked(nullptr, at, 0);
    EXPECT_EQ(expand.count(), 2);
    for (const char* name : {"FC1", "EST"}) {
        QString kind, meas;
        // The handler must be in place before the double click, because the dialog blocks that
        // call until it is closed. Inside the handler a step is signalled while the dialog is
        // open, and the measurement field is read after it.
        const QPointer<QObject> waiting = OnNextModal([&](QWidget* w) {
            kind = QString::fromLatin1(w->metaObject()->className());
            emit Systems[0].root->signalStep(CurN());
            if (auto* base = w->findChild<QLineEdit*>(QStringLiteral("measLE")))
                meas = base->text();
            // Closing the dialog lets the double click return; without it the test would hang
            // here.
            static_cast<QDialog*>(w)->reject();
        });
        page->slotXvrDblClicked(Row(*page, name), at, 5);
        StopWaiting(waiting);
        EXPECT_EQ(kind, QString::fromLatin1(qstrcmp(name, "FC1") == 0 ? "MvrChangeDialog" : "EvrChangeDialog"));
        EXPECT_FALSE(meas.isEmpty()) << name;
        EXPECT_EQ(page->selectedXvr(), nullptr);
    }

    // Operator: a double click on the application opens the state dialog;
    // the chosen state goes to the application.
    page->slotUserChanged(KorvanGui::Operator);
    ApplRow* appl = page->applRows()[0];
    QString caption;
    const QPointer<QObject> waiting = OnNextModal([&caption](QWidget* w) {
        auto* dialog = qobject_cast<StateDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        caption = dialog->windowTitle();
        // At Operator level "Off" is TRACKING.
        for (QRadioButton* b : dialog->findChildren<QRadioButton*>())
            if (b->isVisible() && b->text() == QStringLiteral("Off"))
                b->click();
        // Accepting passes the checked button on. The plant starts with "DesMode= ACTIVE", so
        // state 1 and "Trk/" below can only come from this choice.
        dialog->accept();
    });
    page->slotApplDblClicked(appl, at, 0);
    StopWaiting(waiting);
    EXPECT_EQ(caption, QStringLiteral("unit"));
    EXPECT_EQ(appl->desMode(), 1);
    EXPECT_EQ(appl->text(2), QStringLiteral("Trk/"));
    // Manager: the menu, "Change..." disabled.
    page->slotUserChanged(KorvanGui::Manager);
    page->slotApplDblClicked(appl, at, 0);
    EXPECT_TRUE(page->applMenu()->isVisible());
    EXPECT_FALSE(page->applChangeAction()->isEnabled());
    page->applMenu()->hide();
    // As with variables, the application stays selected after its menu is hidden, and the signal
    // carries its name with the type for applications.
    page->slotApplExpand();
    EXPECT_EQ(expand.last()[0].toString(), QStringLiteral("unit"));
    EXPECT_EQ(expand.last()[1].value<KorvanGui::DialogType>(), KorvanGui::DtAppl);
}

} // namespace
