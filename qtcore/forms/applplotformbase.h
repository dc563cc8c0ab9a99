// Designed base of the status panel of an application in a display group:
// the application's name, a small change button, the state text and a
// group-status table of two rows ("Desired", "Final") by eight columns.
// The table only shows: it is disabled and read-only, without scroll bars.
#pragma once

#include <QWidget>

class QFrame;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
namespace FormKit {
class Table;
}

class applPlotFormBase : public QWidget {
    Q_OBJECT
public:
    applPlotFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                     Qt::WindowFlags fl = Qt::WindowFlags());
    ~applPlotFormBase() override;

    QFrame* plotFrame;
    QLabel* nameLabel;
    QPushButton* changeButton;
    QLabel* stateLabel;
    QGroupBox* groupTableFrame;
    FormKit::Table* groupTable;

protected:
    QVBoxLayout* applPlotFormBaseLayout;
    QVBoxLayout* plotFrameLayout;
    QHBoxLayout* layout7;
    QHBoxLayout* layout6;
    QHBoxLayout* groupTableFrameLayout;

    void changeEvent(QEvent* e) override;

protected slots:
    virtual void languageChange();
    virtual void slotChangeClicked();
};
