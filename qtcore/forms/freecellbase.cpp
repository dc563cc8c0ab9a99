#include "freecellbase.h"

#include "formkit.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>

freeCellBase::freeCellBase(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : QWidget(parent, fl)
{
    FormKit::nameForm(this, name, staticMetaObject);
    setFocusPolicy(Qt::StrongFocus);
    freeCellBaseLayout = FormKit::vbox(this, "freeCellBaseLayout", 3, 0);

    cellFrame = FormKit::make<QFrame>(this, "cellFrame");
    FormKit::setFrame(cellFrame, FormKit::FrameShape::GroupBoxPanel, QFrame::Sunken);
    cellFrameLayout = FormKit::vbox(cellFrame, "cellFrameLayout", 11, 6);

    textLabel1 = FormKit::make<QLabel>(cellFrame, "textLabel1");
    FormKit::setFrame(textLabel1, FormKit::FrameShape::NoFrame, QFrame::Plain);
    cellFrameLayout->addWidget(textLabel1);
    freeCellBaseLayout->addWidget(cellFrame);

    languageChange();
    FormKit::resizeToDesign(this, QSize(600, 483));
}

freeCellBase::~freeCellBase() = default;

void freeCellBase::languageChange()
{
    setWindowTitle(tr("Free cell"));
    FormKit::clearTips(this);
    FormKit::clearTips(cellFrame);
    textLabel1->setText(tr("Free cell"));
    FormKit::clearTips(textLabel1);
}

void freeCellBase::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        languageChange();
    QWidget::changeEvent(e);
}
