/*
 * Sets and reads the width through a checked cast of the plot's canvas, so a canvas of another
 * class is left untouched.
 */
#include "formplot.h"

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>

namespace FormKit {

void setCanvasLineWidth(QwtPlot* plot, int width)
{
    if (auto* canvas = qobject_cast<QwtPlotCanvas*>(plot->canvas()))
        canvas->setLineWidth(width);
}

int canvasLineWidth(const QwtPlot* plot)
{
    if (auto* canvas = qobject_cast<const QwtPlotCanvas*>(plot->canvas()))
        return canvas->lineWidth();
    return -1;
}

}  // namespace FormKit
