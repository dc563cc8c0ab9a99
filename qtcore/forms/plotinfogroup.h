// The "Plot info" group of the trend, two-way and lab-sample variable
// property forms (plotinfogroup.ui): autoscale, the plot's vertical range
// and span, and the precision. The forms connect its fields to their own
// slots (infoplotslots.h).
#pragma once

#include "formgroup.h"
#include "ui_plotinfogroup.h"

class plotInfoGroup : public FormKit::DesignedGroup<Ui::plotInfoGroup> {
    Q_OBJECT
public:
    using DesignedGroup::DesignedGroup;
};
