/*
 * Gives Qt 5 widgets the signals and sizing rules that the designed forms expect from Qt 3. The
 * adapters mostly listen to their Qt base class, through connections, event handlers or a
 * delegate, and re-emit what they learn with the argument the forms want: a button id, a list
 * item, a cell or a page. The list shares its per-column state with its header, which filters
 * mouse events by it, while model changes drive the column widths. The table compares a cell
 * before and after the base class acts, and derives its section sizes from size limits that must
 * be set beforehand.
 */
#include "formwidgets.h"

#include "formkit.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>

namespace FormKit {

// ---------------------------------------------------------------- ButtonGroup

ButtonGroup::ButtonGroup(QWidget* parent) : QGroupBox(parent), group_(new QButtonGroup(this))
{
    group_->setExclusive(false);
    // The id is looked up when the signal fires, so one connection serves buttons added later too.
    // QOverload picks the variant carrying the button, as Qt 5 also has one carrying an int.
    connect(group_, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
            [this](QAbstractButton* b) { emit clicked(group_->id(b)); });
    connect(group_, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonReleased), this,
            [this](QAbstractButton* b) { emit released(group_->id(b)); });
}

// Delegating to the other constructor sets up the two signal relays first; the exclusivity given
// here then replaces the non-exclusive start.
ButtonGroup::ButtonGroup(QWidget* parent, const char* name, bool exclusive) : ButtonGroup(parent)
{
    setObjectName(QString::fromLatin1(name));
    setExclusive(exclusive);
}

bool ButtonGroup::isExclusive() const
{
    return group_->exclusive();
}

void ButtonGroup::setExclusive(bool on)
{
    group_->setExclusive(on);
}

int ButtonGroup::insert(QAbstractButton* button)
{
    // The counter only grows, so an id is not handed out twice by this box. Passing the id
    // explicitly also matters: without one, QButtonGroup assigns negative ids of its own.
    const int id = nextId_++;
    group_->addButton(button, id);
    return id;
}

void ButtonGroup::insertChildButtons()
{
    // The children include group_ itself and possibly a layout, hence the cast. Only direct
    // children are seen, not buttons inside a nested widget. Buttons already in the group keep
    // their ids, so a second call changes nothing.
    for (QObject* child : children())
        if (auto* b = qobject_cast<QAbstractButton*>(child))
            if (!group_->buttons().contains(b))
                insert(b);
}

// ----------------------------------------------------------------- ListHeader

ListHeader::ListHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
}

void ListHeader::setSectionClickable(int section, bool on)
{
    // Only the exceptions are stored, so a section that was never mentioned counts as clickable.
    // The keys are logical indexes, which stay with a column when it is moved.
    if (on)
        unclickable_.remove(section);
    else
        unclickable_.insert(section);
}

bool ListHeader::isSectionClickable(int section) const
{
    return !unclickable_.contains(section);
}

// Runs a mouse handler of QHeaderView with the header made unclickable
// while the pointer is over an unclickable section, so that the press, the
// release and the double click there neither sort nor emit; resizing at a
// section border is not affected.
template <class F>
void ListHeader::withClickability(QMouseEvent* e, F&& f)
{
    // The section is looked up for each event, so a press on a clickable section that is released
    // over an unclickable one is treated as unclickable at the release. Beyond the last section
    // the index is -1 and the header's own setting applies.
    const int section = logicalIndexAt(e->pos());
    const bool clickable = sectionsClickable();
    if (clickable && section >= 0 && !isSectionClickable(section))
        setSectionsClickable(false);
    f();
    // Puts back the value read above rather than true, so a header that was made unclickable as a
    // whole stays so.
    setSectionsClickable(clickable);
}

void ListHeader::mousePressEvent(QMouseEvent* e)
{
    withClickability(e, [&] { QHeaderView::mousePressEvent(e); });
}

void ListHeader::mouseReleaseEvent(QMouseEvent* e)
{
    withClickability(e, [&] { QHeaderView::mouseReleaseEvent(e); });
}

void ListHeader::mouseDoubleClickEvent(QMouseEvent* e)
{
    withClickability(e, [&] { QHeaderView::mouseDoubleClickEvent(e); });
}

void ListHeader::mouseMoveEvent(QMouseEvent* e)
{
    withClickability(e, [&] { QHeaderView::mouseMoveEvent(e); });
}

// ------------------------------------------------------------------- ListView

