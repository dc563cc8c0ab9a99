// Display-layout configuration: the screens of the operator display
// ("DisplayGroup:") and what each of them shows where. They are records read
// from the configuration, written back after the object tree in keyword
// files and sent in positional form to every remote display that connects;
// the main window builds its grids from them.
//
// Layout objects live beside the object tree, never in it: the system root
// owns its groups, a group owns its grid items, and a table, an XY plot and
// an image own their entries, curves and elements. Every layout object can
// be copied completely (Clone, or the copy constructor of its class): the
// copy has its own name, texts, lists and children.
//
// The classes of the table family are in layouttable.h, the plots, images
// and matrices in layoutplot.h.
#pragma once

#include "cnfg.h"
#include "node.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// Layout ids: the identity byte of a layout object's kind word. The ids
// travel with the positional data to remote displays.
namespace LayoutKind {
constexpr int DisplayGroup = 0;
constexpr int GridItem = 2; // never created on its own
constexpr int Table = 3;
constexpr int XvrPlot = 4;
constexpr int MultiXvrPlot = 5;
constexpr int SystemPlot = 6;
constexpr int ApplPlot = 7;
constexpr int MessageViewCfg = 8;
constexpr int ModelPlot = 9;
constexpr int Heading = 11;
constexpr int TableAppl = 12;
constexpr int MvrList = 13;
constexpr int CvrList = 14;
constexpr int DvrList = 15;
constexpr int EvrList = 16;
constexpr int TvrList = 17;
constexpr int SampleTvrList = 18;
constexpr int ColumnList = 19;
constexpr int ListMeas = 20;
constexpr int FreeMeas = 21;
constexpr int Spacer = 22;
constexpr int XYPlot = 23;
constexpr int Curve = 25;
constexpr int DynCurve = 26;
constexpr int DynPoint = 27;
constexpr int BrekkvikBlendMatrixCfg = 28;
constexpr int Image = 29;
constexpr int ImageXvr = 30;
constexpr int ImageXvrPlot = 31;
constexpr int GenericImageItem = 32;
constexpr int XvrMatrix = 33;
constexpr int ModelMatrix = 34;
constexpr int GenericUI = 35;
constexpr int PvrPlotCfg = 36;
constexpr int CalcModelTableCfg = 37;
constexpr int PriorityTableCfg = 38;
} // namespace LayoutKind

// Base of every display-layout object. Its kind word holds the attribute of
// objects made from configuration text and the layout id.
class LayoutObj : public node {
public:
    LayoutObj(const char* name, int id);
    // A copy with its own name; it belongs to no owner.
    LayoutObj(const LayoutObj& other);
    LayoutObj& operator=(const LayoutObj&) = delete;

    int LayoutId() const { return int(kind & Kind::IdentityMask); }
    // A complete, independent copy of the object and everything it owns.
    virtual LayoutObj* Clone() const = 0;

protected:
    // The class's fields in the order of the positional form, and for a
    // container the keywords of its children (Keywords of LayoutClass).
    virtual void DeclareFields() = 0;
    virtual void ChildKeywords(int) {}

    // Declarations shared by the layout classes: every key is read and
    // written, is a state value (so part of the positional form) and is
    // never listed.
    int ParmLayoutInt(const char* key, int* value);
    int ParmLayoutDouble(const char* key, double* value);
    // "ON" 1, "OFF" 0.
    int ParmFlag(const char* key, int* value);
    int ParmLayoutText(const char* key, std::string* text);
    // Lists: a list read again is appended to the one there; written as the
    // count and the quoted texts (perLine to a line) or the values, and not
    // at all in keyword form while empty.
    int ParmNames(const char* key, std::vector<std::string>* names, int perLine = 5);
    int ParmInts(const char* key, std::vector<int>* values);
};

// An ordered list of owned layout objects. Copying the list copies every
// object in it; destroying it destroys them in list order.
template <class T>
class LayoutList {
public:
    using Items = std::vector<std::unique_ptr<T>>;

