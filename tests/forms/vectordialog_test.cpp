// The vector editor base: size spin box from 1, a 10 x 2 table, and OK and
// Cancel without default button.
#include "formfit.h"
#include "formtestkit.h"
#include "formwidgets.h"
#include "vectordialogbase.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyle>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// A derived editor that records what reaches its size slot.
class RecordingVectorDialog : public vectorDialogBase {
public:
    RecordingVectorDialog() : vectorDialogBase(nullptr, nullptr, false, Qt::WindowFlags()) {}
    QList<int> sizes;

protected:
    // The override is reached by virtual dispatch, so a size signal sent once the object is built
    // lands here, while one sent during the base constructor would not. Values are appended in
    // order of arrival, so a repeated or extra report shows up in the list.
    void slotSizeChanged(int size) override { sizes << size; }
};

}  // namespace

TEST(VectorDialogBase, CarriesTheDesignedTableAndTexts)
{
    vectorDialogBase dlg(nullptr, nullptr, false, Qt::WindowFlags());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Vektor editor"));
    EXPECT_EQ(dlg.vectorSizeTL->text(), QStringLiteral("Vector size"));
    EXPECT_EQ(dlg.okPB->text(), QStringLiteral("Ok"));
    EXPECT_EQ(dlg.cancelPB->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(dlg.vectorTable->rowCount(), 10);
    EXPECT_EQ(dlg.vectorTable->columnCount(), 2);
    EXPECT_EQ(dlg.vectorTable->columnLabel(0), QStringLiteral("1 -10"));
    EXPECT_EQ(dlg.vectorTable->columnLabel(1), QStringLiteral("11-20"));
    EXPECT_EQ(dlg.vectorTable->rowLabel(0), QStringLiteral("1"));
    EXPECT_FALSE(dlg.okPB->autoDefault());
    EXPECT_FALSE(dlg.cancelPB->autoDefault());
    EXPECT_FALSE(dlg.okPB->isDefault());
    EXPECT_FALSE(dlg.isSizeGripEnabled());
    // The search is recursive, so it also covers inner widgets such as the viewport of the table,
    // and the streamed object name tells which one failed.
    for (QWidget* w : dlg.findChildren<QWidget*>()) {
        EXPECT_TRUE(w->toolTip().isEmpty()) << w->objectName().toStdString();
        EXPECT_TRUE(w->whatsThis().isEmpty()) << w->objectName().toStdString();
    }
}

TEST(VectorDialogBase, SizeSpinBoxRunsFromOneToNinetyNineAndReportsEveryChange)
{
    RecordingVectorDialog dlg;
    QSpinBox* spin = dlg.vectorSizeSB;
    EXPECT_EQ(spin->minimum(), 1);
    EXPECT_EQ(spin->maximum(), 99);
    EXPECT_EQ(spin->value(), 1);
    // Keyboard focus takes effect only in an active window, so the dialog has to be shown before
    // the spin box is focused.
    ShowActive(&dlg);
    spin->setFocus();

    QTest::keyClick(spin, Qt::Key_Down);  // already at the minimum
    EXPECT_EQ(spin->value(), 1);
    QTest::keyClick(spin, Qt::Key_Up);
    // The list is not cleared between the two keys, so exactly one entry also proves that Down at
    // the minimum reported nothing.
    EXPECT_EQ(dlg.sizes, QList<int>{2});

    dlg.sizes.clear();
    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("42"));
    // Selecting all first makes the typed text replace the 2. Each keystroke then changes the
    // value, so "4" reports 4 and "42" reports 42.
    EXPECT_EQ(dlg.sizes, (QList<int>{4, 42}));

    dlg.sizes.clear();
    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("0"));  // below the minimum: not taken
    EXPECT_TRUE(dlg.sizes.isEmpty());
}

TEST(VectorDialogBase, ReturnInTheTableDoesNotCloseTheDialog)
{
    vectorDialogBase dlg(nullptr, nullptr, false, Qt::WindowFlags());
    ShowActive(&dlg);
    dlg.vectorTable->setFocus();
    dlg.vectorTable->setCurrentCell(0, 0);
    // A dialog answers Return by pressing its default button. With none set, both the main key and
    // the keypad key must leave this spy empty.
    QSignalSpy finished(&dlg, &QDialog::finished);
    QTest::keyClick(dlg.vectorTable, Qt::Key_Return);
    QTest::keyClick(dlg.vectorTable, Qt::Key_Enter);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(dlg.isVisible());

    // The click on OK shows that the spy does record a close, so the zero count above means
    // something.
    QTest::mouseClick(dlg.okPB, Qt::LeftButton);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
    // Accepting hides the dialog, so it is shown again. The spy keeps its first entry, which puts
    // the result of Cancel at index 1.
    ShowActive(&dlg);
    QTest::mouseClick(dlg.cancelPB, Qt::LeftButton);
    ASSERT_EQ(finished.count(), 2);
    EXPECT_EQ(finished.at(1).at(0).toInt(), int(QDialog::Rejected));
}

TEST(VectorDialogBase, ALargerMinimumSizeHintWinsOnlyInItsDimension)
{
    {
        // Wide buttons make the button row wider than designed.
        ScopedContentsSize wideButtons(QStyle::CT_PushButton, QSize(300, 25));
        vectorDialogBase dlg(nullptr, nullptr, false, Qt::WindowFlags());
        const QSize hint = dlg.minimumSizeHint();
        // These two conditions make the case meaningful: the hint must exceed 257 in width but
        // stay under 316 in height, so that each dimension takes its size from a different source.
        ASSERT_GT(hint.width(), 257);
        ASSERT_LT(hint.height(), 316);
        EXPECT_EQ(dlg.size(), QSize(hint.width(), 316));
    }
    {
        // Tall buttons make the dialog taller than designed.
        ScopedContentsSize tallButtons(QStyle::CT_PushButton, QSize(40, 400));
        vectorDialogBase dlg(nullptr, nullptr, false, Qt::WindowFlags());
        const QSize hint = dlg.minimumSizeHint();
        ASSERT_LT(hint.width(), 257);
        ASSERT_GT(hint.height(), 316);
        // As wide as designed, or as its caption needs in a title bar.
        EXPECT_EQ(dlg.size(), QSize(std::max(257, FormKit::captionNeeds(&dlg)), hint.height()));
    }
}
