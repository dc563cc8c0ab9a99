// The main window's editing of display groups: activating a group, adding
// items from the object menus (one object, every variable of a kind, model
// elements, a model matrix, a new multi-variable plot), the engine's
// "PlotGrp=" bits, removing, moving and clearing items and the group
// settings.
//
// A group whose contents change is rebuilt by re-activating it with the
// group-changed mark set; an item placed in a focused free cell of a fixed
// grid gets its form at once, without a rebuild.
#include "mainform.h"

#include "groupitems.h"
#include "groupsettingsdialog.h"
#include "modelmatrixselectdialog.h"
#include "modelplotform.h"
#include "multixvrplotform.h"
#include "pvrplotform.h"
#include "xvrplotform.h"

#include "appl.h"
#include "baseappl.h"
#include "fieldbinder.h"
#include "freecell.h"
#include "guicolors.h"
#include "layoutplot.h"
#include "stepmodl.h"
#include "xvr.h"

#include <QAction>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QMenu>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolBar>

namespace {

// addModelItems walks only the Modls children of this kind and passes over the others.
constexpr KindWord ExprModel = 0x500100; // ExprModl

// These texts go to editableGroup, which shows the one it is given when the group is locked.
const QString LockedAdd = QStringLiteral("Plotgroup is locked, cannot add items");
const QString LockedRemove = QStringLiteral("Plot group is locked, cannot remove item");
const QString LockedMove = QStringLiteral("Plot group is locked, cannot move item");
const QString UseGridding = QStringLiteral("Use gridding to add items to this group!");
// A choice with nothing to act on says so rather than nothing.
const QString NoGroupShown = QStringLiteral("No display group shown");
const QString NothingToAdd = QStringLiteral("Nothing to add: no such object, or all in the group already");

// The callers take constData() of the returned temporary, so that pointer is good only until the
// end of the full expression and must not be kept. A character outside Latin-1 does not survive
// the conversion.
QByteArray Latin1(const QString& text)
{
    return text.toLatin1();
}

// Searches the direct children of the system's application list. No system, no list, an unknown
// name and a child that is not a BaseAppl all end as null, since the cast passes null through; the
// callers have to test for it.
BaseAppl* FindAppl(Appl* sys, const QString& name)
{
    node* obj = sys && sys->appls ? sys->appls->Child(Latin1(name).constData()) : nullptr;
    return dynamic_cast<BaseAppl*>(obj);
}

// The item of that name and kind; null when none.
GroupItem* FindItem(const GuiGroup& group, const QString& name, int kind)
{
    // The kind is compared along with the name, so items of different kinds may share a name; the
    // first match wins. The pointer is borrowed from the group's smart pointer and must not be
    // used once the item has been removed.
    for (const auto& item : group.itemList())
        if (item->kind() == kind && item->name() == name)
            return item.get();
    return nullptr;
}

// The 1-based cell an item takes in a fixed grid of rows rows: its own
// when set, else its place among the automatically placed items, which run
// down the columns.
std::pair<int, int> CellOf(const GuiGroup& group, const GroupItem& wanted, int rows)
{
    // Both coordinates must be set; a negative value in either one makes the item an automatically
    // placed one.
    if (wanted.row() >= 0 && wanted.col() >= 0)
        return {wanted.row(), wanted.col()};
    int n = 0;
    for (const auto& item : group.itemList()) {
        if (item.get() == &wanted)
            break;
        // Items with a cell of their own are not counted, so they do not push the automatic ones
        // along.
        if (item->row() < 0 || item->col() < 0)
            ++n;
    }
    // With 3 rows and four automatic items ahead, n is 4: row 4 % 3 + 1 = 2, column 4 / 3 + 1 = 2.
    // The max keeps a group without a row count from dividing by zero; it then counts as one row,
    // and the same item gets row 1, column 5.
    return {n % std::max(rows, 1) + 1, n / std::max(rows, 1) + 1};
}

// The free cell with the keyboard focus (the class compared exactly);
// null when the focus is elsewhere.
const FreeCell* FocusedCell(QWidget* focus)
{
    // The static_cast rests on the name test before it. A null focus stops at the first operand
    // and gives null.
    return focus && qstrcmp(focus->metaObject()->className(), "FreeCell") == 0 ? static_cast<FreeCell*>(focus)
                                                                                : nullptr;
}

} // namespace

