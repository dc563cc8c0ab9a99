// Designed base of an empty cell of a display-group grid: a sunken panel
// with the text "Free cell". The derived cell accepts dropped plot items.
#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QVBoxLayout;

class freeCellBase : public QWidget {
    Q_OBJECT
public:
    freeCellBase(QWidget* parent = nullptr, const char* name = nullptr,
                 Qt::WindowFlags fl = Qt::WindowFlags());
    ~freeCellBase() override;

    QFrame* cellFrame;
    QLabel* textLabel1;

protected:
    QVBoxLayout* freeCellBaseLayout;
    QVBoxLayout* cellFrameLayout;

    void changeEvent(QEvent* e) override;

protected slots:
    virtual void languageChange();
};
