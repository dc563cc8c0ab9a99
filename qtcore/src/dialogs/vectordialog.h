// The vector dialog: a vector of integers of a variable's configuration
// ("Blocking", "RelxParam", "EvalPnt") shown as a table of ten rows, one
// column per block of ten elements, optionally edited. It holds a copy of
// the vector; the opener reads the edited vector back after an accepted
// dialog and sends it only when changed() says it differs.
//
//   VectorEditDialog dlg(this, "RelxParam");
//   dlg.setEditable(true);
//   dlg.setVector(cvr->RelxParam);
//   if (host.execModal(dlg) == QDialog::Accepted && dlg.changed())
//       cvr->SetRelxParam(dlg.vector());
#pragma once

#include "vectordialogbase.h"

#include <QPointer>
#include <QTableWidgetItem>
#include <vector>

class QSpinBox;

class VectorDialog : public vectorDialogBase {
    Q_OBJECT
public:
    // The caption is the object name and the window caption.
    VectorDialog(QWidget* parent, const QString& caption, bool modal);

    // Editable: table, size box and OK enabled, the other button "Cancel".
    // Read-only: table and size box disabled, OK hidden and the other
    // button, "Ok", the only way out.
    void setEditable(bool editable);

protected slots:
    // 10 rows and one column per ten elements from ten elements on, n rows
    // and one column below; then fillTable(n).
    void slotSizeChanged(int n) override;

protected:
    virtual void fillTable(int size);
};

class VectorEditDialog : public VectorDialog {
public:
    VectorEditDialog(QWidget* parent, const QString& caption);

    // Stores a copy and shows it whole; the size box shows the length
    // within its range 1 to 99.
    void setVector(const std::vector<int>& values);
    // The elements shown now: the cells of the table as last filled, read
    // row by row down each column; a cell that is no integer reads 0.
    std::vector<int> vector() const;
    // Whether vector() differs from the vector given to setVector.
    bool changed() const;

protected:
    // Fills the first size cells with the stored values ("0" beyond
    // them), labels the columns and sizes the table and the dialog.
    void fillTable(int size) override;

private:
    std::vector<int> stored;
    int shown = 0; // cells of the last fill
};

// A cell of the vector table, edited in a spin box over the whole int
// range.
class VectorItem : public QTableWidgetItem {
public:
    static constexpr int Type = QTableWidgetItem::UserType + 9;
    explicit VectorItem(const QString& text);

    // The cell's text read as an integer, 0 when it is none.
    int intValue() const;
    // Sets the text; an open spin-box editor follows it.
    void setText(const QString& text);
    QSpinBox* createEditor(QWidget* parent);
    // A spin box's text becomes the cell's text.
    void setContentFromEditor(QWidget* editor);

private:
    QPointer<QSpinBox> editor;
};