// The gate of the editing slots: a null result means that the user has already been told why, so a
// caller just returns.
GuiGroup* MainForm::editableGroup(const QString& lockedMessage)
{
    GuiGroup* group = currentGroupObject();
    if (!group) {
        showStatusMessage(NoGroupShown);
        return nullptr;
    }
    if (group->isLocked()) {
        showStatusMessage(lockedMessage);
        return nullptr;
    }
    return group;
}

// Without the mark, activating the group already shown takes the short way in
// slotDisplayGroupActivated and builds nothing.
void MainForm::rebuildCurrentGroup()
{
    groupChanged = true;
    slotDisplayGroupActivated(currentGroup);
}

// ---------------------------------------------------------------------------
// Activation

QString MainForm::groupCaption(const GuiGroup& group) const
{
    // A locked group "Main" of a system "Unit" reads "Unit - Main [Locked]". Without a system, or
    // with one that has no name, the caption starts at the dash.
    Appl* sys = system();
    QString caption = QString::fromLatin1(sys && sys->RawName() ? sys->RawName() : "");
    if (sys && sys->masterLink)
        caption += QStringLiteral(" [MASTER] ");
    caption += QStringLiteral(" - ") + group.name();
    if (group.isLocked())
        caption += QStringLiteral(" [Locked]");
    if (viewOnly)
        caption += QStringLiteral("   ----- VIEW ONLY ------");
    return caption;
}

// Has two ways through. The group already shown, with no change marked, only comes back to the
// front with its existing forms; another group, or a marked one, is built again by showGroup.
void MainForm::slotDisplayGroupActivated(int id)
{
    if (id == currentGroup && !groupChanged) {
        // The frame becomes the stack's current widget before the detail view is removed, so the
        // removal cannot make the stack pick some other page.
        slotShowMultiPlot();
        dropDetailView();
        return;
    }
    // One activation uses up the mark, even when the id turns out to have no group. It is cleared
    // ahead of showGroup, so a mark set during the build lasts until the next activation.
    groupChanged = false;
    probeAction->setChecked(false);
    probe2Action->setChecked(false);
    if (groupMenu) {
        for (QAction* entry : groupMenu->actions()) {
            if (!entry->isCheckable())
                continue;
            // Unchecking comes before checking: on a rebuild both ids are the same, and the one
            // entry must end up checked. This also needs the old value of currentGroup, so the
            // loop runs before the assignment below.
            if (entry->data().toInt() == currentGroup)
                entry->setChecked(false);
            if (entry->data().toInt() == id)
                entry->setChecked(true);
        }
    }
    currentGroup = id;
    GuiGroup* group = currentGroupObject();
    // With no such group, the title, the frame and an open detail view stay as they were.
    if (!group)
        return;
    setWindowTitle(groupCaption(*group));
    showGroup(*group);
    stack->setCurrentWidget(groupFrame);
    groupToolBar->show();
    dropDetailView();
}

void MainForm::showCurrentGroup()
{
    slotShowCurrentGroup();
}

void MainForm::addXvrsToGroup(const QStringList& names)
{
    slotAddXvrsToGroup(names);
}

// With no mark set, this only brings the frame back and drops the detail view.
void MainForm::slotShowCurrentGroup()
{
    // The group-changed mark a form set before asking (a multi-variable
    // plot that got curves) stays: the activation rebuilds the group.
    groupToolBar->show();
    slotDisplayGroupActivated(currentGroup);
}

// ---------------------------------------------------------------------------
// Adding

void MainForm::placeInCell(QWidget* form, int row, int col)
{
    // Row and column count from 0 here, as the grid does, while items store them from 1. A null
    // form or a frame without a grid layout is passed over; the item itself is in the group by
    // then.
    auto* grid = form ? qobject_cast<QGridLayout*>(groupFrame->layout()) : nullptr;
    if (!grid)
        return;
    grid->addWidget(form, row, col);
    form->show();
    // The free cell is still in the same grid cell, so the form has to be raised to cover it.
    form->raise();
    // The covered free cell gives up the focus, so that the next item
    // from a menu does not land in the same cell.
    form->setFocus();
    // A form that cannot take the focus, such as a disabled one, leaves it on the free cell, so it
    // is cleared here.
    if (QWidget* focus = focusWidget(); FocusedCell(focus))
        focus->clearFocus();
}

