// Designed base of the property form of the simple applications (the dummy
// application and the PRBS excitation experiment): free texts, history and
// prediction lengths, the master switch and the PRBS settings. The PRBS
// group has no layout: its widgets keep fixed places inside it.
#pragma once

#include <QWidget>

class QCheckBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

class applPropertyFormBase : public QWidget {
    Q_OBJECT
public:
    applPropertyFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                         Qt::WindowFlags fl = Qt::WindowFlags());
    ~applPropertyFormBase() override;

    QFrame* frame12;
    QGroupBox* infoGB;
    QLabel* text1TL;
    QLineEdit* text1LE;
    QLabel* text2TL;
    QLineEdit* text2LE;
    QLabel* nHistTL;
    QLabel* nPredTL;
    QLineEdit* nStepLE;
    QCheckBox* masterCB;
    QLabel* nStepTL;
    QLineEdit* nHistLE;
    QLineEdit* nPredLE;
    QGroupBox* prbsGB;
    QCheckBox* prbsGenCB;
    QLabel* prbsTavgTL;
    QLabel* prbsN0TL;
    QLineEdit* prbsTavgLE;
    QLineEdit* prbsN0LE;

protected:
    QVBoxLayout* applPropertyFormBaseLayout;
    QVBoxLayout* frame12Layout;
    QHBoxLayout* layout7;
    QGridLayout* infoGBLayout;

    void changeEvent(QEvent* e) override;

protected slots:
    virtual void languageChange();
    virtual void slotText1();
    virtual void slotText2();
    virtual void slotMasterSwitch();
    virtual void slotPrbsGen();
    virtual void slotPrbsTavg();
    virtual void slotPrbsN0();
};