ListView::ListView(QWidget* parent, const char* name)
    : QTreeWidget(parent), header_(new ListHeader(this))
{
    qRegisterMetaType<QTreeWidgetItem*>();
    if (name)
        setObjectName(QString::fromLatin1(name));
    setHeader(header_);
    // Qt 3's headers were clickable whether or not the list sorted.
    header_->setSectionsClickable(true);
    header_->setStretchLastSection(false);
    setRootIsDecorated(false);
    // QTreeWidget starts with one column. Removing it makes the first addColumn() return 0 instead
    // of 1.
    setColumnCount(0);
    // However a column comes (addColumn(), or uic's code setting the header
    // text of a column the list does not have yet), it starts as Qt 3's
    // automatic column, and a header text set later widens it as needed.
    connect(model(), &QAbstractItemModel::columnsInserted, this,
            [this](const QModelIndex&, int first, int last) { startColumns(first, last); });
    connect(model(), &QAbstractItemModel::headerDataChanged, this,
            [this](Qt::Orientation o, int, int) {
                if (o == Qt::Horizontal)
                    growAutoColumns();
            });
}

// Runs after the header has added its sections, because the header was connected to the model by
// setHeader(), before the connection in the constructor was made.
void ListView::startColumns(int first, int last)
{
    for (int c = first; c <= last; ++c) {
        header_->setSectionResizeMode(c, QHeaderView::Interactive);
        setColumnWidth(c, header_->sectionSizeHint(c));
    }
}

int ListView::addColumn(const QString& label)
{
    const int column = columnCount();
    setColumnCount(column + 1);
    headerItem()->setText(column, label);
    // Inserting the column has already started it, but before it had its label. Starting it again
    // fits the width to the real label, even where that is narrower.
    startColumns(column, column);
    return column;
}

void ListView::setColumnText(int column, const QString& label)
{
    headerItem()->setText(column, label);
    if (isColumnResizable(column))
        growAutoColumns();
}

QString ListView::columnText(int column) const
{
    return headerItem()->text(column);
}

void ListView::setColumnClickable(int column, bool on)
{
    header_->setSectionClickable(column, on);
}

bool ListView::isColumnClickable(int column) const
{
    return header_->isSectionClickable(column);
}

void ListView::setColumnResizable(int column, bool on)
{
    // The resize mode is the only record of this flag. A column given another mode directly on the
    // header therefore reads as not resizable, and growAutoColumns() leaves it alone.
    header_->setSectionResizeMode(column, on ? QHeaderView::Interactive
                                             : QHeaderView::ResizeToContents);
}

bool ListView::isColumnResizable(int column) const
{
    return header_->sectionResizeMode(column) == QHeaderView::Interactive;
}

void ListView::fixColumns()
{
    // Reaches the columns that exist now; one added afterwards starts resizable again, so call
    // this once the columns are complete.
    for (int c = 0; c < columnCount(); ++c) {
        setColumnClickable(c, false);
        setColumnResizable(c, false);
    }
}

void ListView::growAutoColumns()
{
    // Qt 3's automatic column width only grew: a resizable column widens to
    // its contents when they need more room and never narrows by itself.
    for (int c = 0; c < columnCount(); ++c) {
        if (!isColumnResizable(c))
            continue;
        // For example, a column 80 wide with contents of 60 and a header of 95 becomes 95, and
        // stays 95 when the header text later needs 70. A column the user dragged narrower is
        // widened again at the next change.
        const int needed = qMax(sizeHintForColumn(c), header_->sectionSizeHint(c));
        if (needed > columnWidth(c))
            setColumnWidth(c, needed);
    }
}

void ListView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    // The base class goes first, so that the new rows are part of what is measured.
    QTreeWidget::rowsInserted(parent, start, end);
    growAutoColumns();
}

void ListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                           const QVector<int>& roles)
{
    QTreeWidget::dataChanged(topLeft, bottomRight, roles);
    growAutoColumns();
}

void ListView::keyPressEvent(QKeyEvent* e)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // While a cell is being edited, Return belongs to the editor. A list with rows need not have a
    // current item, so a receiver must be ready for null.
    if (enter && state() != EditingState && topLevelItemCount() > 0)
        emit returnPressed(currentItem());
    // The list has no action of its own for Return: the item view leaves
    // the key to the window, so that a dialog's default button takes it.
    QTreeWidget::keyPressEvent(e);
}

