// The display groups: the group record, the item base with its copies for
// the save files, the items made from configured grid items, and the grid
// layout of a group's forms.
#include "groupitems.h"

#include "displaylayout.h"
#include "formsupport.h"
#include "layoutplot.h"
#include "layouttable.h"

#include <QFrame>
#include <QGridLayout>
#include <QTime>
#include <QWidget>

#include <algorithm>
#include <set>
#include <utility>

// ---------------------------------------------------------------------------
// Items

GroupItem::GroupItem(const QString& name, int row, int col, int rowSize, int colSize)
    : itemName(name), itemRow(row), itemCol(col), itemRowSize(std::max(1, rowSize)),
      itemColSize(std::max(1, colSize))
{
}

// Defaulted here because guigroup.h only forward-declares GridItem: the unique_ptr holding the
// source copy needs the complete type to delete it.
GroupItem::~GroupItem() = default;

GridItem* GroupItem::writeConfig(Appl*) const
{
    return nullptr;
}

// A null from createWidget passes straight through, and buildGrid then gives the item neither a
// form nor a cell.
QWidget* GroupItem::createForm(FormHost& host, QWidget* parent)
{
    QWidget* form = createWidget(host, parent);
    if (form)
        form->setAutoFillBackground(true);
    return form;
}

// Replaces any copy kept earlier. The cast relies on Clone returning an object of the same class
// as obj. Items derived from CopyGroupItem don't need this, as they save from their own copy.
void GroupItem::keepSource(const GridItem& obj)
{
    source.reset(static_cast<GridItem*>(obj.Clone()));
}

// The place is overwritten after cloning, so a saved object carries the item's current row and
// column, not those it was read with. The caller owns the copy.
GridItem* GroupItem::placedCopy(const GridItem& obj) const
{
    auto* copy = static_cast<GridItem*>(obj.Clone());
    copy->SetRowCol(itemRow, itemCol);
    return copy;
}

namespace {
// A new layout object of the kinds that name an engine object.
GridItem* NewNamedItem(int layoutId, const char* name)
{
    switch (layoutId) {
    case LayoutKind::XvrPlot: return new XvrPlot(name);
    case LayoutKind::SystemPlot: return new SystemPlot(name);
    case LayoutKind::ApplPlot: return new ApplPlot(name);
    case LayoutKind::MessageViewCfg: return new MessageViewCfg(name);
    case LayoutKind::ModelPlot: return new ModelPlot(name);
    case LayoutKind::BrekkvikBlendMatrixCfg: return new BrekkvikBlendMatrixCfg(name);
    case LayoutKind::GenericUI: return new GenericUI(name);
    case LayoutKind::PvrPlotCfg: return new PvrPlotCfg(name);
    case LayoutKind::CalcModelTableCfg: return new CalcModelTableCfg(name);
    case LayoutKind::PriorityTableCfg: return new PriorityTableCfg(name);
    default: return nullptr;
    }
}
} // namespace

// The kept source is used when its layout kind matches the one asked for; otherwise a bare object
// with just the name and place is made. Without withSpans a copied source keeps the spans it was
// read with, although the item itself spans one cell. Null for a kind NewNamedItem doesn't know.
GridItem* GroupItem::savedAs(int layoutId, bool withSpans) const
{
    GridItem* obj = source && source->LayoutId() == layoutId ? placedCopy(*source) : nullptr;
    if (!obj) {
        obj = NewNamedItem(layoutId, itemName.toLatin1().constData());
        if (!obj)
            return nullptr;
        obj->SetRowCol(itemRow, itemCol);
    }
    if (withSpans)
        obj->SetSpans(itemRowSize, itemColSize);
    return obj;
}

// Clones obj, so the caller's object may go away afterwards and edits made through layout() don't
// reach it. Both spans are fixed at 1.
template <class L>
CopyGroupItem<L>::CopyGroupItem(const L& obj, const QString& name, int row, int col)
    : GroupItem(name, row, col, 1, 1), copy(static_cast<L*>(obj.Clone()))
{
}

template <class L>
GridItem* CopyGroupItem<L>::writeConfig(Appl*) const
{
    return placedCopy(*copy);
}

