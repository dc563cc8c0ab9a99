#include "multixvrplotformbase.h"

#include "formplot.h"

multiXvrPlotFormBase::multiXvrPlotFormBase(QWidget* parent, const char* name,
                                           Qt::WindowFlags fl)
    : FormBase(parent, fl)
{
    build(name);
    FormKit::setCanvasLineWidth(plot, 0);
    finish();
    // No connections: slotChangeClicked() has no change button to reach it.
}

void multiXvrPlotFormBase::languageChange()
{
    retranslate();
}

void multiXvrPlotFormBase::slotChangeClicked()
{
    notImplemented("slotChangeClicked()");
}
