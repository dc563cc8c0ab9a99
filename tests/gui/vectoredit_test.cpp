// The vector dialog: the table's columns of ten, the size box refilling it
// from the stored vector, the read-only form, and what comes back.
#include "formfit.h"
#include "formwidgets.h"
#include "vectordialog.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>
#include <numeric>

namespace {

// Checks the vector dialog through its public widgets: a vector goes in with setVector, the table,
// size box or cell editor is changed, and vector() and changed() tell what would come back. The
// inputs are runs of consecutive integers, so a cell's text shows which element it holds. The
// dialog keeps the stored vector apart from the table, and the tests rely on that when the size
// shrinks and grows again.
std::vector<int> Iota(int n, int from = 1)
{
    std::vector<int> v(size_t(n > 0 ? n : 0));
    std::iota(v.begin(), v.end(), from);
    return v;
}

// Collects the column labels from left to right, so one comparison covers both their number and
// their text.
QStringList Labels(const FormKit::Table* table)
{
    QStringList labels;
    for (int c = 0; c < table->columnCount(); ++c)
        labels << table->columnLabel(c);
    return labels;
}

QString Cell(const FormKit::Table* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
}

} // namespace

TEST(VectorEditDialog, ColumnsOfTenLabelledByTheirElements)
{
    // Rows are the length capped at ten, and the last label ends at the length: 25 gives 21-25 in
    // a third column. An empty vector still has one column, labelled 1-0, with no rows.
    const struct {
        int length;
        int rows;
        QStringList labels;
    } cases[] = {
        {25, 10, {"1-10", "11-20", "21-25"}},
        {10, 10, {"1-10"}},
        {20, 10, {"1-10", "11-20"}},
        {7, 7, {"1-7"}},
        {0, 0, {"1-0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        VectorEditDialog dlg(nullptr, QStringLiteral("RelxParam"));
        dlg.setVector(Iota(c.length));
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("RelxParam"));
        EXPECT_EQ(dlg.vectorTable->rowCount(), c.rows);
        EXPECT_EQ(Labels(dlg.vectorTable), c.labels);
        // The size box does not go below 1, so it shows 1 for an empty vector while vector() still
        // returns none.
        EXPECT_EQ(dlg.vectorSizeSB->value(), qMax(c.length, 1));
        // Filled down each column.
        for (int k = 0; k < c.length; ++k)
            EXPECT_EQ(Cell(dlg.vectorTable, k % 10, k / 10), QString::number(k + 1)) << k;
        // What was shown comes back, and it is no change.
        EXPECT_EQ(dlg.vector(), Iota(c.length));
        EXPECT_FALSE(dlg.changed());
    }
}

TEST(VectorEditDialog, ASizeChangeRefillsFromTheStoredVector)
{
    VectorEditDialog dlg(nullptr, QStringLiteral("RelxParam"));
    dlg.setVector(Iota(20, 101));
    dlg.vectorTable->item(2, 0)->setText(QStringLiteral("7")); // typed, then lost
    dlg.vectorSizeSB->setValue(15);
    EXPECT_EQ(dlg.vectorTable->columnCount(), 2);
    EXPECT_EQ(Labels(dlg.vectorTable), (QStringList{"1-10", "11-15"}));
    // Row 4 of column 1 is index 14, the last of the fifteen, so 101 + 14 = 115. The cell below it
    // has no item.
    EXPECT_EQ(Cell(dlg.vectorTable, 4, 1), QStringLiteral("115"));
    EXPECT_EQ(Cell(dlg.vectorTable, 5, 1), QStringLiteral("<none>"));
    EXPECT_EQ(dlg.vector(), Iota(15, 101));
    EXPECT_TRUE(dlg.changed());

    // Going back to 20 brings back 116 to 120 and also the overtyped 103, so shrinking did not cut
    // the stored vector.
    dlg.vectorSizeSB->setValue(20);
    EXPECT_EQ(dlg.vector(), Iota(20, 101));
    EXPECT_FALSE(dlg.changed());

    // Growing past the stored vector adds zeros; a cell that is no
    // integer reads 0.
    dlg.vectorSizeSB->setValue(22);
    dlg.vectorTable->item(0, 0)->setText(QStringLiteral("x1"));
    std::vector<int> expected = Iota(20, 101);
    expected[0] = 0;
    expected.push_back(0);
    expected.push_back(0);
    EXPECT_EQ(dlg.vector(), expected);
}

TEST(VectorEditDialog, ALongVectorIsShownAndReturnedWhole)
{
    VectorEditDialog dlg(nullptr, QStringLiteral("RelxParam"));
    dlg.setVector(Iota(120));
    // The box stops at 99 although the table holds all 120 elements in twelve columns. The result
    // therefore must not be cut to the box's value until that value is changed.
    EXPECT_EQ(dlg.vectorSizeSB->value(), 99);
    EXPECT_EQ(dlg.vectorTable->columnCount(), 12);
    EXPECT_EQ(Cell(dlg.vectorTable, 9, 11), QStringLiteral("120"));
    EXPECT_EQ(dlg.vector(), Iota(120));
    EXPECT_FALSE(dlg.changed());
    // A size the operator chooses cuts it.
    dlg.vectorSizeSB->setValue(98);
    // The box already stood at 99, and a spin box signals only a real change, so 98 is used to
    // trigger the cut.
    EXPECT_EQ(dlg.vector(), Iota(98));
}

TEST(VectorEditDialog, ReadOnlyLeavesOnlyTheRejectingButton)
{
    VectorEditDialog dlg(nullptr, QStringLiteral("Blocking"));
    // Set before the vector, so filling the table must not enable it again.
    dlg.setEditable(false);
    dlg.setVector(Iota(5));
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_FALSE(dlg.vectorTable->isEnabled());
    EXPECT_FALSE(dlg.vectorSizeSB->isEnabled());
    EXPECT_FALSE(dlg.okPB->isVisible());
    EXPECT_EQ(dlg.cancelPB->text(), QStringLiteral("Ok"));
    EXPECT_EQ(FormKit::unfitTextsOnEveryPage(&dlg), QStringList());
    // The button reads Ok here but still rejects, so a caller never takes a read-only view for an
    // accepted edit.
    dlg.cancelPB->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);

    dlg.setEditable(true);
    EXPECT_TRUE(dlg.vectorTable->isEnabled());
    // The click has closed the dialog, and isVisible would be false for any child of it. isHidden
    // asks only about the button itself.
    EXPECT_FALSE(dlg.okPB->isHidden());
    EXPECT_EQ(dlg.cancelPB->text(), QStringLiteral("Cancel"));
}

TEST(VectorEditDialog, CellsAreEditedInASpinBox)
{
    VectorEditDialog dlg(nullptr, QStringLiteral("RelxParam"));
    dlg.setVector({4, -3});
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    dlg.vectorTable->setCurrentCell(1, 0); // the editor opens on the current cell
    auto* spin = dlg.vectorTable->findChild<QSpinBox*>();
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->value(), -3);
    // A spin box runs from 0 to 99 by default, which would clip the -3. The full int range keeps
    // every element as stored.
    EXPECT_EQ(spin->minimum(), INT_MIN);
    EXPECT_EQ(spin->maximum(), INT_MAX);
    // A text set while the editor is open moves it.
    static_cast<VectorItem*>(dlg.vectorTable->item(1, 0))->setText(QStringLiteral("12"));
    EXPECT_EQ(spin->value(), 12);
    spin->setValue(2147483647);
    // Commits the editor's value to its cell as the delegate would, without a key press or a loss
    // of focus.
    QMetaObject::invokeMethod(dlg.vectorTable->itemDelegate(), "commitData", Q_ARG(QWidget*, spin));
    EXPECT_EQ(dlg.vector(), (std::vector<int>{4, 2147483647}));
    EXPECT_TRUE(dlg.changed());
}
