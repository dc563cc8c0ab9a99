#include "xvrchangedialog.h"

#include "cvr.h"
#include "dvr.h"
#include "fieldbinder.h"
#include "formfit.h"
#include "formwidgets.h"
#include "formsupport.h"
#include "mmbrupdt.h"
#include "mvr.h"
#include "parm.h"
#include "tvr.h"
#include "xvr.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cmath>

namespace {

// The current sample of a history; a history never allocated reads as a
// sample with status 0 (its row is hidden).
smpl current(bffr* history)
{
    return history ? FormSupport::currentSample(*history) : smpl();
}

// A typed value within "MaxChg=" of the reference, both edges included, as
// the engine decides it (ParmChangeAllowed): the engine keeps values and
// the window in single precision and allows for their rounding, so 96.2 lies
// within 0.1 of 96.3 and 96.19 does not; a window of 0 allows no change.
bool parseInWindow(const QString& text, double reference, double window, double* value)
{
    bool ok = false;
    *value = parseDouble(text, reference, -1.0, &ok);
    return ok && ParmChangeAllowed(reference, *value, window);
}

QString caption(node* variable)
{
    return QStringLiteral(" %1: Change").arg(QString::fromLatin1(NameOf(variable)));
}

} // namespace

// ---- XvrChangeDialog

std::unique_ptr<XvrChangeDialog> XvrChangeDialog::forVariable(FormHost& host, Xvr* variable, QWidget* parent)
{
    if (!variable)
        return nullptr;
    if (variable->IsKind(XvrKind::Mvr))
        return std::make_unique<MvrChangeDialog>(host, static_cast<Mvr*>(variable), parent);
    if (variable->IsKind(XvrKind::Cvr))
        return std::make_unique<CvrChangeDialog>(host, static_cast<Cvr*>(variable), parent);
    if (variable->IsKind(XvrKind::Dvr))
        return std::make_unique<DvrChangeDialog>(host, static_cast<Dvr*>(variable), parent);
    if (variable->IsKind(XvrKind::Evr))
        return std::make_unique<EvrChangeDialog>(host, static_cast<Evr*>(variable), parent);
    return nullptr;
}

XvrChangeDialog::XvrChangeDialog(FormHost& host, QWidget* parent, const char* name)
    : xvrChangeDialogBase(parent, name, true,
                          Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint),
      host(host)
{
    generation = host.loadGeneration();

    // Read-only values stay black.
    QPalette palette = measLE->palette();
    palette.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
    for (QLineEdit* edit : {measLE, maxChangeLE, highLE, spIvLE, lowLE})
        edit->setPalette(palette);

    for (QLineEdit* edit : {highLE, spIvLE, lowLE})
        edit->installEventFilter(LineEditFilter::instance());
    okButton->installEventFilter(this);
    cancelButton->installEventFilter(this);
    okButton->setEnabled(false);
}

bool XvrChangeDialog::isCurrent() const
{
    return host.loadGeneration() == generation;
}

int XvrChangeDialog::execChange()
{
    fixOpeningSize();
    return host.execModal(*this);
}

void XvrChangeDialog::fixOpeningSize()
{
    setFixedSize(minimumSizeHint().expandedTo(minimumSize()));
}

bool XvrChangeDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == okButton || watched == cancelButton)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Posted, so that the key press is done with before the dialog
            // may close.
            if (watched == okButton)
                QTimer::singleShot(0, this, [this] { slotOk(); });
            else
                QTimer::singleShot(0, this, &QDialog::reject);
            return true;
        }
    }
    return xvrChangeDialogBase::eventFilter(watched, event);
}

void XvrChangeDialog::languageChange()
{
    xvrChangeDialogBase::languageChange();
    // The base's constructor runs only its own version; afterwards a
    // language change keeps the kind's texts.
    applyTexts();
}

void XvrChangeDialog::slotModeChanged()
{
    modeChanged = true;
    okButton->setEnabled(true);
}

