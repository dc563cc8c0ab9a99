/*
 * Lets the user pick the Cvs, Mvs and Dvs of a model matrix by moving names between an available
 * and a chosen list for each group. The constructor fills the available lists from the
 * application, and the slots at the end bind each button to moveAll, moveSelected or moveBy with
 * the right pair of lists. Moving an entry places a copy in the target list and deletes the
 * original, so a name is in one of its two lists at a time. slotOk reads the chosen names into
 * cvNames and mvDvNames and decides between accept and reject.
 */
#include "modelmatrixselectdialog.h"

#include "baseappl.h"
#include "formwidgets.h"
#include "node.h"

#include <QHeaderView>
#include <QTreeWidgetItem>

namespace {

using Base = modelMatrixDialogBase;

// The available list of a group: sorted by name, several selectable.
void SetAvailable(QTreeWidget* list)
{
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSortingEnabled(true);
    list->sortByColumn(0, Qt::AscendingOrder);
}

// The chosen list of a group: in the order placed, one selectable.
void SetChosen(QTreeWidget* list)
{
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // With sorting on, the list would undo the order that moveBy gives it.
    list->setSortingEnabled(false);
}

// One item per variable of the list: its name and Text1.
void Fill(QTreeWidget* list, node* variables)
{
    // A null list adds nothing. A variable that is not a cell is still listed, with an empty
    // second column.
    for (node* v = variables ? variables->First() : nullptr; v; v = v->Next()) {
        auto* c = dynamic_cast<cell*>(v);
        list->addTopLevelItem(new QTreeWidgetItem(
            QStringList{QString::fromLatin1(v->Name()), c ? QString::fromLatin1(c->GetText1()) : QString()}));
    }
}

// The column-0 texts of a list, top to bottom.
QStringList Column0(const QTreeWidget* list)
{
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        names << list->topLevelItem(i)->text(0);
    return names;
}

// A list that sorts puts its items in order now, not at the next turn of
// the event loop.
void Resort(QTreeWidget* list)
{
    // Lists with sorting off pass through unchanged, so the move methods can call this for either
    // kind.
    if (list->isSortingEnabled())
        list->sortItems(list->sortColumn(), list->header()->sortIndicatorOrder());
}

// A copy of the item's two texts at the top of the list.
void PlaceOnTop(QTreeWidget* list, const QTreeWidgetItem* item)
{
    // The source item is left alone; the caller has to delete it, or the name would stand in both
    // lists. Inserting at 0 reverses the order of a series of calls.
    list->insertTopLevelItem(0, new QTreeWidgetItem(QStringList{item->text(0), item->text(1)}));
}

} // namespace

ModelMatrixSelectDialog::ModelMatrixSelectDialog(BaseAppl* appl, QWidget* parent, const char* name, bool modal,
                                                 Qt::WindowFlags fl)
    : modelMatrixDialogBase(parent, name, modal, fl)
{
    for (QTreeWidget* list : {Base::cvList, Base::mvList, Base::dvList})
        SetAvailable(list);
    for (QTreeWidget* list : {Base::cvSelectedList, Base::mvSelectedList, Base::dvSelectedList})
        SetChosen(list);
    // Without an application the dialog opens with empty lists, and slotOk then ends in reject.
    if (appl) {
        Fill(Base::cvList, appl->Cvrs);
        Fill(Base::mvList, appl->Mvrs);
        Fill(Base::dvList, appl->Dvrs);
    }
    for (QTreeWidget* list : {Base::cvList, Base::mvList, Base::dvList})
        Resort(list);
}

ModelMatrixSelectDialog::~ModelMatrixSelectDialog() = default;

void ModelMatrixSelectDialog::moveAll(QTreeWidget* from, QTreeWidget* to)
{
    // A, B, C moved into an empty chosen list end up as C, B, A; an available list is put back in
    // name order by Resort.
    for (int i = 0; i < from->topLevelItemCount(); ++i)
        PlaceOnTop(to, from->topLevelItem(i));
    from->clear();
    Resort(to);
}

