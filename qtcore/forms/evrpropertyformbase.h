// Designed base of the estimated-variable property form: one page with the
// info and plot groups and the user input (a value typed by the operator
// in place of the estimate, with its bounds). The derived form fills the
// fields from its variable, switches the user input on and off, checks a
// typed value against its bounds and overrides every slot.
//
// The user-input box reports user clicks only (clicked); the autoscale box
// reports every change of its state, also one made by program (toggled).
#pragma once

#include <QWidget>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QVBoxLayout;

class evrPropertyFormBase : public QWidget {
    Q_OBJECT
public:
    evrPropertyFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                        Qt::WindowFlags fl = Qt::WindowFlags());
    ~evrPropertyFormBase() override;

    QTabWidget* evrTW;
    QWidget* baseTab;
    QGroupBox* infoGB;
    QLabel* measTL;
    QLineEdit* measLE;
    QLabel* unitTL;
    QLabel* text2TL;
    QLineEdit* text2LE;
    QLabel* text1TL;
    QLineEdit* text1LE;
    QLineEdit* unitLE;
    QGroupBox* plotInfoGB;
    QCheckBox* autoScaleCB;
    QLineEdit* plotMaxLE;
    QLabel* plotMaxTL;
    QSpinBox* nfixSB;
    QLabel* nfixTL;
    QLabel* plotMinTL;
    QLineEdit* plotMinLE;
    QLineEdit* plotSpanLE;
    QLabel* plotSpanTL;
    QGroupBox* userInputGB;
    QLineEdit* usermeasLE;
    QCheckBox* userinputCB;
    QLineEdit* minInputLE;
    QLineEdit* maxInputLE;
    QLabel* maxInputTL;
    QLabel* minInputTL;

protected:
    QVBoxLayout* evrPropertyFormBaseLayout;
    QVBoxLayout* baseTabLayout;
    QHBoxLayout* layout2;
    // Inner layouts of the group boxes.
    QGridLayout* infoGBLayout;
    QGridLayout* plotInfoGBLayout;
    QGridLayout* userInputGBLayout;

    void changeEvent(QEvent* e) override;

protected slots:
    virtual void languageChange();
    virtual void slotText1();
    virtual void slotText2();
    virtual void slotUnit();
    virtual void slotPlotMin();
    virtual void slotPlotMax();
    virtual void slotNfix(int);
    virtual void slotAutoscale(bool);
    virtual void slotUserInput();
    virtual void slotUserMeas();
    virtual void slotPlotSpan();
    virtual void slotMinInput();
    virtual void slotMaxInput();
};
