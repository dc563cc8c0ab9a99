// Designed base of the X-Y plot: a sunken panel with the bold plot name
// above a QwtPlot named "plot".
#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QVBoxLayout;
class QwtPlot;

class xyPlotFormBase : public QWidget {
    Q_OBJECT
public:
    xyPlotFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                   Qt::WindowFlags fl = Qt::WindowFlags());
    ~xyPlotFormBase() override;

    QFrame* plotFrame;
    QLabel* nameLabel;
    QwtPlot* plot;

protected:
    QVBoxLayout* xyPlotFormBaseLayout;
    QVBoxLayout* plotFrameLayout;

    void changeEvent(QEvent* e) override;

protected slots:
    virtual void languageChange();
};
