#include "mvrpropertyform.h"

#include "baseappl.h"
#include "editfilters.h"
#include "formfit.h"
#include "formwidgets.h"
#include "mvr.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>

using namespace XvrPropertyKit;

MvrPropertyForm::MvrPropertyForm(FormHost& host, Mvr* mvr, QWidget* parent, const char* name, Qt::WindowFlags fl)
    : mvrPropertyFormBase(parent, name, fl), host(host), mvr(mvr), prbs(ownedBy(mvr, ApplKind::Prbs))
{
    // The limit boxes answer the user's click only: a state the refresh
    // sets must not send anything.
    disconnect(lowCB, &QCheckBox::toggled, this, nullptr);
    disconnect(highCB, &QCheckBox::toggled, this, nullptr);
    connect(lowCB, &QCheckBox::clicked, this, &MvrPropertyForm::slotLowClicked);
    connect(highCB, &QCheckBox::clicked, this, &MvrPropertyForm::slotHighClicked);

    iv = {ivCB,
          ivLE,
          &mvr->Iv,
          [mvr](double v) { mvr->SetIvOn(v); },
          [mvr](double v) { mvr->SetIvOff(v); },
          QString::fromUtf8("Iv aktivert"),
          QString::fromUtf8("Iv må ha gyldig verdi før den kan aktiveres"),
          QString::fromUtf8("Iv deaktivert"),
          {}};
    low = {lowCB,
           lowLE,
           &mvr->Low,
           [mvr](double v) { mvr->SetLowOn(v); },
           [mvr](double v) { mvr->SetLowOff(v); },
           QString::fromUtf8("Lavgrense aktivert"),
           QString::fromUtf8("Lavgrense må ha gyldig verdi før den kan aktiveres"),
           QString::fromUtf8("Lavgrense deaktivert"),
           [mvr] { return mvr->OperatorLimit(&mvr->Low); }};
    high = {highCB,
            highLE,
            &mvr->High,
            [mvr](double v) { mvr->SetHighOn(v); },
            [mvr](double v) { mvr->SetHighOff(v); },
            QString::fromUtf8("Høygrense aktivert"),
            QString::fromUtf8("Høygrense må ha gyldig verdi før den kan aktiveres"),
            QString::fromUtf8("Høygrese deaktivert"),
            [mvr] { return mvr->OperatorLimit(&mvr->High); }};
    deas = {deasCB, deasLE, [mvr](double v) { mvr->SetDeasOn(v); }, [mvr] { mvr->SetDeasOff(); }};

    iv.owner = mvr;
    iv.key = "Iv";
    low.owner = mvr;
    low.key = "Low";
    high.owner = mvr;
    high.key = "High";

    groups.setUp(groupTable);

    (prbs ? controlInfoGroup : prbsGB)->hide();
    using B = FloatFieldBinder<Mvr>; // all kept in single precision
    using I = IntFieldBinder<Mvr>;
    if (!prbs) {
        binders.insert(new B(maxUpLE, &Mvr::SetMaxUp, &Mvr::GetMaxUp, false, false, true, true));
        binders.insert(new B(maxDnLE, &Mvr::SetMaxDn, [](Mvr* m) { return m->MaxDn; }, false, false, true, true));
        binders.insert(new B(movePnltyLE, &Mvr::SetMovePnlty, [](Mvr* m) { return m->MovePnlty; }, false, false,
                             true, true));
        binders.insert(new I(ivPrioLE, &Mvr::SetIvPrio, [](Mvr* m) { return m->IvPrio; }, false, false, true, true));
        binders.insert(new B(ivRocLE, &Mvr::SetIvRoc, &Mvr::GetIvRoc, false, false, true, true));
        binders.insert(new B(fulfLE, &Mvr::SetFulf, [](Mvr* m) { return m->Fulf; }, false, false, true, true));
        binders.insert(new B(spanLE, &Mvr::SetSpan, &Mvr::GetSpan, false, false, true, true));
        binders.insert(new B(maxChgLE, &Mvr::SetMaxChg, [](Mvr* m) { return m->MaxChg; }, false, false, true, true));
        binders.insert(new B(fulfReScaleLE, &Mvr::SetFulfReScale, &Mvr::GetFulfReScale, false, false, false, true));
    } else {
        binders.insert(new B(prbsMaxUpLE, &Mvr::SetMaxUp, &Mvr::GetMaxUp, false, false, true, true));
        binders.insert(
            new B(prbsMaxDownLE, &Mvr::SetMaxDn, [](Mvr* m) { return m->MaxDn; }, false, false, true, true));
        binders.insert(new I(prbsTavgLE, &Mvr::SetPrbsTavg, &Mvr::GetPrbsTavg, false, false, false, true));
    }

    const QPalette palette = readablePalette(measLE, false);
    for (QLineEdit* e : {maxUpLE, maxDnLE, movePnltyLE, ivPrioLE, ivRocLE, fulfLE, spanLE, maxChgLE, fulfReScaleLE,
                         prbsMaxUpLE, prbsMaxDownLE, prbsTavgLE})
        if (binders.find(e->objectName()))
            prepareNumeric(e, palette);

    using S = StringFieldBinder<Mvr>;
    binders.insert(new S(text1LE, &Mvr::SetText1, &Mvr::GetText1, false, false, true, true));
    binders.insert(new S(text2LE, &Mvr::SetText2, &Mvr::GetText2, false, false, true, true));
    binders.insert(new S(unitLE, &Mvr::SetUnit, [](Mvr* m) { return m->Unit; }, false, false, true, true,
                         Xvr::UnitSize - 1));
    for (QLineEdit* e : {text1LE, text2LE, unitLE})
        prepareText(e, palette);

    for (QLineEdit* e : {ivLE, lowLE, highLE, plotMaxLE, plotMinLE, plotSpanLE, deasLE})
        prepareNumeric(e, palette);
    for (QLineEdit* e : {measLE, meas2LE, ivFiltLE, limitStatLE, blockingLE, prbsNswLE})
        e->setPalette(palette);
    for (QCheckBox* b : {wUpHiCB, wUpLoCB, windupHigh2CB, windupLow2CB, ctrlExternCB, ivFiltCB, prbsActiveCB})
        b->setPalette(palette);

    fillPlotEdits(mvr, plotMaxLE, plotMinLE, plotSpanLE);
    ivFiltCB->setChecked(mvr->IvFilt.HasData() && mvr->IvFilt.Now().status == 1);
    deas.fillOnce(mvr, mvr->Deas);
    groups.refresh(mvr);
    connect(groupTable, &FormKit::Table::valueChanged, this, &MvrPropertyForm::slotGroupTableChanged);
    // The filled fields may need more room than the design drew; the
    // filtered ideal value changes with each step, so its field is fitted
    // to the widest number it shows (six digits, sign and exponent).
    ivFiltLE->setText(QStringLiteral("-8.88888e+88"));
    FormKit::fitToTexts(this);
    slotUpdate(0);
    FormKit::fitToTexts(this);
}

