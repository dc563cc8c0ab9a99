#include "freecellbase.h"

freeCellBase::freeCellBase(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : DesignedForm(parent, fl)
{
    build(name);
    finish();
}

void freeCellBase::languageChange()
{
    retranslate();
}

