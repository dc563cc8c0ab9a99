#include "tvrpropertyformbase.h"

#include "infoplotpropertyform.h"

#include <QEvent>

tvrPropertyFormBase::tvrPropertyFormBase(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : QWidget(parent, fl)
{
    FormKit::nameForm(this, name, staticMetaObject);
    InfoPlotPropertyForm<tvrPropertyFormBase>::build(
        this, tvrPropertyFormBaseLayout, "tvrPropertyFormBaseLayout", tvrGB, "tvrGB",
        QSize(797, 409));
}

tvrPropertyFormBase::~tvrPropertyFormBase() = default;

void tvrPropertyFormBase::languageChange()
{
    setWindowTitle(tr("Tvr egenskaper"));
    InfoPlotPropertyForm<tvrPropertyFormBase>::setTexts(this, tvrGB);
}

void tvrPropertyFormBase::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        languageChange();
    QWidget::changeEvent(e);
}

void tvrPropertyFormBase::slotText1()
{
    FormKit::notImplemented(staticMetaObject, "slotText1()");
}

void tvrPropertyFormBase::slotText2()
{
    FormKit::notImplemented(staticMetaObject, "slotText2()");
}

void tvrPropertyFormBase::slotUnit()
{
    FormKit::notImplemented(staticMetaObject, "slotUnit()");
}

void tvrPropertyFormBase::slotPlotMin()
{
    FormKit::notImplemented(staticMetaObject, "slotPlotMin()");
}

void tvrPropertyFormBase::slotPlotMax()
{
    FormKit::notImplemented(staticMetaObject, "slotPlotMax()");
}

void tvrPropertyFormBase::slotNfix(int)
{
    FormKit::notImplemented(staticMetaObject, "slotNfix(int)");
}

void tvrPropertyFormBase::slotAutoscale(bool)
{
    FormKit::notImplemented(staticMetaObject, "slotAutoscale(bool)");
}

void tvrPropertyFormBase::slotPlotSpan()
{
    FormKit::notImplemented(staticMetaObject, "slotPlotSpan()");
}
