// The lab-sample variable's and the estimated variable's property forms.
// Both show texts, unit, measurement, precision and plot settings as the
// Tvr form does. The lab-sample form adds when the last sample was taken
// and received, its acceptance settings and a manual sample; the estimate
// form lets a user type the variable's value while its user input is on,
// which only a dummy application offers.
#pragma once

#include "evrpropertyformbase.h"
#include "fieldbinder.h"
#include "sampletvrpropertyformbase.h"
#include "tvrpropertyform.h"

#include <QDateTime>

class Evr;
class SampleTvr;

class SampleTvrPropertyForm : public InfoPlotPropertyFormOf<sampleTvrPropertyFormBase> {
    Q_OBJECT
public:
    SampleTvrPropertyForm(FormHost& host, SampleTvr* lab, QWidget* parent = nullptr, const char* name = nullptr,
                          Qt::WindowFlags fl = Qt::WindowFlags());
    ~SampleTvrPropertyForm() override;

    // The wall-clock time of the step, as the form shows it: now less
    // (N - step) x "Nsecs=" seconds, cut toward zero.
    static QString stepTimeText(long long now, int step, double nsecs, const QDateTime& clock);

signals:
    void propertyChanged();

public slots:
    void slotUpdate(int);
    void slotUserChanged(KorvanGui::UserLevel level);

protected slots:
    void slotValueChanged() override;
    void slotManualSample() override;

protected:
    void notifyPropertyChanged() override { emit propertyChanged(); }

private:
    SampleTvr* lab;
    BinderTable<SampleTvr> binders;
};

class EvrPropertyForm : public InfoPlotPropertyFormOf<evrPropertyFormBase> {
    Q_OBJECT
public:
    EvrPropertyForm(FormHost& host, Evr* evr, QWidget* parent = nullptr, const char* name = nullptr,
                    Qt::WindowFlags fl = Qt::WindowFlags());

    bool inDmmyAppl() const { return dmmy; }

signals:
    void propertyChanged();

public slots:
    void slotUpdate(int);
    void slotUserChanged(KorvanGui::UserLevel level);

protected slots:
    void slotUserInput() override;
    void slotUserMeas() override;
    void slotMinInput() override;
    void slotMaxInput() override;

protected:
    void notifyPropertyChanged() override { emit propertyChanged(); }

private:
    // Sends the edit's number as "MaxInput=" (upper) or "MinInput=": a text
    // that is no number is refused here, a bound the engine refuses shows
    // its reason and the field the engine's value again.
    bool sendBound(QLineEdit* edit, bool upper);
    // What the user-value field shows: the engine's operator value while
    // user input is on, else the measurement.
    QString userValueText() const;

    Evr* evr;
    bool dmmy;
};
