// The table view, the variable matrix and the message view as an operator
// sees them: every text whole, a picture of a table page under Xvfb, and
// the time of a step's refresh of a table of 200 variable rows.
#include "formfit.h"
#include "layoutplot.h"
#include "messageview.h"
#include "mssg.h"
#include "pictures.h"
#include "tableform.h"
#include "tableplant.h"
#include "tablerows.h"
#include "xvrmatrixform.h"

#include <QElapsedTimer>
#include <QScrollArea>
#include <QTest>
#include <cstdio>

namespace {

// Drives the table page, the matrix and the message view as real exposed windows over a small
// text-defined plant. Page loads the plant together with the caller's lines and builds the form
// from the first item of the first display group, so the table has to come first among the grid
// items. Each test then writes values into the variables and calls slotUpdate itself before it
// looks at the page. One test checks texts and saves a picture, the other measures time.
class TableLook : public TableForms {
protected:
    // The caller owns the returned form, which is not shown yet. The plant must be loaded first,
    // because the table and its column sizes are read from it.
    std::unique_ptr<TableForm> Page(const std::string& lines)
    {
        LoadPlant(lines);
        Table* t = FirstItem<Table>();
        EXPECT_NE(t, nullptr);
        return std::make_unique<TableForm>(host, t->GetChildren(), t->GetNameColSize(), t->GetTextColSize(),
                                           t->GetValueColSize(), t->GetGroupsColSize());
    }
};

// The order matters: the table is the first grid item and the matrix the second, and the test
// finds both by position. A number ahead of a list is its length, so "ColSizes= 2 6 6" gives two
// columns of 6, and the four Xvrs fill two columns by two rows.
const char* const ShotLines = R"(MsgBox: plant  MinLvl= 1  MaxLvl= 4
DisplayGroup: g  GroupNo= 1
Table: t  Row= 1  Col= 1
Heading: h  Text= "Crude unit overview"  SizeOffset= 2
Appl: unit
MvrList: m  Text= "Moves"  Mvrs= 1 "FC1"
ListMeas: FC1  ColPos= 5  Heading= "Feed total"  StatusXvr= "FC1"
ColumnList: c  Heading= "Trend"  Tooltip= "Tray temperature"  Xvrs= 1 "TI3"
CvrList: c  Text= "Controlled"  Cvrs= 1 "TC1"
DvrList: d  Text= "Disturbances"  Dvrs= 1 "FI2"
EvrList: e  Text= "Estimates"  Evrs= 3 "EST" "CALC" "FLAG"
TvrList: tv  Text= "Trends"  Tvrs= 1 "TI3"
SampleTvrList: s  Text= "Lab"  SampleTvrs= 1 "LAB"
Spacer: sp  Size= 1
FreeMeas: TC1  Heading= "Top temperature"  StatusXvr= "TC1"  ColPos= 5
XvrMatrix: mx  Row= 1  Col= 2  Heading= "Values"  ColIds= 2 "A" "B"  ColSizes= 2 6 6
  RowIds= 2 "One" "Two"  Xvrs= 4 "TI3" "EST" "FLAG" "FC1"
)";

