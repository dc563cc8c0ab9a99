// The application status strip: its mode text, the group lamps from the
// critical members, the change of desired mode by level, its popup, and the
// detail mode's tool bar.
#include "applplotform.h"
#include "baseappl.h"
#include "pictures.h"
#include "formfit.h"
#include "formwidgets.h"
#include "guifixture.h"
#include "statedialog.h"
#include "xvr.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace {

// SetUp appends this text straight to ControllerHead, so the Text1= line still belongs to the
// application opened there. The strip shows that text as the tooltip of its name label.
const char* const Variables = R"(Text1= "Column control"
Mvr: M1
Cvr: C1
Dvr: D1
)";

class StatusStrip : public LoadedForms {
protected:
    void SetUp() override
    {
        LoadedForms::SetUp();
        // The change log has to be on, because the test of the desired mode reads plant.chg back.
        Load(std::string("ChngLogOn= ON\n") + ControllerHead + Variables);
        appl = Application<BaseAppl>("ctrl");
        ASSERT_NE(appl, nullptr);
        // The order of these names fixes the indexes the tests use: vars[0] is M1, vars[1] is C1
        // and vars[2] is D1. A failed ASSERT in SetUp keeps the test body from running, so the
        // tests may use the pointers without a check.
        for (const char* name : {"M1", "C1", "D1"}) {
            vars.push_back(Variable<Xvr>(name));
            ASSERT_NE(vars.back(), nullptr) << name;
        }
    }
    // The lamps of a row for groups 1..8, as letters: . none, k black,
    // b blue, g green, y yellow, r red.
    static std::string Row(const ApplPlotForm& strip, int row)
    {
        std::string s;
        // Adding 1 turns lamp number -1 (no lamp) into index 0, the dot, and 4 into the last
        // letter, r. Lamps 2, 2, -1 thus read "gg.".
        for (int c = 0; c < 8; ++c)
            s += ".kbgyr"[strip.lampAt(row, c) + 1];
        return s;
    }

    BaseAppl* appl = nullptr;
    std::vector<Xvr*> vars; // M1, C1, D1
};

} // namespace

TEST(ApplPlotForm, ModeTextOfDesiredModeAndStatus)
{
    // The desired mode gives the half before the slash and the status the half after it. A desired
    // mode outside 0..3, such as 7 or -1, reads "Status" but keeps the second half. A status
    // outside -1..3 replaces the whole text with "STATE", even with a valid desired mode.
    const struct {
        int desMode, status;
        const char* text;
    } cases[] = {{3, 1, "Act/TRK"}, {1, -1, "Trk/ERR"}, {0, 0, "Off/OFF"}, {2, 2, "Adv/ADV"},
                 {3, 3, "Act/ACT"}, {7, 3, "Status/ACT"}, {-1, 0, "Status/OFF"}, {3, 4, "STATE"},
                 {3, -2, "STATE"}};
    for (const auto& c : cases)
        EXPECT_EQ(ApplPlotForm::modeText(c.desMode, c.status), QLatin1String(c.text)) << c.desMode << c.status;
}