void ModelMatrixSelectDialog::moveSelected(QTreeWidget* from, QTreeWidget* to)
{
    // The index advances only past items that stay, because taking one moves the next into its
    // place. With A and C selected in A, B, C: A goes at 0, B is then at 0 and stays, and C goes
    // at 1.
    for (int i = 0; i < from->topLevelItemCount();) {
        QTreeWidgetItem* item = from->topLevelItem(i);
        if (!item->isSelected()) {
            ++i;
            continue;
        }
        PlaceOnTop(to, item);
        // takeTopLevelItem hands over ownership, so the item must be deleted here; its texts were
        // copied the line before.
        delete from->takeTopLevelItem(i);
    }
    Resort(to);
}

void ModelMatrixSelectDialog::moveBy(QTreeWidget* list, int by)
{
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    if (selected.isEmpty())
        return;
    // The chosen lists allow one selected item, so the first is the only one.
    const int from = list->indexOfTopLevelItem(selected.front());
    const int to = from + by;
    // The first item cannot move up nor the last down: in a list of three, 2 + 1 = 3 is out of
    // range and nothing changes.
    if (from < 0 || to < 0 || to >= list->topLevelItemCount())
        return;
    // The target index holds for the list without the item: moving A down in A, B, C leaves B, C,
    // and inserting at 1 gives B, A, C.
    QTreeWidgetItem* item = list->takeTopLevelItem(from);
    list->insertTopLevelItem(to, item);
    // The moved item stays selected, so that the button can be pressed
    // again.
    list->setCurrentItem(item);
    item->setSelected(true);
}

void ModelMatrixSelectDialog::slotOk()
{
    cvNames = Column0(Base::cvSelectedList);
    // The Mvs come before the Dvs, each group in its chosen order.
    mvDvNames = Column0(Base::mvSelectedList) + Column0(Base::dvSelectedList);
    // A matrix needs at least one row and one column. The names are stored before this test, so
    // after a reject one of the lists may still be filled.
    if (!cvNames.isEmpty() && !mvDvNames.isEmpty())
        accept();
    else
        reject();
}

// Select moves from the available to the chosen list and Clear moves back; both lists must belong
// to the same group.
void ModelMatrixSelectDialog::slotSelectAllCv() { moveAll(Base::cvList, Base::cvSelectedList); }
void ModelMatrixSelectDialog::slotClearAllCv() { moveAll(Base::cvSelectedList, Base::cvList); }
void ModelMatrixSelectDialog::slotSelectAllMv() { moveAll(Base::mvList, Base::mvSelectedList); }
void ModelMatrixSelectDialog::slotClearAllMv() { moveAll(Base::mvSelectedList, Base::mvList); }
void ModelMatrixSelectDialog::slotSelectAllDv() { moveAll(Base::dvList, Base::dvSelectedList); }
void ModelMatrixSelectDialog::slotClearAllDv() { moveAll(Base::dvSelectedList, Base::dvList); }
void ModelMatrixSelectDialog::slotSelectCurrCv() { moveSelected(Base::cvList, Base::cvSelectedList); }
void ModelMatrixSelectDialog::slotClearCurrCv() { moveSelected(Base::cvSelectedList, Base::cvList); }
void ModelMatrixSelectDialog::slotClearCurrMv() { moveSelected(Base::mvSelectedList, Base::mvList); }
void ModelMatrixSelectDialog::slotClearCurrDv() { moveSelected(Base::dvSelectedList, Base::dvList); }
void ModelMatrixSelectDialog::slotSelectCurrMv() { moveSelected(Base::mvList, Base::mvSelectedList); }
void ModelMatrixSelectDialog::slotSelectCurrDv() { moveSelected(Base::dvList, Base::dvSelectedList); }
// Index 0 is the top, so up is -1 and down is 1.
void ModelMatrixSelectDialog::slotCvUp() { moveBy(Base::cvSelectedList, -1); }
void ModelMatrixSelectDialog::slotCvDown() { moveBy(Base::cvSelectedList, 1); }
void ModelMatrixSelectDialog::slotMvUp() { moveBy(Base::mvSelectedList, -1); }
void ModelMatrixSelectDialog::slotMvDown() { moveBy(Base::mvSelectedList, 1); }
void ModelMatrixSelectDialog::slotDvUp() { moveBy(Base::dvSelectedList, -1); }
void ModelMatrixSelectDialog::slotDvDown() { moveBy(Base::dvSelectedList, 1); }
