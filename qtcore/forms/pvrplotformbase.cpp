/*
 * Builds the calculated-variable plot form; the canvas width is set after build(), which provides
 * the plot.
 */
#include "pvrplotformbase.h"

#include "formplot.h"

pvrPlotFormBase::pvrPlotFormBase(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : FormBase(parent, fl)
{
    build(name);
    FormKit::setCanvasLineWidth(plot, 0);
    finish();
}

void pvrPlotFormBase::languageChange()
{
    retranslate();
}

