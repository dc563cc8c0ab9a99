#include "svrpropertyformbase.h"

#include "infoplotpropertyform.h"

#include <QEvent>

svrPropertyFormBase::svrPropertyFormBase(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : QWidget(parent, fl)
{
    FormKit::nameForm(this, name, staticMetaObject);
    InfoPlotPropertyForm<svrPropertyFormBase>::build(
        this, svrPropertyFormBaseLayout, "svrPropertyFormBaseLayout", svrGB, "svrGB",
        QSize(797, 412));
}

svrPropertyFormBase::~svrPropertyFormBase() = default;

void svrPropertyFormBase::languageChange()
{
    setWindowTitle(tr("Svr egenskaper"));
    InfoPlotPropertyForm<svrPropertyFormBase>::setTexts(this, svrGB);
}

void svrPropertyFormBase::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        languageChange();
    QWidget::changeEvent(e);
}

void svrPropertyFormBase::slotText1()
{
    FormKit::notImplemented(staticMetaObject, "slotText1()");
}

void svrPropertyFormBase::slotText2()
{
    FormKit::notImplemented(staticMetaObject, "slotText2()");
}

void svrPropertyFormBase::slotUnit()
{
    FormKit::notImplemented(staticMetaObject, "slotUnit()");
}

void svrPropertyFormBase::slotPlotMin()
{
    FormKit::notImplemented(staticMetaObject, "slotPlotMin()");
}

void svrPropertyFormBase::slotPlotMax()
{
    FormKit::notImplemented(staticMetaObject, "slotPlotMax()");
}

void svrPropertyFormBase::slotNfix(int)
{
    FormKit::notImplemented(staticMetaObject, "slotNfix(int)");
}

void svrPropertyFormBase::slotAutoscale(bool)
{
    FormKit::notImplemented(staticMetaObject, "slotAutoscale(bool)");
}

void svrPropertyFormBase::slotPlotSpan()
{
    FormKit::notImplemented(staticMetaObject, "slotPlotSpan()");
}
