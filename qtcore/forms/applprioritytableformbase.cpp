#include "applprioritytableformbase.h"

#include "formkit.h"
#include "formwidgets.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <iterator>

namespace {

const char* const kColumns[] = {
    QT_TRANSLATE_NOOP("applPriorityTableFormBase", "Item name"),
    QT_TRANSLATE_NOOP("applPriorityTableFormBase", "Priority #"),
    QT_TRANSLATE_NOOP("applPriorityTableFormBase", "Status"),
    QT_TRANSLATE_NOOP("applPriorityTableFormBase", "Meas"),
    QT_TRANSLATE_NOOP("applPriorityTableFormBase", "Priority value"),
    QT_TRANSLATE_NOOP("applPriorityTableFormBase", "Group info"),
};

}  // namespace

applPriorityTableFormBase::applPriorityTableFormBase(QWidget* parent, const char* name,
                                                     Qt::WindowFlags fl)
    : QWidget(parent, fl)
{
    FormKit::nameForm(this, name, staticMetaObject);
    setFocusPolicy(Qt::StrongFocus);
    applPriorityTableFormBaseLayout = FormKit::vbox(this, "applPriorityTableFormBaseLayout", 3, 0);

    topFrame = FormKit::make<QFrame>(this, "topFrame");
    FormKit::setFrame(topFrame, FormKit::FrameShape::TabWidgetPanel, QFrame::Raised);
    topFrameLayout = FormKit::vbox(topFrame, "topFrameLayout", 5, 0);

    nameLabel = FormKit::make<QLabel>(topFrame, "nameLabel");
    FormKit::setFontWeight(nameLabel, QFont::Bold);
    topFrameLayout->addWidget(nameLabel);

    xvrLV = new FormKit::ListView(topFrame, "xvrLV");
    for (const char* label : kColumns) {
        const int c = xvrLV->addColumn(tr(label));
        xvrLV->setColumnClickable(c, false);
        xvrLV->setColumnResizable(c, false);
    }
    // The whole list is bold, rows and headers alike.
    FormKit::setFontWeight(xvrLV, QFont::Bold);
    xvrLV->setAllColumnsShowFocus(true);
    topFrameLayout->addWidget(xvrLV);
    applPriorityTableFormBaseLayout->addWidget(topFrame);

    languageChange();
    FormKit::resizeToDesign(this, QSize(536, 383));

    connect(xvrLV, &FormKit::ListView::contextMenuRequested, this,
            &applPriorityTableFormBase::slotcontextMenu);
    connect(xvrLV, &FormKit::ListView::returnPressed, this,
            &applPriorityTableFormBase::slotReturnPressed);
}

applPriorityTableFormBase::~applPriorityTableFormBase() = default;

void applPriorityTableFormBase::languageChange()
{
    setWindowTitle(tr("Application priority table"));
    FormKit::clearTips(this);
    FormKit::clearTips(topFrame);
    nameLabel->setText(tr("application name"));
    FormKit::clearTips(nameLabel);
    for (int c = 0; c < int(std::size(kColumns)); ++c)
        xvrLV->setColumnText(c, tr(kColumns[c]));
    FormKit::clearTips(xvrLV);
}

void applPriorityTableFormBase::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        languageChange();
    QWidget::changeEvent(e);
}

void applPriorityTableFormBase::slotReturnPressed(QTreeWidgetItem*)
{
    FormKit::notImplemented(staticMetaObject, "slotReturnPressed(QListViewItem*)");
}

void applPriorityTableFormBase::slotcontextMenu(QTreeWidgetItem*, const QPoint&, int)
{
    FormKit::notImplemented(staticMetaObject, "slotcontextMenu(QListViewItem*,const QPoint&,int)");
}