MvrPropertyForm::~MvrPropertyForm() = default;

void MvrPropertyForm::slotUpdate(int)
{
    binders.updateAll(mvr);
    iv.refreshBox();
    low.refreshBox();
    high.refreshBox();
    wUpHiCB->setChecked(mvr->IsWUpHi());
    windupHigh2CB->setChecked(mvr->IsWUpHi());
    wUpLoCB->setChecked(mvr->IsWUpLo());
    windupLow2CB->setChecked(mvr->IsWUpLo());
    ctrlExternCB->setChecked(mvr->IsCtrlExtrnl());
    slotControlValueChanged();
    measLE->setText(measText(mvr));
    meas2LE->setText(measLE->text());
    {
        // The refresh shows "Auto=" without storing it again.
        const QSignalBlocker quiet(autoScaleCB);
        autoScaleCB->setChecked(mvr->IsAuto());
    }
    groups.refresh(mvr);
    {
        const QSignalBlocker quiet(nFixSB);
        nFixSB->setValue(mvr->GetNfix());
    }
    ivFiltLE->setText(gText(mvr->GetIvFilt()));
    limitStatLE->setText(QString::number(mvr->GetLimitStat()));
    deas.refresh(mvr);
    blockingLE->setText(QStringLiteral("size= ") + QString::number(mvr->Blocking.Size()));
    if (prbs) {
        prbsNswLE->setText(QString::number(mvr->PrbsNsw));
        prbsActiveCB->setChecked(mvr->IsPrbsActive());
    }
}

void MvrPropertyForm::slotUserChanged(KorvanGui::UserLevel level)
{
    binders.setUserLevel(level);
    gateLimits(level, {&iv, &low, &high});
    advansedPage->setEnabled(level >= KorvanGui::Manager);
    if (prbs)
        prbsActiveCB->setEnabled(level == KorvanGui::Root);
}

void MvrPropertyForm::slotControlValueChanged()
{
    iv.refreshEdit();
    low.refreshEdit();
    high.refreshEdit();
}

void MvrPropertyForm::slotTabPageChanged() {}

void MvrPropertyForm::slotIvClicked()
{
    if (iv.clicked(host))
        emit valueChanged();
}

void MvrPropertyForm::slotIvReturnPressed()
{
    if (iv.returnPressed(host))
        emit valueChanged();
}

void MvrPropertyForm::slotLowClicked()
{
    if (low.clicked(host))
        emit valueChanged();
}

void MvrPropertyForm::slotLowReturnPressed()
{
    if (low.returnPressed(host))
        emit valueChanged();
}

void MvrPropertyForm::slotHighClicked()
{
    if (high.clicked(host))
        emit valueChanged();
}

void MvrPropertyForm::slotHighReturnPressed()
{
    if (high.returnPressed(host))
        emit valueChanged();
}

void MvrPropertyForm::slotAutoScale(bool on)
{
    mvr->SetAuto(on);
    emit propertyChanged();
}

void MvrPropertyForm::slotPlotMin()
{
    if (storePlotField(host, mvr, PlotField::Min, plotMinLE, mvrTW))
        emit propertyChanged();
}

void MvrPropertyForm::slotPlotMax()
{
    if (storePlotField(host, mvr, PlotField::Max, plotMaxLE, mvrTW))
        emit propertyChanged();
}

void MvrPropertyForm::slotPlotSpan()
{
    if (storePlotField(host, mvr, PlotField::Span, plotSpanLE, mvrTW))
        emit propertyChanged();
}

void MvrPropertyForm::slotNfix(int n)
{
    sendNfix(mvr, n);
}

void MvrPropertyForm::slotDeas()
{
    if (deas.returnPressed(host))
        emit valueChanged();
}

void MvrPropertyForm::slotDeasClicked()
{
    if (deas.clicked(host))
        emit valueChanged();
}

void MvrPropertyForm::slotPrbsActive()
{
    mvr->SetPrbsActive(prbsActiveCB->isChecked());
}

void MvrPropertyForm::slotValueChanged()
{
    // priceLE has no binder: Return in it does nothing.
    binders.applyFrom(sender(), mvr, host);
}

void MvrPropertyForm::slotGroupTableChanged(int row, int column)
{
    groups.clicked(mvr, row, column);
}

void MvrPropertyForm::slotBlockingClicked()
{
    std::vector<int> blocking = mvr->GetBlocking();
    editVector(host, this, QStringLiteral("Blocking"), false, &blocking);
}
