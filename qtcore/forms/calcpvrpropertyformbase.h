// Designed base of the calculated-variable property form: one info group
// with the two free texts, the variable the calculation is linked to, its
// value and quality (all for reading) and the algorithm text, the one
// field that takes input as built. The derived form fills the fields from
// its calculated variable and overrides the three slots.
#pragma once

#include <QWidget>

class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

class calcpvrPropertyFormBase : public QWidget {
    Q_OBJECT
public:
    calcpvrPropertyFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                            Qt::WindowFlags fl = Qt::WindowFlags());
    ~calcpvrPropertyFormBase() override;

    QGroupBox* GroupBox3;
    QLabel* text1TL;
    QLineEdit* qualityLE;
    QLineEdit* valueLE;
    QLineEdit* algLE;
    QLineEdit* text1LE;
    QLineEdit* xvrIdLE;
    QLabel* xvrTL;
    QLabel* text2TL;
    QLineEdit* text2LE;
    QLabel* valueTL;
    QLabel* qualityTL;
    QLabel* algTL;

protected:
    QVBoxLayout* calcpvrPropertyFormBaseLayout;
    QHBoxLayout* layout3;
    // Inner layout of GroupBox3.
    QGridLayout* GroupBox3Layout;

    void changeEvent(QEvent* e) override;

protected slots:
    virtual void languageChange();
    virtual void slotText1();
    virtual void slotText2();
    virtual void slotAlg();
};