// Takes positions counted from 0; a negative one adds nothing. The new cell is raised over
// whatever form already lies at that place.
void MainForm::addFreeCell(int row, int col)
{
    auto* grid = qobject_cast<QGridLayout*>(groupFrame->layout());
    if (!grid || row < 0 || col < 0)
        return;
    auto* cell = new FreeCell(*this, row, col, groupFrame);
    grid->addWidget(cell, row, col);
    cell->show();
    cell->raise();
}

void MainForm::slotMenuActivated(int id)
{
    // The window's focusWidget() still names the free cell while a menu has the keyboard, which is
    // how a menu choice knows its cell.
    const FreeCell* cell = FocusedCell(focusWidget());
    const bool inCell = cell != nullptr;
    // Free cells count from 0 and items from 1, so cell (0, 2) gives an item at (1, 3), and the
    // subtraction before placeInCell leads back to (0, 2). The -1 asks for automatic placement.
    const int row = cell ? cell->row() + 1 : -1;
    const int col = cell ? cell->col() + 1 : -1;
    GuiGroup* group = editableGroup(LockedAdd);
    const MenuEntry* entry = findMenuEntry(id);
    if (!entry || !group)
        return;
    const int kind = entry->kind;
    const QString name = entry->names.value(0);
    // A row or a column count alone already makes the group a grid, where the user has to pick the
    // cell. The model matrix is exempt because it is placed automatically in any case.
    if (kind != KorvanGui::DtFullModelMatrix && (group->rows() > 0 || group->cols() > 0) && !inCell) {
        showStatusMessage(UseGridding);
        return;
    }
    if (group->contains(kind, name)) {
        showStatusMessage(tr("Item already in group..."));
        return;
    }
    GroupItem* item = nullptr;
    switch (kind) {
    case KorvanGui::DtSystem: item = new SystemGroupItem(name, row, col); break;
    case KorvanGui::DtAppl: item = new ApplGroupItem(name, row, col, 1, 1); break;
    case KorvanGui::DtXvr: item = new XvrPlotGroupItem(name, row, col, 1, 1); break;
    case KorvanGui::DtModel: item = new ModelPlotGroupItem(name, row, col); break;
    case KorvanGui::DtMessages: item = new MessageViewGroupItem(name, row, col); break;
    case KorvanGui::DtCalcPvr: item = new PvrPlotGroupItem(name, row, col); break;
    case KorvanGui::DtCalcModl: item = new CalcModelTableGroupItem(name, row, col); break;
    case KorvanGui::DtPriorityTable: item = new ApplPriorityTableGroupItem(name, row, col, 1, 1); break;
    case KorvanGui::DtGeneric: item = new GenericUIGroupItem(name, row, col); break;
    case KorvanGui::DtAllCvrs:
    case KorvanGui::DtAllMvrs:
    case KorvanGui::DtAllDvrs:
    case KorvanGui::DtAllTvrs:
    case KorvanGui::DtAllEvrs:
    case KorvanGui::DtAllSvrs:
    case KorvanGui::DtAllSampleTvrs:
    // The choices that may add several items leave from within the switch: their helpers create
    // the items and rebuild the group themselves. For them the entry's text is the application's
    // name.
    case KorvanGui::DtAllXvrs: addAllXvrsOfKind(entry->text, kind); return;
    case KorvanGui::DtRowAllModels:
    case KorvanGui::DtRowActiveModels:
    case KorvanGui::DtGroupAllModels:
    case KorvanGui::DtGroupActiveModels: addModelItems(entry->text, name, kind); return;
    case KorvanGui::DtFullModelMatrix: addModelMatrixItem(entry->text); return;
    default: return;
    }
    // The group takes the item over. Since addItem drops a copy of what is there already, the
    // contains test above is what lets the item still be used for createForm below.
    group->addItem(item);
    if (inCell) {
        placeInCell(item->createForm(*this, groupFrame), row - 1, col - 1);
        return;
    }
    rebuildCurrentGroup();
}

