// Designed base of the system settings form: the free texts, step length
// and counter of one system, the log-on levels, history, prediction and
// model-plot sizes, the update interval of the operator interface, the
// common plot maximum, the history size, the debug switches of a master
// and of a remote display, and the table that locks display groups.
//
// The debug check boxes sit in two button groups that are NOT exclusive:
// each box is an independent switch, and a click on any of them reports
// through the group's slot. The lock table has a cell per display group:
// row r, column c stands for group 10 r + c + 1; the derived form fills it.
#pragma once

#include <QWidget>

class QCheckBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QSpinBox;
class QVBoxLayout;
namespace FormKit {
class ButtonGroup;
class Table;
}

class systemPropertyFormBase : public QWidget {
    Q_OBJECT
public:
    systemPropertyFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                           Qt::WindowFlags fl = Qt::WindowFlags());
    ~systemPropertyFormBase() override;

    QFrame* frame9;
    QGroupBox* infoGB;
    QLabel* text1TL;
    QLabel* text2TL;
    QLineEdit* text1LE;
    QLineEdit* text2LE;
    QLabel* deltaTTL;
    QLabel* nTL;
    QLineEdit* deltaTLE;
    QLineEdit* currNLE;
    QGroupBox* userInfoGB;
    QLabel* maxLogonTL;
    QLabel* logOnTL;
    QLineEdit* maxLogonLE;
    QLineEdit* logOnLE;
    QGroupBox* configurationGB;
    QLabel* npredTL;
    QLabel* nmodlTL;
    QLabel* nhistTL;
    QLabel* nsecsTL;
    QLabel* nxupdTL;
    QSpinBox* nxupdSB;
    QLineEdit* nhistLE;
    QLineEdit* npredLE;
    QLineEdit* nmodlLE;
    QLineEdit* nstepLE;
    QGroupBox* divTL;
    QLabel* plotMaxTL;
    QCheckBox* eventCB;
    QCheckBox* changeLogCB;
    QLabel* terrTL;
    QLineEdit* TErrLE;
    QLineEdit* plotMaxLE;
    QSpinBox* histSizeSB;
    QLabel* histSizeTL;
    FormKit::ButtonGroup* masterDebugBG;
    QCheckBox* masterDebugPlotCB;
    QLineEdit* debugNRLE;
    QLabel* debugNRTL;
    QCheckBox* masterDebugFileCB;
    QCheckBox* masterDebugDataChangeCB;
    FormKit::ButtonGroup* remoteDebugBG;
    QCheckBox* remoteDebugPlotCB;
    QCheckBox* remoteDebugDataChangeCB;
    QGroupBox* displayGroupLocking;
    FormKit::Table* groupLockTable;

public slots:
    virtual void slotAutoscale(bool);

protected:
    QVBoxLayout* systemPropertyFormBaseLayout;
    QVBoxLayout* frame9Layout;
    QHBoxLayout* layout4;
    QGridLayout* infoGBLayout;
    QGridLayout* userInfoGBLayout;
    QHBoxLayout* layout2;
    QGridLayout* configurationGBLayout;
    QGridLayout* divTLLayout;
    QGridLayout* masterDebugBGLayout;
    QVBoxLayout* remoteDebugBGLayout;
    QHBoxLayout* layout10;
    QVBoxLayout* displayGroupLockingLayout;

    void changeEvent(QEvent* e) override;

protected slots:
    virtual void languageChange();
    virtual void slotValueChanged();
    virtual void slotNModel();
    virtual void slotNxUpdate(int);
    virtual void slotPlotMax();
    virtual void slotDebugLevel();
    virtual void slotMasterDebugClicked();
    virtual void slotRemoteDebugClicked();
    virtual void slotGroupLockChanged(int, int);
    virtual void slotHistSize(int);
};
