// Designed base of the dialog in which an operator picks the desired state
// of an application: four exclusive radio buttons with the ids 0 to 3 (off,
// tracking, advisory, active) and OK/Cancel, which go straight to accept()
// and reject(). The derived dialog sets the starting button and reads the
// chosen one (stateGroup->group()->checkedId()) after the dialog closes.
#pragma once

#include <QDialog>

class QHBoxLayout;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
namespace FormKit {
class ButtonGroup;
}

class stateDialogBase : public QDialog {
    Q_OBJECT
public:
    stateDialogBase(QWidget* parent = nullptr, const char* name = nullptr,
                    bool modal = false, Qt::WindowFlags fl = Qt::WindowFlags());
    ~stateDialogBase() override;

    FormKit::ButtonGroup* stateGroup;
    QRadioButton* stateOff;
    QRadioButton* stateTrack;
    QRadioButton* stateAdv;
    QRadioButton* stateActive;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

protected:
    QVBoxLayout* stateDialogBaseLayout;
    QVBoxLayout* stateGroupLayout;
    QHBoxLayout* layout4;

    void changeEvent(QEvent* e) override;

protected slots:
    virtual void languageChange();
};
