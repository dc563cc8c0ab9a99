/*
 * Applies the designed properties straight to the widgets, so the getters read the state back from
 * them and no separate flags have to be kept in step.
 */
#include "infogroup.h"

void infoGroup::setEditable(bool on)
{
    for (QLineEdit* edit : {text1LE, text2LE, unitLE})
        edit->setEnabled(on);
}

void infoGroup::setCompactValues(bool on)
{
    // QWIDGETSIZE_MAX is Qt's value for no limit, so switching off lifts the 70-pixel cap again.
    const int width = on ? CompactValueWidth : QWIDGETSIZE_MAX;
    for (QLineEdit* edit : {unitLE, measLE})
        edit->setMaximumWidth(width);
}

void infoGroup::setMeasRightAligned(bool on)
{
    // Off: a line edit's own alignment.
    measLE->setAlignment(on ? Qt::Alignment(Qt::AlignRight) : Qt::AlignLeading | Qt::AlignVCenter);
}

void infoGroup::setSpacerWidth(int width)
{
    for (QSpacerItem* spacer : {spacer1, spacer2})
        spacer->changeSize(width, spacer->sizeHint().height(), QSizePolicy::Expanding, QSizePolicy::Minimum);
    // Both layouts keep their size hints until told.
    infoGroupLayout->invalidate();
    infoGroupColumn->invalidate();
    updateGeometry();
}
