// Designed base of the system plot: a sunken panel with the bold system
// name above a QwtPlot named "plot". Unlike the other plot forms it keeps
// the default focus policy: the form itself takes no keyboard focus.
#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QVBoxLayout;
class QwtPlot;

class systemPlotFormBase : public QWidget {
    Q_OBJECT
public:
    systemPlotFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                       Qt::WindowFlags fl = Qt::WindowFlags());
    ~systemPlotFormBase() override;

    QFrame* frame7;
    QLabel* nameLabel;
    QwtPlot* plot;

protected:
    QVBoxLayout* systemPlotFormBaseLayout;
    QVBoxLayout* frame7Layout;

    void changeEvent(QEvent* e) override;

protected slots:
    virtual void languageChange();
};
