#include "modelplotformbase.h"

#include "formkit.h"
#include "formplot.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <qwt_plot.h>

modelPlotFormBase::modelPlotFormBase(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : QWidget(parent, fl)
{
    FormKit::nameForm(this, name, staticMetaObject);
    setFocusPolicy(Qt::StrongFocus);
    modelPlotFormBaseLayout = FormKit::vbox(this, "modelPlotFormBaseLayout", 3, 0);

    plotFrame = FormKit::make<QFrame>(this, "plotFrame");
    plotFrame->setFocusPolicy(Qt::NoFocus);
    FormKit::setFrame(plotFrame, FormKit::FrameShape::GroupBoxPanel, QFrame::Sunken);
    plotFrame->setLineWidth(1);
    plotFrameLayout = FormKit::vbox(plotFrame, "plotFrameLayout", 3, 0);

    layout3 = FormKit::nestedHBox("layout3");
    nameLabel = FormKit::make<QLabel>(plotFrame, "nameLabel");
    nameLabel->setFocusPolicy(Qt::NoFocus);
    FormKit::setFontWeight(nameLabel, QFont::Bold);
    layout3->addWidget(nameLabel);
    layout3->addItem(FormKit::hSpacer(440, 20));
    valueLabel = FormKit::make<QLabel>(plotFrame, "valueLabel");
    valueLabel->setFocusPolicy(Qt::NoFocus);
    FormKit::setFontWeight(valueLabel, QFont::Bold);
    layout3->addWidget(valueLabel);
    plotFrameLayout->addLayout(layout3);

    plot = FormKit::makePlot(plotFrame);
    plotFrameLayout->addWidget(plot);
    modelPlotFormBaseLayout->addWidget(plotFrame);

    languageChange();
    FormKit::resizeToDesign(this, QSize(717, 543));

    setTabOrder(plotFrame, nameLabel);
    setTabOrder(nameLabel, valueLabel);
}

modelPlotFormBase::~modelPlotFormBase() = default;

void modelPlotFormBase::languageChange()
{
    setWindowTitle(tr("modelPlotFormBase"));
    FormKit::clearTips(this);
    FormKit::clearTips(plotFrame);
    nameLabel->setText(tr("model name"));
    FormKit::clearTips(nameLabel);
    valueLabel->setText(tr("plotmin, plotmax, endvalue"));
    FormKit::clearTips(valueLabel);
    FormKit::clearTips(plot);
}

void modelPlotFormBase::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        languageChange();
    QWidget::changeEvent(e);
}
