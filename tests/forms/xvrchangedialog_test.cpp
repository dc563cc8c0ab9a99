// The variable change dialog base: read-only measurement fields, value
// fields whose Return reaches only their own slot, three exclusive states,
// and a Cancel that rejects without slotCancel().
#include "formfit.h"
#include "formhelp.h"
#include "formtestkit.h"
#include "formwidgets.h"
#include "xvrchangedialogbase.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds the message by which the tests recognise a slot that ran. The argument includes the
// parentheses: "slotOk()" gives "xvrChangeDialogBase::slotOk(): Not implemented yet".
QString warning(const char* slot)
{
    return QStringLiteral("xvrChangeDialogBase::%1: Not implemented yet").arg(QLatin1String(slot));
}

}  // namespace

TEST(XvrChangeDialogBase, MeasurementFieldsAreDisabledAndNoButtonIsDefault)
{
    xvrChangeDialogBase dlg(nullptr, nullptr, false, Qt::WindowFlags());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Change Xvr controls"));
    EXPECT_EQ(dlg.sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    EXPECT_EQ(dlg.sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
    EXPECT_FALSE(dlg.isSizeGripEnabled());

    EXPECT_FALSE(dlg.measLE->isEnabled());
    EXPECT_EQ(dlg.measLE->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(dlg.measLE->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(dlg.measLE->maximumWidth(), 60);
    EXPECT_FALSE(dlg.maxChangeLE->isEnabled());
    EXPECT_EQ(dlg.maxChangeLE->minimumWidth(), 40);
    EXPECT_EQ(dlg.maxChangeLE->maximumWidth(), 50);
    // The mask drops the vertical alignment bits, so only left or right is compared.
    for (QLineEdit* e : {dlg.measLE, dlg.highLE, dlg.spIvLE, dlg.lowLE})
        EXPECT_EQ(e->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight) << e->objectName().toStdString();
    EXPECT_EQ(dlg.maxChangeLE->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);

    // Both properties matter, because a dialog may turn an autoDefault button into its default
    // when it is shown or when focus moves. Return in a value field would then press that button.
    for (QPushButton* b : {dlg.okButton, dlg.cancelButton}) {
        EXPECT_FALSE(b->autoDefault()) << b->objectName().toStdString();
        EXPECT_FALSE(b->isDefault()) << b->objectName().toStdString();
    }
    EXPECT_EQ(dlg.okButton->text(), QStringLiteral("&OK"));
    EXPECT_EQ(dlg.cancelButton->text(), QStringLiteral("Cancel"));
    // Showing the dialog makes no button the default either.
    ShowActive(&dlg);
    EXPECT_FALSE(dlg.okButton->isDefault());
    EXPECT_FALSE(dlg.cancelButton->isDefault());
}

// The value fields show a signed five-digit value with one decimal whole in
// every look, at the size the dialog opens with.
TEST(XvrChangeDialogBase, ValueFieldsShowAFiveDigitValueWhole)
{
    for (const Look& look : Looks()) {
        SCOPED_TRACE(look.name);
        ScopedLook scoped(look);
        // The dialog is built inside the loop, after the look is applied, so its layout is
        // computed under that look. It is also destroyed before the look's scope ends.
        xvrChangeDialogBase dlg(nullptr, nullptr, false, Qt::WindowFlags());
        for (QLineEdit* e : {dlg.highLE, dlg.spIvLE, dlg.lowLE})
            e->setText(QStringLiteral("-10000.0"));
        dlg.show();
        // Field sizes are final only once the layout has run for the shown window, so the fit is
        // measured after this wait.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        EXPECT_EQ(FormKit::unfitTexts(&dlg), QStringList());
        // A value of fifteen digits is cut, and the check says so.
        dlg.highLE->setText(QStringLiteral("-100000000000000.0"));
        const QStringList cut = FormKit::unfitTexts(&dlg);
        // This must be an ASSERT, since the next check indexes the list. Exactly one entry also
        // shows that the other texts still fit beside the long one.
        ASSERT_EQ(cut.size(), 1);
        EXPECT_TRUE(cut[0].startsWith(QStringLiteral("xvrChangeDialogBase: highLE \"-100000000000000.0\" needs")))
            << cut[0].toStdString();
    }
}

TEST(XvrChangeDialogBase, StatesHaveIdsZeroToTwoAndNoneIsOn)
{
    xvrChangeDialogBase dlg(nullptr, nullptr, false, Qt::WindowFlags());
    QButtonGroup* group = dlg.desiredStateGB->group();
    EXPECT_TRUE(group->exclusive());
    EXPECT_EQ(dlg.desiredStateGB->title(), QStringLiteral("Desired state"));
    const std::pair<QRadioButton*, const char*> states[] = {
        {dlg.stateOff, "Off"}, {dlg.stateTrack, "Tracking"}, {dlg.stateActive, "Active"}};
    // The group id doubles as the index into the table: 0 is stateOff, 1 is stateTrack and 2 is
    // stateActive.
    for (int id = 0; id < 3; ++id) {
        EXPECT_EQ(group->button(id), states[id].first);
        EXPECT_EQ(states[id].first->parentWidget(), dlg.desiredStateGB);
        EXPECT_EQ(states[id].first->text(), QLatin1String(states[id].second));
        EXPECT_FALSE(states[id].first->isChecked());
    }
    // A button group returns -1 when nothing is checked. As the group is exclusive, a click cannot
    // bring this state back once a button has been chosen.
    EXPECT_EQ(group->checkedId(), -1);
}

TEST(XvrChangeDialogBase, HelpOnMeasurementAndLimitsOnly)
{
    xvrChangeDialogBase dlg(nullptr, nullptr, false, Qt::WindowFlags());
    const QString meas = FormKit::helpText(xvrChangeDialogBase::staticMetaObject, "Xvr", "Meas");
    const QString high = FormKit::helpText(xvrChangeDialogBase::staticMetaObject, "Xvr", "High");
    const QString low = FormKit::helpText(xvrChangeDialogBase::staticMetaObject, "Xvr", "Low");
    // Checks that the looked-up text has real content, so that the comparisons below cannot pass
    // merely because both sides are empty.
    EXPECT_TRUE(meas.contains(QStringLiteral("<a href=\"Xvr.html#Meas\" >Meas</a>")));
    const std::tuple<QWidget*, QString, QString> helped[] = {
        {dlg.measTL, QStringLiteral("Måleverdi"), meas}, {dlg.measLE, QStringLiteral("Måleverdi"), meas},
        {dlg.highTL, QStringLiteral("Høygrense"), high}, {dlg.highLE, QStringLiteral("Høygrense"), high},
        {dlg.lowLE, QStringLiteral("Lavgrense"), low},   {dlg.lowTL, QStringLiteral("Lavgrense"), low},
    };
    // Collects the widgets checked in the table, so the sweep below can demand that every other
    // descendant has neither tooltip nor help text. A widget that gains help must therefore be
    // added to the table.
    QSet<QWidget*> withHelp;
    for (const auto& h : helped) {
        QWidget* w = std::get<0>(h);
        EXPECT_EQ(w->toolTip(), std::get<1>(h)) << w->objectName().toStdString();
        EXPECT_EQ(w->whatsThis(), std::get<2>(h)) << w->objectName().toStdString();
        withHelp.insert(w);
    }
    for (QWidget* w : dlg.findChildren<QWidget*>())
        if (!withHelp.contains(w)) {
            EXPECT_TRUE(w->toolTip().isEmpty()) << w->objectName().toStdString();
            EXPECT_TRUE(w->whatsThis().isEmpty()) << w->objectName().toStdString();
        }
    EXPECT_EQ(dlg.measTL->text(), QStringLiteral("Meas"));
    EXPECT_EQ(dlg.maxChangeTL->text(), QStringLiteral("Max change"));
    EXPECT_EQ(dlg.controlTargetsGB->title(), QStringLiteral("Control targets"));
    EXPECT_EQ(dlg.highTL->text(), QStringLiteral("High"));
    EXPECT_EQ(dlg.spIvTL->text(), QStringLiteral("SetPnt/Iv"));
    EXPECT_EQ(dlg.lowTL->text(), QStringLiteral("Low"));
}

namespace {

// Pairs the object name of a field with the slot signature its Return must reach. The signature
// keeps its parentheses because it is passed to warning() unchanged.
struct ReturnCase {
    const char* field;
    const char* slot;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of ReturnCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ReturnCase& c, std::ostream* os)
{
    *os << c.field;
}

class XvrChangeReturnTest : public ::testing::TestWithParam<ReturnCase> {};

TEST_P(XvrChangeReturnTest, ReturnCallsOnlyTheFieldsSlotAndPressesNoButton)
{
    const ReturnCase& rc = GetParam();
    xvrChangeDialogBase dlg(nullptr, nullptr, false, Qt::WindowFlags());
    ShowActive(&dlg);
    // The lookup is by object name, so renaming a field in the form makes the ASSERT below fail
    // before the pointer is used.
    auto* field = dlg.findChild<QLineEdit*>(QLatin1String(rc.field));
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("42.5"));
    QSignalSpy finished(&dlg, &QDialog::finished);
    // The capture starts after the typing, so the list compared below holds only what Return
    // itself caused.
    MessageCapture capture;
    QTest::keyClick(field, Qt::Key_Return);
    // Comparing the whole list, not just searching it, proves that the slot ran once and that
    // neither slotOk() nor the slot of another field ran with it.
    EXPECT_EQ(capture.all(), QStringList{warning(rc.slot)});
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(field->text(), QStringLiteral("42.5"));
}

const ReturnCase kReturns[] = {
    {"highLE", "slotHigh()"},
    {"spIvLE", "slotSpIv()"},
    {"lowLE", "slotLow()"},
};

INSTANTIATE_TEST_SUITE_P(Dialogs, XvrChangeReturnTest, ::testing::ValuesIn(kReturns),
                         [](const ::testing::TestParamInfo<ReturnCase>& info) {
                             // The field name becomes the suffix of the test name, so each entry
                             // needs a distinct one made only of letters, digits or underscores.
                             return std::string(info.param.field);
                         });

}  // namespace

TEST(XvrChangeDialogBase, EveryStateClickReachesSlotModeChangedOnce)
{
    xvrChangeDialogBase dlg(nullptr, nullptr, false, Qt::WindowFlags());
    ShowActive(&dlg);
    // stateTrack is clicked twice on purpose. The second click changes no state, yet it must still
    // report once. Moving from one state to another toggles two buttons but must also report only
    // once.
    for (QRadioButton* b : {dlg.stateActive, dlg.stateOff, dlg.stateTrack, dlg.stateTrack}) {
        MessageCapture capture;
        // On the indicator: a short text leaves the middle of a wide button empty.
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(6, b->height() / 2));
        EXPECT_EQ(capture.all(), QStringList{warning("slotModeChanged()")}) << b->objectName().toStdString();
        EXPECT_TRUE(b->isChecked());
    }
    // The last button clicked was stateTrack, whose id is 1.
    EXPECT_EQ(dlg.desiredStateGB->group()->checkedId(), 1);
}

TEST(XvrChangeDialogBase, OkWarnsAndStaysOpenCancelAndEscapeRejectWithoutSlotCancel)
{
    xvrChangeDialogBase dlg(nullptr, nullptr, false, Qt::WindowFlags());
    ShowActive(&dlg);
    QSignalSpy finished(&dlg, &QDialog::finished);
    MessageCapture capture;
    QTest::mouseClick(dlg.okButton, Qt::LeftButton);
    EXPECT_EQ(capture.all(), QStringList{warning("slotOk()")});
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(dlg.isVisible());

    // Dropping the message from OK lets the later empty check cover just the Cancel click and the
    // Escape key.
    capture.clear();
    QTest::mouseClick(dlg.cancelButton, Qt::LeftButton);
    // Cancel has hidden the dialog, so it must be shown again before Escape can be sent to a
    // focused field.
    ShowActive(&dlg);
    dlg.highLE->setFocus();
    QTest::keyClick(dlg.highLE, Qt::Key_Escape);
    ASSERT_EQ(finished.count(), 2);
    EXPECT_EQ(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
    EXPECT_EQ(finished.at(1).at(0).toInt(), int(QDialog::Rejected));
    EXPECT_TRUE(capture.all().isEmpty());

    // slotCancel() is declared for the derived dialogs but nothing in the
    // form reaches it, while the connected slots are reached.
    EmitEverySignal(&dlg);
    EXPECT_FALSE(capture.all().contains(warning("slotCancel()")));
    for (const char* slot : {"slotOk()", "slotHigh()", "slotSpIv()", "slotLow()", "slotModeChanged()"})
        EXPECT_TRUE(capture.all().contains(warning(slot))) << slot;
}

TEST(XvrChangeDialogBase, TabRunsThroughTheDesignedChainAndSkipsTheDisabledFields)
{
    xvrChangeDialogBase dlg(nullptr, nullptr, false, Qt::WindowFlags());
    // The expected order ends with measLE, which is disabled but still has its place in the chain.
    const QList<QWidget*> chain{dlg.highLE,    dlg.spIvLE,   dlg.lowLE,        dlg.stateOff, dlg.stateTrack,
                                dlg.stateActive, dlg.okButton, dlg.cancelButton, dlg.measLE};
    for (int i = 1; i < chain.size(); ++i) {
        // The next focusable widget after each one in the chain.
        QWidget* next = chain[i - 1]->nextInFocusChain();
        // The focus chain is a ring of all widgets in the window, labels included, so those that
        // take no focus are stepped over. Being disabled does not change the focus policy, which
        // is why measLE is still found here. The second condition ends the walk at the expected
        // widget.
        while (next->focusPolicy() == Qt::NoFocus && next != chain[i])
            next = next->nextInFocusChain();
        EXPECT_EQ(next, chain[i]) << chain[i - 1]->objectName().toStdString();
    }

    ShowActive(&dlg);
    dlg.okButton->setFocus();
    QTest::keyClick(dlg.okButton, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dlg.cancelButton);
    QTest::keyClick(dlg.cancelButton, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), dlg.measLE);
    EXPECT_NE(QApplication::focusWidget(), dlg.maxChangeLE);
    // From cancelButton, Tab passes the disabled measLE and wraps round to highLE, the start of
    // the chain.
    EXPECT_EQ(QApplication::focusWidget(), dlg.highLE);
}
