// Designed base of the vector editor: a size spin box, a table of ten
// values per column and OK/Cancel. The derived dialog sizes the table to
// the vector it edits and overrides slotSizeChanged(int).
#pragma once

#include <QDialog>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
namespace FormKit {
class Table;
}

class vectorDialogBase : public QDialog {
    Q_OBJECT
public:
    vectorDialogBase(QWidget* parent = nullptr, const char* name = nullptr,
                     bool modal = false, Qt::WindowFlags fl = Qt::WindowFlags());
    ~vectorDialogBase() override;

    QLabel* vectorSizeTL;
    QSpinBox* vectorSizeSB;
    FormKit::Table* vectorTable;
    QPushButton* okPB;
    QPushButton* cancelPB;

protected:
    QVBoxLayout* vectorDialogBaseLayout;
    QHBoxLayout* layout34;
    QHBoxLayout* layout32;

    void changeEvent(QEvent* e) override;

protected slots:
    virtual void languageChange();
    virtual void slotSizeChanged(int);
};
