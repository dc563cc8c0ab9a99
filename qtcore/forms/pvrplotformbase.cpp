#include "pvrplotformbase.h"

#include "formkit.h"
#include "formplot.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <qwt_plot.h>

pvrPlotFormBase::pvrPlotFormBase(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : QWidget(parent, fl)
{
    FormKit::nameForm(this, name, staticMetaObject);
    setFocusPolicy(Qt::StrongFocus);
    pvrPlotFormBaseLayout = FormKit::vbox(this, "pvrPlotFormBaseLayout", 3, 0);

    plotFrame = FormKit::make<QFrame>(this, "plotFrame");
    FormKit::setFrame(plotFrame, FormKit::FrameShape::GroupBoxPanel, QFrame::Sunken);
    plotFrameLayout = FormKit::vbox(plotFrame, "plotFrameLayout", 3, 0);

    layout20 = FormKit::nestedHBox("layout20");
    nameLabel = FormKit::make<QLabel>(plotFrame, "nameLabel");
    FormKit::setFontWeight(nameLabel, QFont::Bold);
    layout20->addWidget(nameLabel);
    plotFrameLayout->addLayout(layout20);

    plot = FormKit::makePlot(plotFrame);
    plotFrameLayout->addWidget(plot);
    pvrPlotFormBaseLayout->addWidget(plotFrame);

    languageChange();
    FormKit::resizeToDesign(this, QSize(751, 612));
}

pvrPlotFormBase::~pvrPlotFormBase() = default;

void pvrPlotFormBase::languageChange()
{
    setWindowTitle(tr("PvrPlotFormBase"));
    FormKit::clearTips(this);
    FormKit::clearTips(plotFrame);
    nameLabel->setText(tr("textLabel2"));
    FormKit::clearTips(nameLabel);
    FormKit::clearTips(plot);
}

void pvrPlotFormBase::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        languageChange();
    QWidget::changeEvent(e);
}
