// Designed base of the disturbance-variable property form: the page "Base
// parameters" with the scaling, plot and info groups, and the page
// "Application engineer parameters" with the group-membership table (two
// rows by 31 display groups), the manual value and the precision. The
// derived form fills the fields from its variable, puts check items into
// the group table and overrides every slot.
//
// The manual-value box reports user clicks only (clicked); the autoscale
// box reports every change of its state, also one made by program
// (toggled). text1LE, text2LE, unitLE and spanLE share slotValueChanged();
// the derived form tells them apart by the sender.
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
namespace FormKit {
class Table;
}

class dvrPropertyFormBase : public QWidget {
    Q_OBJECT
public:
    dvrPropertyFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                        Qt::WindowFlags fl = Qt::WindowFlags());
    ~dvrPropertyFormBase() override;

    QTabWidget* dvrTW;
    QWidget* baseTab;
    QGroupBox* tuningTL;
    QLabel* spanTL;
    QLineEdit* spanLE;
    QGroupBox* plotInfoTL;
    QCheckBox* autoscaleCB;
    QLabel* plotMaxTL;
    QLineEdit* plotMaxLE;
    QLabel* plotMinTL;
    QLineEdit* plotMinLE;
    QLineEdit* plotSpanLE;
    QLabel* plotSpanTL;
    QGroupBox* infoGB;
    QLabel* text1TL;
    QLabel* text2TL;
    QLabel* unitTL;
    QLabel* measTL;
    QLineEdit* text1LE;
    QLineEdit* text2LE;
    QLineEdit* unitLE;
    QLineEdit* measLE;
    QWidget* tab;
    QGroupBox* groupMembershipGB;
    FormKit::Table* groupTable;
    QGroupBox* calcStatusGB;
    QCheckBox* deasCB;
    QLabel* nfixTL;
    QSpinBox* nfixSB;
    QLineEdit* deasLE;

protected:
    QVBoxLayout* dvrPropertyFormBaseLayout;
    QVBoxLayout* baseTabLayout;
    QHBoxLayout* layout19;
    QHBoxLayout* layout20;
    QHBoxLayout* tabLayout;
    QVBoxLayout* layout23;
    QHBoxLayout* layout22;
    // Inner layouts of the group boxes.
    QGridLayout* tuningTLLayout;
    QGridLayout* plotInfoTLLayout;
    QGridLayout* infoGBLayout;
    QVBoxLayout* groupMembershipGBLayout;
    QGridLayout* calcStatusGBLayout;

    void changeEvent(QEvent* e) override;

protected slots:
    virtual void languageChange();
    virtual void slotPlotMin();
    virtual void slotNfix(int);
    virtual void slotAutoscale(bool);
    virtual void slotDeas();
    virtual void slotValueChanged();
    virtual void slotPlotMax();
    virtual void slotDeasClicked();
    virtual void slotPlotSpan();
};
