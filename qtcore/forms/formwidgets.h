// Widgets of the designed forms whose Qt 3 behaviour Qt 5 lacks: the
// container button group, the list view with per-column header flags and
// its Return and context-menu signals, the table with labelled rows and
// valueChanged(int,int), and the tab widget with currentChanged(QWidget*).
// See formkit.h for how the form bases use them.
#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QHeaderView>
#include <QSet>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

namespace FormKit {

// A titled box that holds buttons and numbers them, like Qt 3's button
// group: buttons made through make() are its children and get the ids 0,
// 1, 2, ... in creation order; a form built by setupUi() numbers the child
// buttons its .ui file gave the box through FormKit::completeDesign().
// clicked(int) and released(int) carry the id. Exclusivity is given
// explicitly (the property "exclusive" in a .ui file): Qt 5's QButtonGroup
// is exclusive by default, Qt 3's was not, and this box starts
// non-exclusive. (clicked(int) hides QGroupBox's clicked(bool), which only
// a checkable box emits.)
class ButtonGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(bool exclusive READ isExclusive WRITE setExclusive)
public:
    explicit ButtonGroup(QWidget* parent = nullptr);
    ButtonGroup(QWidget* parent, const char* name, bool exclusive);

    bool isExclusive() const;
    void setExclusive(bool on);

    // Creates a button as a child of the box and gives it the next id.
    template <class B>
    B* make(const char* name)
    {
        B* b = new B(this);
        b->setObjectName(QString::fromLatin1(name));
        insert(b);
        return b;
    }
    // Gives an existing child button the next id; returns the id.
    int insert(QAbstractButton* button);
    // Gives every child button that has no id yet the next one, in
    // creation order.
    void insertChildButtons();

    // The Qt 5 group: button(id), checkedId(), buttons(), exclusivity.
    QButtonGroup* group() const { return group_; }

signals:
    void clicked(int id);
    void released(int id);

private:
    QButtonGroup* group_;
    int nextId_ = 0;
};

// The header of a ListView: a section can be made not clickable on its
// own (Qt 5 only knows clickable for the whole header).
class ListHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit ListHeader(QWidget* parent);
    void setSectionClickable(int section, bool on);
    bool isSectionClickable(int section) const;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    template <class F>
    void withClickability(QMouseEvent* e, F&& f);
    QSet<int> unclickable_;
};

// Qt 3's list view as a flat QTreeWidget: no root decoration, no
// stretched last column, columns added one by one with automatic width.
// Columns made otherwise (setColumnCount(), or a header text set for a new
// column, as the code uic generates from a .ui file does) start the same
// way: resizable, as wide as their header, growing with it.
// returnPressed(item) fires on Return or Enter over a non-empty list with
// the current item, and the key then goes on to the window (a dialog's
// default button), as in Qt 3; contextMenuRequested(item, global position, column)
// fires for the context menu over the rows: by mouse with the item under
// the pointer (or null) and its column (-1 without item), by keyboard with
// the current item and column -1.
class ListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit ListView(QWidget* parent = nullptr, const char* name = nullptr);

    // Appends a column with automatic width; returns its index.
    int addColumn(const QString& label);
    void setColumnText(int column, const QString& label);
    QString columnText(int column) const;
    // Clicking a header section that is not clickable does nothing (no
    // sorting, no sectionClicked).
    void setColumnClickable(int column, bool on);
    bool isColumnClickable(int column) const;
    // A column that is not resizable cannot be dragged; it keeps the width
    // of its contents.
    void setColumnResizable(int column, bool on);
    bool isColumnResizable(int column) const;
    // Every column neither clickable nor resizable (each keeps the width
    // of its contents).
    void fixColumns();

    ListHeader* listHeader() const { return header_; }

signals:
    void returnPressed(QTreeWidgetItem* item);
    void contextMenuRequested(QTreeWidgetItem* item, const QPoint& pos, int column);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QVector<int>& roles = QVector<int>()) override;

private:
    void growAutoColumns();
    void startColumns(int first, int last);
    ListHeader* header_;
};

// Qt 3's table as a QTableWidget. Rows and columns can be added one at a
// time with a header label (the other headers keep the default numbering
// 1, 2, ...). valueChanged(row, column) fires when the user changes a cell:
// an edit that was committed with a new value, or a check box toggled;
// changes made by program do not fire it.
class Table : public QTableWidget {
    Q_OBJECT
public:
    explicit Table(QWidget* parent = nullptr, const char* name = nullptr);

    // Grows the row (column) count by one and labels the new last row
    // (column) in the vertical (horizontal) header.
    void addLabelledRow(const QString& label);
    void addLabelledColumn(const QString& label);
    void setRowLabel(int row, const QString& label);
    void setColumnLabel(int column, const QString& label);
    QString rowLabel(int row) const;
    QString columnLabel(int column) const;

    void setReadOnly(bool on);
    bool isReadOnly() const;

    // Shares the maximum height (less the frame) evenly between the column
    // header and the rows, as Qt 3's 20-pixel sections did within the
    // designs' small height limits. Qt 5 sizes the sections from the font
    // and would push the last rows out of sight. A section is never lower
    // than a line of text: where the maximum height leaves less, it grows
    // to hold the sections. Call it after the maximum size and the row
    // count are set.
    void fitSectionsToMaximumHeight();
    // Shares the maximum width (less the frame and the row labels) evenly
    // between the columns, so that a table without scroll bars shows all
    // of them; a column is never narrower than its header label needs,
    // and where the maximum width leaves less, it grows to hold the
    // columns. Call it after the maximum size, the row labels and the
    // column count are set.
    void fitSectionsToMaximumWidth();

signals:
    void valueChanged(int row, int column);

protected slots:
    void commitData(QWidget* editor) override;

private:
    friend class TableDelegate;
    void userChanged(const QModelIndex& index);
};

// Qt 3's tab widget signal with the page instead of its index.
class TabWidget : public QTabWidget {
    Q_OBJECT
public:
    explicit TabWidget(QWidget* parent = nullptr, const char* name = nullptr);

signals:
    void currentChanged(QWidget* page);
};

// The group-membership table of the variable property forms ("groupTable",
// whose two labelled rows "Member" and "Critical" its .ui file gives): one
// column per display group (31), no grid lines or scroll bars, fixed within
// 250 x 60 to 1000 x 65 pixels, the header and both rows in sight.
void setUpGroupMembershipTable(Table* table);

}  // namespace FormKit

// List items travel in the list view's signals, also through queued
// connections and signal spies.
Q_DECLARE_METATYPE(QTreeWidgetItem*)
