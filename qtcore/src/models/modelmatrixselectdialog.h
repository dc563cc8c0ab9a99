// The dialog that chooses the rows (Cvs) and columns (Mvs, then Dvs) of a
// model matrix of one application, and their order.
//
// Each of the three groups has the variables available, sorted by name
// (several may be selected with Ctrl and Shift), and those chosen, in the
// order they are to appear. A variable moved into the chosen list goes to
// its top: choosing A, B, C together lists C, B, A; the arrow buttons then
// move the selected chosen variable up or down. OK is accepted only with at
// least one Cv and at least one Mv or Dv; otherwise it closes the dialog as
// Cancel does.
#pragma once

#include "modelmatrixdialogbase.h"

#include <QStringList>

class BaseAppl;
class QTreeWidget;

class ModelMatrixSelectDialog : public modelMatrixDialogBase {
    Q_OBJECT
public:
    ModelMatrixSelectDialog(BaseAppl* appl, QWidget* parent = nullptr, const char* name = nullptr,
                            bool modal = false, Qt::WindowFlags fl = Qt::WindowFlags());
    ~ModelMatrixSelectDialog() override;

    // The chosen names, filled by OK. These hide the base's list widgets of
    // the same names: reach those as modelMatrixDialogBase::cvList.
    // The chosen Cv names in order.
    QStringList cvList() const { return cvNames; }
    // The chosen Mv names in order, then the chosen Dv names in order.
    QStringList mvDvList() const { return mvDvNames; }

protected slots:
    void slotOk() override;
    void slotSelectAllCv() override;
    void slotClearAllCv() override;
    void slotSelectAllMv() override;
    void slotClearAllMv() override;
    void slotSelectAllDv() override;
    void slotClearAllDv() override;
    void slotSelectCurrCv() override;
    void slotClearCurrCv() override;
    void slotClearCurrMv() override;
    void slotClearCurrDv() override;
    void slotSelectCurrMv() override;
    void slotSelectCurrDv() override;
    void slotCvUp() override;
    void slotCvDown() override;
    void slotMvUp() override;
    void slotMvDown() override;
    void slotDvUp() override;
    void slotDvDown() override;

private:
    // Every item of from, top to bottom, placed at the top of to; then from
    // is cleared.
    static void moveAll(QTreeWidget* from, QTreeWidget* to);
    // Every selected item of from, top to bottom, moved to the top of to.
    static void moveSelected(QTreeWidget* from, QTreeWidget* to);
    // The selected item of a chosen list changes places with its
    // neighbour above (-1) or below (+1).
    static void moveBy(QTreeWidget* list, int by);

    QStringList cvNames;
    QStringList mvDvNames;
};
