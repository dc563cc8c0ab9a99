/*
 * Ties the widgets of one controlled variable's form to its engine object. The constructor fills
 * three limit controls and a table of binders, then calls slotUpdate once so that the fields start
 * with real values. From then on slotUpdate carries values from the variable to the widgets, and
 * the edit slots carry them back: bound fields through slotValueChanged, limits through their own
 * click and return slots, plot fields through storePlotField. Limit changes are announced with
 * valueChanged, plot and auto scale changes with propertyChanged. The variable is used without a
 * null check, so it must exist as long as the form is in use.
 */
#include "cvrpropertyform.h"

#include "baseappl.h"
#include "cvr.h"
#include "formfit.h"
#include "formwidgets.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>

using namespace XvrPropertyKit;

// Whether the variable belongs to a PRBS application is decided once, here; the binder table and
// the gating of the set point both rest on it.
CvrPropertyForm::CvrPropertyForm(FormHost& host, Cvr* cvr, QWidget* parent, const char* name, Qt::WindowFlags fl)
    : cvrPropertyFormBase(parent, name, fl), host(host), cvr(cvr), prbs(ownedBy(cvr, ApplKind::Prbs))
{
    // The control gets the address of the member, so it reads the present value at each refresh.
    // The lambdas capture the pointer by value and stay valid after the constructor has returned.
    setpoint = {setpointCB,
                setpointLE,
                &cvr->SetPnt,
                [cvr](double v) { cvr->SetSetPntOn(v); },
                [cvr](double v) { cvr->SetSetPntOff(v); },
                QString::fromUtf8("Settpunkt aktivert"),
                QString::fromUtf8("Settpunkt må ha gyldig verdi før den kan aktiveres"),
                QString::fromUtf8("Settpunkt deaktivert"),
                {}};
    low = {lowCB,
           lowLE,
           &cvr->Low,
           [cvr](double v) { cvr->SetLowOn(v); },
           [cvr](double v) { cvr->SetLowOff(v); },
           QString::fromUtf8("Lavgrense aktivert"),
           QString::fromUtf8("Lavgrense må ha gyldig verdi før den kan aktiveres"),
           QString::fromUtf8("Lavgrense deaktivert"),
           {}};
    high = {highCB,
            highLE,
            &cvr->High,
            [cvr](double v) { cvr->SetHighOn(v); },
            [cvr](double v) { cvr->SetHighOff(v); },
            QString::fromUtf8("Høygrense aktivert"),
            QString::fromUtf8("Høygrense må ha gyldig verdi før den kan aktiveres"),
            QString::fromUtf8("Høygrese deaktivert"),
            {}};

    // Set after the brace lists above: those assign the whole struct and would wipe an owner or
    // key given earlier.
    setpoint.owner = cvr;
    setpoint.key = "SetPnt";
    low.owner = cvr;
    low.key = "Low";
    high.owner = cvr;
    high.key = "High";

    groups.setUp(groupTable);

    // In a PRBS application the tuning is the excitation's business: no
    // tuning binder at all, the advanced page's bound edits stay inert.
    using B = FloatFieldBinder<Cvr>; // all kept in single precision
    using I = IntFieldBinder<Cvr>;
    if (prbs) {
        controlInfoGroup->hide();
    } else {
        // HighPrio is a plain member without a getter in use here, so a small lambda reads it; the
        // same goes for LowPrio, MaxChg and BadCntLim below.
        binders.insert(new I(highPriorityLE, &Cvr::SetHighPrio, [](Cvr* c) { return c->HighPrio; }, false, false,
                             true, true));
        binders.insert(new I(setpointPriorityLE, &Cvr::SetSetPntPrio, &Cvr::GetSetPntPrio, false, false, true,
                             true));
        binders.insert(
            new I(lowPriorityLE, &Cvr::SetLowPrio, [](Cvr* c) { return c->LowPrio; }, false, false, true, true));
        binders.insert(new B(highPnltyLE, &Cvr::SetHighPnlty, &Cvr::GetHighPnlty, false, false, true, true));
        binders.insert(new B(fulfLE, &Cvr::SetFulf, &Cvr::GetFulf, false, false, true, true));
        binders.insert(new B(lowPnltyLE, &Cvr::SetLowPnlty, &Cvr::GetLowPnlty, false, false, true, true));
        binders.insert(new B(setpTrefLE, &Cvr::SetSetpTref, &Cvr::GetSetpTref, false, false, true, true));
        binders.insert(new B(biasTFiltLE, &Cvr::SetBiasTfilt, &Cvr::GetBiasTfilt, false, false, true, true));
        binders.insert(new B(biasTPredLE, &Cvr::SetBiasTpred, &Cvr::GetBiasTpred, false, false, true, true));
        binders.insert(new B(spanLE, &Cvr::SetSpan, &Cvr::GetSpan, false, false, true, true));
        binders.insert(new B(maxChgLE, &Cvr::SetMaxChg, [](Cvr* c) { return c->MaxChg; }, false, false, true, true));
        // highLimitLE, lowLimitLE and badCntLimLE pass false as the third flag where the other
        // binders of this block pass true. Keep the difference when copying a line.
        binders.insert(new B(highLimitLE, &Cvr::SetHighLimit, &Cvr::GetHighLimit, false, false, false, true));
        binders.insert(new B(lowLimitLE, &Cvr::SetLowLimit, &Cvr::GetLowLimit, false, false, false, true));
        binders.insert(new B(consTfiltLE, &Cvr::SetConsTfilt, &Cvr::GetConsTfilt, false, false, true, true));
        binders.insert(
            new I(badCntLimLE, &Cvr::SetBadCntLim, [](Cvr* c) { return c->BadCntLim; }, false, false, false, true));
        binders.insert(new B(fulfRescaleLE, &Cvr::SetFulfReScale, &Cvr::GetFulfReScale, false, false, true, true));
    }

    const QPalette palette = readablePalette(measLE, true);
    // The list serves both kinds of application: under PRBS none of these names has a binder, so
    // the lookup skips them all.
    for (QLineEdit* e : {highPriorityLE, setpointPriorityLE, lowPriorityLE, highPnltyLE, fulfLE, lowPnltyLE,
                         setpTrefLE, biasTFiltLE, biasTPredLE, spanLE, maxChgLE, highLimitLE, lowLimitLE,
                         consTfiltLE, badCntLimLE, fulfRescaleLE})
        if (binders.find(e->objectName()))
            prepareNumeric(e, palette);

    using S = StringFieldBinder<Cvr>;
    binders.insert(new S(text1LE, &Cvr::SetText1, &Cvr::GetText1, false, false, true, true));
    binders.insert(new S(text2LE, &Cvr::SetText2, &Cvr::GetText2, false, false, true, true));
    binders.insert(new S(unitLE, &Cvr::SetUnit, [](Cvr* c) { return c->Unit; }, false, false, true, true,
                         Xvr::UnitSize - 1));
    for (QLineEdit* e : {text1LE, text2LE, unitLE})
        prepareText(e, palette);

    for (QLineEdit* e : {setpointLE, lowLE, highLE, plotMaxLE, plotMinLE, plotSpanLE})
        prepareNumeric(e, palette);
    // No binder and no numeric preparation for these: the form writes their texts itself and gives
    // them just the readable palette.
    for (QLineEdit* e : {measLE, meas2LE, desHorzLE, evalDTLE, nevalLE, nhorzLE, highFiltLE, lowFiltLE,
                         setpointFiltLE, nomValLE, relxParamLE, evalPntLE, transformLE})
        e->setPalette(palette);
    integCB->setPalette(palette);

    // Filled here and not in slotUpdate, so an engine step can't overwrite a plot limit the user
    // is still typing. The integrator box and the transform name are likewise read once.
    fillPlotEdits(cvr, plotMaxLE, plotMinLE, plotSpanLE);
    integCB->setChecked(cvr->IsInteg());
    transformLE->setText(QString::fromLatin1(cvr->GetTransformTypeName()));
    groups.refresh(cvr);
    // The other edit slots override slots of the designed base form; this one does not and needs
    // its own connection.
    connect(groupTable, &FormKit::Table::valueChanged, this, &CvrPropertyForm::slotGroupTableChanged);
    // Needs the binders and limit controls in place, and must run before the fitting below, which
    // measures the filled texts.
    slotUpdate(0);
    // The filled fields may need more room than the design drew.
    FormKit::fitToTexts(this);
}

