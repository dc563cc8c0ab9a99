// The blend recipe views and change dialogs, offscreen, on the gasoline and
// gas-oil blend models of a running system: rows and two-line cells, the
// colour of a changed value, the width from the column count, the refresh
// on a step, the dialog from double click and Return, the change window's
// question, the writes in column order, and every text shown whole; under
// Xvfb, pictures of a view and a dialog for docs/screenshots.
#include "blendviews.h"

#include "blndmodl.h"
#include "engineharness.h"
#include "enginefakes.h"
#include "fakeformhost.h"
#include "formfit.h"
#include "goblendmodl.h"
#include "guifixture.h"
#include "pictures.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class BlendGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both models with default tables (no linked variables: they do
        // not step, which the views do not need).
        h.Start("System: s\nNsecs= 60\nDmmyAppl: a\nBlndModl: g\nGoBlendModl: o\n");
        auto* a = dynamic_cast<BaseAppl*>(h.Root()->FindAppl("a"));
        ASSERT_NE(a, nullptr);
        gas = dynamic_cast<BlndModl*>(a->Modls->First());
        go = dynamic_cast<GoBlendModl*>(a->Modls->First()->Next());
        ASSERT_NE(gas, nullptr);
        ASSERT_NE(go, nullptr);
    }
    // Types text into the edit of column col and presses Return; a
    // question that comes is answered with answer and its text kept.
    bool Enter(BlendChangeDialogBase& d, int col, const QString& text,
               QMessageBox::StandardButton answer = QMessageBox::No)
    {
        bool asked = false;
        QPointer<QObject> waiting = OnNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            asked = true;
            question = box->text();
            title = box->windowTitle();
            defaultNo = box->defaultButton() == box->button(QMessageBox::No);
            box->button(answer)->click();
        });
        QLineEdit* edit = d.edit(col);
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
        StopWaiting(waiting);
        return asked;
    }

    EngineHarness h;
    // The views in the look their pictures are drawn in.
    FakeFormHost host{FakeFormHost::Look::AsItIs};
    BlndModl* gas = nullptr;
    GoBlendModl* go = nullptr;
    QString question, title;
    bool defaultNo = false;
};

QStringList CellTexts(const QTreeWidget* list)
{
    QStringList texts;
    for (int r = 0; r < list->topLevelItemCount(); ++r)
        for (int c = 0; c < list->columnCount(); ++c)
            texts << list->topLevelItem(r)->text(c);
    return texts;
}

} // namespace

TEST_F(BlendGui, ViewsShowTheComponentTablesOfBothModels)
{
    BrekkvikBlendMatrix gasView(host, gas);
    BrekkvikGoBlendMatrix goView(host, go);
    const struct {
        BlendMatrixBase* view;
        int cols;
        int widthPastFirst;
        const char* row3;
        const char* lastColumn;
        const char* firstCell;
    } cases[] = {{&gasView, 15, 1055, "REF1", "COST", "582.1\n582.1"},
                 {&goView, 12, 845, "HGO", "COST", "825.8\n825.8"}};
    for (const auto& c : cases) {
        QTreeWidget* list = c.view->list();
        c.view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(c.view));
        EXPECT_EQ(list->topLevelItemCount(), 9);
        EXPECT_EQ(list->columnCount(), c.cols + 1);
        EXPECT_EQ(list->headerItem()->text(0), "Component");
        EXPECT_EQ(list->headerItem()->text(c.cols), c.lastColumn);
        EXPECT_EQ(list->topLevelItem(3)->text(0), c.row3);
        EXPECT_EQ(list->topLevelItem(0)->text(1), c.firstCell);
        // 70 pixels a value column (wider only for a title that needs it).
        int widened = 0;
        for (int j = 1; j <= c.cols; ++j) {
            const int need = list->header()->sectionSizeHint(j);
            EXPECT_EQ(list->columnWidth(j), std::max(70, need)) << j;
            widened += list->columnWidth(j) - 70;
        }
        EXPECT_EQ(list->width(), list->columnWidth(0) + c.widthPastFirst + widened);
        EXPECT_EQ(list->visualItemRect(list->topLevelItem(1)).height(), 35);
        EXPECT_EQ(list->height(), 9 * 35 + list->header()->sizeHint().height() + 6);
        EXPECT_EQ(c.view->infoLabel()->text(),
                  "Komponent spesifikasjoner. Initialiseres ved ny blanding, kan endres underveis.");
        EXPECT_TRUE(c.view->infoLabel()->font().bold());
        EXPECT_EQ(FormKit::unfitTextsOnEveryPage(c.view), QStringList());
        // Every row is in sight.
        EXPECT_LE(list->visualItemRect(list->topLevelItem(8)).bottom(), list->viewport()->height());
    }
}