void XvrChangeDialog::slotMeasChanged(const QString& text)
{
    measLE->setText(text);
}

QString XvrChangeDialog::fixedText(double value, int nfix)
{
    return QString::number(value, 'f', qBound(0, nfix, 15));
}

void XvrChangeDialog::illegalValue(QLineEdit* edit, const QString& text)
{
    QMessageBox box(QMessageBox::Information, tr("Illegal value"), text, QMessageBox::Ok, this);
    host.execModal(box);
    edit->selectAll();
}

void XvrChangeDialog::acceptRow(QLineEdit* edit)
{
    // Committed for the edit filter: leaving the field keeps the text.
    edit->setAlignment(Qt::AlignRight);
    okButton->setEnabled(true);
    okButton->setFocus();
}

bool XvrChangeDialog::sendConfirmed(bool& changed, QLineEdit* edit, const std::function<void()>& send,
                                    QStringList& refusals, QLineEdit*& refusedEdit)
{
    if (!changed)
        return true;
    // Sent once: a second OK does not send it again.
    changed = false;
    sentSome = true;
    MmbrUpdtWatch watch; // the reason, beside the status bar's
    if (sendEntry(host, send))
        return true;
    refusals << QString::fromLatin1(watch.Reason().c_str());
    if (edit) {
        // No longer committed: the text stays for correction.
        edit->setAlignment(Qt::AlignLeft);
        if (!refusedEdit)
            refusedEdit = edit;
    }
    return false;
}

void XvrChangeDialog::finishOk(const QStringList& refusals, QLineEdit* refusedEdit)
{
    if (refusals.isEmpty()) {
        accept();
        return;
    }
    // The dialog stays open with the engine's reason, also in the status
    // bar (a value taken after the refused one would have cleared it);
    // what was taken is taken, the refused value waits for a correction or
    // Cancel.
    showRefusal(host, refusals.join(QStringLiteral("; ")));
    QMessageBox box(QMessageBox::Information, tr("Illegal value"), refusals.join(QLatin1Char('\n')),
                    QMessageBox::Ok, this);
    host.execModal(box);
    if (refusedEdit) {
        refusedEdit->setFocus();
        refusedEdit->selectAll();
    }
}

bool XvrChangeDialog::nothingToSend()
{
    if (!isCurrent()) {
        // After a reload the variable may be gone: nothing is sent.
        reject();
        return true;
    }
    if (modeChanged || highChanged || spIvChanged || lowChanged)
        return false;
    // OK again after a refusal, with nothing new confirmed: what was taken
    // stands.
    if (sentSome)
        accept();
    else
        reject();
    return true;
}

int XvrChangeDialog::checkedMode() const
{
    if (stateActive->isChecked())
        return XvrMode::ACTIVE;
    if (stateTrack->isChecked())
        return XvrMode::TRACKING;
    if (stateOff->isChecked())
        return XvrMode::STOPPED;
    return -1;
}

// ---- Mvr and Cvr

ControllerChangeDialog::ControllerChangeDialog(FormHost& host, Xvr* variable, bffr* middle, QWidget* parent,
                                               const char* name)
    : XvrChangeDialog(host, parent, name), xvr(variable), highHist(&variable->High), middleHist(middle),
      lowHist(&variable->Low)
{
    switch (xvr->GetMode()) {
    case XvrMode::STOPPED: stateOff->setChecked(true); break;
    case XvrMode::TRACKING: stateTrack->setChecked(true); break;
    case XvrMode::ACTIVE: stateActive->setChecked(true); break;
    default: break;
    }

    const int nfix = xvr->GetNfix();
    const struct {
        QLabel* label;
        QLineEdit* edit;
        bffr* history;
    } rows[] = {{highTL, highLE, highHist}, {spIvTL, spIvLE, middleHist}, {lowTL, lowLE, lowHist}};
    for (const auto& row : rows) {
        const smpl s = current(row.history);
        if (s.status == 0) {
            row.label->hide();
            row.edit->hide();
        }
        row.edit->setText(fixedText(s.value, nfix));
    }
    measLE->setText(fixedText(current(&xvr->Meas).value, nfix));

    limitOn = xvr->MaxChg >= 0.0f;
    maxChangeLE->setText(limitOn ? QString::number(double(xvr->MaxChg), 'g', 6) : QStringLiteral("off"));
}

