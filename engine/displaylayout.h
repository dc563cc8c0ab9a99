// Display-layout configuration: the screens ("DisplayGroup:") and the items
// laid out on them. They are engine-side records read from the
// configuration; the main window builds its grids from them. They live
// outside the object tree: the system root owns the groups, a group owns its
// items and an item owns the parts handed to it.
#pragma once

#include "node.h"

#include <memory>
#include <vector>

// Layout kinds, kept in the identity byte of an item's kind word.
namespace LayoutKind {
constexpr int Table = 3;
constexpr int XYPlot = 23;
constexpr int Image = 29;
} // namespace LayoutKind

// Base of every item of a display group: grid items, table entries, curves
// of an XY plot and image elements.
class LayoutItem : public node {
public:
    explicit LayoutItem(const char* name = nullptr) : node(name) {}
    int LayoutKind() const { return int(kind & Kind::IdentityMask); }
    // Takes a part (a table entry, a curve, an image element) from the
    // configuration reader; the item owns it from then on.
    virtual void AddPart(LayoutItem* part);
    const std::vector<std::unique_ptr<LayoutItem>>& Parts() const { return parts; }

protected:
    std::vector<std::unique_ptr<LayoutItem>> parts;
};

// One screen of the operator display.
class DisplayGroup : public node {
public:
    explicit DisplayGroup(const char* name = nullptr) : node(name) {}
    // Appends an item; the group owns it from then on.
    void AddItem(LayoutItem* item);
    // Hand the part to the last item when that item is a table, an XY plot
    // or an image respectively. Return whether the part was taken; a part
    // that is not taken stays with the caller.
    bool AddToLastTable(LayoutItem* part);
    bool AddToLastXYPlot(LayoutItem* part);
    bool AddToLastImage(LayoutItem* part);
    const std::vector<std::unique_ptr<LayoutItem>>& Items() const { return items; }

protected:
    bool AddToLast(int layoutKind, LayoutItem* part);
    std::vector<std::unique_ptr<LayoutItem>> items;
};
