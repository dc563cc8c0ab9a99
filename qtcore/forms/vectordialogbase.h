// Designed base of the vector editor: a size spin box, a table of ten
// values per column and OK/Cancel. The derived dialog sizes the table to
// the vector it edits and overrides slotSizeChanged(int).
#pragma once

#include "formbase.h"
#include "ui_vectordialogbase.h"

class vectorDialogBase
    : public FormKit::FormBase<vectorDialogBase, QDialog, Ui::vectorDialogBase> {
    Q_OBJECT
public:
    vectorDialogBase(QWidget* parent = nullptr, const char* name = nullptr,
                     bool modal = false, Qt::WindowFlags fl = Qt::WindowFlags());

protected slots:
    void languageChange() override;
    virtual void slotSizeChanged(int);
};
