// Designed base of the lab-sample trend variable property form: one page
// with the info group (texts, unit, value, time of the sample and of its
// arrival), the plot group, the parameters that govern how lab samples
// update the variable and an entry for a manual sample. The derived form
// fills the fields from its variable, writes changed parameters, enters
// manual samples and overrides every slot.
//
// The seven parameter fields share slotValueChanged(); the derived form
// tells them apart by the sender. A manual sample is entered only with its
// button: Return in its two fields reaches no slot.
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

class sampleTvrPropertyFormBase : public QWidget {
    Q_OBJECT
public:
    sampleTvrPropertyFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                              Qt::WindowFlags fl = Qt::WindowFlags());
    ~sampleTvrPropertyFormBase() override;

    QTabWidget* tvrGB;
    QWidget* baseTab;
    QGroupBox* infoGB;
    QLabel* text2TL;
    QLabel* unitTL;
    QLabel* measTL;
    QLineEdit* text1LE;
    QLineEdit* text2LE;
    QLabel* text1TL;
    QLineEdit* sampleTimeLE;
    QLineEdit* recievedTimeLE;
    QLineEdit* unitLE;
    QLineEdit* measLE;
    QLabel* sampleTimeTL;
    QLabel* recievedTimeTL;
    QGroupBox* plotInfoGB;
    QCheckBox* autoScaleCB;
    QLineEdit* plotMaxLE;
    QLabel* plotMaxTL;
    QLabel* nfixTL;
    QSpinBox* nfixSB;
    QLabel* plotMinTL;
    QLineEdit* plotMinLE;
    QLabel* plotSpanTL;
    QLineEdit* plotSpanLE;
    QGroupBox* paramGB;
    QLabel* highLimitTL;
    QLabel* lowLimitTL;
    QLabel* maxSdevTL;
    QLabel* sdevTimeTL;
    QLabel* rampTimeTL;
    QLabel* updateFracTL;
    QLabel* maxDiffTL;
    QLineEdit* highLimLE;
    QLineEdit* lowLimLE;
    QLineEdit* maxSdevLE;
    QLineEdit* sdevTimeLE;
    QLineEdit* updateFracLE;
    QLineEdit* rampTimeLE;
    QLineEdit* maxDiffLE;
    QGroupBox* manualSampleGB;
    QLabel* manualValueTL;
    QLabel* manualSampleTimeTL;
    QLineEdit* manualSampleLE;
    QLineEdit* manualSampleTimeLE;
    QPushButton* manualSamplePB;

protected:
    QVBoxLayout* sampleTvrPropertyFormBaseLayout;
    QVBoxLayout* baseTabLayout;
    QVBoxLayout* layout4;
    QHBoxLayout* layout2;
    QHBoxLayout* layout3;
    // Inner layouts of the group boxes.
    QGridLayout* infoGBLayout;
    QGridLayout* plotInfoGBLayout;
    QGridLayout* paramGBLayout;
    QGridLayout* manualSampleGBLayout;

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
    virtual void slotPlotSpan();
    virtual void slotManualSample();
    virtual void slotValueChanged();
};
