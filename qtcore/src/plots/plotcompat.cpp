/*
 * Translates stored style numbers and option bits into settings of a Qwt curve or symbol. The two
 * lookups share no state and give a drawable fallback for a number they don't recognise, which
 * they report through the optional known pointer. applyCurveStyle builds on curveStyle and sets up
 * one curve completely, so its result also covers the option bits.
 */
#include "plotcompat.h"

#include <qwt_curve_fitter.h>
#include <qwt_spline.h>

namespace PlotCompat {

QwtPlotCurve::CurveStyle curveStyle(int oldStyle, bool* known)
{
    if (known)
        *known = true;
    switch (oldStyle) {
    case OldCurveStyle::NoCurve: return QwtPlotCurve::NoCurve;
    case OldCurveStyle::Lines: return QwtPlotCurve::Lines;
    case OldCurveStyle::Sticks: return QwtPlotCurve::Sticks;
    case OldCurveStyle::Steps: return QwtPlotCurve::Steps;
    case OldCurveStyle::Dots: return QwtPlotCurve::Dots;
    case OldCurveStyle::Spline: return QwtPlotCurve::Lines; // with a fitter
    default:
        if (known)
            *known = false;
        return QwtPlotCurve::Lines;
    }
}

QwtSymbol::Style symbolStyle(int oldStyle, bool* known)
{
    // The position in the table is the old number, 0 to 10, so the order must stay that of
    // OldSymbol: 9 gives Cross.
    static const QwtSymbol::Style table[] = {
        QwtSymbol::NoSymbol,  QwtSymbol::Ellipse,   QwtSymbol::Rect,      QwtSymbol::Diamond,
        QwtSymbol::Triangle,  QwtSymbol::DTriangle, QwtSymbol::UTriangle, QwtSymbol::LTriangle,
        QwtSymbol::RTriangle, QwtSymbol::Cross,     QwtSymbol::XCross,
    };
    const bool inTable = oldStyle >= 0 && oldStyle < int(sizeof table / sizeof table[0]);
    if (known)
        *known = inTable;
    return inTable ? table[oldStyle] : QwtSymbol::NoSymbol;
}

bool applyCurveStyle(QwtPlotCurve* curve, int oldStyle, int oldOptions)
{
    bool known = true;
    curve->setStyle(curveStyle(oldStyle, &known));
    // Known bits still take effect beside an unknown one: 33 is 32 + 1, so the result is false but
    // Yfx is applied.
    if (oldOptions & ~OldCurveOption::All)
        known = false;

    // Sticks hang from the x axis unless they are x of y.
    curve->setOrientation((oldOptions & OldCurveOption::Xfy) ? Qt::Horizontal : Qt::Vertical);
    curve->setCurveAttribute(QwtPlotCurve::Inverted, (oldOptions & OldCurveOption::Inverted) != 0);

    const bool spline = oldStyle == OldCurveStyle::Spline;
    // Qwt uses a curve's fitter only while Fitted is set, so Lines and Spline differ in this
    // attribute alone.
    curve->setCurveAttribute(QwtPlotCurve::Fitted, spline);
    if (spline) {
        auto* fitter = new QwtSplineCurveFitter;
        // Qwt 6.1 fits y of x or a parametric curve; x of y is nearest to
        // the parametric fit.
        if (oldOptions & (OldCurveOption::Parametric | OldCurveOption::Xfy))
            fitter->setFitMode(QwtSplineCurveFitter::ParametricSpline);
        else if (oldOptions & OldCurveOption::Yfx)
            fitter->setFitMode(QwtSplineCurveFitter::Spline);
        else
            fitter->setFitMode(QwtSplineCurveFitter::Auto);
        fitter->spline().setSplineType((oldOptions & OldCurveOption::Periodic) ? QwtSpline::Periodic
                                                                                : QwtSpline::Natural);
        curve->setCurveFitter(fitter); // the curve owns it
    }
    return known;
}

} // namespace PlotCompat
