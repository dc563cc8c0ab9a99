// The display groups as the main window keeps them: one GuiGroup per screen
// of the "&DisplayGroup" menu, holding its items in placing order. An item
// knows what it shows (an engine object's name, or its own copy of a layout
// object) and where (1-based row and column, spans); it builds its form
// afresh each time the group is laid out (createWidget) and turns itself
// back into a layout object for the save files (writeConfig).
//
// Items made from the configuration keep a copy of the layout object they
// were read from, so that File > Save writes back everything that was read
// (titles, axes, spans) with the item's current place.
//
//   GuiGroup group("Column");
//   group.addItem(new XvrPlotGroupItem("TopComp", -1, -1, 1, 1));
//   group.buildGrid(host, frame);                 // the forms, laid out
//   std::unique_ptr<DisplayGroup> saved(group.writeConfig(system));
#pragma once

#include "korvangui.h"

#include <QString>
#include <memory>
#include <vector>

class Appl;
class DisplayGroup;
class FormHost;
class GridItem;
class QFrame;
class QWidget;

// ---------------------------------------------------------------------------
// Items

class GroupItem {
public:
    GroupItem(const QString& name, int row, int col, int rowSize, int colSize);
    virtual ~GroupItem();
    GroupItem(const GroupItem&) = delete;
    GroupItem& operator=(const GroupItem&) = delete;

    // The item's form as a child of parent (the group frame), wired to the
    // main window (host) and the engine of the system it shows; null when
    // the engine object it names does not exist (or its kind of form is not
    // available).
    virtual QWidget* createWidget(FormHost& host, QWidget* parent) = 0;
    // The form for a cell of the group frame: createWidget's form, which
    // paints its own background, so that it covers whatever lies beneath
    // it in its cell (a free cell).
    QWidget* createForm(FormHost& host, QWidget* parent);
    // A new layout object for the save file of the system the group shows
    // (the caller owns it); null: the item is not saved.
    virtual GridItem* writeConfig(Appl* system) const;
    // The item's KorvanGui::DialogType.
    virtual int kind() const { return -1; }

    QString name() const { return itemName; }
    int row() const { return itemRow; }
    int col() const { return itemCol; }
    int rowSize() const { return itemRowSize; }
    int colSize() const { return itemColSize; }
    void setRow(int r) { itemRow = r; }
    void setCol(int c) { itemCol = c; }

    // Keeps a copy of the layout object the item was read from; writeConfig
    // then writes a copy of it at the item's place.
    void keepSource(const GridItem& source);

protected:
    // The layout object to save: a copy of the kept source, or a new object
    // of the layout kind named after the item; with the item's row and
    // column (and spans when withSpans).
    GridItem* savedAs(int layoutId, bool withSpans) const;
    // A copy of obj at the item's row and column.
    GridItem* placedCopy(const GridItem& obj) const;

private:
    QString itemName;
    int itemRow;
    int itemCol;
    int itemRowSize;
    int itemColSize;
    std::unique_ptr<GridItem> source;
};

// ---------------------------------------------------------------------------
// Groups

class GuiGroup {
public:
    explicit GuiGroup(const QString& name);
    virtual ~GuiGroup();
    GuiGroup(const GuiGroup&) = delete;
    GuiGroup& operator=(const GuiGroup&) = delete;

    // The automatic layout's limit of items and of columns.
    static constexpr int MaxItems = 49;
    static constexpr int MaxColumns = 7;
    // Columns of an automatic layout of n items (n in 1..49).
    static int autoColumns(int n);

    bool contains(int kind, const QString& name) const;
    // Appends the item, which the group owns from then on; an item of the
    // same kind and name already there makes the new one be deleted. True
    // either way.
    bool addItem(GroupItem* item);
    // The first item of that name, whatever its kind; null if none.
    GroupItem* findItem(const QString& name) const;
    // Removes and deletes the first item of that kind and name.
    bool removeItem(const QString& name, int kind);
    // Deletes every item and returns to the automatic layout.
    void clear();
    const std::vector<std::unique_ptr<GroupItem>>& itemList() const { return items; }

    // Lays the items' forms, shown in the window host, out in frame (a new
    // frame when null) and returns it.
    QFrame* buildGrid(FormHost& host, QFrame* frame);
    // The group as a new layout object for the save files of the system it
    // shows (never null).
    virtual DisplayGroup* writeConfig(Appl* system);

    QString name() const { return groupName; }
    int menuId() const { return id; }
    void setMenuId(int menuId) { id = menuId; }
    bool isLocked() const { return locked; }
    void setLocked(bool on) { locked = on; }
    bool xAxis() const { return flagXAxis; }
    bool yAxis() const { return flagYAxis; }
    bool xGrid() const { return flagXGrid; }
    bool yGrid() const { return flagYGrid; }
    bool autoscale() const { return flagAutoscale; }
    bool spanscale() const { return flagSpanscale; }
    void setXAxis(bool on) { flagXAxis = on; }
    void setYAxis(bool on) { flagYAxis = on; }
    void setXGrid(bool on) { flagXGrid = on; }
    void setYGrid(bool on) { flagYGrid = on; }
    void setAutoscale(bool on) { flagAutoscale = on; }
    void setSpanscale(bool on) { flagSpanscale = on; }
    int penWidth() const { return pen; }
    void setPenWidth(int width) { pen = width; }
    int rows() const { return gridRows; }
    int cols() const { return gridCols; }
    void setRowsCols(int r, int c)
    {
        gridRows = r;
        gridCols = c;
    }
    // Both above 0: a fixed grid.
    bool isFixedGrid() const { return gridRows > 0 && gridCols > 0; }
    int groupNo() const { return number; }
    void setGroupNo(int n) { number = n; }
    // Samples of history its plots show; 0 or less: the system's "Nhist=".
    int histLength() const { return hist; }
    void setHistLength(int n) { hist = n; }

private:
    QString groupName;
    std::vector<std::unique_ptr<GroupItem>> items;
    int id = -1;
    bool locked = false;
    bool flagXAxis = false;
    bool flagYAxis = true;
    bool flagXGrid = false;
    bool flagYGrid = false;
    bool flagAutoscale = false;
    bool flagSpanscale = false;
    int pen = 2;
    int gridRows = -1;
    int gridCols = -1;
    int number = -1;
    int hist = -1;
};
