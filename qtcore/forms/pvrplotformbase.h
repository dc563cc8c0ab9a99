// Designed base of the plot of a calculated variable: a sunken panel with
// the bold name in a header row above a QwtPlot named "plot".
#pragma once

#include <QWidget>

class QFrame;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QwtPlot;

class pvrPlotFormBase : public QWidget {
    Q_OBJECT
public:
    pvrPlotFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                    Qt::WindowFlags fl = Qt::WindowFlags());
    ~pvrPlotFormBase() override;

    QFrame* plotFrame;
    QLabel* nameLabel;
    QwtPlot* plot;

protected:
    QVBoxLayout* pvrPlotFormBaseLayout;
    QVBoxLayout* plotFrameLayout;
    QHBoxLayout* layout20;

    void changeEvent(QEvent* e) override;

protected slots:
    virtual void languageChange();
};
