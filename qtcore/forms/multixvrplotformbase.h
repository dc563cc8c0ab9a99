// Designed base of the multi-variable plot: a sunken panel with a header
// row (bold name and a second text) above a QwtPlot named "plot".
// slotChangeClicked() is declared for the derived plot but nothing in the
// form is connected to it.
#pragma once

#include <QWidget>

class QFrame;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QwtPlot;

class multiXvrPlotFormBase : public QWidget {
    Q_OBJECT
public:
    multiXvrPlotFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                         Qt::WindowFlags fl = Qt::WindowFlags());
    ~multiXvrPlotFormBase() override;

    QFrame* plotFrame;
    QLabel* nameLabel;
    QLabel* text2Label;
    QwtPlot* plot;

protected:
    QVBoxLayout* multiXvrPlotFormBaseLayout;
    QVBoxLayout* plotFrameLayout;
    QHBoxLayout* layout2;

    void changeEvent(QEvent* e) override;

protected slots:
    virtual void languageChange();
    virtual void slotChangeClicked();
};
