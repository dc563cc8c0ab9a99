/*
 * Ties the text labels of a table and its entries to the members that hold their values, one
 * DeclareFields per class. The variable lists share the one in XvrList. RegisterTableClasses
 * registers the concrete classes, and Place passes an entry on with Appl::AddTableAppl as the
 * adding method.
 */
#include "layouttable.h"

#include "appl.h"

void TableEntry::Place(LayoutObj* obj)
{
    PlaceInSystem(obj, &Appl::AddTableAppl);
}

void Table::DeclareFields()
{
    ParmGrid(false);
    ParmLayoutInt("NameColSize=", &nameColSize);
    ParmLayoutInt("TextColSize=", &textColSize);
    ParmLayoutInt("ValueColSize=", &valueColSize);
    ParmLayoutInt("GroupsColSize=", &groupsColSize);
}

void XvrList::DeclareFields()
{
    ParmLayoutText("Text=", &text);
    // The key comes from the concrete class through the virtual ListKey: "Mvrs=" for an MvrList,
    // "SampleTvrs=" for a SampleTvrList.
    ParmNames(ListKey(), &names);
}

void Heading::DeclareFields()
{
    ParmLayoutText("Text=", &text);
    ParmLayoutInt("SizeOffset=", &sizeOffset);
}

void ListMeas::DeclareFields()
{
    ParmLayoutInt("ColPos=", &colPos);
    ParmLayoutText("Heading=", &heading);
    ParmLayoutText("StatusXvr=", &statusXvr);
}

void FreeMeas::DeclareFields()
{
    ParmLayoutText("Heading=", &heading);
    ParmLayoutText("StatusXvr=", &statusXvr);
    ParmLayoutInt("ColPos=", &colPos);
    ParmLayoutInt("SizeOffset=", &sizeOffset);
}

void ColumnList::DeclareFields()
{
    ParmLayoutText("Heading=", &heading);
    ParmLayoutText("Tooltip=", &tooltip);
    ParmNames("Xvrs=", &xvrs);
    ParmNames("StatusXvrs=", &statusXvrs);
}

void Spacer::DeclareFields()
{
    ParmLayoutInt("Size=", &size);
}

void RegisterTableClasses()
{
    // TableEntry and XvrList are absent because they are bases without a Keyword or Id of their
    // own.
    Table::Register();
    TableAppl::Register();
    MvrList::Register();
    CvrList::Register();
    DvrList::Register();
    EvrList::Register();
    TvrList::Register();
    SampleTvrList::Register();
    Heading::Register();
    ListMeas::Register();
    FreeMeas::Register();
    ColumnList::Register();
    Spacer::Register();
}
