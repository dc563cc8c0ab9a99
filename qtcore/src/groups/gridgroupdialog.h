// "Grid...": the rows and columns of a fixed display-group grid and whether
// to clear the group first.
#pragma once

#include "gridgroupdialogbase.h"

class GridGroupDialog : public gridGroupDialogBase {
    Q_OBJECT
public:
    GridGroupDialog(int rows, int cols, QWidget* parent = nullptr, const char* name = nullptr);

    int rows() const;
    int cols() const;
    bool clear() const;
};
