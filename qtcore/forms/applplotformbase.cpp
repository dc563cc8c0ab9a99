#include "applplotformbase.h"

#include "formkit.h"
#include "formwidgets.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

applPlotFormBase::applPlotFormBase(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : QWidget(parent, fl)
{
    FormKit::nameForm(this, name, staticMetaObject);
    setMaximumSize(QSize(32767, 400));
    setFocusPolicy(Qt::StrongFocus);
    applPlotFormBaseLayout = FormKit::vbox(this, "applPlotFormBaseLayout", 3, 0);

    plotFrame = FormKit::make<QFrame>(this, "plotFrame");
    FormKit::setFrame(plotFrame, FormKit::FrameShape::GroupBoxPanel, QFrame::Sunken);
    plotFrameLayout = FormKit::vbox(plotFrame, "plotFrameLayout", 3, 0);

    layout7 = FormKit::nestedHBox("layout7");
    nameLabel = FormKit::make<QLabel>(plotFrame, "nameLabel");
    FormKit::setFontWeight(nameLabel, QFont::Bold);
    layout7->addWidget(nameLabel);
    layout7->addItem(FormKit::hSpacer(390, 20));
    changeButton = FormKit::make<QPushButton>(plotFrame, "changeButton");
    changeButton->setMaximumSize(QSize(18, 18));
    changeButton->setFocusPolicy(Qt::ClickFocus);
    changeButton->setAutoDefault(true);
    layout7->addWidget(changeButton);
    stateLabel = FormKit::make<QLabel>(plotFrame, "stateLabel");
    stateLabel->setMaximumSize(QSize(80, 20));
    layout7->addWidget(stateLabel);
    plotFrameLayout->addLayout(layout7);

    layout6 = FormKit::nestedHBox("layout6");
    groupTableFrame = FormKit::make<QGroupBox>(plotFrame, "groupTableFrame");
    groupTableFrameLayout = FormKit::groupLayout<QHBoxLayout>(groupTableFrame);
    groupTable = new FormKit::Table(groupTableFrame, "groupTable");
    groupTable->addLabelledRow(tr("Desired"));
    groupTable->addLabelledRow(tr("Final"));
    // The table only shows the groups' states.
    groupTable->setEnabled(false);
    groupTable->setMaximumSize(QSize(300, 64));
    groupTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    groupTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    groupTable->setRowCount(2);
    groupTable->setColumnCount(8);
    groupTable->setReadOnly(true);
    groupTable->setSelectionMode(QAbstractItemView::SingleSelection);
    // Both rows and all eight groups in sight: the table cannot scroll.
    groupTable->fitSectionsToMaximumHeight();
    groupTable->fitSectionsToMaximumWidth();
    groupTableFrameLayout->addWidget(groupTable);
    layout6->addWidget(groupTableFrame);
    plotFrameLayout->addLayout(layout6);
    applPlotFormBaseLayout->addWidget(plotFrame);

    languageChange();
    FormKit::resizeToDesign(this, QSize(560, 206));

    connect(changeButton, &QPushButton::clicked, this, &applPlotFormBase::slotChangeClicked);
}

applPlotFormBase::~applPlotFormBase() = default;

void applPlotFormBase::languageChange()
{
    setWindowTitle(tr("Appl group plot"));
    FormKit::clearTips(this);
    FormKit::clearTips(plotFrame);
    nameLabel->setText(tr("Application:"));
    FormKit::clearTips(nameLabel);
    changeButton->setText(tr("c"));
    FormKit::clearTips(changeButton);
    stateLabel->setText(tr("Act/ACT"));
    FormKit::clearTips(stateLabel);
    groupTableFrame->setTitle(tr("Group status"));
    FormKit::clearTips(groupTableFrame);
    groupTable->setRowLabel(0, tr("Desired"));
    groupTable->setRowLabel(1, tr("Final"));
    FormKit::clearTips(groupTable);
}

void applPlotFormBase::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        languageChange();
    QWidget::changeEvent(e);
}

void applPlotFormBase::slotChangeClicked()
{
    FormKit::notImplemented(staticMetaObject, "slotChangeClicked()");
}
