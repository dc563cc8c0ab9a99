// Designed base of an empty cell of a display-group grid: a sunken panel
// with the text "Free cell". The derived cell accepts dropped plot items.
#pragma once

#include "formbase.h"
#include "ui_freecellbase.h"

class freeCellBase
    : public FormKit::FormBase<freeCellBase, QWidget, Ui::freeCellBase> {
    Q_OBJECT
public:
    freeCellBase(QWidget* parent = nullptr, const char* name = nullptr,
                 Qt::WindowFlags fl = Qt::WindowFlags());

protected slots:
    void languageChange() override;
};
