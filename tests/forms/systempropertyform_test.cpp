// The system settings form base: which field reaches which slot, the spin
// boxes, the independent debug check boxes, the group-lock table, texts,
// help and tab order.
#include "formcontract.h"
#include "formhelp.h"
#include "formtestkit.h"
#include "formwidgets.h"
#include "systempropertyformbase.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A derived form that records what reaches the slots with arguments.
class RecordingSystemForm : public systemPropertyFormBase {
public:
    // The overrides below are reached through connections the base makes while it is constructed.
    // The slots are virtual, so a signal that fires later runs the recording version.
    RecordingSystemForm() : systemPropertyFormBase(nullptr, nullptr, Qt::WindowFlags()) {}
    // Values in order of arrival. Repeats are kept, so a slot that is called twice for one step
    // shows up as an extra entry.
    QList<int> nxUpdates, histSizes;
    // These slots take no argument, so they can only be counted. Which box was clicked has to be
    // read from the clicked(id) signal of the group.
    int masterClicks = 0, remoteClicks = 0;
    // One (row, column) pair per reported cell change, zero-based as the table counts them.
    QList<QPair<int, int>> lockChanges;

protected:
    // An override replaces the base's slot, so the recorded slots leave no warning and the tests
    // using this class compare lists and counters instead of captured messages.
    void slotNxUpdate(int n) override { nxUpdates << n; }
    void slotHistSize(int n) override { histSizes << n; }
    void slotMasterDebugClicked() override { ++masterClicks; }
    void slotRemoteDebugClicked() override { ++remoteClicks; }
    void slotGroupLockChanged(int row, int col) override { lockChanges << qMakePair(row, col); }
};

// The parameter is one operator action: the widget's name, the kind of action, and the slot it
// must reach, or nullptr where it must reach none.
class SystemFormTrigger : public ::testing::TestWithParam<Trigger> {};

TEST_P(SystemFormTrigger, ReachesOnlyItsSlot)
{
    // Each parameter gets a form of its own, so a box ticked or a value stepped by one action
    // cannot influence the next.
    systemPropertyFormBase form(nullptr, nullptr, Qt::WindowFlags());
    EXPECT_EQ(WarningsOfTrigger(&form, GetParam()),
              ExpectedWarnings("systemPropertyFormBase", GetParam()));
}

// Each debug check box reaches its group's slot and nothing of its own; the
// displays, the change-log and event boxes reach nothing; no action reaches
// slotAutoscale(bool), slotNModel() or slotDebugLevel().
INSTANTIATE_TEST_SUITE_P(
    Forms, SystemFormTrigger,
    ::testing::Values(Trigger{"text1LE", Trigger::Return, "slotValueChanged()"},
                      Trigger{"text2LE", Trigger::Return, "slotValueChanged()"},
                      Trigger{"debugNRLE", Trigger::Return, "slotValueChanged()"},
                      Trigger{"nmodlLE", Trigger::Return, "slotValueChanged()"},
                      Trigger{"plotMaxLE", Trigger::Return, "slotPlotMax()"},
                      Trigger{"nxupdSB", Trigger::StepUp, "slotNxUpdate(int)"},
                      Trigger{"histSizeSB", Trigger::StepUp, "slotHistSize(int)"},
                      Trigger{"masterDebugPlotCB", Trigger::Click, "slotMasterDebugClicked()"},
                      Trigger{"masterDebugFileCB", Trigger::Click, "slotMasterDebugClicked()"},
                      Trigger{"masterDebugDataChangeCB", Trigger::Click, "slotMasterDebugClicked()"},
                      Trigger{"remoteDebugPlotCB", Trigger::Click, "slotRemoteDebugClicked()"},
                      Trigger{"remoteDebugDataChangeCB", Trigger::Click, "slotRemoteDebugClicked()"},
                      Trigger{"deltaTLE", Trigger::Return, nullptr},
                      Trigger{"currNLE", Trigger::Return, nullptr},
                      Trigger{"maxLogonLE", Trigger::Return, nullptr},
                      Trigger{"logOnLE", Trigger::Return, nullptr},
                      Trigger{"nhistLE", Trigger::Return, nullptr},
                      Trigger{"npredLE", Trigger::Return, nullptr},
                      Trigger{"nstepLE", Trigger::Return, nullptr},
                      Trigger{"TErrLE", Trigger::Return, nullptr},
                      Trigger{"changeLogCB", Trigger::Click, nullptr},
                      Trigger{"eventCB", Trigger::Click, nullptr}),
    [](const ::testing::TestParamInfo<Trigger>& info) { return std::string(info.param.widget); });

