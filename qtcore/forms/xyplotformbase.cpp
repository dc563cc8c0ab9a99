#include "xyplotformbase.h"

#include "formkit.h"
#include "formplot.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <qwt_plot.h>

xyPlotFormBase::xyPlotFormBase(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : QWidget(parent, fl)
{
    FormKit::nameForm(this, name, staticMetaObject);
    setFocusPolicy(Qt::StrongFocus);
    xyPlotFormBaseLayout = FormKit::vbox(this, "xyPlotFormBaseLayout", 3, 0);

    plotFrame = FormKit::make<QFrame>(this, "plotFrame");
    FormKit::setFrame(plotFrame, FormKit::FrameShape::GroupBoxPanel, QFrame::Sunken);
    plotFrameLayout = FormKit::vbox(plotFrame, "plotFrameLayout", 3, 0);

    // No header row: the name stands directly above the plot.
    nameLabel = FormKit::make<QLabel>(plotFrame, "nameLabel");
    FormKit::setFontWeight(nameLabel, QFont::Bold);
    plotFrameLayout->addWidget(nameLabel);

    plot = FormKit::makePlot(plotFrame);
    plotFrameLayout->addWidget(plot);
    xyPlotFormBaseLayout->addWidget(plotFrame);

    languageChange();
    FormKit::resizeToDesign(this, QSize(664, 463));
}

xyPlotFormBase::~xyPlotFormBase() = default;

void xyPlotFormBase::languageChange()
{
    setWindowTitle(tr("xyPlott"));
    FormKit::clearTips(this);
    FormKit::clearTips(plotFrame);
    nameLabel->setText(tr("plottnavn"));
    FormKit::clearTips(nameLabel);
    FormKit::clearTips(plot);
}

void xyPlotFormBase::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        languageChange();
    QWidget::changeEvent(e);
}
