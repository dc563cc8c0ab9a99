// Designed base of the display-group settings dialog: grid and axis check
// boxes, an exclusive group of three scaling check boxes (at most one on),
// the history length and the curve pen width. OK calls slotOk(); Cancel
// rejects.
#pragma once

#include <QDialog>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
namespace FormKit {
class ButtonGroup;
}

class groupSettingsDialogBase : public QDialog {
    Q_OBJECT
public:
    groupSettingsDialogBase(QWidget* parent = nullptr, const char* name = nullptr,
                            bool modal = false, Qt::WindowFlags fl = Qt::WindowFlags());
    ~groupSettingsDialogBase() override;

    QGroupBox* groupBox24;
    QCheckBox* xgridCB;
    QCheckBox* ygridCB;
    QCheckBox* yaxisCB;
    QCheckBox* xaxisCB;
    FormKit::ButtonGroup* buttonGroup1;
    QCheckBox* minmaxCB;
    QCheckBox* autoscaleCB;
    QCheckBox* spanscaleCB;
    QLabel* HistSizeTL;
    QSpinBox* histSizeSB;
    QLabel* CurvePenTL;
    QSpinBox* measCurveSB;
    QPushButton* okButton;
    QPushButton* cancelButton;

protected:
    QVBoxLayout* groupSettingsDialogBaseLayout;
    QGridLayout* groupBox24Layout;
    QVBoxLayout* buttonGroup1Layout;
    QHBoxLayout* layout18;
    QHBoxLayout* layout19;
    QHBoxLayout* layout7;

    void changeEvent(QEvent* e) override;

protected slots:
    virtual void languageChange();
    virtual void slotOk();
};
