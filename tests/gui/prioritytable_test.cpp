// The control priority table: which targets get rows and in what order,
// the status and near-limit colours, the group marks, Return on a row, and
// rows made anew when a target is switched on or off.
#include "applprioritytableform.h"
#include "baseappl.h"
#include "cvr.h"
#include "formfit.h"
#include "formwidgets.h"
#include "guicolors.h"
#include "guifixture.h"
#include "globals.h"
#include "mvr.h"

#include <QLabel>
#include <QTest>

namespace {

// The configuration the tests share. Top carries a LowPrio and Bottom a SetPntPrio although
// neither target is switched on, so a priority alone must give no row. Feed has all three of its
// targets on, yet only its ideal value is expected in the table.
const char* const Variables = R"(Mvr: Feed
Nfix= 1
Meas= 10
HighOn= 20
LowOn= 5
IvOn= 12
IvPrio= 5
Cvr: Top
Nfix= 2
Meas= 95
SetPntOn= 96
HighOn= 98
SetPntPrio= 7
HighPrio= 2
LowPrio= 1
Cvr: Bottom
Nfix= 1
Meas= 3
LowOn= 1
HighOn= 5
SetPntPrio= 3
HighPrio= 5
LowPrio= 5
)";

class PriorityTable : public LoadedForms {
protected:
    void SetUp() override
    {
        // The base class is set up before Load. A failed assertion here is fatal, so gtest skips
        // the test body and no test runs with a null appl.
        LoadedForms::SetUp();
        Load(std::string("ChngLogOn= OFF\n") + ControllerHead + Variables);
        appl = Application<BaseAppl>("ctrl");
        ASSERT_NE(appl, nullptr);
    }
    template <class T>
    static T* Var(const char* name)
    {
        return Variable<T>(name);
    }
    static QStringList Names(const ApplPriorityTableForm& table)
    {
        // Joins name and priority in the order shown, as in "Top.High 2", so that one comparison
        // checks which rows exist, their priorities and their sorting.
        QStringList names;
        for (int i = 0; i < table.xvrLV->topLevelItemCount(); ++i)
            names << table.xvrLV->topLevelItem(i)->text(0) + QLatin1Char(' ') +
                         table.xvrLV->topLevelItem(i)->text(1);
        return names;
    }
    static QTreeWidgetItem* Row(const ApplPriorityTableForm& table, const QString& name)
    {
        // Finds the row by its exact text in column 0, or gives nullptr. The tree owns the item,
        // so a pointer from here must not be used after an update that makes the rows anew.
        const QList<QTreeWidgetItem*> found = table.xvrLV->findItems(name, Qt::MatchExactly, 0);
        return found.isEmpty() ? nullptr : found.front();
    }

    BaseAppl* appl = nullptr;
};

} // namespace

TEST_F(PriorityTable, RowsForTheTargetsOnNowOrderedByPriority)
{
    ApplPriorityTableForm table(host, appl);
    EXPECT_EQ(table.nameLabel->text(), QStringLiteral("ctrl"));
    // Top's low limit and Bottom's set point are off. Equal priorities keep
    // the order the rows were made in: Cvrs (set point, high, low), then
    // Mvrs.
    EXPECT_EQ(Names(table),
              (QStringList{"Top.High 2", "Bottom.High 5", "Bottom.Low 5", "Feed.Iv 5", "Top.SetPnt 7"}));
    // Measurement and target are written with the variable's own Nfix: two decimals for Top, one
    // for Feed.
    QTreeWidgetItem* top = Row(table, QStringLiteral("Top.SetPnt"));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->text(3), QStringLiteral("95.00"));
    EXPECT_EQ(top->text(4), QStringLiteral("96.00"));
    EXPECT_EQ(Row(table, QStringLiteral("Feed.Iv"))->text(4), QStringLiteral("12.0"));

    // A target switched off or on: the rows are made anew.
    Var<Cvr>("Top")->SetLowOn(90);
    table.slotUpdate(1);
    EXPECT_EQ(Names(table), (QStringList{"Top.Low 1", "Top.High 2", "Bottom.High 5", "Bottom.Low 5", "Feed.Iv 5",
                                         "Top.SetPnt 7"}));
    Var<Cvr>("Top")->SetHighOff(98);
    table.slotUpdate(2);
    EXPECT_EQ(Row(table, QStringLiteral("Top.High")), nullptr);
    EXPECT_EQ(table.xvrLV->topLevelItemCount(), 5);
}

