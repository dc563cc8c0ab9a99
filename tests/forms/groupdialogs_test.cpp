// The curve-removal dialog of the multi-variable plot and the two display-
// group dialogs: list headers, exclusive scaling boxes, spin-box ranges,
// and which key or button reaches which slot.
#include "formtestkit.h"
#include "formwidgets.h"
#include "gridgroupdialogbase.h"
#include "groupsettingsdialogbase.h"
#include "multixvrcurvedialogbase.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

namespace {

// The complete warnings that the two base slots write. The tests compare whole strings, so even
// the different case of slotOK and slotOk counts.
const QString kSlotOK = QStringLiteral("multiXvrCurveDialogBase::slotOK(): Not implemented yet");
const QString kSlotOk = QStringLiteral("groupSettingsDialogBase::slotOk(): Not implemented yet");

}  // namespace

// --------------------------------------------------------------- curve removal

TEST(MultiXvrCurveDialogBase, ListsCurvesInTwoColumnsThatDoNotSort)
{
    multiXvrCurveDialogBase dlg(nullptr, nullptr, false, Qt::WindowFlags());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Remove curves"));
    EXPECT_EQ(dlg.textLabel1->text(), QStringLiteral("Select curves to remove"));
    EXPECT_EQ(dlg.okPB->text(), QStringLiteral("&OK"));
    EXPECT_EQ(dlg.pushButton10->text(), QStringLiteral("&Cancel"));
    // Qt derives the shortcut from the "&" in the button text, so a changed text would also change
    // the key.
    EXPECT_EQ(dlg.okPB->shortcut(), QKeySequence(Qt::ALT | Qt::Key_O));
    EXPECT_EQ(dlg.pushButton10->shortcut(), QKeySequence(Qt::ALT | Qt::Key_C));
    EXPECT_FALSE(dlg.okPB->isDefault());
    EXPECT_FALSE(dlg.pushButton10->isDefault());
    EXPECT_FALSE(dlg.isSizeGripEnabled());

    FormKit::ListView* list = dlg.curveList;
    ASSERT_EQ(list->columnCount(), 2);
    EXPECT_EQ(list->columnText(0), QStringLiteral("Name"));
    EXPECT_EQ(list->columnText(1), QStringLiteral("Description"));
    EXPECT_FALSE(list->isColumnClickable(0));
    EXPECT_FALSE(list->isColumnClickable(1));
    EXPECT_FALSE(list->isColumnResizable(0));
    EXPECT_TRUE(list->isColumnResizable(1));

    // A derived dialog that turns sorting on still gets no sorting by a
    // click on either header.
    list->setSortingEnabled(true);
    // Gives the sort indicator a known start. A click that got through on column 0 would turn the
    // order round, and one on column 1 would move the section, so the two indicator checks below
    // catch both.
    list->sortByColumn(0, Qt::AscendingOrder);
    for (const char* name : {"TI202", "FI101"})
        new QTreeWidgetItem(list, QStringList{QString::fromLatin1(name), QStringLiteral("curve")});
    ShowActive(&dlg);
    QHeaderView* header = list->header();
    QSignalSpy clicked(header, &QHeaderView::sectionClicked);
    for (int c = 0; c < 2; ++c)
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(c) + header->sectionSize(c) / 2,
                                 header->height() / 2));
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
}

// The base slot behind OK only warns, so OK must leave the dialog open, whether clicked or reached
// by Alt+O. Cancel and Escape reject it without a message.
TEST(MultiXvrCurveDialogBase, OkWarnsOnceAndStaysOpenCancelAndEscapeReject)
{
    multiXvrCurveDialogBase dlg(nullptr, nullptr, false, Qt::WindowFlags());
    ShowActive(&dlg);
    QSignalSpy finished(&dlg, &QDialog::finished);
    // Declared once the dialog is up, so the comparisons are about the messages from the buttons
    // and keys that follow.
    MessageCapture capture;
    QTest::mouseClick(dlg.okPB, Qt::LeftButton);
    EXPECT_EQ(capture.all(), QStringList{kSlotOK});
    PressAlt(&dlg, Qt::Key_O);
    EXPECT_EQ(capture.all(), (QStringList{kSlotOK, kSlotOK}));
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(dlg.isVisible());

    // Emptied here so that the last check speaks for Cancel and Escape alone.
    capture.clear();
    PressAlt(&dlg, Qt::Key_C);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
    // Rejecting only hides the dialog, so the same object can be shown again for Escape. The spy
    // keeps counting, which makes the second total 2.
    ShowActive(&dlg);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(finished.count(), 2);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(capture.all().isEmpty());
}

