// The plot widget of the plot form bases.
//
// The plots were designed for Qwt on Qt 3, where the plot itself carried
// the line width of its canvas frame (setCanvasLineWidth). Qwt 6.1 moved
// the frame to the canvas widget: the width is set on the QwtPlotCanvas
// that the plot holds.
#pragma once

class QwtPlot;

namespace FormKit {

// The line width of the plot's canvas frame; the width is kept when the
// plot has no QwtPlotCanvas (a derived form may install another canvas).
void setCanvasLineWidth(QwtPlot* plot, int width);

// The line width of the canvas frame, or -1 without a QwtPlotCanvas.
int canvasLineWidth(const QwtPlot* plot);

}  // namespace FormKit
