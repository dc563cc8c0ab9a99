/*
 * Turns what a user types, ticks or clicks in a variable's property form into setter calls, and
 * shows the variable's state in the fields. An entry is first parsed or checked; what can be
 * refused then goes through sendEntry(), whose result tells whether the engine took it, and a
 * refused limit, plot bound or text is replaced by the variable's own value. The control structs
 * work on widgets and callbacks that the form supplies. GroupTable alone keeps state, the two bit
 * sets last shown or sent, and needs setUp() before it does anything.
 */
#include "xvrpropertykit.h"

#include "bffr.h"
#include "editfilters.h"
#include "fieldbinder.h"
#include "formfit.h"
#include "formsupport.h"
#include "formwidgets.h"
#include "mmbrupdt.h"
#include "vectordialog.h"
#include "xvr.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTableWidgetItem>

namespace XvrPropertyKit {

// The current sample; an empty one for a history that was never allocated.
static smpl current(bffr& history)
{
    return history.HasData() ? history.Now() : smpl();
}

QString invalidLimitMessage()
{
    return QString::fromUtf8("Ugyldig verdi, må være et flyttall innenfor tillatt område");
}

QString plotLimitMessage()
{
    return QString::fromUtf8("Plottegrense må være flyttall");
}

QString manualMoveMessage()
{
    return QString::fromUtf8("Måleverdi må være flyttall");
}

bool ownedBy(const Xvr* xvr, KindWord applKind)
{
    // Bits of kind outside these three masks are ignored, so two applications that differ only
    // there count as the same kind.
    constexpr KindWord bits = Kind::FamilyMask | Kind::SubKindMask | Kind::IdentityMask;
    const node* appl = xvr ? xvr->GetAppl() : nullptr;
    return appl && (appl->kind & bits) == (applKind & bits);
}

QString gText(double value)
{
    return QString::number(value, 'g', 6);
}

QString measText(Xvr* xvr)
{
    // The decimals are clamped to 0 to 15: an Nfix of 20 prints 15 decimals, one of -1 prints
    // none.
    return QString::number(current(xvr->Meas).value, 'f', qBound(0, xvr->GetNfix(), 15));
}

void refuseUnreadable(FormHost& host, node* obj, const std::string& key, const QLineEdit* edit,
                      const QString& words)
{
    // Blanks alone count as nothing typed, and the cut at 32 characters bounds the log line
    // however much was pasted.
    const QString typed = edit->text().trimmed().left(32);
    const std::string shown = typed.isEmpty() ? std::string("(nothing)") : typed.toLatin1().toStdString();
    MmbrUpdtRefuse(obj, key + " " + shown + " of " + (obj && obj->Name() ? obj->Name() : "") +
                            ": value not readable, not changed");
    showRefusal(host, words);
}

void fillPlotEdits(Xvr* xvr, QLineEdit* maxEdit, QLineEdit* minEdit, QLineEdit* spanEdit)
{
    // The designs drew these fields for three digits at a small font.
    for (QLineEdit* e : {maxEdit, minEdit, spanEdit})
        e->setMinimumWidth(FormKit::lineEditSizeFor(e, QStringLiteral("-10000.0")).width());
    // InfoPlotFields::refresh() leaves these three edits alone, so a number typed here but not yet
    // entered survives the engine's steps.
    maxEdit->setText(floatEntryText(xvr->GetPlotMax()));
    minEdit->setText(floatEntryText(xvr->GetPlotMin()));
    spanEdit->setText(realEntryText(xvr->GetPlotSpan()));
}

bool storePlotField(FormHost& host, Xvr* xvr, PlotField field, QLineEdit* edit, QWidget* focusTo)
{
    bool ok = false;
    const double v = parseDouble(edit->text(), 0.0, -1.0, &ok);
    // Unreadable text stays in the edit with the focus, so that the user can correct it; only a
    // bound refused by the engine is overwritten below.
    if (!ok) {
        host.showStatusMessage(plotLimitMessage());
        return false;
    }
    // The engine keeps PlotMin below PlotMax: a refused bound shows its
    // reason and the field the engine's value again.
    if (field != PlotField::Span) {
        const bool taken = sendEntry(host, [&] {
            if (field == PlotField::Min)
                xvr->SetPlotMin(v);
            else
                xvr->SetPlotMax(v);
        });
        if (!taken) {
            edit->setText(floatEntryText(field == PlotField::Min ? xvr->GetPlotMin() : xvr->GetPlotMax()));
            BinderDetail::commit(edit, Qt::AlignRight);
            edit->clearFocus();
            return false;
        }
    } else {
        // The span has no refusal path: once the text parses, the function reports success.
        xvr->SetPlotSpan(v);
    }
    edit->setAlignment(Qt::AlignRight);
    if (focusTo)
        focusTo->setFocus();
    else
        edit->clearFocus();
    return true;
}

bool sendNfix(Xvr* xvr, int n)
{
    // Setting the spin box to the value the variable already has must not produce a member update.
    if (n == xvr->GetNfix())
        return false;
    xvr->SetNfix(n);
    return true;
}

void LimitControl::refreshBox() const
{
    box->setChecked(current(*history).Has(1));
}

void LimitControl::refreshEdit() const
{
    // Kept in single precision.
    setUnlessEditing(edit, floatEntryText(current(*history).value));
}

bool LimitControl::clicked(FormHost& host) const
{
    // The box has already toggled when the click is handled, so its state is the one the user asks
    // for, not the engine's.
    if (box->isChecked()) {
        bool ok = false;
        const double v = parseDouble(edit->text(), 0.0, -1.0, &ok);
        if (!ok) {
            host.showStatusMessage(needsValue);
            // The engine was told nothing, so the tick is taken back. In Qt setChecked() emits no
            // clicked(), so this does not count as another click.
            box->setChecked(false);
            edit->setFocus();
            return false;
        }
        box->clearFocus();
        if (!sendEntry(host, [&] { setOn(v); })) {
            refreshBox();
            refreshEdit();
            return false;
        }
        host.showStatusMessage(activated);
        return true;
    }
    const smpl now = current(*history);
    if (now.status != 1)
        return false;
    // The value sent on unticking comes from the engine's samples, not from the edit, so a number
    // typed without Return is dropped. With a station's 80 in the current sample and the
    // operator's own 90 behind it, 90 is sent.
    const smpl* const behind = own ? own() : nullptr;
    const double value = behind ? double(behind->value) : double(now.value);
    box->clearFocus();
    if (!sendEntry(host, [&] { setOff(value); })) {
        refreshBox();
        return false;
    }
    host.showStatusMessage(deactivated);
    return true;
}

// The box chooses the setter: ticked sends through setOn, unticked through setOff. The value of an
// inactive limit can thus be changed without activating it.
bool LimitControl::returnPressed(FormHost& host) const
{
    bool ok = false;
    const double v = parseDouble(edit->text(), 0.0, -1.0, &ok);
    if (!ok) {
        // The log names the keyword that would have been sent: the stem "High" gives "HighOn="
        // with the box ticked and "HighOff=" without.
        refuseUnreadable(host, owner, std::string(key) + (box->isChecked() ? "On=" : "Off="), edit,
                         invalidLimitMessage());
        edit->setAlignment(Qt::AlignRight);
        edit->clearFocus();
        refreshEdit();
        return false;
    }
    // The engine decides ("MaxChg=" among its rules) and reports a refusal
    // in its words, in the log and the messages; refused, the edit shows
    // the engine's value again.
    const bool taken = sendEntry(host, [&] { box->isChecked() ? setOn(v) : setOff(v); });
    edit->setAlignment(Qt::AlignRight);
    // Focus is given up before the re-read, because refreshEdit() leaves a field alone while it is
    // being edited.
    edit->clearFocus();
    if (!taken)
        refreshEdit();
    return taken;
}

void gateLimit(int level, const LimitControl& limit, bool rootEnables)
{
    // The operator's access to the edit is taken from the box at this moment. A later refreshBox()
    // does not change it, so the box must be refreshed before gating, and gating repeated when the
    // box changes.
    switch (level) {
    case KorvanGui::Operator:
        limit.box->setEnabled(false);
        limit.edit->setEnabled(limit.box->isChecked());
        break;
    case KorvanGui::Root:
        limit.box->setEnabled(rootEnables);
        limit.edit->setEnabled(rootEnables);
        break;
    case KorvanGui::NoUser:
    case KorvanGui::User:
    case KorvanGui::Manager:
        limit.box->setEnabled(false);
        limit.edit->setEnabled(false);
        break;
    default: break;
    }
}

void gateLimits(int level, std::initializer_list<const LimitControl*> limits)
{
    for (const LimitControl* limit : limits)
        gateLimit(level, *limit, true);
}

void GroupTable::setUp(FormKit::Table* t)
{
    table = t;
    // Forces the next refresh() to draw even when both sets are 0, the value the members start
    // with.
    shown = false;
    // All 31 columns share the table's width: a stretched column may shrink
    // to its two-digit label, not to Qt's default minimum section.
    table->horizontalHeader()->setMinimumSectionSize(table->fontMetrics().horizontalAdvance(QStringLiteral("88")) + 2);
    for (int c = 0; c < 31 && c < table->columnCount(); ++c) {
        table->setColumnWidth(c, 10);
        table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
        for (int r = 0; r < 2; ++r) {
            auto* item = new QTableWidgetItem(QString());
            // Without the editable flag a click can only toggle the check mark, never open a text
            // editor in the cell.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            table->setItem(r, c, item);
        }
    }
}

void GroupTable::refresh(Xvr* xvr)
{
    if (!table)
        return;
    const uint32_t mask = xvr->GetGrpMask();
    const uint32_t type = xvr->GetGrpType();
    // clicked() stores what it sends in the same two members, so a set the engine accepted
    // unchanged causes no redraw at the next step.
    if (shown && mask == members && type == critical)
        return;
    for (int c = 0; c < 31; ++c) {
        QTableWidgetItem* member = table->item(0, c);
        QTableWidgetItem* crit = table->item(1, c);
        if (!member || !crit)
            continue;
        // With a mask of 5 and a type of 4, columns 0 and 2 are members and column 2 is critical;
        // the critical cells of the other columns are disabled.
        const bool isMember = mask & (1u << c);
        member->setCheckState(isMember ? Qt::Checked : Qt::Unchecked);
        crit->setFlags(isMember ? crit->flags() | Qt::ItemIsEnabled : crit->flags() & ~Qt::ItemIsEnabled);
        crit->setCheckState(type & (1u << c) ? Qt::Checked : Qt::Unchecked);
    }
    members = mask;
    critical = type;
    shown = true;
}

void GroupTable::clicked(Xvr* xvr, int row, int column)
{
    if (!table || column < 0 || column > 30 || row < 0 || row > 1)
        return;
    QTableWidgetItem* item = table->item(row, column);
    QTableWidgetItem* crit = table->item(1, column);
    if (!item || !crit)
        return;
    const uint32_t bit = 1u << column;
    const bool checked = item->checkState() == Qt::Checked;
    if (row == 1) {
        // The setter takes the whole set, not one bit: ticking column 3 with critical at 4 sends
        // 12.
        critical = checked ? critical | bit : critical & ~bit;
        xvr->SetGrpType(critical);
        return;
    }
    crit->setFlags(checked ? crit->flags() | Qt::ItemIsEnabled : crit->flags() & ~Qt::ItemIsEnabled);
    if (checked) {
        members |= bit;
    } else {
        // The critical mark goes first, so that the variable is not left with a critical column
        // that is no member. With members 12 and critical 8, unticking column 3 sends type 0, then
        // mask 4.
        if (crit->checkState() == Qt::Checked) {
            crit->setCheckState(Qt::Unchecked);
            critical &= ~bit;
            xvr->SetGrpType(critical);
        }
        members &= ~bit;
    }
    // The result is not checked here: if the variable then holds another set, the next refresh()
    // sees the difference and redraws the ticks.
    xvr->SetGrpMask(members);
}

void ManualMove::fillOnce(Xvr* xvr, bffr& deas) const
{
    box->setChecked(current(deas).status == 1);
    edit->setEnabled(box->isChecked());
    edit->setText(measText(xvr));
}

void ManualMove::refresh(Xvr* xvr) const
{
    // While the box is ticked the edit holds the manual value, which the measurement must not
    // overwrite.
    if (!box->isChecked())
        setUnlessEditing(edit, measText(xvr));
}

bool ManualMove::returnPressed(FormHost& host) const
{
    bool ok = false;
    const double v = parseDouble(edit->text(), 0.0, -1.0, &ok);
    if (!ok) {
        host.showStatusMessage(manualMoveMessage());
        return false;
    }
    const bool taken = sendEntry(host, [&] { setOn(v); });
    edit->setAlignment(Qt::AlignRight);
    edit->clearFocus();
    return taken;
}

bool ManualMove::clicked(FormHost& host) const
{
    edit->setEnabled(box->isChecked());
    // Switching off returns false although setOff() was called: the result tells only whether a
    // manual value was taken.
    if (!box->isChecked()) {
        setOff();
        return false;
    }
    if (returnPressed(host))
        return true;
    // Reached for unreadable text and for a refused value alike. With the box unticked, the next
    // refresh() shows the measurement again.
    box->setChecked(false);
    edit->setEnabled(false);
    return false;
}

} // namespace XvrPropertyKit