TEST(SystemPropertyFormBase, OnlyTheModelPlotLengthOfTheConfigurationIsEditable)
{
    // The first list holds what the form shows but does not let the operator change, the second
    // what takes input. The casts are needed because a braced list in a range-for must have a
    // single element type.
    systemPropertyFormBase form(nullptr, nullptr, Qt::WindowFlags());
    for (QWidget* w : {static_cast<QWidget*>(form.deltaTLE), static_cast<QWidget*>(form.currNLE),
                       static_cast<QWidget*>(form.maxLogonLE), static_cast<QWidget*>(form.logOnLE),
                       static_cast<QWidget*>(form.nhistLE), static_cast<QWidget*>(form.npredLE),
                       static_cast<QWidget*>(form.nstepLE), static_cast<QWidget*>(form.TErrLE),
                       static_cast<QWidget*>(form.eventCB), static_cast<QWidget*>(form.changeLogCB)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    for (QWidget* w : {static_cast<QWidget*>(form.text1LE), static_cast<QWidget*>(form.text2LE),
                       static_cast<QWidget*>(form.nmodlLE), static_cast<QWidget*>(form.plotMaxLE),
                       static_cast<QWidget*>(form.debugNRLE), static_cast<QWidget*>(form.nxupdSB),
                       static_cast<QWidget*>(form.histSizeSB), static_cast<QWidget*>(form.groupLockTable)})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    // The displays are connected to nothing, not even when their signals fire.
    MessageCapture capture;
    // A disabled field gets no Return from the keyboard, so key presses would prove nothing about
    // its connections. Emitting the signals directly goes round the disabled state, and a
    // connected slot would leave a warning in the capture.
    for (QLineEdit* e : {form.deltaTLE, form.currNLE, form.maxLogonLE, form.logOnLE, form.nhistLE,
                         form.npredLE, form.nstepLE, form.TErrLE})
        emit e->returnPressed();
    for (QCheckBox* b : {form.eventCB, form.changeLogCB}) {
        // Both signals are tried, because a box can be wired through clicked() for the operator's
        // clicks or through toggled() for every change of state.
        emit b->clicked();
        emit b->toggled(true);
    }
    // The capture was created before the first signal, so an empty list covers the eight line
    // edits and both signals of the two boxes.
    EXPECT_TRUE(capture.all().isEmpty()) << capture.all().join('\n').toStdString();

    EXPECT_EQ(form.deltaTLE->maximumWidth(), 50);
    EXPECT_EQ(form.currNLE->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(form.debugNRLE->maximumWidth(), 60);
    // alignment() also carries a vertical flag, so the horizontal part is masked out before it is
    // compared.
    EXPECT_EQ(form.nhistLE->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(form.text1LE->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
}

TEST(SystemPropertyFormBase, SpinBoxesReportEveryValueWithinTheirRanges)
{
    RecordingSystemForm form;
    QSpinBox* nx = form.nxupdSB;
    QSpinBox* hist = form.histSizeSB;
    // The minimum of 1 is also the starting value, so the first step down in this test changes
    // nothing.
    EXPECT_EQ(nx->minimum(), 1);
    EXPECT_EQ(nx->maximum(), 100);
    EXPECT_EQ(nx->value(), 1);
    EXPECT_EQ(nx->singleStep(), 1);
    EXPECT_EQ(hist->minimum(), 0);
    EXPECT_EQ(hist->maximum(), 10000);
    EXPECT_EQ(hist->value(), 0);
    // A step of 60 from 0 gives 60, 120 and so on. The maximum of 10000 is no multiple of 60, so
    // stepping up from 0 ends in a shorter, clamped step.
    EXPECT_EQ(hist->singleStep(), 60);
    ShowActive(&form);

    // Each arrow step is reported at once, without Return.
    QTest::keyClick(nx, Qt::Key_Down);  // already at 1
    // valueChanged(int) fires only when the value really changes. Down at 1 is silent, Up gives 2,
    // setValue(100) gives 100 and Up at 100 is silent again, hence {2, 100}.
    QTest::keyClick(nx, Qt::Key_Up);
    // A value set by program is reported just like an arrow step. A derived form that loads a
    // value through setValue() therefore gets its own slot called unless it blocks the signals.
    nx->setValue(100);
    QTest::keyClick(nx, Qt::Key_Up);  // already at 100
    EXPECT_EQ(form.nxUpdates, (QList<int>{2, 100}));

    QTest::keyClick(hist, Qt::Key_Up);
    QTest::keyClick(hist, Qt::Key_Up);
    // From 9990 a full step would give 10050, which is cut to 10000 and reported once. The
    // following Up finds the maximum already reached and adds no entry.
    hist->setValue(9990);
    QTest::keyClick(hist, Qt::Key_Up);  // clamped at the maximum
    QTest::keyClick(hist, Qt::Key_Up);
    EXPECT_EQ(form.histSizes, (QList<int>{60, 120, 9990, 10000}));
}

TEST(SystemPropertyFormBase, DebugCheckBoxesAreIndependentAndReportThroughTheirGroup)
{
    RecordingSystemForm form;
    FormKit::ButtonGroup* master = form.masterDebugBG;
    FormKit::ButtonGroup* remote = form.remoteDebugBG;
    // A button group is exclusive by default in Qt. Left that way, ticking one debug box would
    // clear the others in its group, so both groups must have this switched off.
    EXPECT_FALSE(master->group()->exclusive());
    EXPECT_FALSE(remote->group()->exclusive());
    // Ids in creation order; the samples-per-file field is no button.
    EXPECT_EQ(master->group()->buttons().size(), 3);
    // The ids are what a receiver of clicked(id) has to go by, so the order in which the boxes
    // join the group is part of the form's contract.
    EXPECT_EQ(master->group()->button(0), form.masterDebugPlotCB);
    EXPECT_EQ(master->group()->button(1), form.masterDebugFileCB);
    EXPECT_EQ(master->group()->button(2), form.masterDebugDataChangeCB);
    EXPECT_EQ(remote->group()->buttons().size(), 2);
    EXPECT_EQ(remote->group()->button(0), form.remoteDebugPlotCB);
    EXPECT_EQ(remote->group()->button(1), form.remoteDebugDataChangeCB);
    // The field sits inside the master debug box on screen, yet the group still counts three
    // buttons. Being a child of the box does not by itself give a widget an id.
    EXPECT_EQ(form.debugNRLE->parentWidget(), master);

    ShowActive(&form);
    QSignalSpy masterIds(master, &FormKit::ButtonGroup::clicked);
    QSignalSpy remoteIds(remote, &FormKit::ButtonGroup::clicked);
    // The boxes are clicked in the order 2, 0, 1, so the ids in the spy cannot be mistaken for a
    // running click count.
    QTest::mouseClick(form.masterDebugDataChangeCB, Qt::LeftButton);
    QTest::mouseClick(form.masterDebugPlotCB, Qt::LeftButton);
    QTest::mouseClick(form.masterDebugFileCB, Qt::LeftButton);
    QTest::mouseClick(form.remoteDebugDataChangeCB, Qt::LeftButton);
    // Two clicks on the same box tick it and clear it again. Both are reported, so the remote
    // group counts three clicks although just one of its boxes ends up ticked.
    QTest::mouseClick(form.remoteDebugPlotCB, Qt::LeftButton);
    QTest::mouseClick(form.remoteDebugPlotCB, Qt::LeftButton);

    // The counts are asserted first because the at() calls that follow need the entries to exist.
    ASSERT_EQ(masterIds.count(), 3);
    EXPECT_EQ(masterIds.at(0).at(0).toInt(), 2);
    EXPECT_EQ(masterIds.at(1).at(0).toInt(), 0);
    EXPECT_EQ(masterIds.at(2).at(0).toInt(), 1);
    ASSERT_EQ(remoteIds.count(), 3);
    EXPECT_EQ(remoteIds.at(0).at(0).toInt(), 1);
    EXPECT_EQ(remoteIds.at(1).at(0).toInt(), 0);
    // The slot counters match the spies' counts: one click gives one clicked(id) from the group
    // and one call of the group's slot, with no second call from the box itself.
    EXPECT_EQ(form.masterClicks, 3);
    EXPECT_EQ(form.remoteClicks, 3);
    // Every box keeps its own state.
    EXPECT_TRUE(form.masterDebugPlotCB->isChecked());
    EXPECT_TRUE(form.masterDebugFileCB->isChecked());
    EXPECT_TRUE(form.masterDebugDataChangeCB->isChecked());
    EXPECT_TRUE(form.remoteDebugDataChangeCB->isChecked());
    EXPECT_FALSE(form.remoteDebugPlotCB->isChecked());
}

TEST(SystemPropertyFormBase, GroupLockTableHasACellPerGroupAndReportsOperatorEdits)
{
    RecordingSystemForm form;
    FormKit::Table* table = form.groupLockTable;
    // The size is asserted, not just expected, since later steps dereference the items at (1, 1)
    // and (3, 7).
    ASSERT_EQ(table->rowCount(), 4);
    ASSERT_EQ(table->columnCount(), 10);
    EXPECT_EQ(table->rowLabel(0), QStringLiteral("1-10"));
    EXPECT_EQ(table->rowLabel(1), QStringLiteral("11-20"));
    EXPECT_EQ(table->rowLabel(2), QStringLiteral("21-30"));
    EXPECT_EQ(table->rowLabel(3), QStringLiteral("31-40"));
    // Columns are headed 1 to 10 and rows start at 1, 11, 21 and 31, so a cell stands for group 10
    // * row + column + 1.
    for (int c = 0; c < 10; ++c)
        EXPECT_EQ(table->model()->headerData(c, Qt::Horizontal).toString(), QString::number(c + 1));
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(table->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    EXPECT_EQ(table->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
    EXPECT_EQ(table->parentWidget(), form.displayGroupLocking);

    // The derived form fills the cells with check items: not reported.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 10; ++c) {
            // The text is the group number: row 3, column 7 gives 10 * 3 + 7 + 1 = 38. setItem()
            // hands the item over to the table, which deletes it.
            auto* item = new QTableWidgetItem(QStringLiteral("%1 ").arg(10 * r + c + 1));
            // ItemIsEditable is left out, so a cell can be ticked but its text cannot be edited.
            // The test adds that flag later for one cell.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            table->setItem(r, c, item);
        }
    // Group 12 is ticked by program after its item is in the table, so the check below covers
    // changes to existing items as well as the filling.
    table->item(1, 1)->setCheckState(Qt::Checked);
    EXPECT_TRUE(form.lockChanges.isEmpty());

    // The operator toggles the lock of group 38 and edits group 12's cell.
    ShowActive(&form);
    // The key goes to the table's current cell, so focus and current cell are set first. Space
    // then toggles the check state of a checkable, enabled item.
    table->setFocus();
    table->setCurrentCell(3, 7);
    QTest::keyClick(table, Qt::Key_Space);
    EXPECT_EQ(table->item(3, 7)->checkState(), Qt::Checked);
    // F2 opens an editor only on an editable item. The final list has a single entry for (1, 1),
    // so neither this change of flags nor the earlier tick may count as an operator edit.
    table->item(1, 1)->setFlags(table->item(1, 1)->flags() | Qt::ItemIsEditable);
    table->setCurrentCell(1, 1);
    QTest::keyClick(table, Qt::Key_F2);
    // The open editor is a widget of its own and holds the focus, so the letter and Return are
    // sent to the focus widget instead of the table.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Qt's item delegate commits a line editor on Return through a queued call. Without handling
    // the pending events, the change to (1, 1) would not have arrived yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(form.lockChanges, (QList<QPair<int, int>>{{3, 7}, {1, 1}}));
}

TEST(SystemPropertyFormBase, CarriesTheDesignedTextsTipsAndHelp)
{
    systemPropertyFormBase form(nullptr, nullptr, Qt::WindowFlags());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Systeminfo"));
    EXPECT_EQ(form.infoGB->title(), QStringLiteral("Info"));
    EXPECT_EQ(form.userInfoGB->title(), QStringLiteral("User Info"));
    EXPECT_EQ(form.configurationGB->title(), QStringLiteral("Configuration"));
    EXPECT_EQ(form.divTL->title(), QStringLiteral("Div"));
    EXPECT_EQ(form.masterDebugBG->title(), QStringLiteral("Master debug"));
    EXPECT_EQ(form.remoteDebugBG->title(), QStringLiteral("Remote debug"));
    EXPECT_EQ(form.displayGroupLocking->title(), QStringLiteral("Display group locking"));
    // Tips used by a label and its field are held once here, so both rows are compared with the
    // same string. The two text tips differ in their spelling, and the comparison is exact.
    const char* const text1Tip = "Fritekst nivå 1 for dokumentasjon";
    const char* const text2Tip = "Fritekst niva 2 for dokumentasjon";
    const char* const maxLogonTip = "Maksium tillatte påloggingsnivå";
    const char* const plotMaxTip = "Vertikalaksens maksimumsverdi.";
    // A row gives the widget, its text, its tool tip, and the page and keyword of its help. An
    // empty tip with two null pointers stands for a widget without tip or help.
    ExpectTexts(
        &form, systemPropertyFormBase::staticMetaObject,
        {
            {"text1TL", "Text1", text1Tip, "cell", "Text1"},
            {"text1LE", nullptr, text1Tip, "cell", "Text1"},
            {"text2TL", "Text2", text2Tip, "cell", "Text2"},
            {"text2LE", nullptr, text2Tip, "cell", "Text2"},
            {"deltaTTL", "deltaT", "", nullptr, nullptr},
            {"nTL", "N", "Samplingsteller", "system", "N"},
            {"deltaTLE", nullptr, "", nullptr, nullptr},
            {"currNLE", nullptr, "", nullptr, nullptr},
            {"maxLogonTL", "MaxLogon", maxLogonTip, "system", "MaxLogon"},
            {"maxLogonLE", nullptr, maxLogonTip, "system", "MaxLogon"},
            {"logOnTL", "Logon", "", nullptr, nullptr},
            {"logOnLE", nullptr, "Påloggingsnivå", "system", "LogOn"},
            {"npredTL", "nPred", "", nullptr, nullptr},
            {"nmodlTL", "nModl", "", nullptr, nullptr},
            {"nhistTL", "nHist", "", nullptr, nullptr},
            {"nsecsTL", "nSecs", "", nullptr, nullptr},
            {"nxupdTL", "nXupdt", "", nullptr, nullptr},
            {"nxupdSB", nullptr, "Frekvens for oppdatering av brukergrensesnitt ( n = pr sample )",
             "system", "Nxupd"},
            {"nhistLE", nullptr,
             "Størrelsen på bufferet som lagrer historiske data (angitt i antall samplinger)",
             "Application", "Nhist"},
            {"npredLE", nullptr, "Størrelsen på den predikerte horisonten (i antall samplinger)",
             "Application", "Npred"},
            {"nmodlLE", nullptr, "Antall samplinger i modellplott", "system", "Nmodl"},
            {"nstepLE", nullptr, "Beregningsfrekvens angitt i antal beregninger per systemsample",
             "Application", "Nstep"},
            {"plotMaxTL", "PlotMax", plotMaxTip, "Xvr", "PlotMax"},
            {"plotMaxLE", nullptr, plotMaxTip, "Xvr", "PlotMax"},
            {"eventCB", "Event", "", nullptr, nullptr},
            {"changeLogCB", "ChangeLog", "", nullptr, nullptr},
            {"terrTL", "Terr", "", nullptr, nullptr},
            {"TErrLE", nullptr, "", nullptr, nullptr},
            {"histSizeTL", "HistSize", "", nullptr, nullptr},
            {"histSizeSB", nullptr, "", nullptr, nullptr},
            {"masterDebugPlotCB", "Alg->Plot", "", nullptr, nullptr},
            {"masterDebugFileCB", "Alg->File", "", nullptr, nullptr},
            {"masterDebugDataChangeCB", "Data logging", "", nullptr, nullptr},
            {"debugNRTL", "Samples pr file", "", nullptr, nullptr},
            {"debugNRLE", nullptr, "Antall samplinger pr loggefil", "system", "DebugNR"},
            {"remoteDebugPlotCB", "Alg->Plot", "", nullptr, nullptr},
            {"remoteDebugDataChangeCB", "Data logging", "", nullptr, nullptr},
            {"frame9", nullptr, "", nullptr, nullptr},
            {"masterDebugBG", nullptr, "", nullptr, nullptr},
            {"groupLockTable", nullptr, "", nullptr, nullptr},
        });
    // The table covers the child widgets by name, so the form's own tip and help are checked
    // separately.
    EXPECT_TRUE(form.toolTip().isEmpty());
    EXPECT_TRUE(form.whatsThis().isEmpty());
    // The help of N names the sample counter before its keyword.
    EXPECT_TRUE(form.nTL->whatsThis().startsWith(
        QStringLiteral("<h4>Samplingsteller, <a href=\"system.html#N\" >N</a></h4>")));
}

TEST(SystemPropertyFormBase, TabOrderRunsThroughTheFieldsAsDesigned)
{
    systemPropertyFormBase form(nullptr, nullptr, Qt::WindowFlags());
    // The names are in the order Tab should visit them, which is not the order on screen or in the
    // class. Disabled fields are listed too, because they keep their place in the chain.
    const QStringList chain{"text1LE",
                            "text2LE",
                            "deltaTLE",
                            "currNLE",
                            "changeLogCB",
                            "eventCB",
                            "TErrLE",
                            "plotMaxLE",
                            "nhistLE",
                            "npredLE",
                            "nmodlLE",
                            "nstepLE",
                            "nxupdSB",
                            "logOnLE",
                            "maxLogonLE",
                            "masterDebugPlotCB",
                            "masterDebugFileCB",
                            "masterDebugDataChangeCB",
                            "debugNRLE",
                            "remoteDebugPlotCB",
                            "remoteDebugDataChangeCB",
                            "groupLockTable"};
    // The result is compared as it comes, without turning the ring, so this also requires the
    // chain to be met from text1LE on.
    EXPECT_EQ(FocusChainOrder(&form, chain), chain);
}

}  // namespace
