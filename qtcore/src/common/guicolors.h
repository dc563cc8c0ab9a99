// Colours that several forms share for states and plot backgrounds, and the
// text helper the object menus use on engine model names.
#pragma once

#include <QColor>
#include <QString>

// Curve and marker colours of the variable trend plots.
const QColor guiGreen(0, 185, 0);
const QColor guiYellow(255, 220, 0);
// Status texts of the control priority table: active, advisory.
const QColor guiGreen2(0, 185, 0);
const QColor guiOrange(255, 170, 0);
// Canvas background of every plot form.
const QColor guiLightGrey(240, 240, 240);

// The part of the text after its first underscore; a text without one
// comes back whole.
inline QString stripToUnderscore(const QString& text)
{
    const int at = text.indexOf(QLatin1Char('_'));
    return at < 0 ? text : text.mid(at + 1);
}