namespace XvrPropertyKit {
bool editVector(FormHost& host, QWidget* form, const QString& caption, bool editable, std::vector<int>* vector)
{
    // Both pointers turn null if their widget is destroyed while the modal loop runs, which is why
    // they are tested afterwards.
    QPointer<QWidget> owner(form);
    QPointer<VectorEditDialog> dialog = new VectorEditDialog(form, caption);
    dialog->setEditable(editable);
    dialog->setVector(*vector);
    // Taken before the dialog runs, to be compared after it: 7 before and 8 after means a reload,
    // and the edit is discarded.
    const int generation = host.loadGeneration();
    const int result = host.execModal(*dialog);
    // The dialog goes with its form should the form be closed meanwhile;
    // a system reloaded meanwhile took the form's variable with it.
    const bool changed = editable && result == QDialog::Accepted && owner && dialog && dialog->changed() &&
                         host.loadGeneration() == generation;
    // The caller's vector may be gone with the form or the variable, so it is written only after
    // all the checks above.
    if (changed)
        *vector = dialog->vector();
    // Deleting is harmless if the form already took the dialog with it, as the pointer is then
    // null.
    delete dialog.data();
    return changed;
}
} // namespace XvrPropertyKit

namespace XvrPropertyKit {
void InfoPlotFields::prepare() const
{
    for (QLineEdit* e : {text1, text2, unit})
        e->installEventFilter(TextEditFilter::instance());
    for (QLineEdit* e : {plotMin, plotMax, plotSpan})
        e->installEventFilter(LineEditFilter::instance());
    fillPlotEdits(xvr, plotMax, plotMin, plotSpan);
}

void InfoPlotFields::refresh() const
{
    const struct {
        QLineEdit* edit;
        const char* text;
    } texts[] = {{text1, xvr->GetText1()}, {text2, xvr->GetText2()}, {unit, xvr->Unit}};
    for (const auto& t : texts)
        if (!TextEditFilter::isEditing(t.edit))
            t.edit->setText(QString::fromLatin1(t.text ? t.text : ""));
    meas->setText(measText(xvr));
    // Without the blockers, setting the values here would emit change signals that look like the
    // user's own input.
    const QSignalBlocker quietNfix(nfix);
    nfix->setValue(xvr->GetNfix());
    const QSignalBlocker quietAuto(autoscale);
    autoscale->setChecked(xvr->IsAuto());
}

void gateForManager(int level, std::initializer_list<QWidget*> widgets)
{
    if (level < KorvanGui::NoUser || level > KorvanGui::Root)
        return;
    for (QWidget* w : widgets)
        w->setEnabled(level >= KorvanGui::Manager);
}

void InfoPlotFields::gate(int level) const
{
    gateForManager(level, {text1, text2, unit, nfix});
}

void InfoPlotFields::sendText(FormHost& host, QLineEdit* edit) const
{
    QString message;
    // The unit's limit leaves one character of UnitSize for the terminating zero.
    const int most = edit == unit ? Xvr::UnitSize - 1 : MaxUpdateText;
    if (!checkUpdateText(edit->text(), most, &message)) {
        host.showStatusMessage(message);
        edit->selectAll();
        return;
    }
    // The byte array must outlive the call below, since the setters receive a pointer into it.
    const QByteArray text = edit->text().toLatin1();
    const bool taken = sendEntry(host, [&] {
        if (edit == text1)
            xvr->SetText1(text.constData());
        else if (edit == text2)
            xvr->SetText2(text.constData());
        else
            xvr->SetUnit(text.constData());
    });
    edit->setAlignment(Qt::AlignLeft);
    // Editing ends before the re-read, because refresh() skips a text field that is still being
    // edited and would leave the refused text standing.
    edit->clearFocus();
    if (!taken)
        refresh();
}
} // namespace XvrPropertyKit
