// An empty cell of a fixed display-group grid: it shows where the next item
// from a menu goes (its panel is sunken while it has the focus) and takes a
// plot dragged onto it, asking the main window to move that item here.
#pragma once

#include "freecellbase.h"

class FormHost;
class QFrame;
class QMimeData;

class FreeCell : public freeCellBase {
    Q_OBJECT
public:
    // row and col: the 0-based cell of the group frame's grid; host: the
    // window whose group it belongs to.
    FreeCell(FormHost& host, int row, int col, QWidget* parent = nullptr, const char* name = nullptr);

    int row() const { return cellRow; }
    int col() const { return cellCol; }

    bool eventFilter(QObject* watched, QEvent* event) override;
    // What a drop does with the dropped data and the dragged form (null
    // when it comes from elsewhere): asks the main window to move the item
    // named by the text's first line here.
    void takeDrop(const QMimeData* data, QWidget* source);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    FormHost& host;
    int cellRow;
    int cellCol;
    QFrame* groupFrame;
};
