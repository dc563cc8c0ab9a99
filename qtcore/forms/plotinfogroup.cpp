#include "plotinfogroup.h"

void plotInfoGroup::setNfixRow(bool on)
{
    if (on || !nfixSB)
        return;
    delete nfixTL;
    delete nfixSB;
    nfixTL = nullptr;
    nfixSB = nullptr;
}

void plotInfoGroup::setLabelMargin(int margin)
{
    for (QLabel* label : {plotMaxTL, plotMinTL, plotSpanTL, nfixTL})
        if (label)
            label->setMargin(margin);
}

QString plotInfoGroup::autoscaleHelp() const
{
    return autoScaleCB->property("help").toString();
}

void plotInfoGroup::setAutoscaleHelp(const QString& key)
{
    autoScaleCB->setProperty("help", key.isEmpty() ? QVariant() : QVariant(key));
}