void ControllerChangeDialog::applyTexts()
{
    setWindowTitle(caption(xvr));
    spIvTL->setText(middleLabel());
    if (!limitOn)
        maxChangeLE->setText(QStringLiteral("off"));
    FormKit::fitToTexts(this); // as wide as the caption needs
}

void ControllerChangeDialog::checkRow(QLineEdit* edit, bffr* history, const QString& key, bool& changed,
                                      double& value)
{
    if (!isCurrent())
        return;
    const double reference = entryReference(history);
    const double window = double(xvr->MaxChg);
    double v = 0.0;
    if (!parseInWindow(edit->text(), reference, window, &v)) {
        bool number = false;
        v = parseDouble(edit->text(), reference, -1.0, &number);
        if (number)
            MmbrUpdtRefuse(xvr, ParmChangeRefusal(key.toLatin1().constData(), v, reference, window, xvr->Name()));
        illegalValue(edit, limitOn ? QStringLiteral("Value must be float within legal range, ") +
                                         QString::number(reference, 'f', 2) + QStringLiteral(" +- ") +
                                         maxChangeLE->text()
                                   : QStringLiteral("Value must be float"));
        return;
    }
    value = v;
    changed = true;
    acceptRow(edit);
}

double ControllerChangeDialog::entryReference(bffr* history) const
{
    return current(history).value;
}

void ControllerChangeDialog::slotHigh()
{
    checkRow(highLE, highHist, QStringLiteral("HighOn="), highChanged, newHigh);
}

void ControllerChangeDialog::slotSpIv()
{
    checkRow(spIvLE, middleHist, middleLabel() + QStringLiteral("On="), spIvChanged, newSpIv);
}

void ControllerChangeDialog::slotLow()
{
    checkRow(lowLE, lowHist, QStringLiteral("LowOn="), lowChanged, newLow);
}

void ControllerChangeDialog::slotOk()
{
    if (nothingToSend())
        return;
    // Each confirmed value is one entry of the forms' path: a refusal shows
    // the engine's reason in the status bar and here.
    QStringList refusals;
    QLineEdit* refused = nullptr;
    const int mode = checkedMode();
    if (mode < 0)
        modeChanged = false;
    sendConfirmed(modeChanged, nullptr, [&] { xvr->SetMode(mode); }, refusals, refused);
    const double high = newHigh, middle = newSpIv, low = newLow;
    sendConfirmed(highChanged, highLE, [&] { xvr->SetHighOn(high); }, refusals, refused);
    sendConfirmed(spIvChanged, spIvLE, [&] { sendMiddle(middle); }, refusals, refused);
    sendConfirmed(lowChanged, lowLE, [&] { xvr->SetLowOn(low); }, refusals, refused);
    finishOk(refusals, refused);
}

MvrChangeDialog::MvrChangeDialog(FormHost& host, Mvr* variable, QWidget* parent, const char* name)
    : ControllerChangeDialog(host, variable, &variable->Iv, parent, name), mvr(variable)
{
    applyTexts();
}

double MvrChangeDialog::entryReference(bffr* history) const
{
    const smpl* own = mvr->OperatorLimit(history);
    return own ? double(own->value) : ControllerChangeDialog::entryReference(history);
}

QString MvrChangeDialog::middleLabel() const
{
    return QStringLiteral("Iv");
}

void MvrChangeDialog::sendMiddle(double value)
{
    mvr->SetIvOn(value);
}

CvrChangeDialog::CvrChangeDialog(FormHost& host, Cvr* variable, QWidget* parent, const char* name)
    : ControllerChangeDialog(host, variable, &variable->SetPnt, parent, name), cvr(variable)
{
    applyTexts();
}

