#include "systemplotformbase.h"

#include "formkit.h"
#include "formplot.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <qwt_plot.h>

systemPlotFormBase::systemPlotFormBase(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : QWidget(parent, fl)
{
    FormKit::nameForm(this, name, staticMetaObject);
    // No focus policy of its own (the other plot forms take StrongFocus).
    systemPlotFormBaseLayout = FormKit::vbox(this, "systemPlotFormBaseLayout", 3, 0);

    frame7 = FormKit::make<QFrame>(this, "frame7");
    FormKit::setFrame(frame7, FormKit::FrameShape::GroupBoxPanel, QFrame::Sunken);
    frame7Layout = FormKit::vbox(frame7, "frame7Layout", 3, 0);

    nameLabel = FormKit::make<QLabel>(frame7, "nameLabel");
    FormKit::setFontWeight(nameLabel, QFont::Bold);
    frame7Layout->addWidget(nameLabel);

    plot = FormKit::makePlot(frame7);
    frame7Layout->addWidget(plot);
    systemPlotFormBaseLayout->addWidget(frame7);

    languageChange();
    FormKit::resizeToDesign(this, QSize(664, 460));
}

systemPlotFormBase::~systemPlotFormBase() = default;

void systemPlotFormBase::languageChange()
{
    setWindowTitle(tr("Systemplott"));
    FormKit::clearTips(this);
    FormKit::clearTips(frame7);
    nameLabel->setText(tr("Systemnavn"));
    FormKit::clearTips(nameLabel);
    FormKit::clearTips(plot);
}

void systemPlotFormBase::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        languageChange();
    QWidget::changeEvent(e);
}