TEST_F(BlendGui, ChangedValuesAreBlueBeyondTheThreshold)
{
    QPalette palette;
    palette.setColor(QPalette::HighlightedText, Qt::white);
    const struct {
        double init, cur;
        bool selected;
        QColor colour;
    } cases[] = {{95.0, 95.0, false, Qt::black},     {95.0, 95.0001, false, Qt::black},
                 {95.0, 94.9999, true, Qt::white},    {95.0, 95.00011, false, Qt::blue},
                 {95.0, 94.99989, true, Qt::blue},    {-48, -50, false, Qt::blue}};
    for (const auto& c : cases)
        EXPECT_EQ(BlendCellDelegate::currentColour(c.init, c.cur, c.selected, palette), c.colour)
            << c.init << " " << c.cur;
}

TEST_F(BlendGui, AStepRefreshesOnlyTheCellsThatChanged)
{
    BrekkvikGoBlendMatrix view(host, go);
    QSignalSpy changes(view.list()->model(), &QAbstractItemModel::dataChanged);
    const QStringList before = CellTexts(view.list());
    emit h.Root()->signalStep(1);
    EXPECT_EQ(changes.count(), 0) << "a step without changes touches no cell";
    EXPECT_EQ(CellTexts(view.list()), before);

    go->SetCompChange(3, GoBlendModl::Cost, 250);
    emit h.Root()->signalStep(2);
    EXPECT_EQ(view.list()->topLevelItem(3)->text(12), "200.0\n250.0");
    EXPECT_GE(changes.count(), 1);
    QStringList after = before;
    after[3 * 13 + 12] = "200.0\n250.0";
    EXPECT_EQ(CellTexts(view.list()), after);
}

TEST_F(BlendGui, DoubleClickAndReturnOpenTheDialogAndCancelLeavesTheRow)
{
    BrekkvikBlendMatrix view(host, gas);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTreeWidget* list = view.list();
    const QStringList before = CellTexts(list);
    QString caption;
    auto cancelAfterTyping = [&](QWidget* modal) {
        auto* d = qobject_cast<BlendChangeDialogBase*>(modal);
        ASSERT_NE(d, nullptr);
        caption = d->windowTitle();
        d->edit(BlndModl::Ron)->setText("102.0");
        d->cancelButton()->click();
    };
    // Double click on REF1.
    QPointer<QObject> waiting = OnNextModal(cancelAfterTyping);
    QTreeWidgetItem* ref1 = list->topLevelItem(3);
    const QPoint at = list->visualItemRect(ref1).center();
    // (A double click follows a press, as a person clicks.)
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    StopWaiting(waiting);
    EXPECT_EQ(caption, " REF1: Change");
    EXPECT_EQ(gas->CurValue(3, BlndModl::Ron), 101.5);
    EXPECT_EQ(CellTexts(list), before);

    // Return on BUT, accepted with a new RON: the row shows it.
    caption.clear();
    list->setCurrentItem(list->topLevelItem(0));
    waiting = OnNextModal([&](QWidget* modal) {
        auto* d = qobject_cast<BlendChangeDialogBase*>(modal);
        ASSERT_NE(d, nullptr);
        caption = d->windowTitle();
        d->edit(BlndModl::Ron)->setText("97,5");
        QTest::keyClick(d->edit(BlndModl::Ron), Qt::Key_Return);
        d->okButton()->click();
    });
    QTest::keyClick(list, Qt::Key_Return);
    StopWaiting(waiting);
    EXPECT_EQ(caption, " BUT: Change");
    EXPECT_EQ(gas->CurValue(0, BlndModl::Ron), 97.5);
    EXPECT_EQ(list->topLevelItem(0)->text(BlndModl::Ron + 1), "96.8\n97.5");
}

