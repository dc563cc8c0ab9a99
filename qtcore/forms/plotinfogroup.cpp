#include "plotinfogroup.h"

void plotInfoGroup::retranslate()
{
    // The generated retranslation names every label of the design: without
    // the precision row a stand-in takes its text.
    QLabel standIn;
    const bool without = !nfixTL;
    if (without)
        nfixTL = &standIn;
    DesignedGroup::retranslate();
    if (without)
        nfixTL = nullptr;
}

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
