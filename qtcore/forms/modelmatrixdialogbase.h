// Designed base of the dialog that chooses which Cvrs, Mvrs and Dvrs of an
// MPC application appear in its model matrix, and in which order. Each of
// the three frames holds the list of available variables, buttons that
// move all or the current variable between the lists, the list of selected
// variables, and up/down arrow buttons (22 x 22 grey arrow pictures) that
// move the current selected variable. OK is the default button.
#pragma once

#include "formbase.h"
#include "ui_modelmatrixdialogbase.h"

#include <QPixmap>

class modelMatrixDialogBase
    : public FormKit::FormBase<modelMatrixDialogBase, QDialog, Ui::modelMatrixDialogBase> {
    Q_OBJECT
public:
    modelMatrixDialogBase(QWidget* parent = nullptr, const char* name = nullptr,
                          bool modal = false, Qt::WindowFlags fl = Qt::WindowFlags());

protected:
    // The arrow pictures of the up and down buttons, made from XPM data
    // before anything else of the dialog.
    QPixmap upArrowPixmap;
    QPixmap downArrowPixmap;

protected slots:
    void languageChange() override;
    virtual void slotOk();
    virtual void slotSelectAllCv();
    virtual void slotClearAllCv();
    virtual void slotSelectAllMv();
    virtual void slotClearAllMv();
    virtual void slotSelectAllDv();
    virtual void slotClearAllDv();
    virtual void slotSelectCurrCv();
    virtual void slotClearCurrCv();
    virtual void slotClearCurrMv();
    virtual void slotClearCurrDv();
    virtual void slotSelectCurrMv();
    virtual void slotSelectCurrDv();
    virtual void slotCvUp();
    virtual void slotCvDown();
    virtual void slotMvUp();
    virtual void slotMvDown();
    virtual void slotDvUp();
    virtual void slotDvDown();
};
