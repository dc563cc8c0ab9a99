// The table view of a display group: a scrolling page of always-live
// lists built from the entries of a "Table:" item, one list view per
// variable list, one-row status lines of applications, headings, single
// values under a list or on a line of their own, value columns beside a
// list and spacers. Every step refreshes texts and colours only. A row's
// menu opens its detail view or, at the levels allowed to act, the change
// dialog of the variable or the desired-state dialog of the application.
#pragma once

#include "korvangui.h"
#include "layouttable.h"

#include <QPoint>
#include <QWidget>
#include <memory>
#include <vector>

class ApplRow;
class BaseAppl;
class FormHost;
class QAction;
class QBoxLayout;
class QDialog;
class QFrame;
class QLabel;
class QMenu;
class QScrollArea;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class Xvr;
class XvrRow;
enum class TableKind;

// A live value of the page: the variable shown, its label and the
// variable whose limits turn it red (none: the colour is left alone).
struct MeasLabel {
    Xvr* xvr;
    QLabel* label;
    Xvr* status;
    void refresh();
};

// The table's column widths in characters.
struct TableWidths {
    TableWidths(int nameSize, int textSize, int valueSize, int groupsSize);
    // The width of the groups column for g used groups, as found from the
    // application of a list's first variable.
    void setGroupsFromUsed(int g);
    int name, text, applText, unit = 4, ds = 3, fs = 3, value, ctrl = 5, groups;
    int total() const { return name + text + unit + ds + fs + 4 * value + ctrl + groups; }
    // The characters of a list's row: the total for Mvr, Cvr and Dvr.
    int rowWidth(TableKind kind) const;
};

class TableForm : public QWidget {
    Q_OBJECT
public:
    // The entries are copied; the sizes are the table's four column sizes;
    // host: the window the form is shown in.
    TableForm(FormHost& host, const LayoutList<TableEntry>& entries, int nameSize, int textSize, int valueSize,
              int groupsSize, QWidget* parent = nullptr);
    ~TableForm() override;

    const TableWidths& widths() const { return colWidths; }
    // Pixel width of "W" and the line height of the bold font.
    int charWidth() const { return W; }
    const std::vector<XvrRow*>& xvrRows() const { return xvrRowList; }
    const std::vector<ApplRow*>& applRows() const { return applRowList; }
    const std::vector<MeasLabel>& measLabels() const { return measLabelList; }
    QMenu* xvrMenu() const { return xvrPopup; }
    QMenu* applMenu() const { return applPopup; }
    QAction* xvrChangeAction() const { return xvrChange; }
    QAction* applChangeAction() const { return applChange; }
    Xvr* selectedXvr() const { return selXvr; }
    // x in characters, width in characters and alignment of a column
    // position of the Mvr list's columns.
    void columnGeometry(int pos, double& x, int& width, Qt::Alignment& align) const;

signals:
    void expandDialog(const QString& name, KorvanGui::DialogType type);
    void measChanged(const QString& value);

public slots:
    void slotUpdate();
    void slotUserChanged(KorvanGui::UserLevel level);
    void slotXvrContext(QTreeWidgetItem* row, const QPoint& pos, int column);
    void slotXvrDblClicked(QTreeWidgetItem* row, const QPoint& pos, int column);
    void slotXvrReturnPressed(QTreeWidgetItem* row);
    void slotXvrChange();
    void slotXvrExpand();
    void slotApplContext(QTreeWidgetItem* row, const QPoint& pos, int column);
    void slotApplDblClicked(QTreeWidgetItem* row, const QPoint& pos, int column);
    void slotApplReturnPressed(QTreeWidgetItem* row);
    void slotApplChange();
    void slotApplExpand();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidget* makeListView(TableKind kind, QWidget* parent, const QString& nameHeader);
    QTreeWidget* makeXvrList(TableKind kind, const std::vector<std::string>& names, QWidget* parent,
                             const QString& nameHeader);
    QTreeWidget* makeApplList(const QString& name, QWidget* parent);
    QFrame* makeBottomFrame(QWidget* parent);
    void addHeadingLabel(QFrame* frame, const QString& text, int pos, int sizeOffset);
    void addMeasLabel(QFrame* frame, const QString& name, const QString& statusName, int pos,
                      int sizeOffset);
    void addColumnList(QBoxLayout* box, const ColumnList& entry, int configured, int headerHeight,
                       int rowHeight);
    QFont boldFont(int sizeOffset = 0) const;
    void selectXvr(QTreeWidgetItem* row);
    void popup(QMenu* menu);
    bool mayChange() const;
    // Runs a dialog modally through the main window; false when it was
    // not accepted or the configuration was loaded again meanwhile.
    bool runModal(QDialog& dialog);

    FormHost& host;
    LayoutList<TableEntry> entries;
    std::vector<ApplRow*> applRowList;
    std::vector<XvrRow*> xvrRowList;
    std::vector<MeasLabel> measLabelList;
    KorvanGui::UserLevel userLevel = KorvanGui::NoUser;
    BaseAppl* selAppl = nullptr;
    ApplRow* selApplRow = nullptr;
    Xvr* selXvr = nullptr;
    XvrRow* selXvrRow = nullptr;
    QPoint popupPos;
    // The open change dialog, which alone hears measChanged.
    QDialog* changeDialog = nullptr;
    QScrollArea* scroll = nullptr;
    QMenu* applPopup = nullptr;
    QMenu* xvrPopup = nullptr;
    QAction* applChange = nullptr;
    QAction* xvrChange = nullptr;
    TableWidths colWidths;
    int groupsSize;
    int W = 0;
    int H = 0;
};
