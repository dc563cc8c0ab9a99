// Designed base of the property form of a single-input, single-output
// step-response model: the linked variables, scale and plot length (Info),
// the size and text of the A, B and C coefficient sets, the transfer-
// function data a model can be generated from (gain, two lags, lead,
// delay; fixed positions, no layout) and the identification settings.
// Return in the gain, lag, lead, delay and plot-length fields calls the
// field's own slot; in the other editable fields slotValueChanged().
#pragma once

#include <QWidget>

class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

class modelPropertyFormBase : public QWidget {
    Q_OBJECT
public:
    modelPropertyFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                          Qt::WindowFlags fl = Qt::WindowFlags());
    ~modelPropertyFormBase() override;

    QGroupBox* infoGB;
    QLineEdit* ivrLE;
    QLineEdit* cvrLE;
    QLabel* cvrTL;
    QLabel* ivrTL;
    QLabel* text2TL;
    QLineEdit* text2LE;
    QLineEdit* text1LE;
    QLabel* text1TL;
    QLabel* scaleTL;
    QLineEdit* nModlLE;
    QLabel* nmodlTL;
    QLineEdit* scaleLE;

    QGroupBox* groupBox7;
    QLabel* amodlTL;
    QLineEdit* aSizeLE;
    QLineEdit* aTextLE;
    QLabel* bmodlTL;
    QLineEdit* bSizeLE;
    QLineEdit* bTextLE;
    QLabel* cmodlTL;
    QLineEdit* cSizeLE;
    QLabel* ctextTL;
    QLineEdit* cTextLE;
    QLabel* btextTL;
    QLabel* atextTL;

    QGroupBox* modelDataGB;
    QLineEdit* amplLE;
    QLineEdit* lag1LE;
    QLineEdit* lag2LE;
    QLineEdit* lead1LE;
    QLineEdit* delayLE;
    QLabel* amplTL;
    QLabel* lag1TL;
    QLabel* lag2TL;
    QLabel* lead1TL;
    QLabel* delayTL;

    QGroupBox* generationParamsGB;
    QLabel* filtFactorTL;
    QLabel* firSmoothTL;
    QLabel* arxNuTL;
    QLabel* arxNyTL;
    QLabel* arxNdTL;
    QLineEdit* filtFactorLE;
    QLineEdit* firsmoothLE;
    QLineEdit* arxNuLE;
    QLineEdit* arxNyLE;
    QLineEdit* arxNdLE;

protected:
    QVBoxLayout* modelPropertyFormBaseLayout;
    QHBoxLayout* layout5;
    QGridLayout* infoGBLayout;
    QHBoxLayout* layout6;
    QGridLayout* groupBox7Layout;
    QHBoxLayout* layout13;
    QGridLayout* generationParamsGBLayout;

    void changeEvent(QEvent* e) override;

protected slots:
    virtual void languageChange();
    virtual void slotValueChanged();
    virtual void slotLag1();
    virtual void slotLag2();
    virtual void slotLead1();
    virtual void slotNmodl();
    virtual void slotDelay();
    virtual void slotAmpl();
};
