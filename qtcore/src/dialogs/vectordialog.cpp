/*
 * Shows a vector of integers in a table, element k at row k % 10 and column k / 10, and reads it
 * back from the cell texts. setVector() stores a copy and calls slotSizeChanged(), which sets rows
 * and columns and then has the virtual fillTable() create the cells. The delegate edits a
 * VectorItem in a spin box and writes the result back as text. Editing leaves the stored copy
 * alone, so changed() can compare against it.
 */
#include "vectordialog.h"

#include "formfit.h"

#include "formwidgets.h"

#include <QHeaderView>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <climits>

namespace {

// Text that is empty, not decimal or outside int gives 0: " 12 " reads 12, "2147483648" reads 0.
int readInt(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? v : 0;
}

// The table's editor: a spin box for a VectorItem, Qt's own for anything
// else.
class VectorDelegate : public QStyledItemDelegate {
public:
    VectorDelegate(QTableWidget* table) : QStyledItemDelegate(table), table(table) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        if (VectorItem* item = itemAt(index))
            return item->createEditor(parent);
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* spin = qobject_cast<QSpinBox*>(editor);
        if (VectorItem* item = itemAt(index); item && spin)
            spin->setValue(item->intValue());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (VectorItem* item = itemAt(index))
            item->setContentFromEditor(editor);
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    VectorItem* itemAt(const QModelIndex& index) const
    {
        // The type tag is what makes the cast valid; an empty cell or a plain item gives null and
        // gets Qt's own editor.
        QTableWidgetItem* item = table->item(index.row(), index.column());
        return item && item->type() == VectorItem::Type ? static_cast<VectorItem*>(item) : nullptr;
    }
    QTableWidget* table;
};

} // namespace

// ---- VectorItem

VectorItem::VectorItem(const QString& text) : QTableWidgetItem(text, Type) {}

int VectorItem::intValue() const
{
    return readInt(text());
}

void VectorItem::setText(const QString& text)
{
    // The QPointer turns null when the view deletes the spin box, so a closed editor is never
    // written to.
    if (editor)
        editor->setValue(readInt(text));
    QTableWidgetItem::setText(text);
}

QSpinBox* VectorItem::createEditor(QWidget* parent)
{
    auto* spin = new QSpinBox(parent);
    // A spin box starts with the range 0 to 99, which would clamp a value such as -5 to 0.
    spin->setRange(INT_MIN, INT_MAX);
    spin->setValue(intValue());
    editor = spin;
    return spin;
}

void VectorItem::setContentFromEditor(QWidget* widget)
{
    // Calls the base version, since the text comes from the editor and need not go back into it.
    if (auto* spin = qobject_cast<QSpinBox*>(widget))
        QTableWidgetItem::setText(spin->text());
}

// ---- VectorDialog

VectorDialog::VectorDialog(QWidget* parent, const QString& caption, bool modal)
    : vectorDialogBase(parent, caption.toLatin1().constData(), modal,
                       Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    setWindowTitle(caption);
    FormKit::fitToTexts(this); // as wide as the caption needs
    vectorTable->setRowCount(0);
    vectorTable->setColumnCount(0);
    // fillTable() computes the height as row count times default row height, which holds only
    // while rows keep that height.
    vectorTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A view does not own its delegate; the table passed as parent deletes it.
    vectorTable->setItemDelegate(new VectorDelegate(vectorTable));
    // The editor opens when a cell becomes current.
    vectorTable->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked |
                                 QAbstractItemView::AnyKeyPressed);
}

void VectorDialog::setEditable(bool editable)
{
    vectorTable->setEnabled(editable);
    vectorSizeSB->setEnabled(editable);
    okPB->setVisible(editable);
    cancelPB->setText(editable ? tr("Cancel") : tr("Ok"));
}

void VectorDialog::slotSizeChanged(int n)
{
    if (n >= 10) {
        vectorTable->setRowCount(10);
        // Rounds up to whole columns: 10 elements give 1 column, 11 give 2, 25 give 3.
        vectorTable->setColumnCount((n - 1) / 10 + 1);
    } else {
        vectorTable->setRowCount(qMax(n, 0));
        vectorTable->setColumnCount(1);
    }
    fillTable(n);
}

void VectorDialog::fillTable(int) {}

// ---- VectorEditDialog

VectorEditDialog::VectorEditDialog(QWidget* parent, const QString& caption) : VectorDialog(parent, caption, true) {}

void VectorEditDialog::setVector(const std::vector<int>& values)
{
    stored = values;
    const int length = int(stored.size());
    {
        // The size box shows the length within its range; the table shows
        // the whole vector once, below.
        QSignalBlocker quiet(vectorSizeSB);
        vectorSizeSB->setValue(length);
    }
    // Called directly because the box's signals are blocked and its value may be clamped. The copy
    // must be stored by now, as fillTable() reads it.
    slotSizeChanged(length);
}

void VectorEditDialog::fillTable(int n)
{
    n = qMax(n, 0);
    // vector() needs this count: 25 elements make a table of 10 by 3, whose last 5 cells hold no
    // element.
    shown = n;
    // Cells beyond the new size go, so that no old value is read back.
    for (int r = 0; r < vectorTable->rowCount(); ++r)
        for (int c = 0; c < vectorTable->columnCount(); ++c)
            if (r + 10 * c >= n)
                delete vectorTable->takeItem(r, c);
    // setItem() deletes the item it replaces, so every fill starts from fresh cells and then takes
    // the stored values; edits made before a size change do not carry over.
    for (int k = 0; k < n; ++k)
        vectorTable->setItem(k % 10, k / 10, new VectorItem(QStringLiteral("0")));

    for (int c = 0; c < vectorTable->columnCount(); ++c) {
        // For n = 25 the labels are 1-10, 11-20 and 21-25.
        vectorTable->setColumnLabel(c, QStringLiteral("%1-%2").arg(10 * c + 1).arg(qMin(10 * c + 10, n)));
        vectorTable->setColumnWidth(c, 50);
    }
    const int count = qMin(n, int(stored.size()));
    // setText() is not virtual in QTableWidgetItem; the cast selects the VectorItem version. It is
    // valid because the loop above has just put a VectorItem in each of these cells.
    for (int k = 0; k < count; ++k)
        static_cast<VectorItem*>(vectorTable->item(k % 10, k / 10))->setText(QString::number(stored[size_t(k)]));

    vectorTable->setMinimumWidth(vectorTable->verticalHeader()->sizeHint().width() + 5 +
                                 50 * vectorTable->columnCount());
    vectorTable->setMinimumHeight(vectorTable->horizontalHeader()->sizeHint().height() + 5 +
                                  vectorTable->verticalHeader()->defaultSectionSize() * vectorTable->rowCount());
    // Comes last, because the hint depends on the table minimums set just above.
    resize(minimumSizeHint());
}

std::vector<int> VectorEditDialog::vector() const
{
    std::vector<int> values;
    values.reserve(size_t(shown));
    for (int k = 0; k < shown; ++k) {
        // Reads the cell's text, so a number still in an open editor counts only once the delegate
        // has written it back.
        const QTableWidgetItem* item = vectorTable->item(k % 10, k / 10);
        values.push_back(item ? readInt(item->text()) : 0);
    }
    return values;
}

bool VectorEditDialog::changed() const
{
    // A different length counts as a change too, even if the added elements are all 0.
    return vector() != stored;
}
