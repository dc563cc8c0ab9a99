/*
 * Loads the given grid size into two spin boxes, and the accessors read the widgets live, so their
 * answers follow edits whether or not the dialog was accepted.
 */
#include "gridgroupdialog.h"

#include <QCheckBox>
#include <QSpinBox>

GridGroupDialog::GridGroupDialog(int rows, int cols, QWidget* parent, const char* name)
    : gridGroupDialogBase(parent, name, true,
                          Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    rowsSB->setValue(rows);
    colsSB->setValue(cols);
}

int GridGroupDialog::rows() const
{
    return rowsSB->value();
}

int GridGroupDialog::cols() const
{
    return colsSB->value();
}

bool GridGroupDialog::clear() const
{
    return clearGroupCB->isChecked();
}
