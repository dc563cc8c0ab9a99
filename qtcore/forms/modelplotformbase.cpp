/*
 * Builds the plot form and sets the canvas line width once build() has made the plot available.
 */
#include "modelplotformbase.h"

#include "formplot.h"

modelPlotFormBase::modelPlotFormBase(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : FormBase(parent, fl)
{
    build(name);
    FormKit::setCanvasLineWidth(plot, 0);
    finish();
}

void modelPlotFormBase::languageChange()
{
    retranslate();
}

