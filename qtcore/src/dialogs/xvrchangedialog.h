// The small modal dialogs in which an operator changes, in one go, the mode,
// high limit, set point or ideal value and low limit of an Mvr or Cvr, the
// mode of a Dvr, or the hand-entered measurement of an Evr.
//
// A value takes effect only when confirmed with Return in its field; OK
// then sends every confirmed change through the variable's setters, the
// mode first, then high, set point or ideal value, low (one member update
// each), as the forms send an entry. A change the engine refuses (the
// value moved meanwhile, an Evr value outside its input range) keeps the
// dialog open with the engine's reason, in an "Illegal value" box and the
// status bar; the changes it took stand. The dialogs do no gating of their
// own: their openers offer them at Operator and Root only.
//
//   std::unique_ptr<XvrChangeDialog> dlg = XvrChangeDialog::forVariable(host, xvr, this);
//   if (dlg) {
//       connect(this, SIGNAL(measChanged(QString)), dlg.get(), SLOT(slotMeasChanged(QString)));
//       if (dlg->execChange() == QDialog::Accepted) ... refresh the view
//   }
#pragma once

#include "xvrchangedialogbase.h"

#include <QStringList>

#include <functional>
#include <memory>

class Cvr;
class Dvr;
class Evr;
class FormHost;
class Mvr;
class Xvr;
class bffr;

class XvrChangeDialog : public xvrChangeDialogBase {
    Q_OBJECT
public:
    // The dialog of the variable's kind (Mvr, Cvr, Dvr, Evr), or null for
    // any other kind; host: the window it runs in.
    static std::unique_ptr<XvrChangeDialog> forVariable(FormHost& host, Xvr* variable, QWidget* parent);

    // Fixes the size to the minimum and runs the dialog modally through the
    // main window (a configuration reload waits for it). A reload while it
    // is open makes OK send nothing: the variable may be gone.
    int execChange();
    // The fixed size it opens at: the least its layout takes, and as wide
    // as its caption needs.
    void fixOpeningSize();

    // Whether the configuration the dialog was built on is still the
    // current one.
    bool isCurrent() const;

    bool limitOn = false;
    bool highChanged = false;
    bool spIvChanged = false;
    bool lowChanged = false;
    bool modeChanged = false;
    double newHigh = 0.0;
    double newSpIv = 0.0;
    double newLow = 0.0;

public slots:
    void slotMeasChanged(const QString& text);

protected:
    XvrChangeDialog(FormHost& host, QWidget* parent, const char* name);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The caption " <name>: Change" and the texts of the concrete kind; run
    // again after a language change.
    virtual void applyTexts() = 0;
    // The value as the forms show it: fixed point with the variable's
    // decimals.
    static QString fixedText(double value, int nfix);
    // Shows the information box "Illegal value" and selects the edit's text.
    void illegalValue(QLineEdit* edit, const QString& text);
    // A row's value accepted: the edit committed, OK enabled and focused.
    void acceptRow(QLineEdit* edit);
    // The checked mode button as the engine's mode (3, 1, 0); -1 for none.
    int checkedMode() const;

    // OK's steps. nothingToSend: after a reload rejects, with nothing
    // confirmed closes (accepted when an earlier OK sent something) and
    // says true. sendConfirmed: sends one confirmed change through the
    // forms' entry path (sendEntry) and clears its flag; a refusal adds the
    // engine's reason to refusals and leaves the row's edit (null for the
    // mode) uncommitted. finishOk: accepts when nothing was refused, else
    // stays open with the reasons in an "Illegal value" box and the first
    // refused value selected for correction.
    bool nothingToSend();
    bool sendConfirmed(bool& changed, QLineEdit* edit, const std::function<void()>& send, QStringList& refusals,
                       QLineEdit*& refusedEdit);
    void finishOk(const QStringList& refusals, QLineEdit* refusedEdit);

    FormHost& host;

protected slots:
    void languageChange() override;
    void slotModeChanged() override;

private:
    int generation = -1;
    bool sentSome = false; // an OK has sent a change
};

// Mvr and Cvr: the three value rows, each tied to one history of the
// variable, validated against "MaxChg=" around its current sample.
class ControllerChangeDialog : public XvrChangeDialog {
    Q_OBJECT
protected:
    ControllerChangeDialog(FormHost& host, Xvr* variable, bffr* middle, QWidget* parent, const char* name);

    // The middle row's label ("Iv", "SetPnt"), the stem of its keyword.
    virtual QString middleLabel() const = 0;
    // Sends the middle row's value.
    virtual void sendMiddle(double value) = 0;
    // The value a row's entry is measured from: the history's current one.
    virtual double entryReference(bffr* history) const;
    void applyTexts() override;

protected slots:
    void slotOk() override;
    void slotHigh() override;
    void slotSpIv() override;
    void slotLow() override;

private:
    // A value outside the "MaxChg=" window is refused in a box, and in the
    // log and the system's messages as the engine would refuse the row's
    // keyword (key, "HighOn=" ...).
    void checkRow(QLineEdit* edit, bffr* history, const QString& key, bool& changed, double& value);

    Xvr* xvr;
    bffr* highHist;
    bffr* middleHist;
    bffr* lowHist;
};

class MvrChangeDialog : public ControllerChangeDialog {
    Q_OBJECT
public:
    MvrChangeDialog(FormHost& host, Mvr* variable, QWidget* parent = nullptr, const char* name = nullptr);

protected:
    QString middleLabel() const override;
    void sendMiddle(double value) override;
    // A limit a plant station tightens is measured from the operator's own.
    double entryReference(bffr* history) const override;

private:
    Mvr* mvr;
};

class CvrChangeDialog : public ControllerChangeDialog {
    Q_OBJECT
public:
    CvrChangeDialog(FormHost& host, Cvr* variable, QWidget* parent = nullptr, const char* name = nullptr);

protected:
    QString middleLabel() const override;
    void sendMiddle(double value) override;

private:
    Cvr* cvr;
};

// Dvr: only the mode, Off or Tracking.
class DvrChangeDialog : public XvrChangeDialog {
    Q_OBJECT
public:
    DvrChangeDialog(FormHost& host, Dvr* variable, QWidget* parent = nullptr, const char* name = nullptr);

protected:
    void applyTexts() override;

protected slots:
    void slotOk() override;

private:
    Dvr* dvr;
};

// The words of an Evr value field for a text that is no number: "UserInput
// må være flyttall" and the bounds that hold for the value (", min= 90,
// max= 100"; a side without a bound is not named, Evr::UserMeasBounds).
QString userInputNotANumber(const Evr* evr);

// Evr: the operator's value; the engine keeps it within "MinInput=" and
// "MaxInput=".
class EvrChangeDialog : public XvrChangeDialog {
    Q_OBJECT
public:
    EvrChangeDialog(FormHost& host, Evr* variable, QWidget* parent = nullptr, const char* name = nullptr);

protected:
    void applyTexts() override;

protected slots:
    void slotOk() override;
    void slotSpIv() override;

private:
    Evr* evr;
};