    class const_iterator {
    public:
        explicit const_iterator(typename Items::const_iterator it) : it_(it) {}
        T* operator*() const { return it_->get(); }
        const_iterator& operator++()
        {
            ++it_;
            return *this;
        }
        bool operator!=(const const_iterator& other) const { return it_ != other.it_; }
        bool operator==(const const_iterator& other) const { return it_ == other.it_; }

    private:
        typename Items::const_iterator it_;
    };

    LayoutList() = default;
    LayoutList(const LayoutList& other)
    {
        items_.reserve(other.items_.size());
        for (const auto& obj : other.items_)
            items_.emplace_back(static_cast<T*>(obj->Clone()));
    }
    LayoutList& operator=(const LayoutList& other)
    {
        if (this != &other) {
            LayoutList copy(other);
            Swap(copy);
        }
        return *this;
    }
    LayoutList(LayoutList&& other) noexcept { items_.swap(other.items_); }
    LayoutList& operator=(LayoutList&& other) noexcept
    {
        if (this != &other) {
            Clear();
            items_.swap(other.items_);
        }
        return *this;
    }
    ~LayoutList() { Clear(); }

    // Appends obj; the list owns it from then on.
    void Add(T* obj)
    {
        if (obj)
            items_.emplace_back(obj);
    }
    // Destroys the objects, first to last.
    void Clear()
    {
        for (auto& obj : items_)
            obj.reset();
        items_.clear();
    }
    void Swap(LayoutList& other) { items_.swap(other.items_); }

    bool empty() const { return items_.empty(); }
    size_t size() const { return items_.size(); }
    T* operator[](size_t i) const { return i < items_.size() ? items_[i].get() : nullptr; }
    T* back() const { return items_.empty() ? nullptr : items_.back().get(); }
    const_iterator begin() const { return const_iterator(items_.begin()); }
    const_iterator end() const { return const_iterator(items_.end()); }

private:
    Items items_;
};

// Header of a layout class (both in keyword files and in positional data).
// When a configuration is read and the token is the class's keyword, creates
// the object with factory, reads its name and hands it to place, which finds
// its owner or discards it; the object stays the reader's current object
// either way. In the write modes writes obj's header. Returns the object.
node* LayoutHeader(node* obj, const char* keyword, CnfgFactory factory, void (*place)(LayoutObj*));

class Appl;

// Hands an object read from text to the current system's hook for its kind,
// or discards it when there is no current system.
template <class T>
void PlaceInSystem(LayoutObj* obj, void (Appl::*hook)(T*));

// Takes an object that no owner took. It is kept alive until the next
// object is discarded, so that the keys the reader still hands it after its
// header never reach freed memory; null just frees the one kept.
void DiscardLayoutObj(LayoutObj* obj);

// The keyword triple and keyword reader of a concrete layout class T with
// base Base. T gives its keyword (Keyword), its layout id (Id), its fields
// (DeclareFields, in the order of the positional form) and, for a
// container, the keywords of its children (ChildKeywords); T::Place finds
// the owner of an object read from text.
template <class T, class Base>
class LayoutClass : public Base {
public:
    static node* Create() { return new T; }
    static node* DefKeyword(node* obj) { return LayoutHeader(obj, T::Keyword, &Create, &T::Place); }
    static void Register() { static CnfgRegistrar registrar(&DefKeyword); }

    // The header, the fields, then each child with the mode word as it was
    // given (so that each writes its own header).
    int Keywords() override
    {
        const int mode = CnfgMode;
        DefKeyword(this);
        this->DeclareFields();
        this->ChildKeywords(mode);
        return 0;
    }
    LayoutObj* Clone() const override { return new T(static_cast<const T&>(*this)); }

protected:
    explicit LayoutClass(const char* name) : Base(name, T::Id) {}
};

// Runs the keywords of every object of a list in a write mode, with the mode
// word set back to mode before each.
template <class T>
void LayoutChildKeywords(const LayoutList<T>& list, int mode)
{
    if (!(mode & Cnfg::Write))
        return;
    for (T* obj : list) {
        CnfgMode = mode;
        obj->Keywords();
    }
    CnfgMode = mode;
}

class GridItem;
class TableEntry;
class CurveItem;
class ImageElement;

