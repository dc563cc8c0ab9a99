/*
 * Shows the targets of an application that are switched on, one row each, ordered by priority.
 * Targets are collected as pairs of variable and kind, and the kind decides the row class, the
 * name suffix and the fields read. On an update the form first checks the load generation, then
 * collects the pairs again: if they differ from those shown, the rows are rebuilt, otherwise they
 * are refreshed in place. Rebuilding ends in the same update, which fills in the texts. Rows hold
 * plain pointers to the variables, so they may be refreshed only while the generation is
 * unchanged.
 */
#include "applprioritytableform.h"

#include "baseappl.h"
#include "cvr.h"
#include "formwidgets.h"
#include "formsupport.h"
#include "guicolors.h"
#include "mvr.h"

#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <cmath>

namespace {

using FormSupport::currentSample;

bool isOn(bffr& history)
{
    return currentSample(history).status & SmplBit::Good;
}

// Indexed by the kind in the target pairs: 0 to 2 belong to a Cvr, 3 to an Mvr. The order must
// match activeTargets and the kind tests in CvrPriorityRow.
const char* const Suffixes[] = {".High", ".Low", ".SetPnt", ".Iv"};
constexpr int GroupColumn = 5;

// The group column: for groups 1..8 the number where the variable is a
// member, with "*" where it is critical; green for a qualified group.
class GroupMarks : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() != GroupColumn) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        painter->save();
        // The default painting is not run for this column, so the cell is cleared here and a
        // selected row shows no highlight in it.
        painter->fillRect(option.rect, option.palette.base());
        if (index.data(PriorityRow::MarksRole).toBool()) {
            const int mask = index.data(PriorityRow::GroupMaskRole).toInt();
            const int type = index.data(PriorityRow::GroupTypeRole).toInt();
            const int qualified = index.data(PriorityRow::QualifiedRole).toInt();
            painter->setFont(option.font);
            for (int g = 1; g <= 8; ++g) {
                // Group g is bit g - 1. A mask of 5 marks groups 1 and 3, drawn 10 and 40 pixels
                // from the left edge; each group keeps its place when others are absent.
                const int bit = 1 << (g - 1);
                if (!(mask & bit))
                    continue;
                painter->setPen(qualified & bit ? guiGreen2 : QColor(Qt::black));
                const QString text = QString::number(g) + (type & bit ? QStringLiteral("*") : QString());
                painter->drawText(option.rect.left() + 10 + 15 * (g - 1), option.rect.bottom() - 3, text);
            }
        }
        painter->restore();
    }
};

} // namespace

// ---- Rows

PriorityRow::PriorityRow(QTreeWidget* list, Xvr* variable, const QString& name)
    : QTreeWidgetItem(list), xvr(variable)
{
    // Only the fixed parts are set here. The values wait for refresh, which calls priority and
    // targetValue; those belong to the derived row, which does not exist yet at this point.
    setText(0, name);
    setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    setTextAlignment(2, Qt::AlignCenter);
    setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
}

bool PriorityRow::operator<(const QTreeWidgetItem& other) const
{
    // Compares the numbers, because as text "10" would sort before "9".
    const auto* row = dynamic_cast<const PriorityRow*>(&other);
    return row ? priority() < row->priority() : QTreeWidgetItem::operator<(other);
}

QString PriorityRow::statusText(int status)
{
    switch (status) {
    case 0: return QStringLiteral(" OFF");
    case 1: return QStringLiteral(" TRK");
    case 2: return QStringLiteral(" ADV");
    case 3: return QStringLiteral(" ACT");
    default: return QStringLiteral(" ERR");
    }
}

QColor PriorityRow::statusColor(int status)
{
    switch (status) {
    case -1: return QColor(255, 0, 0);
    case 1: return QColor(0, 0, 255);
    case 2: return guiOrange;
    case 3: return guiGreen2;
    // Status 0 and unknown values share black, so an unknown status reads ERR in black while -1
    // reads ERR in red.
    default: return QColor(0, 0, 0);
    }
}

bool PriorityRow::nearLimit(float meas, int nfix, bool lowOn, float low, bool highOn, float high)
{
    // The tolerance is half a unit of the last decimal: with nfix 2 it is 0.005, so a high limit
    // of 50 counts as reached from 49.995. Without decimals it is 0.5.
    const float d = nfix < 1 ? 0.5f : 0.5f * std::pow(0.1f, float(nfix));
    return (lowOn && meas <= low + d) || (highOn && meas >= high - d);
}

