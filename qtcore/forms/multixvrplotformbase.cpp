#include "multixvrplotformbase.h"

#include "formkit.h"
#include "formplot.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <qwt_plot.h>

multiXvrPlotFormBase::multiXvrPlotFormBase(QWidget* parent, const char* name,
                                           Qt::WindowFlags fl)
    : QWidget(parent, fl)
{
    FormKit::nameForm(this, name, staticMetaObject);
    setFocusPolicy(Qt::StrongFocus);
    multiXvrPlotFormBaseLayout = FormKit::vbox(this, "multiXvrPlotFormBaseLayout", 3, 0);

    plotFrame = FormKit::make<QFrame>(this, "plotFrame");
    FormKit::setFrame(plotFrame, FormKit::FrameShape::GroupBoxPanel, QFrame::Sunken);
    plotFrameLayout = FormKit::vbox(plotFrame, "plotFrameLayout", 3, 0);

    layout2 = FormKit::nestedHBox("layout2");
    nameLabel = FormKit::make<QLabel>(plotFrame, "nameLabel");
    FormKit::setFontWeight(nameLabel, QFont::Bold);
    layout2->addWidget(nameLabel);
    text2Label = FormKit::make<QLabel>(plotFrame, "text2Label");
    FormKit::setSizePolicy(text2Label, QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);
    text2Label->setMinimumSize(10, 0);
    layout2->addWidget(text2Label);
    plotFrameLayout->addLayout(layout2);

    plot = FormKit::makePlot(plotFrame);
    plotFrameLayout->addWidget(plot);
    multiXvrPlotFormBaseLayout->addWidget(plotFrame);

    languageChange();
    FormKit::resizeToDesign(this, QSize(751, 596));
    // No connections: the form has no change button.
}

multiXvrPlotFormBase::~multiXvrPlotFormBase() = default;

void multiXvrPlotFormBase::languageChange()
{
    setWindowTitle(tr("MultiXvrPlotFormBase"));
    FormKit::clearTips(this);
    FormKit::clearTips(plotFrame);
    nameLabel->setText(tr("textLabel2"));
    FormKit::clearTips(nameLabel);
    text2Label->setText(QString());
    FormKit::clearTips(text2Label);
    FormKit::clearTips(plot);
}

void multiXvrPlotFormBase::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        languageChange();
    QWidget::changeEvent(e);
}

void multiXvrPlotFormBase::slotChangeClicked()
{
    FormKit::notImplemented(staticMetaObject, "slotChangeClicked()");
}
