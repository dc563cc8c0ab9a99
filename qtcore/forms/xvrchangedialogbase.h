// Designed base of the dialog in which an operator changes the controls of
// one variable: the measurement and largest allowed change (read only), the
// high limit, set point or ideal value and low limit, and the desired state
// (off, tracking, active as the exclusive ids 0, 1, 2). Neither button is a
// default button, so Return in a value field reaches only that field's
// slot. Cancel goes straight to reject(); slotCancel() is declared for the
// derived dialogs but connected to nothing.
#pragma once

#include <QDialog>

class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
namespace FormKit {
class ButtonGroup;
}

class xvrChangeDialogBase : public QDialog {
    Q_OBJECT
public:
    xvrChangeDialogBase(QWidget* parent = nullptr, const char* name = nullptr,
                        bool modal = false, Qt::WindowFlags fl = Qt::WindowFlags());
    ~xvrChangeDialogBase() override;

    QLabel* measTL;
    QLineEdit* measLE;
    QLabel* maxChangeTL;
    QLineEdit* maxChangeLE;
    QGroupBox* controlTargetsGB;
    QLabel* highTL;
    QLineEdit* highLE;
    QLabel* spIvTL;
    QLineEdit* spIvLE;
    QLineEdit* lowLE;
    QLabel* lowTL;
    FormKit::ButtonGroup* desiredStateGB;
    QRadioButton* stateOff;
    QRadioButton* stateTrack;
    QRadioButton* stateActive;
    QPushButton* okButton;
    QPushButton* cancelButton;

protected:
    QVBoxLayout* xvrChangeDialogBaseLayout;
    QHBoxLayout* layout6;
    QHBoxLayout* layout4;
    QGridLayout* controlTargetsGBLayout;
    QGridLayout* desiredStateGBLayout;
    QHBoxLayout* layout10;

    void changeEvent(QEvent* e) override;

protected slots:
    virtual void languageChange();
    virtual void slotOk();
    virtual void slotHigh();
    virtual void slotSpIv();
    virtual void slotLow();
    virtual void slotModeChanged();
    virtual void slotCancel();
};