void MainForm::addAllXvrsOfKind(const QString& application, int kind)
{
    // The lock is not tested here; slotMenuActivated has passed editableGroup before calling.
    GuiGroup* group = currentGroupObject();
    BaseAppl* appl = FindAppl(system(), application);
    if (group && appl) {
        node* list = nullptr;
        KindWord wanted = 0;
        switch (kind) {
        // Cvrs, Mvrs and Dvrs have lists of their own and need no filter, so wanted stays 0. The
        // other kinds are picked out of the common Xvrs list: DtAllEvrs, for example, walks Xvrs
        // and keeps what answers to Kind::Evr. The default takes that whole list.
        case KorvanGui::DtAllCvrs: list = appl->Cvrs; break;
        case KorvanGui::DtAllMvrs: list = appl->Mvrs; break;
        case KorvanGui::DtAllDvrs: list = appl->Dvrs; break;
        case KorvanGui::DtAllTvrs: list = appl->Xvrs, wanted = Kind::Tvr; break;
        case KorvanGui::DtAllEvrs: list = appl->Xvrs, wanted = Kind::Evr; break;
        case KorvanGui::DtAllSvrs: list = appl->Xvrs, wanted = Kind::Svr; break;
        case KorvanGui::DtAllSampleTvrs: list = appl->Xvrs, wanted = Kind::SampleTvr; break;
        default: list = appl->Xvrs; break;
        }
        // The size is compared rather than the loop counted, because addItem drops variables that
        // the group already has.
        const size_t before = group->itemList().size();
        for (node* v = list ? list->First() : nullptr; v; v = v->Next())
            if (!wanted || v->IsKind(wanted))
                group->addItem(new XvrPlotGroupItem(QString::fromLatin1(NameOf(v)), -1, -1, 1, 1));
        if (group->itemList().size() == before)
            showStatusMessage(NothingToAdd);
    }
    rebuildCurrentGroup();
}

void MainForm::addModelItems(const QString& application, const QString& object, int kind)
{
    GuiGroup* group = currentGroupObject();
    BaseAppl* appl = FindAppl(system(), application);
    const size_t before = group ? group->itemList().size() : 0;
    if (group && appl && appl->Modls) {
        // The kind carries two separate choices: changed models only or all of them, and the row
        // of a Cvr or the column of an input. DtRowActiveModels sets both flags, DtGroupAllModels
        // neither.
        const bool activeOnly = kind == KorvanGui::DtRowActiveModels || kind == KorvanGui::DtGroupActiveModels;
        const bool ofCvr = kind == KorvanGui::DtRowAllModels || kind == KorvanGui::DtRowActiveModels;
        // An element that is not a StepModl has no changed state to ask for, so it is taken only
        // when all models are wanted.
        const auto add = [&](node* element) {
            const auto* model = dynamic_cast<StepModl*>(element);
            if (!activeOnly || (model && model->IsChanged()))
                group->addItem(new ModelPlotGroupItem(QString::fromLatin1(NameOf(element)), -1, -1));
        };
        // A model holds rows, and each row holds elements. The row choice takes one row whole; the
        // column choice goes through every row, so for the input M2 it picks elements such as
        // C1_M2 and C3_M2.
        for (node* m = appl->Modls->First(); m; m = m->Next()) {
            if (!m->IsKind(ExprModel))
                continue;
            if (ofCvr) {
                // The Cvr's row: the per-Cvr element of that name.
                if (node* row = m->Child(Latin1(object).constData()))
                    for (node* e = row->First(); e; e = e->Next())
                        add(e);
                continue;
            }
            // The input's column: the elements named "<Cvr>_<input>".
            for (node* row = m->First(); row; row = row->Next())
                for (node* e = row->First(); e; e = e->Next())
                    if (stripToUnderscore(QString::fromLatin1(NameOf(e))) == object)
                        add(e);
        }
    }
    if (group && group->itemList().size() == before)
        showStatusMessage(NothingToAdd);
    rebuildCurrentGroup();
}

// The two lists are written only when the dialog is accepted; after a cancel they are as the
// caller passed them.
bool MainForm::askModelMatrix(BaseAppl* appl, QStringList* cvrs, QStringList* inputs)
{
    ModelMatrixSelectDialog dialog(appl, this, nullptr, true);
    if (execModal(dialog) != QDialog::Accepted)
        return false;
    *cvrs = dialog.cvList();
    *inputs = dialog.mvDvList();
    return true;
}

