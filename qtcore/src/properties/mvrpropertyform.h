// The manipulated variable's property form: limits and ideal value with
// their activation, tuning (or, in a PRBS application, the excitation
// settings), texts, plot settings and, on the advanced page, the group
// table, the manual move, precision and the move blocking. Its detail form
// refreshes it every step (slotUpdate) and relays the user level.
#pragma once

#include "fieldbinder.h"
#include "korvangui.h"
#include "mvrpropertyformbase.h"
#include "xvrpropertykit.h"

class FormHost;
class Mvr;

class MvrPropertyForm : public mvrPropertyFormBase {
    Q_OBJECT
public:
    MvrPropertyForm(FormHost& host, Mvr* mvr, QWidget* parent = nullptr, const char* name = nullptr,
                    Qt::WindowFlags fl = Qt::WindowFlags());
    ~MvrPropertyForm() override;

    bool inPrbsAppl() const { return prbs; }

signals:
    void propertyChanged();
    void valueChanged();

public slots:
    void slotUpdate(int);
    void slotUserChanged(KorvanGui::UserLevel level);
    void slotControlValueChanged();

protected slots:
    void slotTabPageChanged() override;
    void slotIvClicked() override;
    void slotIvReturnPressed() override;
    void slotLowClicked() override;
    void slotLowReturnPressed() override;
    void slotHighClicked() override;
    void slotHighReturnPressed() override;
    void slotAutoScale(bool on) override;
    void slotPlotMin() override;
    void slotPlotMax() override;
    void slotPlotSpan() override;
    void slotNfix(int n) override;
    void slotDeas() override;
    void slotDeasClicked() override;
    void slotPrbsActive() override;
    void slotValueChanged() override;
    void slotGroupTableChanged(int row, int column);
    void slotBlockingClicked() override;

private:
    FormHost& host;
    Mvr* mvr;
    bool prbs;
    BinderTable<Mvr> binders;
    XvrPropertyKit::LimitControl iv, low, high;
    XvrPropertyKit::GroupTable groups;
    XvrPropertyKit::ManualMove deas;
};
