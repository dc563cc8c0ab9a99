#include "messageviewbase.h"

#include "formkit.h"
#include "formwidgets.h"

#include <QEvent>

messageViewBase::messageViewBase(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : QWidget(parent, fl)
{
    FormKit::nameForm(this, name, staticMetaObject);
    messageViewBaseLayout = FormKit::vbox(this, "messageViewBaseLayout", 5, 0);

    messageGB = FormKit::make<QGroupBox>(this, "messageGB");
    FormKit::setFontWeight(messageGB, QFont::Bold);
    messageGBLayout = FormKit::groupLayout<QVBoxLayout>(messageGB);

    messageListView = new FormKit::ListView(messageGB, "messageListView");
    const char* const columns[] = {QT_TR_NOOP("Kategori"), QT_TR_NOOP("Tidsskritt"),
                                   QT_TR_NOOP("Tidspunkt"), QT_TR_NOOP("Melding")};
    for (const char* label : columns) {
        const int c = messageListView->addColumn(tr(label));
        messageListView->setColumnClickable(c, false);
        messageListView->setColumnResizable(c, false);
    }
    // The rows are not bold although the group box is.
    FormKit::setFontWeight(messageListView, QFont::Normal);
    messageGBLayout->addWidget(messageListView);
    messageViewBaseLayout->addWidget(messageGB);

    languageChange();
    FormKit::resizeToDesign(this, QSize(424, 306));
}

messageViewBase::~messageViewBase() = default;

void messageViewBase::languageChange()
{
    setWindowTitle(tr("Meldingsvindu"));
    FormKit::clearTips(this);
    messageGB->setTitle(tr("Meldinger"));
    FormKit::clearTips(messageGB);
    messageListView->setColumnText(0, tr("Kategori"));
    messageListView->setColumnText(1, tr("Tidsskritt"));
    messageListView->setColumnText(2, tr("Tidspunkt"));
    messageListView->setColumnText(3, tr("Melding"));
    FormKit::clearTips(messageListView);
}

void messageViewBase::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        languageChange();
    QWidget::changeEvent(e);
}