TEST_F(StatusStrip, LampsFollowTheCriticalMembersAndTheApplicationsStatus)
{
    // With both masks zero no variable is a member of a group, so a lamp that goes dark later
    // comes from the settings made further down.
    for (Xvr* v : vars) {
        v->GrpMask = 0;
        v->GrpType = 0;
        v->Mode = XvrMode::ACTIVE;
        v->Status = XvrStatus::ACTIVE;
    }
    appl->GroupUsed = 0x1ff; // groups 1..9; the ninth is never shown
    // The mask 0x0f holds groups 1 to 4, which gives four green and four black lamps in the Final
    // row.
    appl->GroupStatus = 0x0f;
    appl->Status = 3;
    // The strip is read below without a slotUpdate, so the constructor must fill labels and lamps
    // itself, and the engine's fields have to be set before it.
    ApplPlotForm strip(host, appl, 1);
    EXPECT_EQ(strip.nameLabel->text(), QStringLiteral("Application:ctrl"));
    EXPECT_EQ(strip.nameLabel->toolTip(), QStringLiteral("Column control"));
    // No critical member: every used group reached; Final by GroupStatus.
    EXPECT_EQ(Row(strip, 0), "gggggggg");
    EXPECT_EQ(Row(strip, 1), "ggggkkkk");

    // Only groups 1 to 6 are in use now, so the last two columns lose their lamps in both rows.
    appl->GroupUsed = 0x3f;
    vars[0]->GrpMask = 0x1;     // M1 critical in group 1
    vars[0]->GrpType = 0x1;
    vars[0]->Mode = XvrMode::TRACKING;
    // GrpType stays 0 for C1, so group 2 keeps its green lamp although C1 is stopped and failed.
    vars[1]->GrpMask = 0x2;     // C1 only a member of group 2
    vars[1]->Mode = XvrMode::STOPPED;
    vars[1]->Status = XvrStatus::FAILED;
    vars[2]->GrpMask = 0x4;     // D1 critical in group 3, tracking
    vars[2]->GrpType = 0x4;
    vars[2]->Mode = XvrMode::TRACKING;
    // The fields above are set behind the strip's back, and slotUpdate is what makes it read them.
    // Tracking puts out group 1 through M1 but leaves group 3 green through D1. The Final row
    // follows GroupStatus instead, so group 1 stays green there.
    strip.slotUpdate(1);
    EXPECT_EQ(Row(strip, 0), "kggggg..");
    EXPECT_EQ(Row(strip, 1), "ggggkk..");

    // A failed critical member turns its group red, whatever the status.
    vars[2]->Status = XvrStatus::FAILED;
    // Stopped, D1 also turns the Desired lamp of group 3 black, which tracking did not.
    vars[2]->Mode = XvrMode::STOPPED;
    // The Desired row stays the same while the status changes. In the Final row status 1 colours
    // the used groups blue whether or not GroupStatus holds them, while 2 and 3 colour just groups
    // 1, 2 and 4 and leave 5 and 6 black. Status -1 gives the same lamps as 3, and the red of
    // group 3 stands in all five cases.
    const struct {
        int status;
        const char* desired;
        const char* final;
    } cases[] = {{0, "kgkggg..", "kkrkkk.."},
                 {1, "kgkggg..", "bbrbbb.."},
                 {2, "kgkggg..", "yyrykk.."},
                 {3, "kgkggg..", "ggrgkk.."},
                 {-1, "kgkggg..", "ggrgkk.."}};
    for (const auto& c : cases) {
        appl->Status = c.status;
        strip.slotUpdate(2);
        EXPECT_EQ(Row(strip, 0), c.desired) << c.status;
        EXPECT_EQ(Row(strip, 1), c.final) << c.status;
    }
    EXPECT_EQ(ApplPlotForm::lampColor(ApplPlotForm::Red), QColor(255, 0, 0));
}

TEST_F(StatusStrip, ChangeAtOperatorAndRootOnlyAndOperatorsOffSendsTracking)
{
    ApplPlotForm strip(host, appl, 1);
    // The right to change is no threshold: level 3 is refused although level 2 has it. The button
    // and the popup's action must agree at each level.
    for (int level : {0, 1, 2, 3, 4}) {
        strip.slotUserChanged(KorvanGui::UserLevel(level));
        const bool on = level == 2 || level == 4;
        EXPECT_EQ(strip.changeButton->isEnabled(), on) << level;
        EXPECT_EQ(strip.changeAction()->isEnabled(), on) << level;
    }

    appl->DesMode = 3;
    appl->Status = 3;
    strip.slotUpdate(0);
    EXPECT_EQ(strip.stateLabel->text(), QStringLiteral("Act/ACT"));
    // Host and strip are told of the level separately, because the test calls the slot by hand.
    host.setUserLevel(KorvanGui::Operator);
    strip.slotUserChanged(KorvanGui::Operator);
    QString caption;
    bool onlyTwo = false;
    // The callback has to be in place before the click, which does not return until the modal
    // dialog is closed.
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<StateDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        caption = dialog->windowTitle();
        // The operator's "Off" is the tracking button under another text, so choosing it sends
        // mode 1 and not 0.
        onlyTwo = dialog->stateOff->isHidden() && dialog->stateAdv->isHidden() &&
                  dialog->stateTrack->text() == QStringLiteral("Off");
        dialog->stateTrack->click();
        dialog->accept();
    });
    strip.changeButton->click();
    EXPECT_EQ(caption, QStringLiteral("ctrl"));
    EXPECT_TRUE(onlyTwo);
    EXPECT_EQ(appl->GetDesMode(), 1);
    // The label changes without a slotUpdate, so the strip refreshes itself after the dialog. The
    // status is still 3, hence "/ACT".
    EXPECT_EQ(strip.stateLabel->text(), QStringLiteral("Trk/ACT"));
    EXPECT_NE(ReadTextFile(dir.Path("plant.chg")).find("ctrl.DesMode= TRACKING"), std::string::npos);

    // Cancelled: nothing sent.
    OnNextModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    strip.changeButton->click();
    EXPECT_EQ(appl->GetDesMode(), 1);
}

