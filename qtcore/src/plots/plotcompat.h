// The numbers of the older plot library as configurations and designs give
// them, translated to Qwt 6.1 by table.
//
// Configurations store curve styles and options ("Style=", "Option=" of an
// XY plot's "Curve:") and the designs name symbol styles by the older
// library's numbers. Qwt 6.1 renumbered all three (its curve styles start
// at -1, its symbols at -1, and its curve options are other bits), so a
// number is never passed on as it stands: it goes through these tables.
// CONTRIBUTING.md ("Plots") lists the tables together with the Qt 3
// constants and the old plot calls that the plot forms translate.
#pragma once

#include <qwt_plot_curve.h>
#include <qwt_symbol.h>

class QwtPlotCurve;

namespace PlotCompat {

// Curve styles of the older library (a configuration's "Style=").
namespace OldCurveStyle {
constexpr int NoCurve = 0;
constexpr int Lines = 1;
constexpr int Sticks = 2;
constexpr int Steps = 3;
constexpr int Dots = 4;
constexpr int Spline = 5;
} // namespace OldCurveStyle

// Curve option bits of the older library (a configuration's "Option=").
namespace OldCurveOption {
constexpr int Auto = 0;
constexpr int Yfx = 1;        // sticks vertical, spline y of x
constexpr int Xfy = 2;        // sticks horizontal, spline x of y
constexpr int Parametric = 4; // parametric spline
constexpr int Periodic = 8;   // periodic spline
constexpr int Inverted = 16;  // steps: the vertical part first
constexpr int All = Yfx | Xfy | Parametric | Periodic | Inverted;
} // namespace OldCurveOption

// Symbol styles of the older library.
namespace OldSymbol {
constexpr int None = 0;
constexpr int Ellipse = 1;
constexpr int Rect = 2;
constexpr int Diamond = 3;
constexpr int Triangle = 4;
constexpr int DTriangle = 5;
constexpr int UTriangle = 6;
constexpr int LTriangle = 7;
constexpr int RTriangle = 8;
constexpr int Cross = 9;
constexpr int XCross = 10;
} // namespace OldSymbol

// Qwt 6.1's style for an old curve style; a spline is drawn as lines
// through a spline fitter (see applyCurveStyle). False in *known for a
// number the old library did not have (drawn as lines).
QwtPlotCurve::CurveStyle curveStyle(int oldStyle, bool* known = nullptr);

// Qwt 6.1's symbol for an old symbol style; NoSymbol, and false in *known,
// for a number the old library did not have.
QwtSymbol::Style symbolStyle(int oldStyle, bool* known = nullptr);

// Sets the curve's style, attributes, orientation and spline fitter from
// an old style and its option bits. Returns false when the style or an
// option bit is not one of the old library's (the curve is then drawn as
// lines, unknown bits ignored), so the caller can report it.
bool applyCurveStyle(QwtPlotCurve* curve, int oldStyle, int oldOptions);

} // namespace PlotCompat
