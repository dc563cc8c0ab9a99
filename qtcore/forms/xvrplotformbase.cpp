#include "xvrplotformbase.h"

#include "formkit.h"
#include "formplot.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <qwt_plot.h>

xvrPlotFormBase::xvrPlotFormBase(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : QWidget(parent, fl)
{
    FormKit::nameForm(this, name, staticMetaObject);
    setFocusPolicy(Qt::StrongFocus);
    xvrPlotFormBaseLayout = FormKit::vbox(this, "xvrPlotFormBaseLayout", 3, 0);

    // The frame's own margin is 0, which is all a Qt 5 frame has.
    plotFrame = FormKit::make<QFrame>(this, "plotFrame");
    FormKit::setFrame(plotFrame, FormKit::FrameShape::GroupBoxPanel, QFrame::Sunken);
    plotFrameLayout = FormKit::vbox(plotFrame, "plotFrameLayout", 3, 0);

    layout2 = FormKit::nestedHBox("layout2");
    nameLabel = FormKit::make<QLabel>(plotFrame, "nameLabel");
    FormKit::setFontWeight(nameLabel, QFont::Bold);
    layout2->addWidget(nameLabel);
    // The second text takes the free width and yields it down to 10 pixels.
    text2Label = FormKit::make<QLabel>(plotFrame, "text2Label");
    FormKit::setSizePolicy(text2Label, QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);
    text2Label->setMinimumSize(10, 0);
    layout2->addWidget(text2Label);
    layout2->addItem(FormKit::hSpacer(0, 20, QSizePolicy::MinimumExpanding));
    changeButton = FormKit::make<QPushButton>(plotFrame, "changeButton");
    changeButton->setMaximumSize(18, 18);
    changeButton->setFocusPolicy(Qt::ClickFocus);
    changeButton->setAutoDefault(true);
    layout2->addWidget(changeButton);
    stateLabel = FormKit::make<QLabel>(plotFrame, "stateLabel");
    stateLabel->setMaximumSize(80, 20);
    layout2->addWidget(stateLabel);
    plotFrameLayout->addLayout(layout2);

    plot = FormKit::makePlot(plotFrame);
    plotFrameLayout->addWidget(plot);
    xvrPlotFormBaseLayout->addWidget(plotFrame);

    languageChange();
    FormKit::resizeToDesign(this, QSize(751, 593));

    connect(changeButton, &QPushButton::clicked, this, &xvrPlotFormBase::slotChangeClicked);
}

xvrPlotFormBase::~xvrPlotFormBase() = default;

void xvrPlotFormBase::languageChange()
{
    setWindowTitle(tr("XvrPlotFormBase"));
    FormKit::clearTips(this);
    FormKit::clearTips(plotFrame);
    nameLabel->setText(tr("textLabel2"));
    FormKit::clearTips(nameLabel);
    text2Label->setText(QString());
    FormKit::clearTips(text2Label);
    changeButton->setText(tr("c"));
    FormKit::clearTips(changeButton);
    stateLabel->setText(tr("Act/ACT"));
    FormKit::clearTips(stateLabel);
    FormKit::clearTips(plot);
}

void xvrPlotFormBase::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        languageChange();
    QWidget::changeEvent(e);
}

void xvrPlotFormBase::slotChangeClicked()
{
    FormKit::notImplemented(staticMetaObject, "slotChangeClicked()");
}
