// The GUI of the blend models: the recipe views, which show a blend
// model's component table as a grid (one row per component, one column per
// property and the cost, each cell the value at blend start over the value
// in use), and the change dialogs, which edit the values in use of one
// component within the columns' change limits.
//
// The gasoline and gas-oil classes are one design on the blend models'
// shared table (BlendCore): BrekkvikBlendMatrix and BlendChangeDialog for
// BlndModl, BrekkvikGoBlendMatrix and GoBlendChangeDialog for GoBlendModl.
// A view refreshes on every step of the system (Appl::signalStep) and
// opens the change dialog of a row on double click or Return; dialogs and
// questions run through the modal guard of the window they are shown in
// (their FormHost), so that a configuration loaded meanwhile waits for
// them.
#pragma once

#include <QDialog>
#include <QStyledItemDelegate>
#include <QTreeWidgetItem>
#include <QWidget>

#include <vector>

class BlendCore;
class BlndModl;
class FormHost;
class GoBlendModl;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// ---------------------------------------------------------------------------
// Change dialogs

class BlendChangeDialogBase : public QDialog {
    Q_OBJECT
public:
    // Caption " <component>: Change"; Ok disabled until a value is
    // confirmed with Return. host: the window the dialog runs in.
    BlendChangeDialogBase(FormHost& host, BlendCore* model, int component, QWidget* parent);

    QPushButton* okButton() const { return ok; }
    QPushButton* cancelButton() const { return cancel; }
    // The editable value of column col, and the shown initial value.
    QLineEdit* edit(int col) const;
    QLineEdit* initEdit(int col) const;
    bool isConfirmed(int col) const { return col >= 0 && col < int(changed.size()) && changed[size_t(col)]; }

    // The question of a value outside the change window: its text.
    static QString tooLargeText(double current, int decimals, double limit);

public slots:
    // Return in an editable value: inside the column's change window it is
    // confirmed; outside, the operator is asked.
    void slotReturnPressed();
    // Writes every confirmed value to the model, in column order.
    void slotOk();

protected:
    // Return or Enter on a button acts as its click.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void confirm(int col);

    FormHost& host;
    BlendCore* model;
    int component;
    std::vector<QLineEdit*> edits;
    std::vector<QLineEdit*> initEdits;
    std::vector<bool> changed;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};

class BlendChangeDialog : public BlendChangeDialogBase {
public:
    BlendChangeDialog(FormHost& host, BlndModl* model, int component, QWidget* parent = nullptr);
};

class GoBlendChangeDialog : public BlendChangeDialogBase {
public:
    GoBlendChangeDialog(FormHost& host, GoBlendModl* model, int component, QWidget* parent = nullptr);
};

// ---------------------------------------------------------------------------
// Recipe views

// One component row; its cells hold "initial\ncurrent".
class BlendCompItem : public QTreeWidgetItem {
public:
    static constexpr int RowHeight = 35;
    BlendCompItem(BlendCore* model, int component);
    // Sets the cell texts from the model, each only when it changed.
    void refresh();

    BlendCore* model;
    int component;
    bool twoLines = true;
};
using GoBlendCompItem = BlendCompItem;

// Paints the two-line cells and gives rows their height.
class BlendCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The colour of the current value: blue when it differs from the
    // initial one by more than 0.0001, else the selected text colour of a
    // selected row, else black.
    static QColor currentColour(double init, double cur, bool selected, const QPalette& palette);
};

class BlendMatrixBase : public QWidget {
    Q_OBJECT
public:
    static constexpr int ColumnWidth = 70;

    QTreeWidget* list() const { return compList; }
    QLabel* infoLabel() const { return info; }
    BlendCompItem* item(int component) const;

public slots:
    // Refreshes every row (connected to the system's step).
    void slotUpdate();
    void slotCompDblClicked(QTreeWidgetItem* item);
    // Opens the change dialog of the row; refreshes it when accepted.
    void slotCompReturnPressed(QTreeWidgetItem* item);

protected:
    // host: the window the view is shown in.
    BlendMatrixBase(FormHost& host, BlendCore* model, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;
    virtual BlendChangeDialogBase* createDialog(int component) = 0;

    FormHost& host;
    BlendCore* model;

private:
    QTreeWidget* compList = nullptr;
    QLabel* info = nullptr;
    std::vector<BlendCompItem*> items;
};

class BrekkvikBlendMatrix : public BlendMatrixBase {
public:
    BrekkvikBlendMatrix(FormHost& host, BlndModl* model, QWidget* parent = nullptr);

protected:
    BlendChangeDialogBase* createDialog(int component) override;
};

class BrekkvikGoBlendMatrix : public BlendMatrixBase {
public:
    BrekkvikGoBlendMatrix(FormHost& host, GoBlendModl* model, QWidget* parent = nullptr);

protected:
    BlendChangeDialogBase* createDialog(int component) override;
};

// Lets the display groups show the blend models' recipe views
// ("BrekkvikBlendMatrix:" items). The program calls it once at start.
void RegisterSiteModelViews();