void MainForm::addModelMatrixItem(const QString& application)
{
    BaseAppl* appl = FindAppl(system(), application);
    QStringList cvrs, inputs;
    // A configuration load while the dialog is open may replace the objects that the answer refers
    // to. A changed load count therefore discards the answer, and the group is fetched only
    // afterwards.
    const int loadsBefore = loads;
    if (appl && askModelMatrix(appl, &cvrs, &inputs) && loads == loadsBefore) {
        // The time tells matrices apart: one added at 14:05:09 is named ModelMatrix_140509.
        const QString name = QStringLiteral("ModelMatrix_") + QTime::currentTime().toString(QStringLiteral("hhmmss"));
        ModelMatrix matrix(Latin1(name).constData());
        std::vector<std::string> ids;
        for (const QString& c : cvrs)
            ids.push_back(Latin1(c).toStdString());
        matrix.SetCvrIds(ids);
        ids.clear();
        for (const QString& i : inputs)
            ids.push_back(Latin1(i).toStdString());
        matrix.SetMvrDvrIds(ids);
        // Always placed automatically, even with a focused free cell.
        if (GuiGroup* group = currentGroupObject())
            group->addItem(new ModelMatrixGroupItem(matrix, name, -1, -1));
    }
    rebuildCurrentGroup();
}

void MainForm::slotAddMultiXvrPlot()
{
    GuiGroup* group = editableGroup(LockedAdd);
    if (!group)
        return;
    int row = -1, col = -1;
    // Outside a grid, row and column stay -1 and the plot is placed automatically by the rebuild.
    if (group->rows() > 0 || group->cols() > 0) {
        const FreeCell* cell = FocusedCell(focusWidget());
        if (!cell) {
            showStatusMessage(UseGridding);
            return;
        }
        row = cell->row() + 1;
        col = cell->col() + 1;
    }
    auto* item = new MultiXvrPlotGroupItem(row, col);
    item->setRow(row);
    item->setCol(col);
    group->addItem(item);
    // A focused cell gives at least 1 here, so a positive row means that a cell was found and no
    // rebuild is needed.
    if (row > 0) {
        placeInCell(item->createForm(*this, groupFrame), row - 1, col - 1);
        return;
    }
    rebuildCurrentGroup();
}

// The index counts from 0 and may name a group that is not on screen. Nothing is rebuilt here, so
// a new item shows only after its group is activated again. The negative test must precede the
// cast, which would turn -1 into a huge number.
void MainForm::addXvrToGroup(node* xvr, int kind, int index)
{
    if (kind != KorvanGui::DtXvr || !xvr || index < 0 || size_t(index) >= groups.size())
        return;
    // A variable whose bit names the group twice, or that the group has
    // already, stays one item (addItem drops the copy).
    groups[size_t(index)]->addItem(new XvrPlotGroupItem(QString::fromLatin1(NameOf(xvr)), -1, -1, 1, 1));
}

void MainForm::slotAddXvrsToGroup(const QStringList& names)
{
    // A locked group takes nothing, from here either.
    GuiGroup* group = editableGroup(LockedAdd);
    if (!group)
        return;
    // Names the system does not know are passed over without a message, and the rebuild follows
    // once, after the last name.
    Appl* sys = system();
    for (const QString& name : names)
        if (sys && sys->FindXvr(Latin1(name).constData()))
            group->addItem(new XvrPlotGroupItem(name, -1, -1, 1, 1));
    rebuildCurrentGroup();
}

// ---------------------------------------------------------------------------
// Removing, moving, clearing

void MainForm::removeItem(const QString& name, int kind)
{
    GuiGroup* group = editableGroup(LockedRemove);
    if (!group)
        return;
    GroupItem* item = FindItem(*group, name, kind);
    if (!item)
        return;
    // The cell is worked out while the item is still in the group: CellOf needs the item itself
    // and its place among the automatic ones.
    const auto cell = CellOf(*group, *item, group->rows());
    // Stacked multi-variable plots may show this item's layout copy.
    if (kind == KorvanGui::DtMultiXvrPlot)
        dropDetailView();
    group->removeItem(name, kind);
    // In a fixed grid a free cell is laid over the gap, so the other forms stay where they are: an
    // item in cell (2, 3) leaves a free cell at (1, 2), counted from 0.
    if (group->isFixedGrid()) {
        // The form stays beneath the free cell until the next rebuild.
        addFreeCell(cell.first - 1, cell.second - 1);
        return;
    }
    rebuildCurrentGroup();
}