CvrPropertyForm::~CvrPropertyForm() = default;

// Runs at construction and on later refreshes; the step number is ignored. Everything shown is
// read anew from the variable, so a value the engine changed or corrected replaces the one on
// screen.
void CvrPropertyForm::slotUpdate(int)
{
    binders.updateAll(cvr);
    setpoint.refreshBox();
    low.refreshBox();
    high.refreshBox();
    slotControlValueChanged();
    measLE->setText(measText(cvr));
    // Copied from the first field, so both show the same text for this step.
    meas2LE->setText(measLE->text());
    {
        // The refresh shows "Auto=" without storing it again.
        const QSignalBlocker quiet(autoScaleCB);
        autoScaleCB->setChecked(cvr->IsAuto());
    }
    {
        // Without the blocker a changed number would make the spin box emit valueChanged, and the
        // value just read could go back to the engine through slotNfix.
        const QSignalBlocker quiet(nfixSB);
        nfixSB->setValue(cvr->GetNfix());
    }
    desHorzLE->setText(QString::number(cvr->GetDesHorz()));
    evalDTLE->setText(QString::number(cvr->GetEvalDT()));
    nevalLE->setText(QString::number(cvr->GetNeval()));
    highFiltLE->setText(gText(cvr->GetHighFilt()));
    setpointFiltLE->setText(gText(cvr->GetSetPntFilt()));
    lowFiltLE->setText(gText(cvr->GetLowFilt()));
    nomValLE->setText(gText(cvr->GetNomVal()));
    nhorzLE->setText(QString::number(cvr->GetNhorz()));
    // Shows the number of points, not the points: a vector of five reads "size= 5". The points
    // themselves open in slotRelxParamClicked.
    relxParamLE->setText(QStringLiteral("size= ") + QString::number(cvr->NumRelxParam()));
    evalPntLE->setText(QStringLiteral("size= ") + QString::number(cvr->NumEval()));
    keepTargetsCB->setChecked(cvr->IsKeepTargets());
    groups.refresh(cvr);
}

