// Designed base of the calculated-variable property form: one info group
// with the two free texts, the variable the calculation is linked to, its
// value and quality (all for reading) and the algorithm text, the one
// field that takes input as built. The derived form fills the fields from
// its calculated variable and overrides the three slots.
#pragma once

#include "formbase.h"
#include "ui_calcpvrpropertyformbase.h"

class calcpvrPropertyFormBase
    : public FormKit::FormBase<calcpvrPropertyFormBase, QWidget, Ui::calcpvrPropertyFormBase> {
    Q_OBJECT
public:
    calcpvrPropertyFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                            Qt::WindowFlags fl = Qt::WindowFlags());

protected slots:
    void languageChange() override;
    virtual void slotText1();
    virtual void slotText2();
    virtual void slotAlg();
};