// The template's members are defined in this source file, so other units can link to them only for
// the types instantiated here. A new kind of copy item needs its own line.
template class CopyGroupItem<MultiXvrPlot>;
template class CopyGroupItem<Table>;
template class CopyGroupItem<XYPlot>;
template class CopyGroupItem<ModelMatrix>;
template class CopyGroupItem<Image>;
template class CopyGroupItem<XvrMatrix>;

MultiXvrPlotGroupItem::MultiXvrPlotGroupItem(const MultiXvrPlot& obj, const QString& name, int row, int col)
    : CopyGroupItem(obj, name, row, col)
{
}

// Delegates so that a single reading of the clock names both the item and its layout object; two
// readings could fall in different seconds. At 14:05:09 both are called "140509".
MultiXvrPlotGroupItem::MultiXvrPlotGroupItem(int row, int col)
    : MultiXvrPlotGroupItem(QTime::currentTime().toString(QStringLiteral("hhmmss")), row, col)
{
}

// The temporary plot lives until the base constructor has cloned it. Row and col go into the
// layout object alone, while the item gets -1, -1: for (2, 3) the copy has row 2 and column 3, yet
// buildGrid places the form automatically and writeConfig saves -1, -1 unless setRow and setCol
// were called.
MultiXvrPlotGroupItem::MultiXvrPlotGroupItem(const QString& name, int row, int col)
    : CopyGroupItem(MultiXvrPlot(name.toLatin1().constData(), row, col), name, -1, -1)
{
}

TableGroupItem::TableGroupItem(const Table& obj, const QString& name, int row, int col)
    : CopyGroupItem(obj, name, row, col)
{
}

// Two families of kinds are handled. Those that break out of the switch hold just a name, so they
// go on to keepSource for the save; those that return at once have cloned obj in their
// constructor. Spans are passed on for the kinds whose class keeps them. The caller owns the
// result.
GroupItem* MakeGroupItem(const GridItem& obj)
{
    const QString name = QString::fromLatin1(const_cast<GridItem&>(obj).Name());
    const int row = obj.GetRow(), col = obj.GetCol();
    GroupItem* item = nullptr;
    switch (obj.LayoutId()) {
    case LayoutKind::XvrPlot:
        item = new XvrPlotGroupItem(name, row, col, obj.GetRowSize(), obj.GetColSize());
        break;
    case LayoutKind::MultiXvrPlot:
        return new MultiXvrPlotGroupItem(static_cast<const MultiXvrPlot&>(obj), name, row, col);
    // The place is dropped from the save as well: a table read with row 2 and column 1 is written
    // back with -1, -1.
    case LayoutKind::Table:
        // A table is always placed automatically.
        return new TableGroupItem(static_cast<const Table&>(obj), name, -1, -1);
    case LayoutKind::XvrMatrix:
        return new XvrMatrixGroupItem(static_cast<const XvrMatrix&>(obj), name, row, col);
    case LayoutKind::XYPlot:
        return new XYPlotGroupItem(static_cast<const XYPlot&>(obj), name, row, col);
    case LayoutKind::SystemPlot:
        item = new SystemGroupItem(name, row, col);
        break;
    case LayoutKind::ApplPlot:
        item = new ApplGroupItem(name, row, col, obj.GetRowSize(), obj.GetColSize());
        break;
    case LayoutKind::MessageViewCfg:
        item = new MessageViewGroupItem(name, row, col);
        break;
    case LayoutKind::ModelPlot:
        item = new ModelPlotGroupItem(name, row, col);
        break;
    case LayoutKind::ModelMatrix:
        return new ModelMatrixGroupItem(static_cast<const ModelMatrix&>(obj), name, row, col);
    case LayoutKind::BrekkvikBlendMatrixCfg:
        item = new BrekkvikBlendMatrixGroupItem(name, row, col);
        break;
    case LayoutKind::Image:
        return new ImageGroupItem(static_cast<const Image&>(obj), name, row, col);
    case LayoutKind::GenericUI:
        item = new GenericUIGroupItem(name, row, col);
        break;
    case LayoutKind::PvrPlotCfg:
        item = new PvrPlotGroupItem(name, row, col);
        break;
    case LayoutKind::CalcModelTableCfg:
        item = new CalcModelTableGroupItem(name, row, col);
        break;
    case LayoutKind::PriorityTableCfg:
        item = new ApplPriorityTableGroupItem(name, row, col, obj.GetRowSize(), obj.GetColSize());
        break;
    default:
        return nullptr;
    }
    item->keepSource(obj);
    return item;
}