// Low and high follow the level together, while the set point has the extra PRBS condition and is
// gated by itself.
void CvrPropertyForm::slotUserChanged(KorvanGui::UserLevel level)
{
    binders.setUserLevel(level);
    gateLimits(level, {&low, &high});
    // In a PRBS application the set point is the excitation's: Root gets
    // it no more than the other levels.
    gateLimit(level, setpoint, !prbs);
    // Disabling the page disables everything on it, so a bound edit there needs both its own
    // permission and at least Manager.
    advansedPage->setEnabled(level >= KorvanGui::Manager);
}

// Refreshes the three edits but not their check boxes. It is public and separate from slotUpdate
// so that a moved limit can be shown without waiting for a full refresh.
void CvrPropertyForm::slotControlValueChanged()
{
    setpoint.refreshEdit();
    low.refreshEdit();
    high.refreshEdit();
}

// Pattern of all six limit slots: the control handles the entry with the host, and valueChanged
// goes out if it returns true.
void CvrPropertyForm::slotSetpointClicked()
{
    if (setpoint.clicked(host))
        emit valueChanged();
}

void CvrPropertyForm::slotSetpointReturnPressed()
{
    if (setpoint.returnPressed(host))
        emit valueChanged();
}

void CvrPropertyForm::slotLowClicked()
{
    if (low.clicked(host))
        emit valueChanged();
}

void CvrPropertyForm::slotLowReturnPressed()
{
    if (low.returnPressed(host))
        emit valueChanged();
}

void CvrPropertyForm::slotHighClicked()
{
    if (high.clicked(host))
        emit valueChanged();
}

void CvrPropertyForm::slotHighReturnPressed()
{
    if (high.returnPressed(host))
        emit valueChanged();
}

// Stores at once. The blocker in slotUpdate keeps a refresh from ending up here.
void CvrPropertyForm::slotAutoScale(bool on)
{
    cvr->SetAuto(on);
    emit propertyChanged();
}

void CvrPropertyForm::slotPlotMin()
{
    if (storePlotField(host, cvr, PlotField::Min, plotMinLE, cvrTW))
        emit propertyChanged();
}

void CvrPropertyForm::slotPlotMax()
{
    if (storePlotField(host, cvr, PlotField::Max, plotMaxLE, cvrTW))
        emit propertyChanged();
}

void CvrPropertyForm::slotPlotSpan()
{
    if (storePlotField(host, cvr, PlotField::Span, plotSpanLE, cvrTW))
        emit propertyChanged();
}

// One slot for all bound edits: sender() tells which one was used, so this works when called by a
// signal and not as a plain function call.
void CvrPropertyForm::slotValueChanged()
{
    binders.applyFrom(sender(), cvr, host);
}

// Sends no signal. If the variable ends up with another number than n, the next slotUpdate puts
// that one back in the box.
void CvrPropertyForm::slotNfix(int n)
{
    sendNfix(cvr, n);
}

void CvrPropertyForm::slotGroupTableChanged(int row, int column)
{
    groups.clicked(cvr, row, column);
}

void CvrPropertyForm::slotRelxParamClicked()
{
    // A copy: the dialog changes this vector, and the variable keeps its own until SetRelxParam
    // below.
    std::vector<int> points = cvr->GetRelxParam();
    // Only an accepted change is sent: an unchanged vector would log a
    // line that changes nothing.
    if (!editVector(host, this, QStringLiteral("RelxParam"), true, &points))
        return;
    cvr->SetRelxParam(points);
    // Updates the size at once instead of at the next step.
    relxParamLE->setText(QStringLiteral("size= ") + QString::number(cvr->NumRelxParam()));
}

void CvrPropertyForm::slotEvalPntClicked()
{
    std::vector<int> eval = cvr->GetEval();
    // The result is ignored and the local copy dropped, so nothing goes back to the variable from
    // here.
    editVector(host, this, QStringLiteral("EvalPnt"), false, &eval);
}

void CvrPropertyForm::slotKeepTargetsClicked()
{
    cvr->SetKeepTargets(keepTargetsCB->isChecked());
}