TEST_F(PriorityTable, StatusTextsColoursAndTheNearLimitRed)
{
    // Text and colour are chosen separately for a status outside 0 to 3: both -1 and 7 read "
    // ERR", but only -1 is red.
    const struct {
        int status;
        const char* text;
        QColor colour;
    } statuses[] = {{-1, " ERR", QColor(255, 0, 0)}, {0, " OFF", Qt::black}, {1, " TRK", Qt::blue},
                    {2, " ADV", guiOrange},          {3, " ACT", guiGreen2}, {7, " ERR", Qt::black}};
    for (const auto& s : statuses) {
        EXPECT_EQ(PriorityRow::statusText(s.status), QLatin1String(s.text)) << s.status;
        EXPECT_EQ(PriorityRow::statusColor(s.status), s.colour) << s.status;
    }

    // Nfix= 2: red from high - 0.005 up and low + 0.005 down; only limits
    // that are on count; Nfix= 0 gives half a unit.
    const struct {
        // The margin is half a unit of the last decimal shown: at Nfix 2 it is 0.005, so against
        // the high limit 98 the red starts at 97.995, and at Nfix 0 it is 0.5, so it starts at
        // 97.5. A negative Nfix must still give red at 97.5.
        float meas;
        int nfix;
        bool lowOn, highOn;
        bool red;
    } limits[] = {{97.995f, 2, false, true, true},  {97.994f, 2, false, true, false},
                  {99.0f, 2, false, true, true},    {99.0f, 2, false, false, false},
                  {90.005f, 2, true, false, true},  {90.006f, 2, true, false, false},
                  {97.5f, 0, false, true, true},    {97.4f, 0, false, true, false},
                  {97.5f, -3, false, true, true}};
    for (const auto& l : limits)
        EXPECT_EQ(PriorityRow::nearLimit(l.meas, l.nfix, l.lowOn, 90.0f, l.highOn, 98.0f), l.red)
            << l.meas << " nfix " << l.nfix;

    Cvr* top = Var<Cvr>("Top");
    // Set before the table is built, so the row already has this status when it is made.
    top->Status = 2;
    ApplPriorityTableForm table(host, appl);
    QTreeWidgetItem* row = Row(table, QStringLiteral("Top.High"));
    EXPECT_EQ(row->text(2), QStringLiteral(" ADV"));
    EXPECT_EQ(row->foreground(2).color(), guiOrange);
    EXPECT_NE(row->foreground(3).color(), QColor(255, 0, 0));
    // Two decimals show 97.995 as 98.00, the limit itself, and that is where the red begins. No
    // target is switched, so the row pointer stays good across the update.
    top->Meas.put(CurN(), smpl{97.995, 1, 0});
    table.slotUpdate(1);
    EXPECT_EQ(row->text(3), QStringLiteral("98.00"));
    EXPECT_EQ(row->foreground(3).color(), QColor(255, 0, 0));
}

TEST_F(PriorityTable, GroupMarksReturnAndRemoval)
{
    Cvr* top = Var<Cvr>("Top");
    top->GrpMask = 0x105; // groups 1, 3 and 9
    top->GrpType = 0x104; // critical in 3 and 9
    appl->GroupUsed = 0x105;
    // Only group 1 has its bit set here, so of the variable's groups it alone counts as qualified.
    appl->GroupStatus = 0x1;
    ApplPriorityTableForm table(host, appl);
    // Wide enough for the group column to lie inside the picture; the check on shown.width() below
    // guards the pixel reads.
    table.resize(1000, 300);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    EXPECT_EQ(FormKit::unfitTextsOnEveryPage(&table), QStringList());
    QTreeWidgetItem* row = Row(table, QStringLiteral("Top.High"));
    EXPECT_EQ(row->data(5, PriorityRow::QualifiedRole).toInt(), 0x1);

    // The marks as drawn: "1" green (qualified), "3*" black, nothing of 9.
    const QRect cell = table.xvrLV->visualItemRect(row).adjusted(0, 0, 0, 0);
    const int left = table.xvrLV->header()->sectionViewportPosition(5);
    const QImage shown = table.xvrLV->viewport()->grab().toImage();
    ASSERT_LE(left + 140, shown.width());
    // Looks for one pixel of exactly this colour in the row, from "from" up to but not including
    // "to", counted from the left edge of the group column. Smoothed edge pixels of another shade
    // do not count.
    const auto inks = [&](int from, int to, QColor colour) {
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = left + from; x < left + to; ++x)
                if (shown.pixelColor(x, y) == colour)
                    return true;
        return false;
    };
    // The marks lie 15 pixels apart from 10 on: group 1 at 10 to 25, group 2 at 25 to 40, group 3
    // at 40 to 55. Group 8 would start at 115 and group 9 at 130.
    EXPECT_TRUE(inks(10, 25, guiGreen2));
    EXPECT_TRUE(inks(40, 55, Qt::black));
    EXPECT_FALSE(inks(25, 40, Qt::black)) << "group 2 is no membership";
    EXPECT_FALSE(inks(115, 140, Qt::black)) << "groups past 8 never show";

    std::vector<std::pair<QString, KorvanGui::DialogType>> expanded;
    QObject::connect(&table, &ApplPriorityTableForm::expandDialog,
                     [&](const QString& name, KorvanGui::DialogType type) { expanded.emplace_back(name, type); });
    table.xvrLV->setFocus();
    table.xvrLV->setCurrentItem(row);
    QTest::keyClick(table.xvrLV, Qt::Key_Return);
    table.slotExpand();
    table.slotReturnPressed(nullptr);
    // The Return key and slotExpand on the current row give one signal each, a null item none. The
    // name sent is the variable's, without the target's suffix.
    ASSERT_EQ(expanded.size(), 2u);
    for (const auto& e : expanded) {
        EXPECT_EQ(e.first, QStringLiteral("Top"));
        EXPECT_EQ(e.second, KorvanGui::DtXvr);
    }

    table.slotRemoveFromGroup();
    EXPECT_EQ(host.requests, QStringList{"requestRemoval ctrl 27"});
}
