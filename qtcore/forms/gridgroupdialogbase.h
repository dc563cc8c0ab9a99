// Designed base of the grid display-group dialog: the number of rows (1 to
// 10) and columns (1 to 7) of a grid group and whether to clear it. OK
// accepts and Cancel rejects; the derived dialog reads rowsSB, colsSB and
// clearGroupCB after the dialog is accepted.
#pragma once

#include <QDialog>

class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpinBox;

class gridGroupDialogBase : public QDialog {
    Q_OBJECT
public:
    gridGroupDialogBase(QWidget* parent = nullptr, const char* name = nullptr,
                        bool modal = false, Qt::WindowFlags fl = Qt::WindowFlags());
    ~gridGroupDialogBase() override;

    QPushButton* okButton;
    QPushButton* cancelButton;
    QLabel* rowsTL;
    QLabel* columnsTL;
    QSpinBox* rowsSB;
    QSpinBox* colsSB;
    QCheckBox* clearGroupCB;

protected:
    QGridLayout* gridGroupDialogBaseLayout;
    QHBoxLayout* layout7;

    void changeEvent(QEvent* e) override;

protected slots:
    virtual void languageChange();
};