// ---------------------------------------------------------------------------
// Groups

GuiGroup::GuiGroup(const QString& name) : groupName(name) {}

GuiGroup::~GuiGroup() = default;

// upTo[c] is the largest number of items that gets c + 1 columns: 8 items give 2 columns, 9 give
// 3. Above 49 the answer stays at MaxColumns.
int GuiGroup::autoColumns(int n)
{
    static const int upTo[MaxColumns] = {3, 8, 15, 28, 35, 42, 49};
    for (int c = 0; c < MaxColumns; ++c)
        if (n <= upTo[c])
            return c + 1;
    return MaxColumns;
}

bool GuiGroup::contains(int kind, const QString& name) const
{
    for (const auto& item : items)
        if (item->kind() == kind && item->name() == name)
            return true;
    return false;
}

// Ownership is taken first, so a duplicate is deleted on return and a null is ignored. Since the
// result is true in these cases too, the caller must not use the pointer afterwards without
// looking the item up again.
bool GuiGroup::addItem(GroupItem* item)
{
    std::unique_ptr<GroupItem> owned(item);
    if (owned && !contains(owned->kind(), owned->name()))
        items.push_back(std::move(owned));
    return true;
}

GroupItem* GuiGroup::findItem(const QString& name) const
{
    for (const auto& item : items)
        if (item->name() == name)
            return item.get();
    return nullptr;
}

bool GuiGroup::removeItem(const QString& name, int kind)
{
    // Returning right after the erase matters, as the iterator is no longer valid then.
    for (auto it = items.begin(); it != items.end(); ++it) {
        if ((*it)->kind() == kind && (*it)->name() == name) {
            items.erase(it);
            return true;
        }
    }
    return false;
}

// Row and column counts of -1 make isFixedGrid false. The name, flags, pen width and history
// length stay as they are.
void GuiGroup::clear()
{
    items.clear();
    gridRows = gridCols = -1;
}

