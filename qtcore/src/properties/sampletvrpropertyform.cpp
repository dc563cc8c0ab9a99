#include "sampletvrpropertyform.h"

#include "appl.h"
#include "formfit.h"
#include "formsupport.h"
#include "mmbrupdt.h"
#include "sampletvr.h"
#include "tvr.h"
#include "xvrchangedialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

using namespace XvrPropertyKit;

SampleTvrPropertyForm::SampleTvrPropertyForm(FormHost& host, SampleTvr* lab, QWidget* parent, const char* name,
                                             Qt::WindowFlags fl)
    : InfoPlotPropertyFormOf<sampleTvrPropertyFormBase>(host, lab, parent, name, fl), lab(lab)
{
    using B = DoubleFieldBinder<SampleTvr>;
    binders.insert(new B(highLimLE, &SampleTvr::SetHighLimit, &SampleTvr::GetHighLimit, false, false, true, true));
    binders.insert(new B(lowLimLE, &SampleTvr::SetLowLimit, &SampleTvr::GetLowLimit, false, false, true, true));
    binders.insert(new B(maxDiffLE, &SampleTvr::SetMaxDiff, &SampleTvr::GetMaxDiff, false, false, true, true));
    binders.insert(
        new B(updateFracLE, &SampleTvr::SetUpdateFrac, &SampleTvr::GetUpdateFrac, false, false, true, true));
    binders.insert(new B(rampTimeLE, &SampleTvr::SetRampTime, &SampleTvr::GetRampTime, false, false, true, true));
    const QPalette palette = readablePalette(measLE, false);
    for (QLineEdit* e : {highLimLE, lowLimLE, maxDiffLE, updateFracLE, rampTimeLE, maxSdevLE, sdevTimeLE})
        prepareNumeric(e, palette);
    measLE->setPalette(palette);
    // The text binders refresh and gate the texts; Return in them runs the
    // form's own text slots.
    using S = StringFieldBinder<SampleTvr>;
    binders.insert(new S(text1LE, &SampleTvr::SetText1, &SampleTvr::GetText1, false, false, true, true));
    binders.insert(new S(text2LE, &SampleTvr::SetText2, &SampleTvr::GetText2, false, false, true, true));
    binders.insert(new S(unitLE, &SampleTvr::SetUnit, [](SampleTvr* s) { return s->Unit; }, false, false, true,
                         true, Xvr::UnitSize - 1));
    for (QLineEdit* e : {text1LE, text2LE, unitLE})
        e->setPalette(palette);
    for (QLineEdit* e : {manualSampleLE, manualSampleTimeLE})
        e->installEventFilter(LineEditFilter::instance());
    for (QLineEdit* e : {sampleTimeLE, recievedTimeLE})
        e->setMinimumWidth(FormKit::lineEditSizeFor(e, QStringLiteral("28.Sep 23:59")).width());
    slotUpdate(0);
    FormKit::fitToTexts(this);
}

SampleTvrPropertyForm::~SampleTvrPropertyForm() = default;

QString SampleTvrPropertyForm::stepTimeText(long long now, int step, double nsecs, const QDateTime& clock)
{
    const double seconds = std::trunc(-double(now - step) * nsecs);
    return clock.addSecs(qint64(seconds)).toString(QStringLiteral("d.MMM hh:mm"));
}

void SampleTvrPropertyForm::slotUpdate(int)
{
    binders.updateAll(lab);
    refresh();
    Appl* root = SystemOf(lab);
    const long long n = root ? root->N : 0;
    const double nsecs = root ? double(root->Nsecs) : 0.0;
    const QDateTime clock = QDateTime::currentDateTime();
    recievedTimeLE->setText(stepTimeText(n, lab->GetRecievedTime(), nsecs, clock));
    sampleTimeLE->setText(stepTimeText(n, lab->GetSampleTime(), nsecs, clock));
}

void SampleTvrPropertyForm::slotUserChanged(KorvanGui::UserLevel level)
{
    binders.setUserLevel(level);
}

void SampleTvrPropertyForm::slotValueChanged()
{
    // maxSdevLE and sdevTimeLE have no binder: Return in them does nothing.
    binders.applyFrom(sender(), lab, host);
}

void SampleTvrPropertyForm::slotManualSample()
{
    bool valueOk = false;
    bool ageOk = false;
    const double value = parseDouble(manualSampleLE->text(), 0.0, -1.0, &valueOk);
    const int age = parseInt(manualSampleTimeLE->text(), 0, -1, &ageOk);
    if (!valueOk || !std::isfinite(value)) {
        host.showStatusMessage(QString::fromUtf8("Manuell prøve må være flyttall"));
        return;
    }
    if (!ageOk || age < 0) {
        host.showStatusMessage(QString::fromUtf8("Prøvens alder må være et heltall, 0 eller større"));
        return;
    }
    lab->SetManualSample(value, age);
}

