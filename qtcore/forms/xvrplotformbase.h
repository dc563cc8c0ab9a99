// Designed base of the trend plot of one variable: a sunken panel with a
// header row (bold name, second text, change button, state text) above a
// QwtPlot named "plot" that takes all extra room.
#pragma once

#include <QWidget>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QwtPlot;

class xvrPlotFormBase : public QWidget {
    Q_OBJECT
public:
    xvrPlotFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                    Qt::WindowFlags fl = Qt::WindowFlags());
    ~xvrPlotFormBase() override;

    QFrame* plotFrame;
    QLabel* nameLabel;
    QLabel* text2Label;
    QPushButton* changeButton;
    QLabel* stateLabel;
    QwtPlot* plot;

protected:
    QVBoxLayout* xvrPlotFormBaseLayout;
    QVBoxLayout* plotFrameLayout;
    QHBoxLayout* layout2;

    void changeEvent(QEvent* e) override;

protected slots:
    virtual void languageChange();
    virtual void slotChangeClicked();
};
