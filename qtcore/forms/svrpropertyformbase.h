// Designed base of the two-way variable property form: one page with the info
// group (texts, unit, measured value) and the plot group. It is the trend
// form's design (tvrpropertyformbase.ui) under the two-way form's tab widget
// name, caption and height. The derived form fills the fields from its
// variable and overrides every slot; measLE is connected to nothing.
#pragma once

#include "formbase.h"
#include "infogroup.h"
#include "infoplotslots.h"
#include "plotinfogroup.h"
#include "ui_tvrpropertyformbase.h"

namespace Ui {

// The trend form's design with the two-way form's tab widget name, caption
// and designed height.
class svrPropertyFormBase : public tvrPropertyFormBase {
public:
    void setupUi(QWidget* form)
    {
        tvrPropertyFormBase::setupUi(form);
        tvrGB->setObjectName(QStringLiteral("svrGB"));
        form->resize(form->width(), 412);
        retranslateUi(form);
    }

    void retranslateUi(QWidget* form)
    {
        tvrPropertyFormBase::retranslateUi(form);
        form->setWindowTitle(FormKit::translate("Svr egenskaper", nullptr));
    }
};

}  // namespace Ui

class svrPropertyFormBase
    : public FormKit::FormBase<svrPropertyFormBase, QWidget, Ui::svrPropertyFormBase,
                               Ui::infoGroup, Ui::plotInfoGroup> {
    Q_OBJECT
public:
    svrPropertyFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                        Qt::WindowFlags fl = Qt::WindowFlags());

protected slots:
    void languageChange() override;
    FORMKIT_INFO_PLOT_SLOTS
    virtual void slotPlotSpan();
};
