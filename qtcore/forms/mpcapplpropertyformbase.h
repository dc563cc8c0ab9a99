// Designed base of the property form of an MPC application. The first tab
// holds the free texts, horizon lengths, switches and solver settings, the
// second the settings used with a physical (non-linear) process model.
// Every editable field reports through slotValueChanged(); the two OpenFlag
// radio buttons share an exclusive button group and report their release
// through slotOpenFlagChanged(). The horizon fields are disabled displays.
#pragma once

#include <QWidget>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QVBoxLayout;
namespace FormKit {
class ButtonGroup;
class TabWidget;
}

class mpcApplPropertyFormBase : public QWidget {
    Q_OBJECT
public:
    mpcApplPropertyFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                            Qt::WindowFlags fl = Qt::WindowFlags());
    ~mpcApplPropertyFormBase() override;

    FormKit::TabWidget* tabWidget;
    QWidget* defaultTab;
    QGroupBox* infoTL;
    QLabel* text1TL;
    QCheckBox* masterCB;
    QCheckBox* coldStartCB;
    QLabel* text2TL;
    QLabel* nHistTL;
    QLabel* nPredTL;
    QLabel* nHorzTL;
    QLabel* nStepTL;
    QLineEdit* text1LE;
    QLineEdit* text2LE;
    QLineEdit* nHistLE;
    QLineEdit* nPredLE;
    QLineEdit* nHorzLE;
    QLineEdit* nStepLE;
    QGroupBox* divGB;
    QCheckBox* unConstrndCB;
    QCheckBox* doStdSolveCB;
    QCheckBox* newModlCB;
    QLabel* nStartTL;
    QLabel* feasTolTL;
    QLineEdit* nStartLE;
    QLineEdit* failMaxLE;
    QLineEdit* feasTolLE;
    QLabel* failMaxTL;
    QWidget* physicalTab;
    QGroupBox* physicalModelGB;
    QCheckBox* eachParamCB;
    QCheckBox* iterNewSensCB;
    QCheckBox* iterOptCB;
    FormKit::ButtonGroup* openFlagBG;
    QRadioButton* constMvrRB;
    QRadioButton* optMvrRB;
    QLabel* linErrorLimTL;
    QLineEdit* relPertLE;
    QLineEdit* linErrorLimLE;
    QLabel* updFiltTL;
    QLineEdit* updateFiltLE;
    QLabel* iterQpMaxTL;
    QLineEdit* iterQPMaxLE;
    QLabel* iterLineMaxTL;
    QLineEdit* iterLineMaxLE;
    QLabel* relPertTL;
    QCheckBox* simOptimalCB;

protected:
    QVBoxLayout* mpcApplPropertyFormBaseLayout;
    QHBoxLayout* defaultTabLayout;
    QGridLayout* infoTLLayout;
    QGridLayout* divGBLayout;
    QHBoxLayout* physicalTabLayout;
    QGridLayout* physicalModelGBLayout;
    QVBoxLayout* openFlagBGLayout;

    void changeEvent(QEvent* e) override;

protected slots:
    virtual void languageChange();
    virtual void slotValueChanged();
    virtual void slotOpenFlagChanged();
};
