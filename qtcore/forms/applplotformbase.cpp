#include "applplotformbase.h"

applPlotFormBase::applPlotFormBase(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : FormBase(parent, fl)
{
    build(name);
    // The table only shows the groups' states; both rows and all eight
    // groups in sight: the table cannot scroll.
    groupTable->fitSectionsToMaximumHeight();
    groupTable->fitSectionsToMaximumWidth();
    finish();

    connect(changeButton, &QPushButton::clicked, this, &applPlotFormBase::slotChangeClicked);
}

void applPlotFormBase::languageChange()
{
    retranslate();
}

void applPlotFormBase::slotChangeClicked()
{
    notImplemented("slotChangeClicked()");
}