QString CvrChangeDialog::middleLabel() const
{
    return QStringLiteral("SetPnt");
}

void CvrChangeDialog::sendMiddle(double value)
{
    cvr->SetSetPntOn(value);
}

// ---- Dvr

DvrChangeDialog::DvrChangeDialog(FormHost& host, Dvr* variable, QWidget* parent, const char* name)
    : XvrChangeDialog(host, parent, name), dvr(variable)
{
    controlTargetsGB->hide();
    stateActive->hide();
    maxChangeTL->hide();
    maxChangeLE->hide();
    // An active Dvr shows no button on: only Off and Tracking are offered.
    if (dvr->GetMode() == XvrMode::STOPPED)
        stateOff->setChecked(true);
    else if (dvr->GetMode() == XvrMode::TRACKING)
        stateTrack->setChecked(true);
    measLE->setText(fixedText(current(&dvr->Meas).value, dvr->GetNfix()));
    applyTexts();
}

void DvrChangeDialog::applyTexts()
{
    setWindowTitle(caption(dvr));
    FormKit::fitToTexts(this); // as wide as the caption needs
}

void DvrChangeDialog::slotOk()
{
    if (nothingToSend())
        return;
    QStringList refusals;
    QLineEdit* refused = nullptr;
    const int mode = stateTrack->isChecked() ? XvrMode::TRACKING : stateOff->isChecked() ? XvrMode::STOPPED : -1;
    if (mode < 0)
        modeChanged = false;
    sendConfirmed(modeChanged, nullptr, [&] { dvr->SetMode(mode); }, refusals, refused);
    finishOk(refusals, refused);
}

// ---- Evr

EvrChangeDialog::EvrChangeDialog(FormHost& host, Evr* variable, QWidget* parent, const char* name)
    : XvrChangeDialog(host, parent, name), evr(variable)
{
    // The limit rows are hidden rather than deleted: the designed base
    // still sets their texts on a language change.
    for (QWidget* w : std::initializer_list<QWidget*>{highTL, highLE, lowTL, lowLE})
        w->hide();
    spIvLE->setEnabled(evr->IsUserInput());
    desiredStateGB->hide();
    maxChangeTL->hide();
    maxChangeLE->hide();
    const QString meas = fixedText(current(&evr->Meas).value, evr->GetNfix());
    measLE->setText(meas);
    spIvLE->setText(meas);
    applyTexts();
}

QString userInputNotANumber(const Evr* evr)
{
    QString text = QString::fromUtf8("UserInput må være flyttall");
    const Evr::InputBounds b = evr->UserMeasBounds();
    if (b.hasMin)
        text += QStringLiteral(", min= ") + realEntryText(b.min); // the bounds as configured
    if (b.hasMax)
        text += QStringLiteral(", max= ") + realEntryText(b.max);
    return text;
}

void EvrChangeDialog::applyTexts()
{
    setWindowTitle(caption(evr));
    spIvTL->setText(QStringLiteral("Value="));
    FormKit::fitToTexts(this); // as wide as the caption needs
}

void EvrChangeDialog::slotSpIv()
{
    if (!isCurrent())
        return;
    // Any number is confirmed here; the engine decides the input range
    // when OK sends it.
    double v = 0.0;
    if (!parseInWindow(spIvLE->text(), current(&evr->Meas).value, double(evr->MaxChg), &v)) {
        illegalValue(spIvLE, userInputNotANumber(evr));
        return;
    }
    newSpIv = v;
    spIvChanged = true;
    acceptRow(spIvLE);
}

void EvrChangeDialog::slotOk()
{
    if (nothingToSend())
        return;
    QStringList refusals;
    QLineEdit* refused = nullptr;
    const double value = newSpIv;
    sendConfirmed(spIvChanged, spIvLE, [&] { evr->SetUserMeas(value); }, refusals, refused);
    finishOk(refusals, refused);
}
