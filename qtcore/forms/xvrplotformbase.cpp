/*
 * Builds the trend plot form and sends clicks on its change button to the virtual
 * slotChangeClicked().
 */
#include "xvrplotformbase.h"

#include "formplot.h"

xvrPlotFormBase::xvrPlotFormBase(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : FormBase(parent, fl)
{
    build(name);
    // Needs the plot, so it has to follow build().
    FormKit::setCanvasLineWidth(plot, 0);
    finish();

    connect(changeButton, &QPushButton::clicked, this, &xvrPlotFormBase::slotChangeClicked);
}

void xvrPlotFormBase::languageChange()
{
    retranslate();
}

void xvrPlotFormBase::slotChangeClicked()
{
    notImplemented("slotChangeClicked()");
}
