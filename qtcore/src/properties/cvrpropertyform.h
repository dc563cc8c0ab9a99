// The controlled variable's property form: set point, high and low limit
// with their activation, priorities, penalties and filter times, texts and
// plot settings; on the advanced page the group table, horizons, the
// relaxation settings and the filtered values. Its detail form refreshes it
// every step (slotUpdate) and relays the user level.
#pragma once

#include "cvrpropertyformbase.h"
#include "fieldbinder.h"
#include "korvangui.h"
#include "xvrpropertykit.h"

class Cvr;
class FormHost;

class CvrPropertyForm : public cvrPropertyFormBase {
    Q_OBJECT
public:
    CvrPropertyForm(FormHost& host, Cvr* cvr, QWidget* parent = nullptr, const char* name = nullptr,
                    Qt::WindowFlags fl = Qt::WindowFlags());
    ~CvrPropertyForm() override;

    bool inPrbsAppl() const { return prbs; }

signals:
    void propertyChanged();
    void valueChanged();

public slots:
    void slotUpdate(int);
    void slotUserChanged(KorvanGui::UserLevel level);
    void slotControlValueChanged();

protected slots:
    void slotSetpointClicked() override;
    void slotSetpointReturnPressed() override;
    void slotLowClicked() override;
    void slotLowReturnPressed() override;
    void slotHighClicked() override;
    void slotHighReturnPressed() override;
    void slotAutoScale(bool on) override;
    void slotPlotMin() override;
    void slotPlotMax() override;
    void slotPlotSpan() override;
    void slotValueChanged() override;
    void slotNfix(int n) override;
    void slotGroupTableChanged(int row, int column);
    void slotRelxParamClicked() override;
    void slotEvalPntClicked() override;
    void slotKeepTargetsClicked() override;

private:
    FormHost& host;
    Cvr* cvr;
    bool prbs;
    BinderTable<Cvr> binders;
    XvrPropertyKit::LimitControl setpoint, low, high;
    XvrPropertyKit::GroupTable groups;
};
