// The variable matrix of a display group: a grid of live variable values
// under an optional heading, one variable per cell. Estimated variables
// that take an operator's value can be typed into (or ticked, for a
// boolean input); a double-click asks for a variable's detail view.
#pragma once

#include "korvangui.h"

#include <QTableWidgetItem>
#include <QWidget>
#include <memory>
#include <vector>

class FormHost;
class QLabel;
class XvrMatrix;
class Xvr;
namespace FormKit {
class Table;
}

// A table item that is never editable, drawn on light grey, its text black
// while the shown sample is good and red while it is bad.
class StatusTableItem : public QTableWidgetItem {
public:
    static constexpr int Type = 1000;
    explicit StatusTableItem(const QString& text = QString());
    void setGood(bool on);
    bool isGood() const { return good; }

private:
    bool good = true;
};

// One cell of the matrix and the variable it shows.
class XvrMatrixCell {
public:
    virtual ~XvrMatrixCell() = default;
    // Updates the item from the variable.
    virtual void refresh() = 0;
    // Writes the item's value to the variable (a refusal goes to the host's
    // status bar).
    virtual void apply(FormHost&) {}
    // The variable's name.
    QString name() const;
    QTableWidgetItem* tableItem() const { return item; }

protected:
    XvrMatrixCell(Xvr* xvr, QTableWidgetItem* item) : xvr(xvr), item(item) {}
    // The current measurement with the variable's decimals.
    QString measText() const;

    Xvr* xvr;
    QTableWidgetItem* item; // owned by the table
};

class XvrMatrixForm : public QWidget {
    Q_OBJECT
public:
    // host: the window the form is shown in.
    XvrMatrixForm(FormHost& host, const XvrMatrix& matrix, QWidget* parent = nullptr);
    ~XvrMatrixForm() override;

    FormKit::Table* table() const { return tableWidget; }
    QLabel* headingLabel() const { return heading; }
    // The controller of cell (row, column); null for an empty cell.
    XvrMatrixCell* cell(int row, int column) const;

signals:
    void expandDialog(const QString& name, KorvanGui::DialogType type);

public slots:
    void slotUpdate();
    void slotTableItemChanged(int row, int col);
    void slotTableItemDoubleClicked(int row, int col);
    void slotEmitExpandDialog(const QString& name);

private:
    FormHost& host;
    QLabel* heading = nullptr;
    FormKit::Table* tableWidget = nullptr;
    std::vector<std::unique_ptr<XvrMatrixCell>> cells;
    int columns = 0;
};
