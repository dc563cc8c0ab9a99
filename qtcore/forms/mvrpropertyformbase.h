// Designed base of the manipulated-variable property form: two tab pages
// ("Base parameters" and "Application engineer parameters") with the
// control targets, tuning, PRBS, info and plot groups, the group-membership
// table (two rows by 31 display groups), the calculated status at fixed
// positions and the configuration group. The derived form fills the fields
// from its variable, applies the edits and overrides every slot.
//
// The high and low boxes (like the autoscale box) report every change of
// their state, also one made by program (toggled); the ideal-value, PRBS
// and manual-value boxes report user clicks only (clicked).
#pragma once

#include <QWidget>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
namespace FormKit {
class TabWidget;
class Table;
}

class mvrPropertyFormBase : public QWidget {
    Q_OBJECT
public:
    mvrPropertyFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                        Qt::WindowFlags fl = Qt::WindowFlags());
    ~mvrPropertyFormBase() override;

    FormKit::TabWidget* mvrTW;
    QWidget* basePage;
    QGroupBox* controlTargetsGB;
    QLineEdit* highLE;
    QCheckBox* highCB;
    QCheckBox* ivCB;
    QLineEdit* ivLE;
    QLineEdit* lowLE;
    QCheckBox* lowCB;
    QGroupBox* controlInfoGroup;
    QLabel* maxUpTL;
    QLabel* maxDnTL;
    QLineEdit* maxUpLE;
    QLineEdit* maxDnLE;
    QLineEdit* movePnltyLE;
    QLabel* movePnltyTL;
    QLabel* ivPrioTL;
    QLineEdit* ivPrioLE;
    QLineEdit* ivRocLE;
    QLabel* IvRocTL;
    QLineEdit* fulfLE;
    QLabel* fulfTL;
    QCheckBox* wUpHiCB;
    QCheckBox* wUpLoCB;
    QLineEdit* maxChgLE;
    QLabel* spanTL;
    QLineEdit* spanLE;
    QLabel* maxChgTL;
    QGroupBox* prbsGB;
    QLabel* prbsMaxUpTL;
    QLabel* prbsMaxDownTL;
    QLineEdit* prbsMaxDownLE;
    QLineEdit* prbsMaxUpLE;
    QLineEdit* prbsTavgLE;
    QLabel* prbsTavgTL;
    QLabel* prbsNswTL;
    QLineEdit* prbsNswLE;
    QCheckBox* prbsActiveCB;
    QGroupBox* infoGB;
    QLabel* text1TL;
    QLabel* text2TL;
    QLabel* unitTL;
    QLabel* measTL;
    QLineEdit* unitLE;
    QLineEdit* measLE;
    QLineEdit* text1LE;
    QLineEdit* text2LE;
    QGroupBox* plotInfoGB;
    QCheckBox* autoScaleCB;
    QLabel* plotMaxTL;
    QLineEdit* plotMaxLE;
    QLabel* plotMinTL;
    QLineEdit* plotMinLE;
    QLineEdit* plotSpanLE;
    QLabel* plotSpanTL;
    QWidget* advansedPage;
    QGroupBox* groupMembershipGB;
    FormKit::Table* groupTable;
    QGroupBox* calcStatusGB;
    QLineEdit* ivFiltLE;
    QCheckBox* ivFiltCB;
    QLineEdit* deasLE;
    QLabel* measTM;
    QLabel* limitStatTL;
    QLineEdit* meas2LE;
    QCheckBox* windupHigh2CB;
    QCheckBox* windupLow2CB;
    QLineEdit* limitStatLE;
    QCheckBox* ctrlExternCB;
    QCheckBox* deasCB;
    QGroupBox* configurationGB;
    QLabel* nfixTL;
    QLabel* priceTL;
    QLabel* fulfReScaleTL;
    QLineEdit* fulfReScaleLE;
    QLineEdit* priceLE;
    QSpinBox* nFixSB;
    QPushButton* blockingPB;
    QLabel* blockingTL;
    QLineEdit* blockingLE;

protected:
    QVBoxLayout* mvrPropertyFormBaseLayout;
    QVBoxLayout* basePageLayout;
    QHBoxLayout* layout8;
    QHBoxLayout* layout9;
    QVBoxLayout* advansedPageLayout;
    QHBoxLayout* layout12;
    // Inner layouts of the group boxes (calcStatusGB has none: its widgets
    // sit at fixed positions).
    QGridLayout* controlTargetsGBLayout;
    QGridLayout* controlInfoGroupLayout;
    QGridLayout* prbsGBLayout;
    QGridLayout* infoGBLayout;
    QGridLayout* plotInfoGBLayout;
    QHBoxLayout* groupMembershipGBLayout;
    QGridLayout* configurationGBLayout;

    void changeEvent(QEvent* e) override;

protected slots:
    virtual void languageChange();
    virtual void slotLowReturnPressed();
    virtual void slotLowClicked();
    virtual void slotPlotMin();
    virtual void slotPlotMax();
    virtual void slotHighReturnPressed();
    virtual void slotIvReturnPressed();
    virtual void slotHighClicked();
    virtual void slotAutoScale(bool);
    virtual void slotTabPageChanged();
    virtual void slotNfix(int);
    virtual void slotValueChanged();
    virtual void slotIvClicked();
    virtual void slotDeasClicked();
    virtual void slotDeas();
    virtual void slotPlotSpan();
    virtual void slotPrbsActive();
    virtual void slotBlockingClicked();
};
