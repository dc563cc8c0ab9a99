// Designed base of the grid display-group dialog: the number of rows (1 to
// 10) and columns (1 to 7) of a grid group and whether to clear it. OK
// accepts and Cancel rejects; the derived dialog reads rowsSB, colsSB and
// clearGroupCB after the dialog is accepted.
#pragma once

#include "formbase.h"
#include "ui_gridgroupdialogbase.h"

class gridGroupDialogBase
    : public FormKit::FormBase<gridGroupDialogBase, QDialog, Ui::gridGroupDialogBase> {
    Q_OBJECT
public:
    gridGroupDialogBase(QWidget* parent = nullptr, const char* name = nullptr,
                        bool modal = false, Qt::WindowFlags fl = Qt::WindowFlags());

protected slots:
    void languageChange() override;
};
