// The trend variable's and the two-way variable's property forms: texts,
// unit, measurement, precision and plot settings, written through the
// forms' own slots. The two behave alike and differ only in their designed
// base. Their detail form refreshes them every step (slotUpdate) and relays
// the user level.
#pragma once

#include "korvangui.h"
#include "svrpropertyformbase.h"
#include "tvrpropertyformbase.h"
#include "xvr.h"
#include "xvrpropertykit.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>

class FormHost;

// What both forms do, over the base that holds the widgets.
template <class Base>
class InfoPlotPropertyFormOf : public Base {
public:
    InfoPlotPropertyFormOf(FormHost& host, Xvr* xvr, QWidget* parent, const char* name, Qt::WindowFlags fl)
        : Base(parent, name, fl), host(host), xvr(xvr)
    {
        fields = {xvr,          this->text1LE,     this->text2LE,   this->unitLE,   this->measLE,
                  this->nfixSB, this->autoScaleCB, this->plotMaxLE, this->plotMinLE, this->plotSpanLE};
        fields.prepare();
        fields.refresh();
    }

protected:
    virtual void notifyPropertyChanged() = 0;
    void refresh() { fields.refresh(); }
    void gate(int level) { fields.gate(level); }

    void slotText1() override { fields.sendText(host, this->text1LE); }
    void slotText2() override { fields.sendText(host, this->text2LE); }
    void slotUnit() override { fields.sendText(host, this->unitLE); }
    void slotAutoscale(bool on) override
    {
        xvr->SetAuto(on);
        notifyPropertyChanged();
    }
    void slotPlotMin() override { plot(XvrPropertyKit::PlotField::Min, this->plotMinLE); }
    void slotPlotMax() override { plot(XvrPropertyKit::PlotField::Max, this->plotMaxLE); }
    void slotPlotSpan() override { plot(XvrPropertyKit::PlotField::Span, this->plotSpanLE); }
    void slotNfix(int n) override { XvrPropertyKit::sendNfix(xvr, n); }

    FormHost& host;
    Xvr* xvr;
    XvrPropertyKit::InfoPlotFields fields;

private:
    void plot(XvrPropertyKit::PlotField field, QLineEdit* edit)
    {
        if (XvrPropertyKit::storePlotField(host, xvr, field, edit, nullptr))
            notifyPropertyChanged();
    }
};

class TvrPropertyForm : public InfoPlotPropertyFormOf<tvrPropertyFormBase> {
    Q_OBJECT
public:
    TvrPropertyForm(FormHost& host, Xvr* tvr, QWidget* parent = nullptr, const char* name = nullptr,
                    Qt::WindowFlags fl = Qt::WindowFlags());

signals:
    void propertyChanged();

public slots:
    void slotUpdate(int) { refresh(); }
    void slotUserChanged(KorvanGui::UserLevel level) { gate(level); }

protected:
    void notifyPropertyChanged() override { emit propertyChanged(); }
};

class SvrPropertyForm : public InfoPlotPropertyFormOf<svrPropertyFormBase> {
    Q_OBJECT
public:
    SvrPropertyForm(FormHost& host, Xvr* svr, QWidget* parent = nullptr, const char* name = nullptr,
                    Qt::WindowFlags fl = Qt::WindowFlags());

signals:
    void propertyChanged();

public slots:
    void slotUpdate(int) { refresh(); }
    void slotUserChanged(KorvanGui::UserLevel level) { gate(level); }

protected:
    void notifyPropertyChanged() override { emit propertyChanged(); }
};
