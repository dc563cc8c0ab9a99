// The main window's display groups: the groups made from the
// configuration, showing a group in the group frame, and "Grid...".
#include "mainform.h"

#include "groupitems.h"

#include "appl.h"
#include "displaylayout.h"
#include "fieldbinder.h"
#include "freecell.h"
#include "gridgroupdialog.h"
#include "logfile.h"
#include "remotetcip.h"

#include <QAction>
#include <QCursor>
#include <QFrame>
#include <QGridLayout>
#include <QMenu>
#include <QStringList>
#include <QTimer>

GuiGroup* MainForm::findGroup(int menuId) const
{
    for (const auto& group : groups)
        if (group->menuId() == menuId)
            return group.get();
    return nullptr;
}

GuiGroup* MainForm::currentGroupObject() const
{
    return findGroup(currentGroup);
}

bool MainForm::isCurrentGroupLocked() const
{
    const GuiGroup* group = currentGroupObject();
    return group && group->isLocked();
}

int MainForm::remoteHistSize() const
{
    const Appl* sys = system();
    const auto* link = sys ? dynamic_cast<const RemoteTcip*>(sys->remoteLink) : nullptr;
    return link ? link->GetHistSize() : -1;
}

GuiGroup* MainForm::appendGroup(const QString& name)
{
    auto* group = new GuiGroup(name);
    const int id = newMenuId();
    group->setMenuId(id);
    if (groupMenu) {
        QAction* entry = groupMenu->addAction(name);
        entry->setData(id);
        entry->setCheckable(true);
        connect(entry, &QAction::triggered, this, [this, id] { slotDisplayGroupActivated(id); });
    }
    groups.emplace_back(group);
    return group;
}

void MainForm::buildGroups()
{
    Appl* sys = system();
    if (!sys)
        return;
    const int hist = remoteHistSize();
    for (DisplayGroup* d : sys->DisplayGroups()) {
        const QString name = QString::fromLatin1(d->RawName() ? d->RawName() : "");
        int number = d->GetGroupNo();
        if (number == 0) {
            // Positions start at 1: a group numbered 0 is taken as one without
            // a number.
            LogScope log;
            LogPrintf("** DisplayGroup %s: GroupNo= 0 addresses no group, added as a new group **\n",
                      d->RawName() ? d->RawName() : "");
            number = -1;
        }
        GuiGroup* group = nullptr;
        if (unsigned(number) > groups.size()) {
            group = appendGroup(name);
        } else {
            // A later object for the same position replaces what an earlier
            // one put there; the group keeps its "Grps=" name.
            group = groups[size_t(number - 1)].get();
            group->clear();
        }
        group->setLocked(d->IsLocked());
        group->setRowsCols(d->GetRows(), d->GetCols());
        group->setGroupNo(number);
        group->setXAxis(d->IsXAxis());
        group->setYAxis(d->IsYAxis());
        group->setXGrid(d->IsXGrid());
        group->setYGrid(d->IsYGrid());
        group->setAutoscale(d->IsAutoscale());
        group->setSpanscale(d->IsSpanscale());
        group->setPenWidth(d->GetPenWidth());
        group->setHistLength(d->GetHistLength() > 0 ? d->GetHistLength() : hist);
        for (GridItem* c : d->GetItems())
            group->addItem(MakeGroupItem(*c));
    }
}

void MainForm::clearGroupFrame()
{
    // The frame is emptied at once; the forms themselves are deleted from
    // the event loop, since the rebuild may run inside one of their own
    // signals (a plot asking for its group again).
    const QList<QWidget*> children = groupFrame->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (int i = children.size() - 1; i >= 0; --i)
        retireForm(children[i]);
}

void MainForm::retireForm(QWidget* form)
{
    // From now on nothing reaches the form or anything in it (the step and
    // the user level, the probes, the window's own signals): what it shows
    // may already be gone.
    QList<QObject*> objects = form->findChildren<QObject*>();
    objects.prepend(form);
    for (QObject* o : objects) {
        disconnect(this, nullptr, o, nullptr);
        disconnect(hub(), nullptr, o, nullptr);
        if (shownSystem)
            disconnect(shownSystem, nullptr, o, nullptr);
    }
    // Out of the frame or the stack, hidden, it waits for its deletion in
    // the window's keeping: under a modal dialog one of its calls may still
    // be running (the dialog's caller), so it is deleted only once the last
    // modal dialog has ended.
    form->setParent(this);
    if (modalDepth > 0)
        retiredForms.emplace_back(form);
    else
        form->deleteLater();
}