// Neither button is the dialog's default, also not the one with the focus:
// Return picks no curves, wherever the focus is, and the dialog stays open.
TEST(MultiXvrCurveDialogBase, HasNoDefaultButtonSoReturnCallsNoSlot)
{
    multiXvrCurveDialogBase dlg(nullptr, nullptr, false, Qt::WindowFlags());
    new QTreeWidgetItem(dlg.curveList, QStringList{QStringLiteral("TI101"), QStringLiteral("Feed temperature")});
    // With a current item the list has something to report for Return and still passes the key on.
    // This is the case in which a default button would be pressed.
    dlg.curveList->setCurrentItem(dlg.curveList->topLevelItem(0));
    ShowActive(&dlg);
    QSignalSpy finished(&dlg, &QDialog::finished);
    MessageCapture capture;
    // The element type is spelled out because a list view and push buttons have no common type
    // that the braces could deduce.
    for (QWidget* focus : std::initializer_list<QWidget*>{dlg.curveList, dlg.okPB, dlg.pushButton10}) {
        SCOPED_TRACE(focus->objectName().toStdString());
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Return);
        QTest::keyClick(focus, Qt::Key_Enter);
        // Checked after each change of focus, because Qt makes a focused button the default as
        // long as its autoDefault is on.
        EXPECT_FALSE(dlg.okPB->isDefault());
        EXPECT_FALSE(dlg.pushButton10->isDefault());
    }
    EXPECT_FALSE(dlg.okPB->autoDefault());
    EXPECT_FALSE(dlg.pushButton10->autoDefault());
    EXPECT_TRUE(capture.all().isEmpty()) << capture.all().join('\n').toStdString();
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(dlg.isVisible());
}

// ---------------------------------------------------------- group settings

TEST(GroupSettingsDialogBase, AtMostOneScalingBoxIsOnAndTheGridBoxesAreFree)
{
    groupSettingsDialogBase dlg(nullptr, nullptr, false, Qt::WindowFlags());
    QButtonGroup* scaling = dlg.buttonGroup1->group();
    EXPECT_TRUE(scaling->exclusive());
    // Listed in the order of their ids, so that the index serves as the id in the loop below.
    const QList<QCheckBox*> boxes{dlg.minmaxCB, dlg.autoscaleCB, dlg.spanscaleCB};
    ASSERT_EQ(scaling->buttons().size(), 3);
    for (int id = 0; id < 3; ++id) {
        EXPECT_EQ(scaling->button(id), boxes[id]);
        EXPECT_EQ(boxes[id]->parentWidget(), dlg.buttonGroup1);
        // An exclusive group may start with nothing on. That state ends with the first choice,
        // since the group then refuses to switch its last box off.
        EXPECT_FALSE(boxes[id]->isChecked());
    }
    auto onCount = [&] {
        int n = 0;
        for (QCheckBox* b : boxes)
            n += b->isChecked() ? 1 : 0;
        return n;
    };

    ShowActive(&dlg);
    ClickIndicator(dlg.minmaxCB);
    EXPECT_TRUE(dlg.minmaxCB->isChecked());
    ClickIndicator(dlg.autoscaleCB);
    EXPECT_TRUE(dlg.autoscaleCB->isChecked());
    EXPECT_FALSE(dlg.minmaxCB->isChecked());
    EXPECT_EQ(onCount(), 1);
    // Clicking the box that is on keeps it on: a mode is left by choosing another.
    ClickIndicator(dlg.autoscaleCB);
    EXPECT_TRUE(dlg.autoscaleCB->isChecked());
    // The derived dialog loading a mode by program gets the same rule.
    dlg.spanscaleCB->setChecked(true);
    // Autoscale was on before the call, so a count of 1 means that setChecked() also switched the
    // old mode off.
    EXPECT_EQ(onCount(), 1);
    EXPECT_TRUE(dlg.spanscaleCB->isChecked());

    // The grid and axis boxes are independent of each other and of the scaling.
    for (QCheckBox* b : {dlg.xgridCB, dlg.ygridCB, dlg.yaxisCB, dlg.xaxisCB})
        ClickIndicator(b);
    // A second loop, run after all four clicks, so that a later click which cleared an earlier box
    // would show.
    for (QCheckBox* b : {dlg.xgridCB, dlg.ygridCB, dlg.yaxisCB, dlg.xaxisCB})
        EXPECT_TRUE(b->isChecked()) << b->objectName().toStdString();
    ClickIndicator(dlg.ygridCB);
    EXPECT_FALSE(dlg.ygridCB->isChecked());
    EXPECT_TRUE(dlg.xgridCB->isChecked());
    EXPECT_TRUE(dlg.spanscaleCB->isChecked());
}

