#include "groupsettingsdialog.h"

#include "guigroup.h"

#include <QCheckBox>
#include <QSpinBox>

#include <algorithm>

GroupSettingsDialog::GroupSettingsDialog(GuiGroup* g, QWidget* parent, const char* name)
    : groupSettingsDialogBase(parent, name, true,
                              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint),
      group(g)
{
    xgridCB->setChecked(group->xGrid());
    ygridCB->setChecked(group->yGrid());
    xaxisCB->setChecked(group->xAxis());
    yaxisCB->setChecked(group->yAxis());
    // A length never set (negative) shows as the spin box's minimum.
    histSizeSB->setValue(std::max(group->histLength(), histSizeSB->minimum()));
    // Exactly one way of scaling.
    if (group->autoscale())
        autoscaleCB->setChecked(true);
    else if (group->spanscale())
        spanscaleCB->setChecked(true);
    else
        minmaxCB->setChecked(true);
    // The pen the operator chose last time, so that OK keeps it.
    measCurveSB->setValue(group->penWidth());
}

void GroupSettingsDialog::slotOk()
{
    group->setXGrid(xgridCB->isChecked());
    group->setYGrid(ygridCB->isChecked());
    group->setXAxis(xaxisCB->isChecked());
    group->setYAxis(yaxisCB->isChecked());
    group->setAutoscale(autoscaleCB->isChecked());
    group->setSpanscale(spanscaleCB->isChecked());
    group->setPenWidth(measCurveSB->value());
    group->setHistLength(histSizeSB->value());
    accept();
}
