#include "calcpvrpropertyformbase.h"

calcpvrPropertyFormBase::calcpvrPropertyFormBase(QWidget* parent, const char* name,
                                                 Qt::WindowFlags fl)
    : FormBase(parent, fl)
{
    build(name);
    finish();

    connect(text1LE, &QLineEdit::returnPressed, this, &calcpvrPropertyFormBase::slotText1);
    connect(text2LE, &QLineEdit::returnPressed, this, &calcpvrPropertyFormBase::slotText2);
    connect(algLE, &QLineEdit::returnPressed, this, &calcpvrPropertyFormBase::slotAlg);
}

// The .ui file empties the value, quality and free-text fields; the variable
// name and the algorithm keep what they show.
void calcpvrPropertyFormBase::languageChange()
{
    retranslate();
}

void calcpvrPropertyFormBase::slotText1()
{
    notImplemented("slotText1()");
}

void calcpvrPropertyFormBase::slotText2()
{
    notImplemented("slotText2()");
}

void calcpvrPropertyFormBase::slotAlg()
{
    notImplemented("slotAlg()");
}
