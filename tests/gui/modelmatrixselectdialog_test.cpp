// The model-matrix selection dialog on an MPC application: the available
// lists sorted by name, new choices on top, the arrow buttons, all and
// clear, and OK only with a Cv and an Mv or Dv.
#include "engineharness.h"
#include "formfit.h"
#include "formwidgets.h"
#include "modelmatrixselectdialog.h"
#include "vmpcappl.h"

#include <QPushButton>
#include <QTest>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

namespace {

using Base = modelMatrixDialogBase;

// The variables are declared out of order, C2, C3, C1 and M2, M1, so a list left in declaration
// order fails the sorted expectations. C3, M2 and D2 have no Text1.
const char* const Plant = "System: plant\n"
                          "MsgBox: plant\nVmpcAppl: ctrl\nNhist= 20\nNpred= 10\nNhorz= 10\nNstep= 1\n"
                          "Cvr: C2 Text1= \"Bottom composition\"\n"
                          "Cvr: C3\n"
                          "Cvr: C1 Text1= \"Top composition\"\n"
                          "Mvr: M2\nMvr: M1 Text1= \"Reflux\"\n"
                          "Dvr: D1 Text1= \"Feed\"\nDvr: D2\n";

// Reads column 0 from top to bottom, so comparing the result checks the order of the rows as well
// as their content.
QStringList Names(const QTreeWidget* list)
{
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        names << list->topLevelItem(i)->text(0);
    return names;
}

// Exact, case-sensitive match on column 0. The item still belongs to the list; nullptr means that
// no row has the name.
QTreeWidgetItem* Find(const QTreeWidget* list, const char* name)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == QLatin1String(name))
            return list->topLevelItem(i);
    return nullptr;
}

// Selects exactly the named items of a list.
void Select(QTreeWidget* list, std::initializer_list<const char*> names)
{
    // In a list with extended selection setSelected adds to what is already selected, so earlier
    // choices must go first.
    list->clearSelection();
    for (const char* n : names) {
        QTreeWidgetItem* item = Find(list, n);
        // A fatal assertion leaves only this helper: the test is marked failed, but its body
        // carries on with the items selected so far.
        ASSERT_NE(item, nullptr) << n;
        item->setSelected(true);
    }
}

// Members are destroyed in reverse order, so dlg goes before the harness h whose application it
// was built on. Keep h declared first.
class SelectDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        Appl* root = h.Start(Plant);
        ASSERT_NE(root, nullptr);
        node* appl = root->Find("/Appls/ctrl");
        dlg = std::make_unique<ModelMatrixSelectDialog>(dynamic_cast<BaseAppl*>(appl));
    }
    EngineHarness h;
    std::unique_ptr<ModelMatrixSelectDialog> dlg;
};

} // namespace

TEST_F(SelectDialog, AvailableVariablesAreSortedWithTheirTexts)
{
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Model matrix selection"));
    // The Base:: qualifier reaches the list widget; plain cvList is the dialog's method that
    // returns the chosen names.
    EXPECT_EQ(Names(dlg->Base::cvList), (QStringList{"C1", "C2", "C3"}));
    EXPECT_EQ(Names(dlg->Base::mvList), (QStringList{"M1", "M2"}));
    EXPECT_EQ(Names(dlg->Base::dvList), (QStringList{"D1", "D2"}));
    EXPECT_EQ(dlg->Base::cvList->topLevelItem(0)->text(1), QStringLiteral("Top composition"));
    // C3 sorts to row 2 and has no Text1, so its text column is empty.
    EXPECT_EQ(dlg->Base::cvList->topLevelItem(2)->text(1), QString());
    for (QTreeWidget* list : {dlg->Base::cvList, dlg->Base::mvList, dlg->Base::dvList}) {
        EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        EXPECT_TRUE(list->allColumnsShowFocus());
        EXPECT_TRUE(list->isSortingEnabled());
    }
    for (QTreeWidget* list : {dlg->Base::cvSelectedList, dlg->Base::mvSelectedList, dlg->Base::dvSelectedList}) {
        EXPECT_EQ(list->topLevelItemCount(), 0);
        EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
        EXPECT_TRUE(list->allColumnsShowFocus());
        // The user sets the order here with the arrow buttons; automatic sorting would undo it.
        EXPECT_FALSE(list->isSortingEnabled());
    }

    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    EXPECT_EQ(FormKit::unfitTextsOnEveryPage(dlg.get()), QStringList());
}