TEST(GroupSettingsDialogBase, CarriesTheDesignedTextsAndGrid)
{
    groupSettingsDialogBase dlg(nullptr, nullptr, false, Qt::WindowFlags());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Group settings"));
    // The doubled ampersand is the designed text: it shows one "&" and is
    // no shortcut.
    EXPECT_EQ(dlg.groupBox24->title(), QStringLiteral("Grid && axis"));
    // An empty key sequence means that Qt found no mnemonic in the doubled ampersand.
    EXPECT_TRUE(QKeySequence::mnemonic(dlg.groupBox24->title()).isEmpty());
    EXPECT_EQ(dlg.buttonGroup1->title(), QStringLiteral("Scaling"));
    // The common base class lets check boxes and push buttons share one table.
    const std::pair<QAbstractButton*, const char*> texts[] = {
        {dlg.xgridCB, "X Grid"},        {dlg.ygridCB, "Y Grid"},        {dlg.yaxisCB, "Y Axis"},
        {dlg.xaxisCB, "X Axis"},        {dlg.minmaxCB, "PlotMin/PlotMax"},
        {dlg.autoscaleCB, "Autoscale"}, {dlg.spanscaleCB, "Spanscale"}, {dlg.okButton, "&Ok"},
        {dlg.cancelButton, "&Cancel"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(t.first->text(), QString::fromLatin1(t.second));
    EXPECT_EQ(dlg.HistSizeTL->text(), QStringLiteral("HistSize"));
    EXPECT_EQ(dlg.CurvePenTL->text(), QStringLiteral("CurvePen"));
    EXPECT_EQ(dlg.okButton->shortcut(), QKeySequence(Qt::ALT | Qt::Key_O));
    EXPECT_EQ(dlg.cancelButton->shortcut(), QKeySequence(Qt::ALT | Qt::Key_C));  // from "&Cancel"
    EXPECT_FALSE(dlg.isSizeGripEnabled());
    // The search is recursive, so it also covers the widgets that Qt creates inside others, such
    // as the line edit of a spin box.
    for (QWidget* w : dlg.findChildren<QWidget*>()) {
        EXPECT_TRUE(w->toolTip().isEmpty()) << w->objectName().toStdString();
        EXPECT_TRUE(w->whatsThis().isEmpty()) << w->objectName().toStdString();
    }

    // The grid is nested as the first item in the layout of the group box. The cast gives null for
    // any other kind of layout, and the assertion stops the test before that is used.
    auto* grid = qobject_cast<QGridLayout*>(dlg.xgridCB->parentWidget()->layout()->itemAt(0)->layout());
    ASSERT_NE(grid, nullptr);
    // The points hold row and column, not x and y: {1, 0} is the second row, first column.
    const std::pair<QWidget*, QPoint> cells[] = {
        {dlg.xgridCB, {0, 0}}, {dlg.ygridCB, {0, 1}}, {dlg.yaxisCB, {1, 1}}, {dlg.xaxisCB, {1, 0}}};
    for (const auto& c : cells) {
        // Starting from -1 makes a widget that is not in the grid fail. Its index would be -1, the
        // call would leave the variables alone, and a start of 0 would pass for the first cell.
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(c.first), &row, &column, &rowSpan, &columnSpan);
        EXPECT_EQ(QPoint(row, column), c.second) << c.first->objectName().toStdString();
    }
}

namespace {

// One spin box and its expected settings. The name is used to find the widget and to label the
// test case, so it must equal the object name and hold only letters, digits or underscores.
struct SpinCase {
    const char* name;
    int minimum, maximum, step, start;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// SpinCase. Without it a failure would print the bytes of the struct.
void PrintTo(const SpinCase& c, std::ostream* os)
{
    *os << c.name;
}

// Picks the dialog that holds the named spin box, and the caller owns the result. An unknown name
// falls through to the group settings dialog, where the search for the box then fails the test.
QWidget* createSpinDialog(const char* spin)
{
    // QByteArray compares the characters, where two plain pointers would compare addresses.
    if (QByteArray(spin) == "rowsSB" || QByteArray(spin) == "colsSB")
        return new gridGroupDialogBase(nullptr, nullptr, false, Qt::WindowFlags());
    return new groupSettingsDialogBase(nullptr, nullptr, false, Qt::WindowFlags());
}

class SpinBoxTest : public ::testing::TestWithParam<SpinCase> {};

TEST_P(SpinBoxTest, RangeStepAndStartValue)
{
    const SpinCase& sc = GetParam();
    std::unique_ptr<QWidget> dlg(createSpinDialog(sc.name));
    auto* spin = dlg->findChild<QSpinBox*>(QLatin1String(sc.name));
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->minimum(), sc.minimum);
    EXPECT_EQ(spin->maximum(), sc.maximum);
    EXPECT_EQ(spin->singleStep(), sc.step);
    EXPECT_EQ(spin->value(), sc.start);

    ShowActive(dlg.get());
    spin->setFocus();
    QTest::keyClick(spin, Qt::Key_Up);
    // One step up from the start, capped at the maximum: 0 + 50 = 50 for histSizeSB and 2 + 1 = 3
    // for measCurveSB.
    EXPECT_EQ(spin->value(), qMin(sc.start + sc.step, sc.maximum));
    // Any value in the range can be typed in, also off the step.
    const int inside = sc.maximum - 1;
    // Selects the old number so that the typed digits replace it and are not added to it.
    spin->selectAll();
    QTest::keyClicks(spin, QString::number(inside));
    // Turns the typed text into the value at once, without waiting for the box to lose the focus
    // or for Return.
    spin->interpretText();
    EXPECT_EQ(spin->value(), inside);
}

const SpinCase kSpins[] = {
    {"histSizeSB", 0, 100000, 50, 0},
    {"measCurveSB", 1, 10, 1, 2},
    {"rowsSB", 1, 10, 1, 3},
    {"colsSB", 1, 7, 1, 3},
};

// Names each case after its spin box, as in Dialogs/SpinBoxTest.RangeStepAndStartValue/rowsSB.
INSTANTIATE_TEST_SUITE_P(Dialogs, SpinBoxTest, ::testing::ValuesIn(kSpins),
                         [](const ::testing::TestParamInfo<SpinCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

TEST(GroupSettingsDialogBase, OkWarnsAndStaysOpenCancelAndEscapeRejectWithoutSlot)
{
    groupSettingsDialogBase dlg(nullptr, nullptr, false, Qt::WindowFlags());
    ShowActive(&dlg);
    QSignalSpy finished(&dlg, &QDialog::finished);
    MessageCapture capture;
    QTest::mouseClick(dlg.okButton, Qt::LeftButton);
    PressAlt(&dlg, Qt::Key_O);
    EXPECT_EQ(capture.all(), (QStringList{kSlotOk, kSlotOk}));
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(dlg.isVisible());

    capture.clear();
    QTest::mouseClick(dlg.cancelButton, Qt::LeftButton);
    // Cancel has hidden the dialog, and Escape needs it visible and active again.
    ShowActive(&dlg);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    ASSERT_EQ(finished.count(), 2);
    EXPECT_EQ(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
    EXPECT_EQ(finished.at(1).at(0).toInt(), int(QDialog::Rejected));
    EXPECT_TRUE(capture.all().isEmpty());
}

// -------------------------------------------------------------- grid group

TEST(GridGroupDialogBase, GridPlacesAndAcceptRejectWithoutSlots)
{
    gridGroupDialogBase dlg(nullptr, nullptr, false, Qt::WindowFlags());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Grid displaygroup"));
    EXPECT_EQ(dlg.rowsTL->text(), QStringLiteral("Rows"));
    EXPECT_EQ(dlg.columnsTL->text(), QStringLiteral("Columns"));
    EXPECT_EQ(dlg.clearGroupCB->text(), QStringLiteral("Clear group"));
    EXPECT_FALSE(dlg.clearGroupCB->isChecked());
    EXPECT_EQ(dlg.okButton->shortcut(), QKeySequence(Qt::ALT | Qt::Key_O));
    EXPECT_EQ(dlg.cancelButton->shortcut(), QKeySequence(Qt::ALT | Qt::Key_C));

    // Shown: each label left of its box, the boxes in a column of their
    // own; the check box under both, from the labels' edge; OK and Cancel
    // side by side at the bottom; nothing at the dialog's edge.
    ShowActive(&dlg);
    const QList<QList<const QWidget*>> rows{{dlg.rowsTL, dlg.rowsSB}, {dlg.columnsTL, dlg.colsSB},
                                            {dlg.okButton, dlg.cancelButton}};
    // The check box is in both columns because it lies under the labels and under the spin boxes
    // alike.
    const QList<QList<const QWidget*>> columns{{dlg.rowsTL, dlg.columnsTL, dlg.clearGroupCB, dlg.okButton},
                                               {dlg.rowsSB, dlg.colsSB, dlg.clearGroupCB, dlg.cancelButton}};
    // Collects the complaints from all rows and columns before checking, so that one failure lists
    // everything out of place.
    QStringList misplaced;
    for (const auto& row : rows)
        misplaced << NotInARow(&dlg, row);
    for (const auto& column : columns)
        misplaced << NotInAColumn(&dlg, column);
    EXPECT_TRUE(misplaced.isEmpty()) << misplaced.join('\n').toStdString();
    EXPECT_EQ(dlg.columnsTL->x(), dlg.rowsTL->x());
    EXPECT_EQ(dlg.clearGroupCB->x(), dlg.rowsTL->x());
    EXPECT_EQ(dlg.colsSB->x(), dlg.rowsSB->x());
    EXPECT_EQ(AtTheEdge(&dlg), QStringList());

    QSignalSpy finished(&dlg, &QDialog::finished);
    MessageCapture capture;
    // Set before the first close and read after the last one. Closing and showing the dialog again
    // must not reset the value.
    dlg.rowsSB->setValue(5);
    QTest::mouseClick(dlg.okButton, Qt::LeftButton);
    ShowActive(&dlg);
    QTest::mouseClick(dlg.cancelButton, Qt::LeftButton);
    ShowActive(&dlg);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    // The three results come in the order of the actions: OK, Cancel, Escape.
    ASSERT_EQ(finished.count(), 3);
    EXPECT_EQ(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
    EXPECT_EQ(finished.at(1).at(0).toInt(), int(QDialog::Rejected));
    EXPECT_EQ(finished.at(2).at(0).toInt(), int(QDialog::Rejected));
    EXPECT_EQ(dlg.rowsSB->value(), 5);  // the derived dialog reads it afterwards
    EXPECT_TRUE(capture.all().isEmpty());
}
