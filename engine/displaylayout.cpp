/*
 * Reads, places and writes the layout of the operator screens. A matched header creates an object
 * and hands it at once to an owner: groups and grid items go to hooks of the current system, while
 * a table entry, curve or image element ends up in a group's last item, so the order of the text
 * decides ownership. The fields are read only after that, into the object already placed. Writing
 * runs through the same declarations as reading.
 */
#include "displaylayout.h"

#include "appl.h"
#include "globals.h"
#include "layoutplot.h"
#include "layouttable.h"
#include "parm.h"

// ---------------------------------------------------------------------------
// LayoutObj

LayoutObj::LayoutObj(const char* name, int id)
    : node(name)
{
    kind = Kind::FromText | (KindWord(id) & Kind::IdentityMask);
}

LayoutObj::LayoutObj(const LayoutObj& other)
    : node(other.RawName())
{
    // The node base receives only the name, so the kind word, which holds the layout id, is
    // carried over here.
    kind = other.kind;
}

namespace {
constexpr int RW = ParmUse::ReadWrite;
constexpr int State = ParmAttr::State;

bool Reading()
{
    // A member update counts as reading, so it too appends to a list instead of replacing it.
    return (CnfgMode & (Cnfg::Read | Cnfg::Update)) != 0;
}

bool Got(int r)
{
    return r == ParmGetKeyword || r == ParmGetPositional;
}

// Reads a list into a fresh one and appends what was read (nothing when the
// list was refused); writes the list as it stands.
template <class List, class Exchange>
int AppendingList(List* list, Exchange exchange)
{
    if (!Reading())
        return exchange(list);
    // With A and B present, a second list holding C gives A, B, C; a refused one leaves A and B
    // untouched.
    List read;
    const int r = exchange(&read);
    if (Got(r))
        list->insert(list->end(), read.begin(), read.end());
    return r;
}
} // namespace

int LayoutObj::ParmLayoutInt(const char* key, int* value)
{
    return ParmInt(RW, State, 0, key, value);
}

int LayoutObj::ParmLayoutDouble(const char* key, double* value)
{
    return ParmDouble(RW, State, 0, key, value);
}

int LayoutObj::ParmFlag(const char* key, int* value)
{
    return ParmEnum(RW, State, 0, key, value, "ON", 1, "OFF", 0);
}

int LayoutObj::ParmLayoutText(const char* key, std::string* text)
{
    return ParmString(RW, State, 0, key, text);
}

int LayoutObj::ParmNames(const char* key, std::vector<std::string>* names, int perLine)
{
    return AppendingList(names, [&](std::vector<std::string>* list) {
        return ParmStringVec(RW, State, 0, key, list, 0, perLine);
    });
}

int LayoutObj::ParmInts(const char* key, std::vector<int>* values)
{
    return AppendingList(values, [&](std::vector<int>* list) { return ParmIntVector(RW, State, 0, key, list); });
}

// ---------------------------------------------------------------------------
// Headers and owners

node* LayoutHeader(node* obj, const char* keyword, CnfgFactory factory, void (*place)(LayoutObj*))
{
    // The header call returns obj in the dump modes as well; this test keeps an object that
    // already has an owner from being placed again.
    const bool matching = !obj && (CnfgMode & Cnfg::MatchHeader);
    node* made = CnfgLayoutHeader(obj, Cnfg::HeaderInKeywordDump | Cnfg::HeaderInPositional, keyword, factory);
    if (matching && made) {
        // The token is taken; the object finds its owner (or none).
        CnfgMode &= ~Cnfg::MatchHeader;
        place(static_cast<LayoutObj*>(made));
    }
    return made;
}

void DiscardLayoutObj(LayoutObj* obj)
{
    static std::unique_ptr<LayoutObj> kept;
    // Resetting to the pointer already held would delete the object and keep its dangling address.
    if (obj != kept.get())
        kept.reset(obj);
}

template <class T>
void PlaceInSystem(LayoutObj* obj, void (Appl::*hook)(T*))
{
    // Nothing is checked at run time: a class's Place must name a hook whose type T the created
    // object really has.
    auto* placed = static_cast<T*>(obj);
    if (CurSystem)
        (CurSystem->*hook)(placed);
    else
        DiscardLayoutObj(placed);
}