void MainForm::releaseSystem(Appl* sys)
{
    // The system shown is reloaded or started again (its objects are
    // deleted and read anew) or deleted: its forms let go of them first.
    if (!sys || sys != shownSystem)
        return;
    // A dialog open meanwhile (its caller a form) sees that what it holds
    // went, whether or not a rebuild follows.
    ++loads;
    clearGroupFrame();
    dropDetailView();
}

void MainForm::showGroup(GuiGroup& group)
{
    clearGroupFrame();
    displayFlags[0] = group.autoscale();
    displayFlags[1] = group.spanscale();
    displayFlags[2] = group.xAxis();
    displayFlags[3] = group.yAxis();
    displayFlags[4] = group.xGrid();
    displayFlags[5] = group.yGrid();
    group.buildGrid(*this, groupFrame);
    groupFrame->show();
}

void MainForm::requestMove(const QString& name, int row, int col)
{
    setMoveItem(name, row, col);
    QTimer::singleShot(0, this, &MainForm::slotMoveDialogItem);
}

void MainForm::setMoveItem(const QString& name, int row, int col)
{
    pendingMoveName = name;
    pendingMoveRow = row;
    pendingMoveCol = col;
}

void MainForm::slotMoveDialogItem()
{
    if (pendingMoveName.isEmpty())
        return;
    moveItem(pendingMoveName, pendingMoveRow, pendingMoveCol);
    pendingMoveName.clear();
    pendingMoveRow = pendingMoveCol = -1;
}

bool MainForm::askGrid(GuiGroup& group, int* rows, int* cols, bool* clear)
{
    GridGroupDialog dialog(group.rows(), group.cols(), this);
    // Its minimum holds the width its caption needs.
    dialog.setFixedSize(dialog.minimumSizeHint().expandedTo(dialog.sizeHint()).expandedTo(dialog.minimumSize()));
    dialog.move(QCursor::pos());
    if (execModal(dialog) != QDialog::Accepted)
        return false;
    *rows = dialog.rows();
    *cols = dialog.cols();
    *clear = dialog.clear();
    return true;
}

void MainForm::slotGridDisplayGroup()
{
    GuiGroup* group = currentGroupObject();
    if (!group) {
        showStatusMessage(tr("No display group shown"));
        return;
    }
    const int id = group->menuId();
    int rows = 0, cols = 0;
    bool clear = false;
    if (!askGrid(*group, &rows, &cols, &clear))
        return;
    // The dialog's event loop may have seen a configuration load.
    group = findGroup(id);
    if (group && id == currentGroup)
        applyGrid(*group, rows, cols, clear);
}

bool MainForm::applyGrid(GuiGroup& group, int rows, int cols, bool clear)
{
    // The automatic places the items take in the new grid, column by
    // column; an item outside it leaves the group.
    std::vector<std::pair<int, int>> places;
    QStringList outside;
    int r = 1, c = 1;
    for (const auto& item : group.itemList()) {
        int row = item->row(), col = item->col();
        if (row < 0 || col < 0) {
            row = r;
            col = c;
            if (++r > rows) {
                r = 1;
                ++c;
            }
        }
        places.emplace_back(row, col);
        if (row - 1 >= rows || col - 1 >= cols)
            outside << item->name();
    }
    // A locked group loses no item.
    if (group.isLocked() && (clear ? !group.itemList().empty() : !outside.isEmpty())) {
        showStatusMessage(tr("Plot group is locked, cannot remove item"));
        return false;
    }

    if (clear)
        group.clear();
    group.setRowsCols(rows, cols);
    clearGroupFrame();
    groupFrame->hide();
    delete groupFrame->layout();
    auto* grid = new QGridLayout(groupFrame);
    grid->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            auto* cell = new FreeCell(*this, i, j, groupFrame);
            grid->addWidget(cell, i, j);
            cell->show();
        }
    }
    for (int i = 0; i < rows; ++i)
        grid->setRowStretch(i, 1);
    for (int j = 0; j < cols; ++j)
        grid->setColumnStretch(j, 1);

    if (!clear) {
        std::vector<std::pair<QString, int>> removed;
        size_t k = 0;
        for (const auto& item : group.itemList()) {
            const auto place = places[k++];
            item->setRow(place.first);
            item->setCol(place.second);
            if (place.first - 1 >= rows || place.second - 1 >= cols) {
                removed.emplace_back(item->name(), item->kind());
                continue;
            }
            if (QWidget* w = item->createForm(*this, groupFrame)) {
                grid->addWidget(w, place.first - 1, place.second - 1);
                w->show();
            }
        }
        for (const auto& gone : removed)
            group.removeItem(gone.first, gone.second);
        if (!outside.isEmpty())
            showStatusMessage(tr("Outside the grid, removed from the group: %1").arg(outside.join(QStringLiteral(", "))));
    }
    groupFrame->show();
    return true;
}