EvrPropertyForm::EvrPropertyForm(FormHost& host, Evr* evr, QWidget* parent, const char* name, Qt::WindowFlags fl)
    : InfoPlotPropertyFormOf<evrPropertyFormBase>(host, evr, parent, name, fl), evr(evr),
      dmmy(ownedBy(evr, ApplKind::Dmmy))
{
    for (QLineEdit* e : {usermeasLE, minInputLE, maxInputLE})
        prepareNumeric(e, usermeasLE->palette());
    userinputCB->setPalette(readablePalette(measLE, false));
    userinputCB->setChecked(evr->IsUserInput());
    slotUpdate(0);
    FormKit::fitToTexts(this);
}

void EvrPropertyForm::slotUpdate(int)
{
    refresh();
    // The operator's value follows what the engine holds, the entry being
    // typed aside.
    setUnlessEditing(usermeasLE, userValueText());
    setUnlessEditing(minInputLE, realEntryText(evr->GetMinInput()));
    setUnlessEditing(maxInputLE, realEntryText(evr->GetMaxInput()));
}

QString EvrPropertyForm::userValueText() const
{
    // With user input on, the engine's operator value; otherwise the
    // measurement, as the field shows it while the box is unticked.
    if (!userinputCB->isChecked())
        return measLE->text();
    return QString::number(double(evr->UserMeas), 'f', qBound(0, evr->GetNfix(), 15));
}

void EvrPropertyForm::slotUserChanged(KorvanGui::UserLevel level)
{
    if (level < KorvanGui::NoUser || level > KorvanGui::Root)
        return;
    gate(level);
    const bool manager = level >= KorvanGui::Manager;
    minInputLE->setEnabled(manager);
    maxInputLE->setEnabled(manager);
    if (!manager) {
        userinputCB->setEnabled(false);
        usermeasLE->setEnabled(evr->IsUserInput() && dmmy);
    } else if (dmmy) {
        userinputCB->setEnabled(true);
        usermeasLE->setEnabled(evr->IsUserInput());
    }
}

void EvrPropertyForm::slotUserInput()
{
    const bool on = userinputCB->isChecked();
    // The user value starts from the present one, when the engine takes it
    // (within the input range); a refusal shows its reason.
    sendEntry(host, [&] {
        evr->SetUserInput(on);
        if (on)
            evr->SetUserMeas(evr->Meas.HasData() ? evr->Meas.Now().value : 0.0);
    });
    userinputCB->setChecked(evr->IsUserInput());
    usermeasLE->setEnabled(evr->IsUserInput());
}

void EvrPropertyForm::slotUserMeas()
{
    bool ok = false;
    const double v = parseDouble(usermeasLE->text(), 0.0, -1.0, &ok);
    bool taken = false;
    if (!ok) {
        // No number (nothing, "nan", "inf", a word): refused as the engine
        // refuses a value, with one line in the log and the messages, and
        // the form's words in the status bar.
        refuseUnreadable(host, evr, "UserMeas=", usermeasLE, userInputNotANumber(evr));
    } else {
        // The engine decides the input range: a refused value shows its
        // reason.
        taken = sendEntry(host, [&] { evr->SetUserMeas(v); });
    }
    // Taken or refused, the field shows what the engine holds.
    usermeasLE->setText(userValueText());
    BinderDetail::commit(usermeasLE, Qt::AlignRight);
    usermeasLE->clearFocus();
    if (taken)
        emit propertyChanged();
}

bool EvrPropertyForm::sendBound(QLineEdit* edit, bool upper)
{
    bool ok = false;
    const double v = parseDouble(edit->text(), 0.0, -1.0, &ok);
    if (!ok) {
        // Refused as the value field refuses one: logged, and the field
        // shows the engine's bound again.
        const char* const name = upper ? "MaxInput" : "MinInput";
        refuseUnreadable(host, evr, std::string(name) + "=", edit,
                         QString::fromLatin1(name) + QString::fromUtf8(" må være flyttall"));
        edit->setText(realEntryText(upper ? evr->GetMaxInput() : evr->GetMinInput()));
        BinderDetail::commit(edit, Qt::AlignRight);
        edit->clearFocus();
        return false;
    }
    // The engine keeps some value possible (no floor above a ceiling): a
    // refused bound shows its reason and the field the engine's value
    // again.
    const bool taken = sendEntry(host, [&] {
        if (upper)
            evr->SetMaxInput(v);
        else
            evr->SetMinInput(v);
    });
    if (!taken)
        edit->setText(realEntryText(upper ? evr->GetMaxInput() : evr->GetMinInput()));
    BinderDetail::commit(edit, Qt::AlignRight);
    edit->clearFocus();
    if (taken)
        emit propertyChanged();
    return taken;
}

void EvrPropertyForm::slotMinInput()
{
    sendBound(minInputLE, false);
}

void EvrPropertyForm::slotMaxInput()
{
    sendBound(maxInputLE, true);
}
