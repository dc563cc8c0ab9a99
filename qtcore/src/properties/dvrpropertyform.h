// The measured disturbance's property form: span, texts, measurement and
// plot settings; on its second page the group table, the manual move and
// the precision. Its detail form refreshes it every step (slotUpdate) and
// relays the user level.
#pragma once

#include "dvrpropertyformbase.h"
#include "fieldbinder.h"
#include "korvangui.h"
#include "xvrpropertykit.h"

class Dvr;
class FormHost;

class DvrPropertyForm : public dvrPropertyFormBase {
    Q_OBJECT
public:
    DvrPropertyForm(FormHost& host, Dvr* dvr, QWidget* parent = nullptr, const char* name = nullptr,
                    Qt::WindowFlags fl = Qt::WindowFlags());
    ~DvrPropertyForm() override;

signals:
    void propertyChanged();
    void valueChanged();

public slots:
    void slotUpdate(int);
    void slotUserChanged(KorvanGui::UserLevel level);
    // Nothing of this form follows the plot's controlled values.
    void slotControlValueChanged() {}

protected slots:
    void slotAutoscale(bool on) override;
    void slotPlotMin() override;
    void slotPlotMax() override;
    void slotPlotSpan() override;
    void slotNfix(int n) override;
    void slotGroupTableChanged(int row, int column);
    void slotDeas() override;
    void slotDeasClicked() override;
    void slotValueChanged() override;

private:
    FormHost& host;
    Dvr* dvr;
    BinderTable<Dvr> binders;
    XvrPropertyKit::GroupTable groups;
    XvrPropertyKit::ManualMove deas;
};
