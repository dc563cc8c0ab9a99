/*
 * Builds the X-Y plot's widgets, zeroes the canvas line width before finishing, and retranslates
 * on language change.
 */
#include "xyplotformbase.h"

#include "formplot.h"

xyPlotFormBase::xyPlotFormBase(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : FormBase(parent, fl)
{
    build(name);
    FormKit::setCanvasLineWidth(plot, 0);
    finish();
}

void xyPlotFormBase::languageChange()
{
    retranslate();
}

