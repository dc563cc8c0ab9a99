/*
 * Ties the widgets of one measured disturbance's form to its engine object, following the pattern
 * of the controlled variable's form but with one manual move instead of three limits. The
 * constructor sets up the move, the group table and the binders, fills the plot edits, and ends
 * with a first slotUpdate. Later calls of slotUpdate bring engine values to the widgets, and the
 * edit slots send entries back. Plot and auto scale changes emit propertyChanged, the manual move
 * emits valueChanged.
 */
#include "dvrpropertyform.h"

#include "dvr.h"
#include "formfit.h"
#include "formwidgets.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>

using namespace XvrPropertyKit;

DvrPropertyForm::DvrPropertyForm(FormHost& host, Dvr* dvr, QWidget* parent, const char* name, Qt::WindowFlags fl)
    : dvrPropertyFormBase(parent, name, fl), host(host), dvr(dvr)
{
    // Switching on takes the entered value, switching off takes none, hence the two different
    // lambda shapes.
    deas = {deasCB, deasLE, [dvr](double v) { dvr->SetDeasOn(v); }, [dvr] { dvr->SetDeasOff(); }};
    groups.setUp(groupTable);

    const QPalette palette = readablePalette(measLE, false);
    binders.insert(new FloatFieldBinder<Dvr>(spanLE, &Dvr::SetSpan, &Dvr::GetSpan, false, false, true, true));
    prepareNumeric(spanLE, palette);
    using S = StringFieldBinder<Dvr>;
    binders.insert(new S(text1LE, &Dvr::SetText1, &Dvr::GetText1, false, false, true, true));
    binders.insert(new S(text2LE, &Dvr::SetText2, &Dvr::GetText2, false, false, true, true));
    binders.insert(new S(unitLE, &Dvr::SetUnit, [](Dvr* d) { return d->Unit; }, false, false, true, true,
                         Xvr::UnitSize - 1));
    for (QLineEdit* e : {text1LE, text2LE, unitLE})
        prepareText(e, palette);
    for (QLineEdit* e : {plotMaxLE, plotMinLE, plotSpanLE, deasLE})
        prepareNumeric(e, palette);
    measLE->setPalette(palette);

    // Not repeated in slotUpdate, so a step leaves a half-typed plot limit alone.
    fillPlotEdits(dvr, plotMaxLE, plotMinLE, plotSpanLE);
    deas.fillOnce(dvr, dvr->Deas);
    groups.refresh(dvr);
    connect(groupTable, &FormKit::Table::valueChanged, this, &DvrPropertyForm::slotGroupTableChanged);
    slotUpdate(0);
    FormKit::fitToTexts(this);
}

DvrPropertyForm::~DvrPropertyForm() = default;

void DvrPropertyForm::slotUpdate(int)
{
    binders.updateAll(dvr);
    measLE->setText(measText(dvr));
    deas.refresh(dvr);
    {
        // The blocker keeps the number just read from being sent again through slotNfix.
        const QSignalBlocker quiet(nfixSB);
        nfixSB->setValue(dvr->GetNfix());
    }
    {
        // The box shows "Auto=" without storing it again.
        const QSignalBlocker quiet(autoScaleCB);
        autoScaleCB->setChecked(dvr->IsAuto());
    }
    groups.refresh(dvr);
}

void DvrPropertyForm::slotUserChanged(KorvanGui::UserLevel level)
{
    binders.setUserLevel(level);
    // Comes after the binders' own gating, so for the three text edits this call has the last
    // word. The spin box has no binder and depends on it.
    gateForManager(level, {text1LE, text2LE, unitLE, nfixSB});
    tab->setEnabled(level >= KorvanGui::Manager);
}

void DvrPropertyForm::slotAutoscale(bool on)
{
    dvr->SetAuto(on);
    emit propertyChanged();
}

void DvrPropertyForm::slotPlotMin()
{
    if (storePlotField(host, dvr, PlotField::Min, plotMinLE, dvrTW))
        emit propertyChanged();
}

void DvrPropertyForm::slotPlotMax()
{
    if (storePlotField(host, dvr, PlotField::Max, plotMaxLE, dvrTW))
        emit propertyChanged();
}

void DvrPropertyForm::slotPlotSpan()
{
    if (storePlotField(host, dvr, PlotField::Span, plotSpanLE, dvrTW))
        emit propertyChanged();
}

void DvrPropertyForm::slotNfix(int n)
{
    sendNfix(dvr, n);
}

void DvrPropertyForm::slotGroupTableChanged(int row, int column)
{
    groups.clicked(dvr, row, column);
}

void DvrPropertyForm::slotDeas()
{
    // Return in the edit and a click on the box take the same path: valueChanged follows if the
    // move returns true.
    if (deas.returnPressed(host))
        emit valueChanged();
}

void DvrPropertyForm::slotDeasClicked()
{
    if (deas.clicked(host))
        emit valueChanged();
}

void DvrPropertyForm::slotValueChanged()
{
    // sender() picks the edit, so call this through a signal.
    binders.applyFrom(sender(), dvr, host);
}
