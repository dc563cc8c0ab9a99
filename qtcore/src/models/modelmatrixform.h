// The model matrix of a display group: one row per chosen Cv, one column
// per chosen Mv or Dv, each cell a thumbnail of the step response of the
// model from that input to that Cv (MatrixModelPlot). A cell stays empty
// where no model with an active response exists.
//
// A double click on a thumbnail asks for the model's detail view, one on a
// row or column header for that variable's; the context menu (right click,
// the menu key or Return) removes the item from the group. Tool tips name
// the Cv and input of a cell, and a header's variable by its Text1.
//
// The cells share the table's room: at least 75 x 50 pixels each, else
// the table scrolls.
#pragma once

#include "korvangui.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

class Appl;
class ExprModl;
class FormHost;
class MatrixModelPlot;
class ModelMatrix;
class QFrame;
class QHeaderView;
class QMenu;
namespace FormKit {
class Table;
}

class ModelMatrixForm;

// The tip of a thumbnail cell, shown over 21 x 21 pixels at the mouse.
class MatrixCellTip : public QObject {
    Q_OBJECT
public:
    MatrixCellTip(ModelMatrixForm* form, QWidget* viewport);
    // The text at a point of the table's viewport ("" over an empty cell).
    QString tipAt(const QPoint& viewportPos) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ModelMatrixForm* form;
};

// The tip of a header section: the Text1 of the variable it names, over the
// section.
class MatrixHeaderTip : public QObject {
    Q_OBJECT
public:
    MatrixHeaderTip(ModelMatrixForm* form, QHeaderView* header);
    // The text and the section's rectangle at a point of the header's
    // viewport; "" where there is no section or no text.
    QString tipAt(const QPoint& pos, QRect* section = nullptr) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ModelMatrixForm* form;
    QHeaderView* header;
};

class ModelMatrixForm : public QWidget {
    Q_OBJECT
public:
    // host: the window the form is shown in.
    ModelMatrixForm(FormHost& host, const ModelMatrix* item, QWidget* parent = nullptr);
    ~ModelMatrixForm() override;

    // The cell size of the resize rule: the room left of extent after the
    // header and the frame (and 2 pixels), shared by count cells, at least
    // minimum.
    static int cellExtent(int extent, int header, int frameWidth, int count, int minimum);

    // The Text1 of the system's variable of that name; "" when there is
    // none.
    static QString variableText(Appl* system, const QString& name);
    FormHost& formHost() const { return host; }

    FormKit::Table* table() const { return tableWidget; }
    QFrame* frame() const { return itemFrame; }
    // The thumbnail of a cell; null for an empty cell.
    MatrixModelPlot* thumbnail(int row, int column) const;
    // The transfer-function model the cells come from; null when the form
    // is empty.
    ExprModl* transferModel() const { return models; }
    bool isNormalised() const { return normalised; }
    QMenu* popupMenu() const { return contextMenu; }
    const QStringList& cvNames() const { return cvs; }
    const QStringList& inputNames() const { return inputs; }

signals:
    void expandDialog(const QString& name, KorvanGui::DialogType type);

public slots:
    void slotTableItemDoubleClicked(int row, int col);
    // Every thumbnail on one common scale of normalised gains (on), or on
    // its own scale (off).
    void slotNormalize(bool on);
    void slotTabelContextMenuRequest(int row, int col, const QPoint& pos);
    void slotRemoveFromGroup();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The resize rule on the table's present size.
    void fitCells();

    FormHost& host;
    QString itemName;
    QStringList cvs;
    QStringList inputs;
    QFrame* itemFrame = nullptr;
    FormKit::Table* tableWidget = nullptr;
    ExprModl* models = nullptr;
    QMenu* contextMenu = nullptr;
    bool normalised = false;
};