TEST_F(SelectDialog, ChoicesGoOnTopAndTheArrowsReorderThem)
{
    QTreeWidget* available = dlg->Base::cvList;
    QTreeWidget* chosen = dlg->Base::cvSelectedList;
    // One at a time: C1, then C2 above it.
    Select(available, {"C1"});
    dlg->cvSelectCurrentPB->click();
    Select(available, {"C2"});
    dlg->cvSelectCurrentPB->click();
    EXPECT_EQ(Names(chosen), (QStringList{"C2", "C1"}));
    EXPECT_EQ(Names(available), QStringList{"C3"});
    EXPECT_EQ(chosen->topLevelItem(1)->text(1), QStringLiteral("Top composition"));

    // Up without a selection, or at the top, and Down at the bottom change
    // nothing; Up moves C1 above C2 and keeps it selected.
    chosen->clearSelection();
    dlg->cvUpPB->click();
    EXPECT_EQ(Names(chosen), (QStringList{"C2", "C1"}));
    Select(chosen, {"C1"});
    dlg->cvDownPB->click();
    EXPECT_EQ(Names(chosen), (QStringList{"C2", "C1"}));
    dlg->cvUpPB->click();
    EXPECT_EQ(Names(chosen), (QStringList{"C1", "C2"}));
    // Still acts on C1: the one Select before the first Down serves all four clicks, which works
    // only while a move keeps its item selected.
    dlg->cvUpPB->click();
    EXPECT_EQ(Names(chosen), (QStringList{"C1", "C2"}));
    dlg->cvDownPB->click();
    EXPECT_EQ(Names(chosen), (QStringList{"C2", "C1"}));

    // Back one: the available list sorts it in; then all back.
    Select(chosen, {"C2"});
    dlg->cvClearCurrentPB->click();
    EXPECT_EQ(Names(available), (QStringList{"C2", "C3"}));
    dlg->cvClearAllPB->click();
    EXPECT_EQ(Names(available), (QStringList{"C1", "C2", "C3"}));
    EXPECT_EQ(chosen->topLevelItemCount(), 0);

    // Several selected at once move top to bottom, each on top; all of a
    // list A, B, C become C, B, A.
    Select(dlg->Base::mvList, {"M1", "M2"});
    // M1 moves first and M2 then lands above it, hence M2, M1.
    dlg->mvSelectCurrentPB->click();
    EXPECT_EQ(Names(dlg->Base::mvSelectedList), (QStringList{"M2", "M1"}));
    dlg->cvSelectAllPB->click();
    EXPECT_EQ(Names(chosen), (QStringList{"C3", "C2", "C1"}));
    EXPECT_EQ(available->topLevelItemCount(), 0);
    dlg->dvSelectAllPB->click();
    // Select all left D2 above D1, so a single Up brings D1 to the top.
    Select(dlg->Base::dvSelectedList, {"D1"});
    dlg->dvUpPB->click();
    EXPECT_EQ(Names(dlg->Base::dvSelectedList), (QStringList{"D1", "D2"}));
    dlg->dvClearAllPB->click();
    dlg->mvClearAllPB->click();
    EXPECT_EQ(Names(dlg->Base::mvList), (QStringList{"M1", "M2"}));
    EXPECT_EQ(Names(dlg->Base::dvList), (QStringList{"D1", "D2"}));
}

TEST_F(SelectDialog, OkNeedsACvAndAnMvOrDv)
{
    // cvList and mvDvList are the names expected after OK, in the chosen lists' order from top to
    // bottom: selecting C1 and C2 together gives C2, C1.
    struct Case {
        std::initializer_list<const char*> cvs, mvs, dvs;
        bool accepted;
        QStringList cvList, mvDvList;
    };
    const Case cases[] = {
        {{"C1"}, {"M1"}, {"D1"}, true, {"C1"}, {"M1", "D1"}}, // Mvs before Dvs
        {{"C1"}, {}, {"D2"}, true, {"C1"}, {"D2"}},           // only Dv columns
        {{}, {"M1"}, {"D1"}, false, {}, {"M1", "D1"}},
        {{"C1", "C2"}, {}, {}, false, {"C2", "C1"}, {}},
    };
    for (const Case& c : cases) {
        // A new dialog for each case, so that neither choices nor a result carry over from the one
        // before.
        ModelMatrixSelectDialog d(dynamic_cast<BaseAppl*>(h.Root()->Find("/Appls/ctrl")));
        // An empty set of names just clears the selection, and the click that follows then moves
        // nothing.
        Select(d.Base::cvList, c.cvs);
        d.cvSelectCurrentPB->click();
        Select(d.Base::mvList, c.mvs);
        d.mvSelectCurrentPB->click();
        Select(d.Base::dvList, c.dvs);
        d.dvSelectCurrentPB->click();
        d.show();
        d.buttonOk->click();
        // A new QDialog already has the result Rejected, so for the refused cases it is the
        // visibility check below that shows OK closed the dialog.
        EXPECT_EQ(d.result(), c.accepted ? QDialog::Accepted : QDialog::Rejected) << c.cvList.join(',').toStdString();
        EXPECT_FALSE(d.isVisible());
        // The names are filled in even when OK is refused: the third case has no Cv but still
        // returns M1, D1.
        EXPECT_EQ(d.cvList(), c.cvList);
        EXPECT_EQ(d.mvDvList(), c.mvDvList);
    }

    // Cancel leaves the lists empty.
    dlg->cvSelectAllPB->click();
    dlg->mvSelectAllPB->click();
    dlg->show();
    // All Cvs and Mvs are chosen at this point, so the empty result shows that cvList() does not
    // simply mirror the chosen list; compare the refused OK above, which does return names.
    dlg->buttonCancel->click();
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_TRUE(dlg->cvList().isEmpty());
}
