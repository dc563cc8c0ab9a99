/*
 * Builds the empty cell's panel by handing the steps to FormBase.
 */
#include "freecellbase.h"

freeCellBase::freeCellBase(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : FormBase(parent, fl)
{
    build(name);
    finish();
}

void freeCellBase::languageChange()
{
    retranslate();
}

