/*
 * Builds both property forms on their shared template base, then fits each to its texts, which the
 * base constructor has by then filled in.
 */
#include "tvrpropertyform.h"

#include "formfit.h"

TvrPropertyForm::TvrPropertyForm(FormHost& host, Xvr* tvr, QWidget* parent, const char* name, Qt::WindowFlags fl)
    : InfoPlotPropertyFormOf<tvrPropertyFormBase>(host, tvr, parent, name, fl)
{
    FormKit::fitToTexts(this);
}

SvrPropertyForm::SvrPropertyForm(FormHost& host, Xvr* svr, QWidget* parent, const char* name, Qt::WindowFlags fl)
    : InfoPlotPropertyFormOf<svrPropertyFormBase>(host, svr, parent, name, fl)
{
    FormKit::fitToTexts(this);
}
