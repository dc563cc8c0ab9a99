// The rows of the table view: one application status row and one row
// class per variable kind, each turning its engine object into the texts
// of its columns at every refresh and giving each cell its colours (row
// shading, state colours, a value red near an active limit, the groups
// column drawn group by group); and the header tips of the variable lists.
#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QStyledItemDelegate>
#include <QTreeWidgetItem>
#include <vector>

class BaseAppl;
class FormHost;
class QHeaderView;
class Xvr;

// Colours of the table view.
const QColor tableGreen(0, 150, 0);
const QColor tableOrange(255, 170, 0);
const QColor tableRowGrey(229, 229, 229);
const QColor tableCellGrey(240, 240, 240);

// Kinds of the variable lists, in the order of their list builders.
enum class TableKind { Mvr = 0, Cvr = 1, Dvr = 2, Evr = 3, Tvr = 4, SampleTvr = 5 };

namespace TableText {
// Desired state of an application ("DesMode="): "Off/", "Trk/", "Adv/",
// "Act/", else "ERR".
QString applDesired(int mode);
// Desired mode of a variable ("Mode="): as above, but 2 is "ERR" too.
QString xvrDesired(int mode);
// Final state ("Status="): "OFF", "TRK", "ADV", "ACT", else "ERR"; and its
// colour: -1 red, 1 blue, 2 orange, 3 green, else black.
QString finalState(int status);
QColor finalColor(int status);
// The decimals shown for "Nfix=": 0 to 15 (a configured value outside
// would show no number or hang the tolerance loop).
int decimals(int nfix);
// A sample as fixed-point text with nfix decimals.
QString fixed(double value, int nfix);
// The time of step s when the current step is n, each step secs long:
// now plus -(n - s) x secs seconds (truncated), as "d.MMM hh:mm".
QString stepTime(int s, int n, double secs);
// The value rule of the rows: value and tolerance in single precision,
// red when on or within 0.5 x 0.1^nfix of an active limit (inclusive).
bool nearLimitSingle(double value, int nfix, bool lowOn, double low, bool highOn, double high);
// The rule of the measurement lines: double precision, strict.
bool nearLimitDouble(double value, int nfix, bool lowOn, double low, bool highOn, double high);
} // namespace TableText

// One group number of the groups column: its text, its left edge in the
// cell and whether its group is usable (green) or not (black).
struct GroupMark {
    QString text;
    int x;
    bool usable;
};
// The group numbers of a variable with membership mask and critical mask
// type in an application whose usable groups are the bits of usable.
std::vector<GroupMark> groupMarks(unsigned mask, unsigned type, unsigned usable);

// The one-row status line of an application: name, Text1, desired and
// final state.
class ApplRow : public QTreeWidgetItem {
public:
    ApplRow(BaseAppl* appl, QTreeWidget* list);
    BaseAppl* appl() const { return application; }
    int desMode() const;
    // Sends the desired state to the application (a member update).
    void setDesMode(int state);
    void refresh();
    QVariant data(int column, int role) const override;

private:
    BaseAppl* application;
};

// Base of the variable rows; the row type numbers tell the kinds apart.
class XvrRow : public QTreeWidgetItem {
public:
    enum { MvrType = 1001, CvrType, DvrType, EvrType, TvrType, SampleTvrType };

    Xvr* xvr() const { return variable; }
    virtual void setMode(int) {}
    int mode() const;
    virtual void refresh() = 0;
    bool shaded() const { return shade; }
    // The column drawn group by group; -1 when the row has none.
    virtual int groupsColumn() const { return -1; }
    // The application's usable-group word (0 without application) and
    // whether the groups column shows anything.
    unsigned usableGroups() const;
    bool showsGroups() const;

    QVariant data(int column, int role) const override;

protected:
    XvrRow(Xvr* xvr, QTreeWidget* list, bool shade, int type);
    // Text1, the desired mode, the final state and the value (Mvr, Cvr, Dvr).
    void refreshCommon();
    // Sets a column's text; returns whether it changed.
    bool setColumn(int column, const QString& text);
    // The text colour of a column; invalid: the list's own.
    virtual QColor columnColor(int column) const;
    // Whether a column is drawn at normal weight in the bold list.
    virtual bool normalWeight(int column) const { return column == 1 || column == 2; }
    // For the value rule of the Mvr and Cvr rows.
    bool valueNearLimit() const;

    Xvr* variable;
    bool shade;
    unsigned lastGroups = 0;
    bool valueRed = false;
};

class MvrRow : public XvrRow {
public:
    MvrRow(Xvr* xvr, QTreeWidget* list, bool shade);
    void setMode(int mode) override;
    void refresh() override;
    int groupsColumn() const override { return 10; }

protected:
    QColor columnColor(int column) const override;
};

class CvrRow : public XvrRow {
public:
    CvrRow(Xvr* xvr, QTreeWidget* list, bool shade);
    void setMode(int mode) override;
    void refresh() override;
    int groupsColumn() const override { return 10; }

protected:
    QColor columnColor(int column) const override;
};

class DvrRow : public XvrRow {
public:
    DvrRow(Xvr* xvr, QTreeWidget* list, bool shade);
    void setMode(int mode) override;
    void refresh() override { refreshCommon(); }
    int groupsColumn() const override { return 7; }
};

// Evr and Tvr rows: Text1 and the value, no state columns, no colours.
class EvrRow : public XvrRow {
public:
    EvrRow(Xvr* xvr, QTreeWidget* list, bool shade, int type = EvrType);
    void refresh() override;

protected:
    QColor columnColor(int) const override { return QColor(); }
};

class TvrRow : public EvrRow {
public:
    TvrRow(Xvr* xvr, QTreeWidget* list, bool shade) : EvrRow(xvr, list, shade, TvrType) {}
};

// The sample and received times show as steps of the system the host
// (the window the table is shown in) shows.
class SampleTvrRow : public XvrRow {
public:
    SampleTvrRow(const FormHost& host, Xvr* xvr, QTreeWidget* list, bool shade);
    void refresh() override;

protected:
    QColor columnColor(int column) const override;
    bool normalWeight(int column) const override;

private:
    const FormHost& host;
    int infoCode = 0;
};

// Draws the groups column of the variable rows.
class GroupsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

// The tool tips of a variable list's header sections, by list kind.
class TableHeaderTip : public QObject {
public:
    TableHeaderTip(QHeaderView* header, TableKind kind);
    // The tip of a section; empty for a section without one.
    static QString tip(TableKind kind, int section);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QHeaderView* header;
    TableKind kind;
};