void MainForm::moveItem(const QString& name, int row, int col)
{
    GuiGroup* group = editableGroup(LockedMove);
    if (!group)
        return;
    // Only variable plots are dragged.
    GroupItem* item = FindItem(*group, name, KorvanGui::DtXvr);
    if (!item)
        return;
    // The old cell has to be read before setRow and setCol, since CellOf would then return the new
    // one. With 3 rows, the third automatic item is at (3, 1), so its free cell goes to (2, 0).
    const auto old = CellOf(*group, *item, group->rows());
    // From here on the item has a cell of its own and no longer counts among the automatic ones.
    item->setRow(row + 1);
    item->setCol(col + 1);
    auto* grid = qobject_cast<QGridLayout*>(groupFrame->layout());
    if (!grid)
        return;
    addFreeCell(old.first - 1, old.second - 1);
    // The item's form is created for the target cell instead of the old one being moved; the old
    // one stays covered by the free cell just added.
    if (QWidget* form = item->createForm(*this, groupFrame)) {
        grid->addWidget(form, row, col);
        form->show();
        form->raise();
    }
}

void MainForm::slotClearDisplayGroup()
{
    GuiGroup* group = editableGroup(LockedRemove);
    if (!group)
        return;
    group->clear();
    rebuildCurrentGroup();
}

// ---------------------------------------------------------------------------
// Settings

bool MainForm::askGroupSettings(GuiGroup& group)
{
    GroupSettingsDialog dialog(&group, this);
    Appl* sys = system();
    // The history length offered is limited to what the system keeps, and to 0 without a system or
    // with a negative count.
    dialog.histSizeSB->setMaximum(sys ? std::max(sys->GetNhist(), 0) : 0);
    // The larger value counts in each direction: a minimum of 300 by 200 and a hint of 280 by 240
    // fix the dialog at 300 by 240.
    dialog.setFixedSize(dialog.minimumSize().expandedTo(dialog.minimumSizeHint()));
    return execModal(dialog) == QDialog::Accepted;
}

void MainForm::slotDisplayGroupSettings()
{
    GuiGroup* group = editableGroup(tr("Plot group is locked, cannot change settings"));
    if (!group)
        return;
    // The dialog edits the group in place, so the old length has to be kept to notice a change.
    const int hist = group->histLength();
    const int loadsBefore = loads;
    // A configuration load while the dialog was open has replaced the
    // groups: the answer is for a group that is gone.
    if (!askGroupSettings(*group) || loads != loadsBefore)
        return;
    if (group->histLength() != hist) {
        // The mark is set before the signal, since a directly connected slot runs inside the emit
        // and would otherwise find nothing to rebuild.
        groupChanged = true;
        emit activateGroup(currentGroup);
        return;
    }
    const bool a = group->autoscale(), s = group->spanscale(), xa = group->xAxis(), ya = group->yAxis(),
               xg = group->xGrid(), yg = group->yGrid();
    // The flags are stored in the order in which slotDisplaySettings takes them, so the two must
    // be changed together.
    displayFlags[0] = a;
    displayFlags[1] = s;
    displayFlags[2] = xa;
    displayFlags[3] = ya;
    displayFlags[4] = xg;
    displayFlags[5] = yg;
    // Applies a change to the existing forms of one type, so that these settings need no rebuild.
    // The typeTag is a null pointer that only carries the type and is not dereferenced. Only
    // direct children of the frame are reached, not plots nested inside another form.
    const auto each = [this](auto apply, auto* typeTag) {
        using Form = std::remove_pointer_t<decltype(typeTag)>;
        const QList<Form*> forms = groupFrame->findChildren<Form*>(QString(), Qt::FindDirectChildrenOnly);
        for (int i = forms.size() - 1; i >= 0; --i)
            apply(forms[i]);
    };
    each(
        [&](XvrPlotForm* f) {
            // The pen width goes to the variable plots alone; the other three types take just the
            // six flags.
            f->slotDisplaySettings(a, s, xa, ya, xg, yg);
            f->setMeasPenWidth(group->penWidth());
        },
        static_cast<XvrPlotForm*>(nullptr));
    each([&](PvrPlotForm* f) { f->slotDisplaySettings(a, s, xa, ya, xg, yg); }, static_cast<PvrPlotForm*>(nullptr));
    each([&](ModelPlotForm* f) { f->slotDisplaySettings(a, s, xa, ya, xg, yg); },
         static_cast<ModelPlotForm*>(nullptr));
    each([&](MultiXvrPlotForm* f) { f->slotDisplaySettings(a, s, xa, ya, xg, yg); },
         static_cast<MultiXvrPlotForm*>(nullptr));
}
