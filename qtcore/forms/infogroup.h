// The "Info" group of the variable property forms (infogroup.ui): the two
// free texts, the unit and the measured value (disabled, read-only and
// right-aligned). The forms connect its fields to their own slots.
//
// Where a form's group differs, its .ui file says so with the group's
// properties (dynamic properties of the promoted group box):
//   editable          false: the texts and the unit start disabled (the
//                     derived form enables them by the user level)
//   compactValues     true: the unit and the measurement in fields at most
//                     70 pixels wide
//   measRightAligned  false: the measurement aligned as a line edit is by
//                     default
//   spacerWidth       the width the room right of the unit and the
//                     measurement asks for (320 unless set), which sets the
//                     length of the text fields
#pragma once

#include "formgroup.h"
#include "ui_infogroup.h"

class infoGroup : public FormKit::DesignedGroup<Ui::infoGroup> {
    Q_OBJECT
    Q_PROPERTY(bool editable READ isEditable WRITE setEditable)
    Q_PROPERTY(bool compactValues READ hasCompactValues WRITE setCompactValues)
    Q_PROPERTY(bool measRightAligned READ isMeasRightAligned WRITE setMeasRightAligned)
    Q_PROPERTY(int spacerWidth READ spacerWidth WRITE setSpacerWidth)
public:
    using DesignedGroup::DesignedGroup;

    // The width of the unit and measurement fields in compact form.
    static constexpr int CompactValueWidth = 70;

    bool isEditable() const { return text1LE->isEnabled(); }
    void setEditable(bool on);
    bool hasCompactValues() const { return unitLE->maximumWidth() == CompactValueWidth; }
    void setCompactValues(bool on);
    bool isMeasRightAligned() const { return measLE->alignment() == Qt::AlignRight; }
    void setMeasRightAligned(bool on);
    int spacerWidth() const { return spacer1->sizeHint().width(); }
    void setSpacerWidth(int width);
};
