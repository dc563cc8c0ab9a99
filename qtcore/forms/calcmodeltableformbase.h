// Designed base of the table of a calculation model's variables: a bold
// group box titled with the model's name around a five-column list in
// normal weight. Return on a row and the context menu over the list reach
// the derived table.
#pragma once

#include <QWidget>

class QGroupBox;
class QPoint;
class QTreeWidgetItem;
class QVBoxLayout;
namespace FormKit {
class ListView;
}

class calcModelTableFormBase : public QWidget {
    Q_OBJECT
public:
    calcModelTableFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                           Qt::WindowFlags fl = Qt::WindowFlags());
    ~calcModelTableFormBase() override;

    QGroupBox* groupBox;
    FormKit::ListView* calcpvrLV;

protected:
    QVBoxLayout* calcModelTableFormBaseLayout;
    QVBoxLayout* groupBoxLayout;

    void changeEvent(QEvent* e) override;

protected slots:
    virtual void languageChange();
    virtual void slotReturnPressed(QTreeWidgetItem*);
    virtual void slotcontextMenu(QTreeWidgetItem*, const QPoint&, int);
};