// Every text whole on the shown forms, and the picture of the page
// (table-page.png).
TEST_F(TableLook, TextsShowWholeAndThePagePicture)
{
    auto page = Page(ShotLines);
    Put(X("FC1")->Meas, 4.998);
    Put(X("TC1")->Meas, 96.4);
    Put(X("TI3")->Meas, 71.3);
    Put(X("FI2")->Meas, 3.2);
    X("FC1")->Status = 3;
    X("TC1")->Status = 2;
    X("FC1")->Mode = 3;
    X("TC1")->Mode = 3;
    // The values were set after the page was built, so it is refreshed before it is measured and
    // drawn.
    page->slotUpdate();
    // Sized to the scrolled content plus 12 pixels each way, so that the picture holds the whole
    // table and not a scrolled part.
    page->resize(page->findChild<QScrollArea*>()->widget()->size() + QSize(12, 12));
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    EXPECT_EQ(FormKit::unfitTextsOnEveryPage(page.get()), QStringList());

    const auto& items = Systems[0].root->DisplayGroups().begin().operator*()->GetItems();
    auto it = items.begin();
    ++it;
    XvrMatrixForm matrix(host, *dynamic_cast<XvrMatrix*>(*it));
    matrix.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&matrix));
    EXPECT_EQ(FormKit::unfitTextsOnEveryPage(&matrix), QStringList());

    auto* box = dynamic_cast<Mssg*>(Systems[0].root->mssgs->First());
    ASSERT_NE(box, nullptr);
    // The message is stored before the view is built, so the view has a line of text to check.
    box->Put(3, "    0000012 10:20:30 ", "FC1 near its high limit");
    MessageView messages(host, box);
    messages.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&messages));
    EXPECT_EQ(FormKit::unfitTextsOnEveryPage(&messages), QStringList());

    EXPECT_TRUE(Pictures::save(page->grab(), QStringLiteral("table-page.png")));
}

// One step's refresh of a page of 200 variable rows (100 Mvrs, 100 Cvrs),
// every value changed, and the page painted; prints the milliseconds.
TEST_F(TableLook, RefreshOf200Rows)
{
    // Each pass adds two definitions and two quoted names, such as "M0" and "C0". The count of 100
    // written in the lists below must match this loop.
    std::string plant, mvrs, cvrs;
    for (int i = 0; i < 100; ++i) {
        plant += "Mvr: M" + std::to_string(i) + "  Text1= \"Move\"  Unit= \"t/h\"  Nfix= 2  HighOn= 5  LowOn= 1\n";
        plant += "Cvr: C" + std::to_string(i) + "  Text1= \"Output\"  Nfix= 1  SetPntOn= 3  HighOn= 9\n";
        mvrs += " \"M" + std::to_string(i) + "\"";
        cvrs += " \"C" + std::to_string(i) + "\"";
    }
    auto page = Page(plant + "DisplayGroup: g  GroupNo= 1\nTable: t  Row= 1  Col= 1\nMvrList: m  Mvrs= 100" + mvrs +
                     "\nCvrList: c  Cvrs= 100" + cvrs + "\n");
    ASSERT_EQ(page->xvrRows().size(), 200u);
    page->resize(1200, 900);
    page->show();
    // Waiting here keeps the first layout and paint out of the measured steps.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    std::vector<Xvr*> xvrs;
    for (XvrRow* row : page->xvrRows())
        xvrs.push_back(row->xvr());
    constexpr int Steps = 20;
    qint64 refresh = 0, total = 0;
    for (int step = 0; step < Steps; ++step) {
        // Every value moves by 0.01 per step: row 50 at step 3 gets 1.0 + 0.03 + 0.05 = 1.08. The
        // largest is 1.389, below the high limits of 5 and 9.
        for (size_t i = 0; i < xvrs.size(); ++i)
            Put(xvrs[i]->Meas, 1.0 + 0.01 * double(step) + 0.001 * double(i));
        // Started after the values are written, so only the page's own work is timed.
        QElapsedTimer timer;
        timer.start();
        page->slotUpdate();
        refresh += timer.nsecsElapsed();
        page->repaint();
        QCoreApplication::processEvents();
        // Read from the same start as the refresh time, so the total includes it. Painting is
        // forced by repaint, and the event loop then runs what was queued.
        total += timer.nsecsElapsed();
    }
    // Nanoseconds summed over 20 steps become milliseconds per step: 40,000,000 gives 2 ms. No
    // limit is asserted on either figure.
    const double refreshMs = double(refresh) / Steps / 1e6;
    const double totalMs = double(total) / Steps / 1e6;
    std::printf("table of 200 rows: refresh %.2f ms, with painting %.2f ms per step\n", refreshMs, totalMs);
    RecordProperty("refresh_ms", QString::number(refreshMs, 'f', 2).toStdString());
}

} // namespace
