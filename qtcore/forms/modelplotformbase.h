// Designed base of the step-response plot of a model: a sunken panel with
// a header row (bold model name, bold value text) above a QwtPlot named
// "plot".
#pragma once

#include <QWidget>

class QFrame;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QwtPlot;

class modelPlotFormBase : public QWidget {
    Q_OBJECT
public:
    modelPlotFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                      Qt::WindowFlags fl = Qt::WindowFlags());
    ~modelPlotFormBase() override;

    QFrame* plotFrame;
    QLabel* nameLabel;
    QLabel* valueLabel;
    QwtPlot* plot;

protected:
    QVBoxLayout* modelPlotFormBaseLayout;
    QVBoxLayout* plotFrameLayout;
    QHBoxLayout* layout3;

    void changeEvent(QEvent* e) override;

protected slots:
    virtual void languageChange();
};
