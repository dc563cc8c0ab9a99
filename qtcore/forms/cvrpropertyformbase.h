// Designed base of the controlled-variable property form: two tab pages
// ("Base parameters" and "Application engineer parameters") with grids of
// line edits, check boxes and labels per group box, the group-membership
// table (two rows by 31 display groups) and the precision spin box. The
// derived form fills the fields from its variable, applies the edits and
// overrides the slots; slotTabPageChanged() and slotPropertyValueChanged()
// are declared for it but connected to nothing here.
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
class QTabWidget;
class QVBoxLayout;
namespace FormKit {
class Table;
}

class cvrPropertyFormBase : public QWidget {
    Q_OBJECT
public:
    cvrPropertyFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                        Qt::WindowFlags fl = Qt::WindowFlags());
    ~cvrPropertyFormBase() override;

    QTabWidget* cvrTW;
    QWidget* basePage;
    QGroupBox* GroupBox2;
    QLineEdit* highLE;
    QCheckBox* highCB;
    QLineEdit* lowLE;
    QCheckBox* lowCB;
    QCheckBox* setpointCB;
    QLineEdit* setpointLE;
    QGroupBox* controlInfoGroup;
    QLineEdit* highPriorityLE;
    QLabel* highPrioTL;
    QLabel* lowPrioTL;
    QLineEdit* lowPriorityLE;
    QLineEdit* setpointPriorityLE;
    QLabel* setPntPrioTL;
    QLabel* fulfTL;
    QLabel* setpTrefTL;
    QLabel* highPnltyTL;
    QLabel* lowPnltyTL;
    QLabel* biasTFiltTL;
    QLineEdit* highPnltyLE;
    QLineEdit* fulfLE;
    QLineEdit* lowPnltyLE;
    QLabel* biasTPredTL;
    QLabel* spanTL;
    QLabel* maxChgTL;
    QLineEdit* spanLE;
    QLineEdit* maxChgLE;
    QLineEdit* biasTPredLE;
    QLineEdit* biasTFiltLE;
    QLineEdit* setpTrefLE;
    QGroupBox* GroupBox3;
    QLineEdit* unitLE;
    QLineEdit* measLE;
    QLineEdit* text1LE;
    QLineEdit* text2LE;
    QLabel* text1TL;
    QLabel* unitTL;
    QLabel* text2TL;
    QLabel* measTL;
    QGroupBox* GroupBox1;
    QCheckBox* autoCB;
    QLineEdit* plotMaxLE;
    QLabel* plotMaxTL;
    QLineEdit* plotMinLE;
    QLabel* plotMinTL;
    QLabel* plotSpanTL;
    QLineEdit* plotSpanLE;
    QWidget* advansedPage;
    QGroupBox* groupBox7;
    FormKit::Table* groupTable;
    QGroupBox* groupBox13;
    QLabel* nfixTL;
    QLineEdit* evalDTLE;
    QLabel* evalDTTL;
    QLineEdit* nevalLE;
    QLineEdit* desHorzLE;
    QLineEdit* consTfiltLE;
    QLineEdit* lowLimitLE;
    QLineEdit* badCntLimLE;
    QLabel* consTfiltTL;
    QLineEdit* highLimitLE;
    QLabel* badCntLimTL;
    QLineEdit* fulfRescaleLE;
    QLabel* fulfRescaleTL;
    QLabel* highLimitTL;
    QLabel* RelxParamTL;
    QLabel* lowLimitTL;
    QSpinBox* nfixSB;
    QLabel* desHorzTL;
    QCheckBox* integCB;
    QLineEdit* transformLE;
    QLabel* transformTL;
    QLabel* nevalTL;
    QCheckBox* keepTargetsCB;
    QLineEdit* relxParamLE;
    QLabel* EvalPntTL;
    QPushButton* relxParamPB;
    QPushButton* evalPntPB;
    QLineEdit* evalPntLE;
    QGroupBox* groupBox7_2;
    QLineEdit* setpointFiltLE;
    QLineEdit* highFiltLE;
    QLineEdit* nhorzLE;
    QLineEdit* lowFiltLE;
    QLineEdit* meas2LE;
    QLabel* measTM;
    QLabel* nomValTL;
    QLineEdit* nomValLE;
    QLabel* nhorzTL;
    QLabel* lowFiltTL;
    QLabel* setPntFiltTL;
    QLabel* highFiltTL;

protected:
    QVBoxLayout* cvrPropertyFormBaseLayout;
    QVBoxLayout* basePageLayout;
    QHBoxLayout* layout7;
    QHBoxLayout* layout9;
    QVBoxLayout* advansedPageLayout;
    QHBoxLayout* layout28;
    // Inner layouts of the group boxes.
    QGridLayout* GroupBox2Layout;
    QGridLayout* controlInfoGroupLayout;
    QGridLayout* GroupBox3Layout;
    QGridLayout* GroupBox1Layout;
    QHBoxLayout* groupBox7Layout;
    QGridLayout* groupBox13Layout;
    QGridLayout* groupBox7_2Layout;

    void changeEvent(QEvent* e) override;

protected slots:
    virtual void languageChange();
    virtual void slotLowReturnPressed();
    virtual void slotLowClicked();
    virtual void slotSetpointClicked();
    virtual void slotHighReturnPressed();
    virtual void slotSetpointReturnPressed();
    virtual void slotHighClicked();
    virtual void slotTabPageChanged();
    virtual void slotPlotMin();
    virtual void slotPlotMax();
    virtual void slotAutoScale(bool);
    virtual void slotNfix(int);
    virtual void slotValueChanged();
    virtual void slotPropertyValueChanged();
    virtual void slotPlotSpan();
    virtual void slotRelxParamClicked();
    virtual void slotKeepTargetsClicked();
    virtual void slotEvalPntClicked();
};
