// The control priority table of one application: a row for each target its
// steady-state optimisation ranks that is on now (a Cvr's set point, high
// and low limit, an Mvr's ideal value), ordered by priority number, with
// the variable's status, its measurement (red near an active limit), the
// target's value and the variable's sub-application groups. It edits
// nothing; Return or "Details" on a row opens the variable's detail view.
#pragma once

#include "applprioritytableformbase.h"
#include "korvangui.h"

#include <QTreeWidgetItem>

class BaseAppl;
class Cvr;
class FormHost;
class Mvr;
class Xvr;

// A row of the table. Rows sort by priority alone, whatever the column.
class PriorityRow : public QTreeWidgetItem {
public:
    // Roles of the group column, read by its painter.
    enum { GroupMaskRole = Qt::UserRole + 1, GroupTypeRole, QualifiedRole, MarksRole };

    PriorityRow(QTreeWidget* list, Xvr* variable, const QString& name);

    virtual void refresh();
    virtual int priority() const = 0;
    bool operator<(const QTreeWidgetItem& other) const override;

    Xvr* variable() const { return xvr; }
    // Which target of the variable the row shows (0 high, 1 low, 2 set
    // point; 3 an Mvr's ideal value).
    virtual int target() const = 0;

    // The status text (" OFF", " TRK", " ADV", " ACT", " ERR") and colour.
    static QString statusText(int status);
    static QColor statusColor(int status);
    // Whether the measurement is drawn red: within half the last shown
    // decimal of an active limit, or beyond it, in single precision.
    static bool nearLimit(float meas, int nfix, bool lowOn, float low, bool highOn, float high);

protected:
    // The target's current value.
    virtual double targetValue() const = 0;

    Xvr* xvr;
    int qualified = 0; // the application's qualified groups last seen
};

class CvrPriorityRow : public PriorityRow {
public:
    CvrPriorityRow(QTreeWidget* list, Cvr* variable, int kind);
    int priority() const override;
    int target() const override { return kind; }

protected:
    double targetValue() const override;

private:
    Cvr* cvr;
    int kind;
};

class MvrPriorityRow : public PriorityRow {
public:
    MvrPriorityRow(QTreeWidget* list, Mvr* variable);
    int priority() const override;
    int target() const override { return 3; }

protected:
    double targetValue() const override;

private:
    Mvr* mvr;
};

class ApplPriorityTableForm : public applPriorityTableFormBase {
    Q_OBJECT
public:
    ApplPriorityTableForm(FormHost& host, BaseAppl* appl, QWidget* parent = nullptr, const char* name = nullptr,
                          Qt::WindowFlags fl = Qt::WindowFlags());

signals:
    void expandDialog(QString name, KorvanGui::DialogType type);

public slots:
    void slotUpdate(int n);
    void slotExpand();
    void slotRemoveFromGroup();
    void slotcontextMenu(QTreeWidgetItem* item, const QPoint& pos, int column) override;
    void slotReturnPressed(QTreeWidgetItem* item) override;

private:
    // The targets on now, as (variable, target) in the order rows are made.
    std::vector<std::pair<Xvr*, int>> activeTargets() const;
    // Makes one row per active target and sorts them by priority.
    void buildRows(const std::vector<std::pair<Xvr*, int>>& targets);

    FormHost& host;
    BaseAppl* appl;
    std::vector<std::pair<Xvr*, int>> shownTargets;
    int generation = -1;
};