bool ListView::viewportEvent(QEvent* e)
{
    if (e->type() == QEvent::ContextMenu) {
        auto* ce = static_cast<QContextMenuEvent*>(e);
        // A keyboard request is passed on and ends in contextMenuEvent(), which works out a
        // position from the current item.
        if (ce->reason() != QContextMenuEvent::Keyboard) {
            // Positions are relative to the viewport here, which is what itemAt() and columnAt()
            // expect.
            QTreeWidgetItem* item = itemAt(ce->pos());
            const int column = item ? columnAt(ce->pos().x()) : -1;
            emit contextMenuRequested(item, viewport()->mapToGlobal(ce->pos()), column);
            ce->accept();
            return true;
        }
    }
    return QTreeWidget::viewportEvent(e);
}

void ListView::contextMenuEvent(QContextMenuEvent* e)
{
    if (e->reason() != QContextMenuEvent::Keyboard) {
        // Over the header or the frame: no list item is involved.
        e->ignore();
        return;
    }
    QTreeWidgetItem* item = currentItem();
    // Used as it is when there is no current item: the menu then opens in the middle of the list.
    QPoint p = viewport()->rect().center();
    if (item) {
        const QRect r = visualItemRect(item);
        // With a row at (0, 40), 20 high, and a first column 100 wide, the point is (50, 50). When
        // the focus spans all columns of a viewport 300 wide, it is (150, 50).
        const int dx = allColumnsShowFocus() ? viewport()->width() / 2 : columnWidth(0) / 2;
        p = r.topLeft() + QPoint(dx, r.height() / 2);
        // In a list scrolled sideways the row starts left of the viewport: a left edge of -120
        // plus 50 gives -70, which becomes 0.
        p.setX(qBound(0, p.x(), viewport()->width()));
    }
    emit contextMenuRequested(item, viewport()->mapToGlobal(p), -1);
    e->accept();
}

// ---------------------------------------------------------------------- Table

// Reports check boxes toggled by the user; text edits are reported through
// Table::commitData.
class TableDelegate : public QStyledItemDelegate {
public:
    explicit TableDelegate(Table* table) : QStyledItemDelegate(table), table_(table) {}

    bool editorEvent(QEvent* event, QAbstractItemModel* model,
                     const QStyleOptionViewItem& option, const QModelIndex& index) override
    {
        const QVariant before = index.data(Qt::CheckStateRole);
        const bool handled = QStyledItemDelegate::editorEvent(event, model, option, index);
        // Handled does not mean changed: the base class also consumes the mouse press on a check
        // box, which toggles nothing. Comparing the states limits the report to real toggles.
        if (handled && index.data(Qt::CheckStateRole) != before)
            table_->userChanged(index);
        return handled;
    }

private:
    Table* table_;
};

Table::Table(QWidget* parent, const char* name) : QTableWidget(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    // A view does not own its delegate; the table is passed as parent so that it deletes it.
    setItemDelegate(new TableDelegate(this));
    // Like Qt 3's table, typing into a cell starts editing it.
    setReadOnly(false);
}

void Table::addLabelledRow(const QString& label)
{
    // The count must grow first, since a header item can only be set for an existing row. With
    // three rows, the label goes to row 3.
    setRowCount(rowCount() + 1);
    setRowLabel(rowCount() - 1, label);
}

void Table::addLabelledColumn(const QString& label)
{
    setColumnCount(columnCount() + 1);
    setColumnLabel(columnCount() - 1, label);
}

void Table::setRowLabel(int row, const QString& label)
{
    // An existing header item is reused, which keeps its font and other settings.
    if (QTableWidgetItem* h = verticalHeaderItem(row))
        h->setText(label);
    else
        setVerticalHeaderItem(row, new QTableWidgetItem(label));
}

void Table::setColumnLabel(int column, const QString& label)
{
    if (QTableWidgetItem* h = horizontalHeaderItem(column))
        h->setText(label);
    else
        setHorizontalHeaderItem(column, new QTableWidgetItem(label));
}

QString Table::rowLabel(int row) const
{
    const QTableWidgetItem* h = verticalHeaderItem(row);
    // Without an item the header shows its default number, so row 0 answers "1".
    return h ? h->text() : QString::number(row + 1);
}

QString Table::columnLabel(int column) const
{
    const QTableWidgetItem* h = horizontalHeaderItem(column);
    return h ? h->text() : QString::number(column + 1);
}

void Table::setReadOnly(bool on)
{
    setEditTriggers(on ? QAbstractItemView::NoEditTriggers
                       : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed);
}

bool Table::isReadOnly() const
{
    return editTriggers() == QAbstractItemView::NoEditTriggers;
}

