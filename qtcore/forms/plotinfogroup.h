// The "Plot info" group of the variable property forms (plotinfogroup.ui):
// autoscale, the plot's vertical range and span, and the precision. The
// forms connect its fields to their own slots (infoplotslots.h).
//
// Where a form's group differs, its .ui file says so with the group's
// properties (dynamic properties of the promoted group box):
//   nfixRow        false: no precision row (the form has its precision
//                  elsewhere); nfixTL and nfixSB are then null
//   labelMargin    the margin of the row labels (0 unless set)
//   autoscaleHelp  the help keyword of the autoscale box ("Xvr#Auto"),
//                  which gives it its tool tip and What's-this help
#pragma once

#include "formgroup.h"
#include "ui_plotinfogroup.h"

class plotInfoGroup : public FormKit::DesignedGroup<Ui::plotInfoGroup> {
    Q_OBJECT
    Q_PROPERTY(bool nfixRow READ hasNfixRow WRITE setNfixRow)
    Q_PROPERTY(int labelMargin READ labelMargin WRITE setLabelMargin)
    Q_PROPERTY(QString autoscaleHelp READ autoscaleHelp WRITE setAutoscaleHelp)
public:
    using DesignedGroup::DesignedGroup;

    bool hasNfixRow() const { return nfixSB != nullptr; }
    // Takes the precision row out (it cannot come back).
    void setNfixRow(bool on);
    int labelMargin() const { return plotMaxTL->margin(); }
    void setLabelMargin(int margin);
    QString autoscaleHelp() const;
    void setAutoscaleHelp(const QString& key);

    void retranslate() override;
};