// Anything placed in a group's grid: row, column and spans.
class GridItem : public LayoutObj {
public:
    GridItem(const char* name, int id) : LayoutObj(name, id) {}

    int GetRow() const { return row; }
    int GetCol() const { return col; }
    int GetRowSize() const { return rowSize; }
    int GetColSize() const { return colSize; }
    void SetRowCol(int r, int c)
    {
        row = r;
        col = c;
    }
    void SetSpans(int rows, int cols)
    {
        rowSize = rows;
        colSize = cols;
    }

    // An item read from text goes to the last display group of the system.
    static void Place(LayoutObj* obj);

protected:
    // "Row=" and "Col=", and with spans "RowSize=" and "ColSize=".
    void ParmGrid(bool spans);

    int row = -1;     // 1-based; -1: placed automatically
    int col = -1;
    int rowSize = 1;  // rows covered
    int colSize = 1;  // columns covered
};

// One screen of the operator display ("DisplayGroup:"; its name is the
// title).
class DisplayGroup : public LayoutClass<DisplayGroup, LayoutObj> {
public:
    static constexpr const char* Keyword = "DisplayGroup:";
    static constexpr int Id = LayoutKind::DisplayGroup;

    explicit DisplayGroup(const char* name = nullptr) : LayoutClass(name) {}

    // Appends an item; the group owns it from then on.
    void AddItem(GridItem* item);
    // Hands a table entry, an XY curve or an image element to the last item
    // when that is a table, an XY plot or an image respectively; otherwise
    // it is discarded. Each takes the object either way and returns whether
    // it was placed.
    bool AddToLastTable(TableEntry* entry);
    bool AddToLastXYPlot(CurveItem* curve);
    bool AddToLastImage(ImageElement* element);

    const LayoutList<GridItem>& GetItems() const { return items; }
    int GetGroupNo() const { return groupNo; }
    void SetGroupNo(int n) { groupNo = n; }
    bool IsLocked() const { return locked == 1; }
    void SetLocked(bool on) { locked = on ? 1 : 0; }
    int GetRows() const { return rows; }
    int GetCols() const { return cols; }
    void SetRowsCols(int r, int c)
    {
        rows = r;
        cols = c;
    }
    // The six display flags; each reads as set only when it holds 1.
    bool IsXGrid() const { return xGrid == 1; }
    bool IsYGrid() const { return yGrid == 1; }
    bool IsXAxis() const { return xAxis == 1; }
    bool IsYAxis() const { return yAxis == 1; }
    bool IsAutoscale() const { return autoscale == 1; }
    bool IsSpanscale() const { return spanscale == 1; }
    void SetXGrid(bool on) { xGrid = on ? 1 : 0; }
    void SetYGrid(bool on) { yGrid = on ? 1 : 0; }
    void SetXAxis(bool on) { xAxis = on ? 1 : 0; }
    void SetYAxis(bool on) { yAxis = on ? 1 : 0; }
    void SetAutoscale(bool on) { autoscale = on ? 1 : 0; }
    void SetSpanscale(bool on) { spanscale = on ? 1 : 0; }
    // The pen width of the group's measurement curves and the history
    // length of its plots, as the operator's settings left them.
    int GetPenWidth() const { return penWidth; }
    void SetPenWidth(int width) { penWidth = width; }
    int GetHistLength() const { return histLength; }
    void SetHistLength(int n) { histLength = n; }

    // A group read from text goes to the end of the system's groups.
    static void Place(LayoutObj* obj);

protected:
    void DeclareFields() override;
    void ChildKeywords(int mode) override { LayoutChildKeywords(items, mode); }

private:
    LayoutList<GridItem> items;
    int groupNo = -1; // 1-based number of the main window's group; -1: a new one
    int locked = 0;
    int rows = -1;    // fixed grid; -1: laid out automatically
    int cols = -1;
    int xGrid = 0;
    int yGrid = 0;
    int xAxis = 0;
    int yAxis = 1;
    int autoscale = 0;
    int spanscale = 0;
    // Keyword form only (the positional form to remote displays is not
    // changed by them); written only when set.
    int penWidth = 2;
    int histLength = -1;
};

// Registers every layout class with the configuration reader.
void RegisterLayoutClasses();