void PriorityRow::refresh()
{
    const int status = xvr->GetStatus();
    setText(2, statusText(status));
    setForeground(2, statusColor(status));

    // Keeps the number of decimals within 0 to 15 for the number formatting below.
    const int nfix = qBound(0, xvr->GetNfix(), 15);
    const smpl meas = currentSample(xvr->Meas);
    setText(3, QString::number(meas.value, 'f', nfix));
    const smpl high = currentSample(xvr->High);
    const smpl low = currentSample(xvr->Low);
    const bool red = nearLimit(float(meas.value), xvr->GetNfix(), low.status & SmplBit::Good, float(low.value),
                               high.status & SmplBit::Good, float(high.value));
    // The empty QVariant removes a red set earlier, so that the value returns to the list's normal
    // text colour.
    if (red)
        setForeground(3, QColor(255, 0, 0));
    else
        setData(3, Qt::ForegroundRole, QVariant());

    // The group marks; the row is repainted only when the application's
    // qualified groups change (setData repaints on a new value only).
    BaseAppl* appl = xvr->GetAppl();
    setData(GroupColumn, MarksRole, appl != nullptr && appl->IsNotKind(ApplKind::Srto));
    setData(GroupColumn, GroupMaskRole, int(xvr->GetGrpMask()));
    setData(GroupColumn, GroupTypeRole, int(xvr->GetGrpType()));
    if (appl) {
        // A group counts as qualified only when its bit is set in both words: used 6 and status 3
        // give 2, which is group 2 alone.
        const int set = appl->GroupUsed & appl->GroupStatus;
        if (set != qualified) {
            qualified = set;
            setData(GroupColumn, QualifiedRole, set);
        }
    }

    setText(4, QString::number(targetValue(), 'f', nfix));
    setText(1, QString::number(priority()));
}

// kind must be 0, 1 or 2 here, since it picks the suffix and later the priority and the history.
CvrPriorityRow::CvrPriorityRow(QTreeWidget* list, Cvr* variable, int kind)
    : PriorityRow(list, variable, QString::fromLatin1(NameOf(variable)) + QLatin1String(Suffixes[kind])),
      cvr(variable), kind(kind)
{
}

int CvrPriorityRow::priority() const
{
    switch (kind) {
    case 0: return cvr->HighPrio;
    case 1: return cvr->LowPrio;
    case 2: return cvr->SetPntPrio;
    default: return 99;
    }
}

double CvrPriorityRow::targetValue() const
{
    // Every kind except 0 and 1 reads SetPnt.
    bffr& history = kind == 0 ? cvr->High : kind == 1 ? cvr->Low : cvr->SetPnt;
    return currentSample(history).value;
}

MvrPriorityRow::MvrPriorityRow(QTreeWidget* list, Mvr* variable)
    : PriorityRow(list, variable, QString::fromLatin1(NameOf(variable)) + QLatin1String(Suffixes[3])), mvr(variable)
{
}

int MvrPriorityRow::priority() const
{
    return mvr->IvPrio;
}

double MvrPriorityRow::targetValue() const
{
    return currentSample(mvr->Iv).value;
}

// ---- The form

ApplPriorityTableForm::ApplPriorityTableForm(FormHost& host, BaseAppl* appl, QWidget* parent, const char* name,
                                             Qt::WindowFlags fl)
    : applPriorityTableFormBase(parent, name, fl), host(host), appl(appl)
{
    // Remembered so that slotUpdate can tell when the variable pointers taken below are no longer
    // to be used.
    generation = host.loadGeneration();
    nameLabel->setText(appl ? QString::fromLatin1(NameOf(appl)) : QString());
    // The view does not take ownership of a delegate, so the list is also made its parent.
    xvrLV->setItemDelegate(new GroupMarks(xvrLV));
    xvrLV->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    xvrLV->headerItem()->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    xvrLV->headerItem()->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
    xvrLV->headerItem()->setTextAlignment(2, Qt::AlignCenter);
    xvrLV->setColumnResizable(0, true);
    xvrLV->setColumnWidth(0, 100);
    xvrLV->setColumnResizable(0, false);
    xvrLV->setColumnResizable(GroupColumn, true);
    xvrLV->setColumnWidth(GroupColumn, 140);
    xvrLV->setColumnResizable(GroupColumn, false);
    // Must be set before buildRows, which ends in slotUpdate: with a differing list there, the
    // rows would be built a second time.
    shownTargets = activeTargets();
    buildRows(shownTargets);
}

