#include "displaylayout.h"

void LayoutItem::AddPart(LayoutItem* part)
{
    if (part)
        parts.emplace_back(part);
}

void DisplayGroup::AddItem(LayoutItem* item)
{
    if (item)
        items.emplace_back(item);
}

bool DisplayGroup::AddToLast(int layoutKind, LayoutItem* part)
{
    if (!part || items.empty() || items.back()->LayoutKind() != layoutKind)
        return false;
    items.back()->AddPart(part);
    return true;
}

bool DisplayGroup::AddToLastTable(LayoutItem* part)
{
    return AddToLast(LayoutKind::Table, part);
}

bool DisplayGroup::AddToLastXYPlot(LayoutItem* part)
{
    return AddToLast(LayoutKind::XYPlot, part);
}

bool DisplayGroup::AddToLastImage(LayoutItem* part)
{
    return AddToLast(LayoutKind::Image, part);
}
