#include "tvrpropertyform.h"

#include "formfit.h"

TvrPropertyForm::TvrPropertyForm(Xvr* tvr, QWidget* parent, const char* name, Qt::WindowFlags fl)
    : InfoPlotPropertyFormOf<tvrPropertyFormBase>(tvr, parent, name, fl)
{
    FormKit::fitToTexts(this);
}

SvrPropertyForm::SvrPropertyForm(Xvr* svr, QWidget* parent, const char* name, Qt::WindowFlags fl)
    : InfoPlotPropertyFormOf<svrPropertyFormBase>(svr, parent, name, fl)
{
    FormKit::fitToTexts(this);
}
