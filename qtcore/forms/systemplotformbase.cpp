/*
 * Builds the system plot form; the canvas width is set once build() has provided the plot.
 */
#include "systemplotformbase.h"

#include "formplot.h"

systemPlotFormBase::systemPlotFormBase(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : FormBase(parent, fl)
{
    build(name);
    FormKit::setCanvasLineWidth(plot, 0);
    finish();
}

void systemPlotFormBase::languageChange()
{
    retranslate();
}