// Works in passes: find the grid's size, build every form and note the cells of the explicitly
// placed ones, place the forms, then share out the space. Item places count from 1, while the
// cells in here count from 0.
QFrame* GuiGroup::buildGrid(FormHost& host, QFrame* frame)
{
    if (!frame)
        frame = new QFrame;
    // A widget holds one layout at a time, so the old one must go before the new grid can be
    // installed on the frame.
    delete frame->layout();
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(0, 0, 0, 0);

    int gridRowCount = 0, gridColCount = 0;
    if (isFixedGrid()) {
        gridRowCount = gridRows;
        gridColCount = gridCols;
    } else {
        int n = int(items.size());
        if (n == 0)
            return frame;
        // The limit sets the size of the grid, not the number of forms built: of 60 automatic
        // one-cell items that all have a form, 49 fill the 7 by 7 cells and the other 11 forms are
        // deleted in the placing loop.
        if (n > MaxItems) {
            host.showStatusMessage(QStringLiteral("Too many widgets, limited to %1").arg(MaxItems));
            n = MaxItems;
        }
        // Rows are rounded up so that every counted item has a cell: 10 items give 3 columns and
        // (10 + 2) / 3 = 4 rows, filled as 4, 4 and 2.
        gridColCount = autoColumns(n);
        gridRowCount = (n + gridColCount - 1) / gridColCount;
    }

    // The forms in list order (a later one lies above an earlier one); the
    // cells the explicitly placed ones take (with their spans) are known
    // before any automatic item is placed.
    std::vector<std::pair<GroupItem*, QWidget*>> forms;
    std::set<std::pair<int, int>> taken;
    const auto take = [&taken](int row, int col, int rows, int cols) {
        for (int i = row; i < row + rows; ++i)
            for (int j = col; j < col + cols; ++j)
                taken.insert({i, j});
    };
    for (const auto& item : items) {
        QWidget* w = item->createForm(host, frame);
        if (!w)
            continue; // no form: no cell either
        forms.emplace_back(item.get(), w);
        if (item->row() >= 0 && item->col() >= 0)
            take(item->row() - 1, item->col() - 1, item->rowSize(), item->colSize());
    }

    // Automatic items run down the columns into cells nothing else takes:
    // never two forms in one cell. Explicit ones take their cell.
    const auto fits = [&taken](int row, int col, int rows, int cols) {
        for (int i = row; i < row + rows; ++i)
            for (int j = col; j < col + cols; ++j)
                if (taken.count({i, j}))
                    return false;
        return true;
    };
    // The next cell to try for an automatic item. It moves down and wraps to the top of the next
    // column at gridRowCount, and it doesn't go back.
    int r = 0, c = 0;
    const auto advance = [&] {
        if (++r == gridRowCount) {
            r = 0;
            ++c;
        }
    };
    bool full = false;
    std::set<int> usedRows, usedCols;
    for (const auto& [item, w] : forms) {
        if (full) {
            // Past the last column: no further item is shown.
            delete w;
            continue;
        }
        // Either coordinate below 1 makes the item automatic, so a row without a column has no
        // effect on the place.
        int row = item->row() - 1, col = item->col() - 1;
        if (row < 0 || col < 0) {
            while (c < MaxColumns && !fits(r, c, item->rowSize(), item->colSize()))
                advance();
            if (c >= MaxColumns) {
                full = true;
                delete w;
                continue;
            }
            row = r;
            col = c;
            // The cells are recorded before moving on, so the cursor can go one cell at a time:
            // after a form two rows high at (0, 0), it tries (1, 0), finds it taken and goes on to
            // (2, 0).
            take(row, col, item->rowSize(), item->colSize());
            advance();
            full = c >= MaxColumns;
        }
        if (item->rowSize() > 1 || item->colSize() > 1)
            grid->addWidget(w, row, col, item->rowSize(), item->colSize());
        else
            grid->addWidget(w, row, col);
        // A child added to a frame that is already visible stays hidden until it is shown
        // explicitly.
        w->show();
        for (int i = row; i < row + item->rowSize(); ++i)
            usedRows.insert(i);
        for (int j = col; j < col + item->colSize(); ++j)
            usedCols.insert(j);
    }
    // The rows and columns of a fixed grid take equal shares, empty ones
    // too; in an automatic layout a row or column where no form stands
    // (its items name nothing that exists) takes none, so that the forms
    // that are there have the room.
    const bool fixed = isFixedGrid();
    // Explicit places and spans can reach past the computed size, and the layout grows to hold
    // them; the larger count makes sure those rows get a stretch too.
    const int rowCount = std::max(gridRowCount, grid->rowCount());
    const int colCount = std::max(gridColCount, grid->columnCount());
    for (int i = 0; i < rowCount; ++i)
        grid->setRowStretch(i, fixed || usedRows.count(i) ? 1 : 0);
    for (int j = 0; j < colCount; ++j)
        grid->setColumnStretch(j, fixed || usedCols.count(j) ? 1 : 0);
    return frame;
}

// Items are added in list order, which decides both the automatic places and which form lies on
// top. For an automatic layout the row and column counts are written as they stand, -1 by default.
// The caller owns the result.
DisplayGroup* GuiGroup::writeConfig(Appl* system)
{
    auto* config = new DisplayGroup(groupName.toLatin1().constData());
    config->SetRowsCols(gridRows, gridCols);
    config->SetLocked(locked);
    config->SetGroupNo(number);
    config->SetXAxis(flagXAxis);
    config->SetYAxis(flagYAxis);
    config->SetXGrid(flagXGrid);
    config->SetYGrid(flagYGrid);
    config->SetAutoscale(flagAutoscale);
    config->SetSpanscale(flagSpanscale);
    config->SetPenWidth(pen);
    config->SetHistLength(hist);
    for (const auto& item : items)
        config->AddItem(item->writeConfig(system));
    return config;
}