TEST_F(BlendGui, TheChangeWindowAndItsQuestion)
{
    gas->SetCompChange(3, BlndModl::Ron, 95.0);
    BlendChangeDialog d(host, gas, 3);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_EQ(d.windowTitle(), " REF1: Change");
    EXPECT_EQ(d.initEdit(BlndModl::Ron)->text(), "101.5");
    EXPECT_FALSE(d.initEdit(BlndModl::Ron)->isEnabled());
    EXPECT_EQ(d.edit(BlndModl::Ron)->text(), "95.0");
    EXPECT_FALSE(d.okButton()->isEnabled());
    EXPECT_EQ(FormKit::unfitTextsOnEveryPage(&d), QStringList());

    // The bounds of the window (RON: 2.0) pass without a question.
    for (const char* v : {"97.0", "93.0", "93,5"})
        EXPECT_FALSE(Enter(d, BlndModl::Ron, v)) << v;
    EXPECT_TRUE(d.isConfirmed(BlndModl::Ron));
    EXPECT_TRUE(d.okButton()->isEnabled());

    // Beyond it: the question, No by default; No restores the value in use.
    BlendChangeDialog other(host, gas, 3);
    EXPECT_TRUE(Enter(other, BlndModl::Ron, "97.1"));
    EXPECT_EQ(title, "Change too large");
    EXPECT_EQ(question, "The new value exceeds allowed change limit, 95.0 +- 2\n"
                        "Do you want to make this change anyway?");
    EXPECT_TRUE(defaultNo);
    EXPECT_EQ(other.edit(BlndModl::Ron)->text(), "95.0");
    EXPECT_FALSE(other.isConfirmed(BlndModl::Ron));
    EXPECT_FALSE(other.okButton()->isEnabled()) << "Ok as it was";
    // Yes confirms it.
    EXPECT_TRUE(Enter(other, BlndModl::Benzene, "1.5", QMessageBox::Yes));
    EXPECT_TRUE(other.isConfirmed(BlndModl::Benzene));
    EXPECT_TRUE(other.okButton()->isEnabled());
    EXPECT_EQ(other.edit(BlndModl::Benzene)->text(), "1.5");
    EXPECT_EQ(gas->CurValue(3, BlndModl::Benzene), 1.0) << "nothing written before Ok";
}

TEST_F(BlendGui, OkWritesTheConfirmedColumnsInColumnOrder)
{
    RecLink link;
    h.Root()->remoteLink = &link;
    GoBlendChangeDialog d(host, go, 0);
    EXPECT_EQ(d.windowTitle(), " KERO: Change");
    // Confirmed: COST, then KV40 with a decimal comma; typed only: DENS.
    EXPECT_FALSE(Enter(d, GoBlendModl::Cost, "205"));
    EXPECT_FALSE(Enter(d, GoBlendModl::Kv40, "1,6"));
    d.edit(GoBlendModl::Dens)->setText("830.0");
    // Return on the focused Ok acts like a click.
    d.show();
    d.okButton()->setFocus();
    QTest::keyClick(d.okButton(), Qt::Key_Return);
    QTRY_COMPARE(d.result(), int(QDialog::Accepted));
    h.Root()->remoteLink = nullptr;
    EXPECT_EQ(go->CurValue(0, GoBlendModl::Kv40), 1.6);
    EXPECT_EQ(go->CurValue(0, GoBlendModl::Cost), 205);
    EXPECT_EQ(go->CurValue(0, GoBlendModl::Dens), 825.8);
    const std::vector<std::string> sent = {std::string("UPDT  /Appls/a/Modls/o.CompChange= 0 2 1.6") + '\0',
                                           std::string("UPDT  /Appls/a/Modls/o.CompChange= 0 11 205") + '\0'};
    EXPECT_EQ(link.sent, sent);
}

// The pictures of the gas-oil recipe view with changed values and a row
// selected (recipe-view.png) and of the gasoline change dialog of REF1
// (blend-change.png).
TEST_F(BlendGui, RendersAViewAndADialog)
{
    go->SetCompChange(3, GoBlendModl::Sulphurw, 2450);
    go->SetCompChange(7, GoBlendModl::Cost, 212.5);
    BrekkvikGoBlendMatrix view(host, go);
    view.list()->setCurrentItem(view.list()->topLevelItem(5));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_TRUE(Pictures::save(view.grab(), QStringLiteral("recipe-view.png")));

    gas->SetCompChange(3, BlndModl::Ron, 100.5);
    BlendChangeDialog d(host, gas, 3);
    d.edit(BlndModl::Mon)->setText("91.0");
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_TRUE(Pictures::save(d.grab(), QStringLiteral("blend-change.png")));
}
