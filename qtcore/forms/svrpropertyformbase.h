// Designed base of the two-way variable property form: one page with the info
// group (texts, unit, measured value) and the plot group. It is the same
// form as tvrPropertyFormBase under another name, caption and height
// (infoplotpropertyform.h builds both). The derived form fills the fields
// from its variable and overrides every slot; measLE is connected to
// nothing.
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
template <class Form>
struct InfoPlotPropertyForm;

class svrPropertyFormBase : public QWidget {
    Q_OBJECT
public:
    svrPropertyFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                        Qt::WindowFlags fl = Qt::WindowFlags());
    ~svrPropertyFormBase() override;

    QTabWidget* svrGB;
    QWidget* baseTab;
    QGroupBox* infoGB;
    QLabel* text1TL;
    QLabel* text2TL;
    QLabel* unitTL;
    QLabel* measTL;
    QLineEdit* text1LE;
    QLineEdit* text2LE;
    QLineEdit* unitLE;
    QLineEdit* measLE;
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

protected:
    QVBoxLayout* svrPropertyFormBaseLayout;
    QVBoxLayout* baseTabLayout;
    QHBoxLayout* layout16;
    // Inner layouts of the group boxes.
    QGridLayout* infoGBLayout;
    QGridLayout* plotInfoGBLayout;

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

private:
    friend struct InfoPlotPropertyForm<svrPropertyFormBase>;
};