// The header only declares the template, so a type placed from another source file needs its
// instantiation here to link.
template void PlaceInSystem(LayoutObj*, void (Appl::*)(TableEntry*));
template void PlaceInSystem(LayoutObj*, void (Appl::*)(CurveItem*));
template void PlaceInSystem(LayoutObj*, void (Appl::*)(ImageElement*));

void DisplayGroup::Place(LayoutObj* obj)
{
    PlaceInSystem(obj, &Appl::AddDisplayGroup);
}

void GridItem::Place(LayoutObj* obj)
{
    PlaceInSystem(obj, &Appl::AddGroupItem);
}

// ---------------------------------------------------------------------------
// GridItem

void GridItem::ParmGrid(bool spans)
{
    ParmLayoutInt("Row=", &row);
    ParmLayoutInt("Col=", &col);
    if (spans) {
        ParmLayoutInt("RowSize=", &rowSize);
        ParmLayoutInt("ColSize=", &colSize);
    }
}

// ---------------------------------------------------------------------------
// DisplayGroup

void DisplayGroup::DeclareFields()
{
    // Positional data carries no keys, so the order of these state values is the format itself;
    // swapping two lines would exchange their values on a reader with the old order.
    ParmLayoutInt("GroupNo=", &groupNo);
    ParmFlag("Locked=", &locked);
    ParmLayoutInt("Rows=", &rows);
    ParmLayoutInt("Cols=", &cols);
    ParmFlag("xGrid=", &xGrid);
    ParmFlag("yGrid=", &yGrid);
    ParmFlag("xAxis=", &xAxis);
    ParmFlag("yAxis=", &yAxis);
    ParmFlag("Autoscale=", &autoscale);
    ParmFlag("Spanscale=", &spanscale);
    // The operator's settings: keyword form only, and written only when they
    // differ from the defaults, so that files without them stay as they were.
    const bool writing = (CnfgMode & Cnfg::Write) != 0;
    // A width of 2 writes no line, 3 does. Outside writing the key is declared whatever the value,
    // or a group at its default could never read another.
    if (!writing || penWidth != 2)
        ParmIntRange(RW, 0, 0, "PenWidth=", &penWidth, 1, 10);
    if (!writing || histLength != -1)
        ParmIntRange(RW, 0, 0, "HistLength=", &histLength, -1, 100000);
}

void DisplayGroup::AddItem(GridItem* item)
{
    items.Add(item);
}

namespace {
// Hands child to the last item of items when that item is a Container with
// the layout id id; otherwise discards it.
template <class Container, class Child>
bool AddToLast(const LayoutList<GridItem>& items, int id, Child* child)
{
    // Passed on to DiscardLayoutObj, a null would free the object kept there, which the reader may
    // still be filling.
    if (!child)
        return false;
    GridItem* last = items.back();
    auto* container = dynamic_cast<Container*>(last);
    // In an empty group last is null and so is the cast, which ends the test before last is
    // dereferenced. The id comparison also refuses a class derived from Container that has its own
    // id.
    if (!container || last->LayoutId() != id) {
        DiscardLayoutObj(child);
        return false;
    }
    container->AddLayoutChild(child);
    return true;
}
} // namespace

bool DisplayGroup::AddToLastTable(TableEntry* entry)
{
    return AddToLast<Table>(items, LayoutKind::Table, entry);
}

bool DisplayGroup::AddToLastXYPlot(CurveItem* curve)
{
    return AddToLast<XYPlot>(items, LayoutKind::XYPlot, curve);
}

bool DisplayGroup::AddToLastImage(ImageElement* element)
{
    return AddToLast<Image>(items, LayoutKind::Image, element);
}

// ---------------------------------------------------------------------------
// Registration

void RegisterLayoutClasses()
{
    // The registrar is a function static, so a repeated call adds no second entry for this class.
    DisplayGroup::Register();
    RegisterTableClasses();
    RegisterPlotClasses();
}
