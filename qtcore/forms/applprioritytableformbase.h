// Designed base of an MPC application's control priority table: the
// application's name over a bold six-column list, one row per item. Return
// on a row and the context menu over the list reach the derived table.
#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QPoint;
class QTreeWidgetItem;
class QVBoxLayout;
namespace FormKit {
class ListView;
}

class applPriorityTableFormBase : public QWidget {
    Q_OBJECT
public:
    applPriorityTableFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                              Qt::WindowFlags fl = Qt::WindowFlags());
    ~applPriorityTableFormBase() override;

    QFrame* topFrame;
    QLabel* nameLabel;
    FormKit::ListView* xvrLV;

protected:
    QVBoxLayout* applPriorityTableFormBaseLayout;
    QVBoxLayout* topFrameLayout;

    void changeEvent(QEvent* e) override;

protected slots:
    virtual void languageChange();
    virtual void slotReturnPressed(QTreeWidgetItem*);
    virtual void slotcontextMenu(QTreeWidgetItem*, const QPoint&, int);
};
