#include "messageviewbase.h"

messageViewBase::messageViewBase(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : FormBase(parent, fl)
{
    build(name);
    // The columns neither sort nor resize.
    messageListView->fixColumns();
    finish();
}

void messageViewBase::languageChange()
{
    retranslate();
}