void Table::fitSectionsToMaximumHeight()
{
    const int line = fontMetrics().height();
    // The column header counts as one section, which also keeps the divisor below above zero for a
    // table without rows.
    const int sections = rowCount() + 1;
    if (line * sections + 2 * frameWidth() > maximumHeight())
        setMaximumHeight(line * sections + 2 * frameWidth());
    // With two rows, a frame of 1 and a limit of 65, a line of 15 gives (65 - 2) / 3 = 21 per
    // section. A line of 24 needs 74, so the limit was raised to 74 and each section gets 24.
    const int section = qMax(line, (maximumHeight() - 2 * frameWidth()) / sections);
    // Set before the heights, because the header would otherwise hold the rows at its own minimum
    // where that is larger.
    verticalHeader()->setMinimumSectionSize(section);
    verticalHeader()->setDefaultSectionSize(section);
    for (int r = 0; r < rowCount(); ++r)
        setRowHeight(r, section);
    horizontalHeader()->setMaximumHeight(section);
}

void Table::fitSectionsToMaximumWidth()
{
    // The width is divided by the column count below.
    if (columnCount() == 0)
        return;
    QHeaderView* top = horizontalHeader();
    int label = 0;  // the widest header label with the header's own margins
    for (int c = 0; c < columnCount(); ++c) {
        QStyleOptionHeader opt;
        opt.initFrom(top);
        opt.section = c;
        opt.text = model()->headerData(c, Qt::Horizontal).toString();
        // The style measures the text with the header's font and adds its margins.
        label = qMax(label, top->style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), top).width());
    }
    // isHidden() also answers correctly before the window is shown, when isVisible() would still
    // be false.
    const int rows = verticalHeader()->isHidden() ? 0 : verticalHeader()->sizeHint().width();
    const int frame = 2 * frameWidth();
    if (label * columnCount() + rows + frame > maximumWidth())
        setMaximumWidth(label * columnCount() + rows + frame);
    // With five columns, labels of 40, row labels of 50 and a frame total of 2, a limit of 400
    // gives 348 / 5 = 69. A limit of 200 was raised to 252 above, which leaves 40.
    const int section = qMax(label, (maximumWidth() - rows - frame) / columnCount());
    // The minimum is lowered where needed but not raised, so the columns can still be made
    // narrower than their share.
    top->setMinimumSectionSize(qMin(top->minimumSectionSize(), section));
    top->setDefaultSectionSize(section);
    for (int c = 0; c < columnCount(); ++c)
        setColumnWidth(c, section);
}

void Table::commitData(QWidget* editor)
{
    QModelIndex index = currentIndex();
    // The current cell is normally the one being edited, but it may have moved on before the
    // commit; then all cells are searched for the editor.
    if (indexWidget(index) != editor) {
        index = QModelIndex();
        for (int r = 0; r < rowCount() && !index.isValid(); ++r)
            for (int c = 0; c < columnCount() && !index.isValid(); ++c)
                if (indexWidget(model()->index(r, c)) == editor)
                    index = model()->index(r, c);
    }
    // Must be read before the base class writes the editor's value into the model. An editor that
    // is not found is still committed, but without a signal.
    const QVariant before = index.isValid() ? index.data(Qt::EditRole) : QVariant();
    QTableWidget::commitData(editor);
    if (index.isValid() && index.data(Qt::EditRole) != before)
        userChanged(index);
}

void Table::userChanged(const QModelIndex& index)
{
    emit valueChanged(index.row(), index.column());
}

// ------------------------------------------------------------------ TabWidget

TabWidget::TabWidget(QWidget* parent, const char* name) : QTabWidget(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    // The base signal is named through QTabWidget because the signal of the same name here hides
    // it. When the last page goes, the index is -1 and the page passed on is null.
    connect(this, QOverload<int>::of(&QTabWidget::currentChanged), this,
            [this](int index) { emit currentChanged(widget(index)); });
}

// Expects the two labelled rows to be there already, because the last step divides the height
// limit set here among the header and the rows present.
void setUpGroupMembershipTable(Table* table)
{
    QSizePolicy fixed(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A newly made policy has this flag off, so the table's own setting is carried over.
    fixed.setHeightForWidth(table->sizePolicy().hasHeightForWidth());
    table->setSizePolicy(fixed);
    table->setMinimumSize(250, 60);
    table->setMaximumSize(1000, 65);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setColumnCount(31);
    table->setShowGrid(false);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // The header and both rows within the designed 65 pixels, as in Qt 3.
    table->fitSectionsToMaximumHeight();
}

}  // namespace FormKit
