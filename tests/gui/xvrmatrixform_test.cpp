// The variable matrix: value cells red while not good (bad or held), input
// cells with a decimal comma and the input range, check cells, empty cells
// for unknown names, column widths with a partial "ColSizes=".
#include "fieldbinder.h"
#include "formfit.h"
#include "layoutplot.h"
#include "pictures.h"
#include "tableplant.h"
#include "tvr.h"
#include "xvrmatrixform.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include "formwidgets.h"

namespace {

class XvrMatrixTest : public TableForms {};

TEST_F(XvrMatrixTest, CellsByKindAndTheirWrites)
{
    LoadPlant(R"(DisplayGroup: g  GroupNo= 1
XvrMatrix: m  Row= 1  Col= 1  Heading= "Unit values"
  ColIds= 3 "A" "B" "C"  ColSizes= 1 8  RowIds= 2 "One" "Two"
  Xvrs= 5 "TI3" "EST" "FLAG" "NONE" "FC1"
)");
    auto* matrix = FirstItem<XvrMatrix>();
    ASSERT_NE(matrix, nullptr);
    Put(X("TI3")->Meas, 71.24, 0); // bad
    Put(X("FC1")->Meas, 4.5, 1);
    Put(X("EST")->Meas, 2.5, 1);
    Put(X("FLAG")->Meas, 3, 1);
    XvrMatrixForm view(host, *matrix);
    FormKit::Table* t = view.table();
    ASSERT_NE(view.headingLabel(), nullptr);
    EXPECT_EQ(view.headingLabel()->text(), QStringLiteral("Unit values"));
    EXPECT_EQ(view.headingLabel()->font().pointSize(), 12);
    EXPECT_EQ(t->rowLabel(1), QStringLiteral("Two"));
    EXPECT_EQ(t->columnLabel(2), QStringLiteral("C"));

    // A bad value in red on light grey; a good one in black.
    auto* bad = dynamic_cast<StatusTableItem*>(t->item(0, 0));
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->text(), QStringLiteral("71.2"));
    EXPECT_EQ(bad->foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(bad->background().color(), QColor(240, 240, 240));
    EXPECT_FALSE(bad->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(t->item(1, 1)->text(), QStringLiteral("4.50"));
    EXPECT_EQ(t->item(1, 1)->foreground().color(), QColor(0, 0, 0));
    // The unknown name: an empty grey cell without a controller; cells
    // after the last name stay empty.
    EXPECT_EQ(t->item(1, 0)->type(), StatusTableItem::Type);
    EXPECT_EQ(view.cell(1, 0), nullptr);
    EXPECT_EQ(t->item(1, 2), nullptr);
    EXPECT_EQ(view.cell(1, 2), nullptr);

    // Input cell: a decimal comma is taken; a word or a value outside the
    // input range is refused with the status-bar text.
    Evr* est = dynamic_cast<Evr*>(X("EST"));
    EXPECT_EQ(t->item(0, 1)->text(), QStringLiteral("2.50"));
    EXPECT_TRUE(t->item(0, 1)->flags() & Qt::ItemIsEditable);
    t->item(0, 1)->setText(QStringLiteral("3,5"));
    view.slotTableItemChanged(0, 1);
    EXPECT_DOUBLE_EQ(est->UserMeas, 3.5);
    // A number outside the range is the engine's to refuse: its reason,
    // and the cell the engine's value at once.
    const struct {
        const char* typed;
        QString said;
    } refused[] = {
        {"ten", QString::fromUtf8("UserInput må være flyttall")},
        {"10.5", QStringLiteral("UserMeas= 10.5 of EST out of range 0 to 10, not changed")},
        {"-1", QStringLiteral("UserMeas= -1 of EST out of range 0 to 10, not changed")},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.typed);
        host.window.statusBar()->clearMessage();
        t->item(0, 1)->setText(QString::fromLatin1(r.typed));
        view.slotTableItemChanged(0, 1);
        EXPECT_DOUBLE_EQ(est->UserMeas, 3.5);
        EXPECT_EQ(host.window.statusBar()->currentMessage(), r.said);
    }
    EXPECT_EQ(t->item(0, 1)->text(), QStringLiteral("2.50"));
    EXPECT_EQ(Messages().back(), "ERROR for MmbrUpdt: UserMeas= -1 of EST out of range 0 to 10, not changed");

    // Check cell: ticked for a non-zero value; unticking writes 0.
    Evr* flag = dynamic_cast<Evr*>(X("FLAG"));
    EXPECT_EQ(t->item(0, 2)->checkState(), Qt::Checked);
    t->item(0, 2)->setCheckState(Qt::Unchecked);
    view.slotTableItemChanged(0, 2);
    EXPECT_DOUBLE_EQ(flag->UserMeas, 0.0);
    t->item(0, 2)->setCheckState(Qt::Checked);
    view.slotTableItemChanged(0, 2);
    EXPECT_DOUBLE_EQ(flag->UserMeas, 1.0);

    // Double-click: the detail view of any variable; nothing for an empty
    // cell, also past the names.
    QSignalSpy expand(&view, &XvrMatrixForm::expandDialog);
    view.slotTableItemDoubleClicked(1, 0);
    view.slotTableItemDoubleClicked(1, 2);
    view.slotTableItemDoubleClicked(5, 5);
    EXPECT_EQ(expand.count(), 0);
    view.slotTableItemDoubleClicked(0, 0);
    ASSERT_EQ(expand.count(), 1);
    EXPECT_EQ(expand[0][0].toString(), QStringLiteral("TI3"));
    EXPECT_EQ(expand[0][1].value<KorvanGui::DialogType>(), KorvanGui::DtXvr);

    // Widths: one configured size, then 5 W each; the table never scrolls.
    const int w = QFontMetrics(QApplication::font()).horizontalAdvance(QLatin1Char('W'));
    EXPECT_EQ(t->columnWidth(0), 8 * w);
    EXPECT_EQ(t->columnWidth(1), 5 * w);
    EXPECT_EQ(t->columnWidth(2), 5 * w);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(t->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(t->verticalScrollBar()->maximum(), 0);
    EXPECT_GE(t->viewport()->width(), t->horizontalHeader()->length());
}

// A sample a plant link held over a bad read was never read: red, as the
// plots show it not good; read again, black. The picture
// variable-matrix.png shows the held value beside a good and a bad one.
TEST_F(XvrMatrixTest, AHeldSampleIsShownNotGood)
{
    LoadPlant(R"(DisplayGroup: g  GroupNo= 1
XvrMatrix: m  Row= 1  Col= 1  Heading= "Unit values"
  ColIds= 3 "Held" "Good" "Bad"  RowIds= 1 "Value"  Xvrs= 3 "FC1" "TI3" "FI2"
)");
    Put(X("FC1")->Meas, 4.5, SmplBit::Good | SmplBit::Held);
    Put(X("TI3")->Meas, 71.24, SmplBit::Good);
    Put(X("FI2")->Meas, 2.5, 0);
    XvrMatrixForm view(host, *FirstItem<XvrMatrix>());
    FormKit::Table* t = view.table();
    EXPECT_EQ(t->item(0, 0)->text(), QStringLiteral("4.50"));
    const QColor red(255, 0, 0), black(0, 0, 0);
    EXPECT_EQ(t->item(0, 0)->foreground().color(), red);
    EXPECT_EQ(t->item(0, 1)->foreground().color(), black);
    EXPECT_EQ(t->item(0, 2)->foreground().color(), red);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QApplication::processEvents();
    EXPECT_EQ(FormKit::unfitTextsOnEveryPage(&view).join('\n').toStdString(), "");
    EXPECT_TRUE(Pictures::save(view.grab(), QStringLiteral("variable-matrix.png")));
    Put(X("FC1")->Meas, 4.75, SmplBit::Good);
    view.slotUpdate();
    EXPECT_EQ(t->item(0, 0)->text(), QStringLiteral("4.75"));
    EXPECT_EQ(t->item(0, 0)->foreground().color(), black);
}

TEST_F(XvrMatrixTest, NoHeadingLeavesTheTableOnTop)
{
    LoadPlant(R"(DisplayGroup: g  GroupNo= 1
XvrMatrix: m  Row= 1  Col= 1  ColIds= 1 "A"  RowIds= 1 "One"  Xvrs= 1 "TI3"
)");
    XvrMatrixForm view(host, *FirstItem<XvrMatrix>());
    EXPECT_EQ(view.headingLabel(), nullptr);
    EXPECT_EQ(view.findChildren<QLabel*>().size(), 0);
}

} // namespace
