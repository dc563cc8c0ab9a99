// Designed base of the dialog that picks curves to remove from a
// multi-variable plot: a prompt, a two-column list of the curves (filled
// by the derived dialog) and OK/Cancel. OK calls slotOK(); Cancel rejects.
#pragma once

#include <QDialog>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
namespace FormKit {
class ListView;
}

class multiXvrCurveDialogBase : public QDialog {
    Q_OBJECT
public:
    multiXvrCurveDialogBase(QWidget* parent = nullptr, const char* name = nullptr,
                            bool modal = false, Qt::WindowFlags fl = Qt::WindowFlags());
    ~multiXvrCurveDialogBase() override;

    QLabel* textLabel1;
    FormKit::ListView* curveList;
    QPushButton* okPB;
    QPushButton* pushButton10;

protected:
    QVBoxLayout* multiXvrCurveDialogBaseLayout;
    QHBoxLayout* layout6;

    void changeEvent(QEvent* e) override;

protected slots:
    virtual void languageChange();
    virtual void slotOK();
};