std::vector<std::pair<Xvr*, int>> ApplPriorityTableForm::activeTargets() const
{
    std::vector<std::pair<Xvr*, int>> targets;
    if (!appl)
        return targets;
    for (node* n = appl->Cvrs ? appl->Cvrs->First() : nullptr; n; n = n->Next()) {
        auto* cvr = dynamic_cast<Cvr*>(n);
        if (!cvr)
            continue;
        // One Cvr can give up to three rows. The targets are collected in a fixed order, as
        // slotUpdate compares the lists element by element.
        if (isOn(cvr->SetPnt))
            targets.emplace_back(cvr, 2);
        if (isOn(cvr->High))
            targets.emplace_back(cvr, 0);
        if (isOn(cvr->Low))
            targets.emplace_back(cvr, 1);
    }
    for (node* n = appl->Mvrs ? appl->Mvrs->First() : nullptr; n; n = n->Next())
        if (auto* mvr = dynamic_cast<Mvr*>(n); mvr && isOn(mvr->Iv))
            targets.emplace_back(mvr, 3);
    return targets;
}

void ApplPriorityTableForm::buildRows(const std::vector<std::pair<Xvr*, int>>& targets)
{
    // Deletes the old rows, so a row pointer taken before this call must not be used after it.
    xvrLV->clear();
    for (const auto& [var, kind] : targets) {
        // The casts rely on activeTargets, which pairs kind 3 with an Mvr and the other kinds with
        // a Cvr. Each new row is owned by the list it is made with.
        if (kind == 3)
            new MvrPriorityRow(xvrLV, static_cast<Mvr*>(var));
        else
            new CvrPriorityRow(xvrLV, static_cast<Cvr*>(var), kind);
    }
    // Works before any text is set, because the rows compare priorities read directly from the
    // variables.
    xvrLV->sortItems(1, Qt::AscendingOrder);
    slotUpdate(-1);
}

void ApplPriorityTableForm::slotUpdate(int)
{
    // Has to come before activeTargets, which already reads the variables.
    if (host.loadGeneration() != generation)
        return; // the variables may be gone; the group is rebuilt
    // A target switched on or off since the rows were made: make them anew,
    // so that the table lists exactly the targets on now.
    std::vector<std::pair<Xvr*, int>> targets = activeTargets();
    if (targets != shownTargets) {
        shownTargets = std::move(targets);
        buildRows(shownTargets);
        // buildRows has called this slot again; that nested call found the lists equal and
        // refreshed the rows.
        return;
    }
    // Holds back painting so that the list is redrawn once, not for every changed cell.
    xvrLV->setUpdatesEnabled(false);
    // The cast holds because buildRows fills the list with PriorityRow items only.
    for (int i = 0; i < xvrLV->topLevelItemCount(); ++i)
        static_cast<PriorityRow*>(xvrLV->topLevelItem(i))->refresh();
    xvrLV->setUpdatesEnabled(true);
}

void ApplPriorityTableForm::slotcontextMenu(QTreeWidgetItem*, const QPoint& pos, int)
{
    QMenu menu(this);
    QAction* expand = menu.addAction(tr("Details"), this, &ApplPriorityTableForm::slotExpand);
    expand->setObjectName(QStringLiteral("expand"));
    expand->setStatusTip(tr("Show detailed view"));
    menu.addSeparator();
    QAction* remove = menu.addAction(tr("Remove"), this, &ApplPriorityTableForm::slotRemoveFromGroup);
    remove->setObjectName(QStringLiteral("remove"));
    remove->setStatusTip(tr("Remove from plot group"));
    // The menu runs its own event loop while the engine steps.
    FormSupport::execMenu(host, &menu, pos);
}

void ApplPriorityTableForm::slotReturnPressed(QTreeWidgetItem* item)
{
    if (!item)
        return;
    QString name = item->text(0);
    // Cuts the suffix off the row name, so "A1.High" opens the details of "A1". A dot in first
    // place is left alone, as cutting there would leave an empty name.
    const int dot = name.indexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    emit expandDialog(name, KorvanGui::DtXvr);
}

void ApplPriorityTableForm::slotExpand()
{
    // Acts on the list's current row; when there is none, the null item is passed over by
    // slotReturnPressed.
    slotReturnPressed(xvrLV->currentItem());
}

void ApplPriorityTableForm::slotRemoveFromGroup()
{
    // Asks for the whole table of the application to be removed, whichever row the menu was opened
    // on.
    host.requestRemoval(appl ? QString::fromLatin1(NameOf(appl)) : QString(), KorvanGui::DtPriorityTable);
}