TEST_F(StatusStrip, GroupModePopupAndDetails)
{
    ApplPlotForm strip(host, appl, 1);
    QStringList items;
    for (QAction* a : strip.popup()->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text() + QLatin1Char('/') + a->objectName());
    EXPECT_EQ(items, (QStringList{"Details/expand", "Change.../change", "-", "Remove/remove"}));
    std::vector<std::pair<QString, KorvanGui::DialogType>> expand;
    QObject::connect(&strip, &ApplPlotForm::expandDialog,
                     [&expand](const QString& name, KorvanGui::DialogType type) { expand.emplace_back(name, type); });
    strip.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
    QTest::mouseDClick(&strip, Qt::LeftButton);
    ASSERT_EQ(expand.size(), 1);
    EXPECT_EQ(expand[0].first, QStringLiteral("ctrl"));
    EXPECT_EQ(expand[0].second, KorvanGui::DtAppl);

    // Return on the focused strip opens the popup at the group frame.
    QPoint shownAt;
    // The timer is started before the key press, since the popup can hold control in its own event
    // loop. It fires inside that loop, notes the position and closes the menu. Without it the test
    // could hang.
    QTimer::singleShot(50, [&] {
        if (QWidget* menu = QApplication::activePopupWidget()) {
            shownAt = menu->pos();
            menu->close();
        }
    });
    strip.setFocus();
    QTest::keyClick(&strip, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(shownAt, strip.groupTableFrame->mapToGlobal(QPoint(2, 2)));

    // The separator counts as an action, so index 3 is Remove. The strip just asks the host for
    // the removal.
    strip.popup()->actions()[3]->trigger();
    EXPECT_EQ(host.requests, QStringList{"requestRemoval ctrl 2"});
}

TEST_F(StatusStrip, DetailModeToolBarReturnsToTheGroupAndGoes)
{
    // With 0 as third argument the strip brings a tool bar and has no change action. It lives on
    // the heap because it is deleted through deleteLater below. The QPointer turns null when the
    // bar is destroyed, which is how the test sees it go.
    auto* strip = new ApplPlotForm(host, appl, 0, &host.window);
    QPointer<QToolBar> bar = strip->toolBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->objectName(), QStringLiteral("appl operations"));
    EXPECT_EQ(strip->changeAction(), nullptr);
    ASSERT_EQ(bar->actions().size(), 1);
    EXPECT_EQ(bar->actions()[0]->objectName(), QStringLiteral("backaction"));
    // The strip may go while the tool bar's signal runs.
    QObject::connect(bar->actions()[0], &QAction::triggered, strip, [strip] { strip->deleteLater(); });
    bar->actions()[0]->trigger();
    EXPECT_EQ(host.requests, QStringList{"showCurrentGroup"});
    QCoreApplication::processEvents();
    // With no event loop running, processEvents leaves deferred deletions in the queue, so they
    // are sent here by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(bar);

    // Deleted with the strip.
    auto* other = new ApplPlotForm(host, appl, 0, &host.window);
    QPointer<QToolBar> second = other->toolBar();
    delete other;
    EXPECT_FALSE(second);
}

// Every text shows whole; the strip is the picture status-strip.png.
TEST_F(StatusStrip, EveryTextShowsWhole)
{
    // M1 is critical and tracking in group 1, so that Desired lamp is black and the check below
    // looks at column 1 for green. GroupStatus 0x3 with status 2 makes the first two Final lamps
    // yellow.
    vars[0]->GrpMask = vars[0]->GrpType = 0x1;
    vars[0]->Mode = XvrMode::TRACKING;
    appl->GroupUsed = 0x7;
    appl->GroupStatus = 0x3;
    appl->Status = 2;
    appl->DesMode = 3;
    ApplPlotForm strip(host, appl, 1);
    strip.slotUserChanged(KorvanGui::Operator);
    strip.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
    EXPECT_EQ(FormKit::unfitTextsOnEveryPage(&strip), QStringList());
    // The lamps keep their colours in the disabled table.
    const QImage shown = strip.groupTable->viewport()->grab().toImage();
    // One pixel of exactly the lamp's colour is enough, whatever the lamp's shape. A lamp greyed
    // with the disabled table would leave none. The bounds use <= because bottom() and right() of
    // a QRect still lie inside it.
    const auto drawn = [&](int row, int column, ApplPlotForm::Lamp lamp) {
        const QRect cell = strip.groupTable->visualItemRect(strip.groupTable->item(row, column));
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (shown.pixelColor(x, y) == ApplPlotForm::lampColor(lamp))
                    return true;
        return false;
    };
    EXPECT_TRUE(drawn(0, 1, ApplPlotForm::Green));
    EXPECT_TRUE(drawn(1, 0, ApplPlotForm::Yellow));
    EXPECT_TRUE(Pictures::save(strip.grab(), QStringLiteral("status-strip.png")));
}
