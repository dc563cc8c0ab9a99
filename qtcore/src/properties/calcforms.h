// The forms of the calculation language's objects.
//
// CalcModelTableForm: a display-group item listing the calculated
// variables of one calculation model, one row each with name, description
// ("Text1="), value and quality; the row also keeps the expression
// ("Alg=") in a hidden column. Return or "Details" opens a row's detail
// view, "AddXvrs" adds the row's variable and the names its expression
// reads to the current display group, "Remove" takes the table out of the
// group. Whoever places it connects the step signal to slotUpdate.
//
// CalcPvrPropertyForm: texts and expression of one calculated variable
// (editable at Manager and Root, each sent as one member update), with the
// variable it writes, its value and quality.
//
// CalcPvrDetailForm: the calculated-variable plot (detail mode) over the
// property form, refreshed by every engine step.
//
// The forms hold plain pointers to the engine's objects: after a new
// configuration was read (the main window rebuilds its forms then) they
// read and send nothing more.
#pragma once

#include "calcmodeltableformbase.h"
#include "calcpvrpropertyformbase.h"
#include "korvangui.h"

#include <QStringList>
#include <QTreeWidgetItem>
#include <QWidget>

class CalcModl;
class CalcPvr;
class FormHost;
class PvrPlotForm;
class QMenu;

// One row of the table: its calculated variable and the texts 0 name,
// 1 Text1, 2 value, 3 quality, 4 the expression (not shown).
class CalcPvrRow : public QTreeWidgetItem {
public:
    CalcPvrRow(QTreeWidget* list, QTreeWidgetItem* after, CalcPvr* pvr);

    CalcPvr* calcPvr() const { return pvr; }
    // Reads the texts from the engine.
    void refresh();
    // The value as the row shows it: with the "Nfix=" decimals of the
    // variable it writes, or 4 significant digits without one.
    static QString valueText(const CalcPvr* pvr);

private:
    CalcPvr* pvr;
};

class CalcModelTableForm : public calcModelTableFormBase {
    Q_OBJECT
public:
    enum Column { NameColumn = 0, DescColumn = 1, ValueColumn = 2, StatusColumn = 3, AlgColumn = 4 };

    CalcModelTableForm(FormHost& host, CalcModl* model, QWidget* parent = nullptr, const char* name = nullptr,
                       Qt::WindowFlags fl = Qt::WindowFlags());

    // The context menu; null until first used.
    QMenu* popupMenu() const { return popup; }
    CalcPvrRow* row(int index) const;
    int rowCount() const;

    // The variables a row stands for: its own (the name before any "."),
    // then every name its expression reads, in expression order with
    // repeats; numbers and function names are left out.
    static QStringList resolveXvrs(const QString& rowName, const QString& expression);

signals:
    void expandDialog(QString name, KorvanGui::DialogType type);
    void addXvrs(QStringList names);

public slots:
    void slotUpdate(int step);
    // The table edits nothing.
    void slotUserChanged(KorvanGui::UserLevel) {}
    void slotcontextMenu(QTreeWidgetItem* item, const QPoint& pos, int column) override;
    void slotReturnPressed(QTreeWidgetItem* item) override;
    void slotExpand();
    void slotRemoveFromGroup();
    void slotResolveXvrs();

protected slots:
    // The designed texts, then the model's name as the title.
    void languageChange() override;

private:
    QMenu* menu();

    FormHost& host;
    CalcModl* model;
    QMenu* popup = nullptr;
    int generation; // the configuration the rows' variables belong to
};

class CalcPvrPropertyForm : public calcpvrPropertyFormBase {
    Q_OBJECT
public:
    CalcPvrPropertyForm(FormHost& host, CalcPvr* pvr, QWidget* parent = nullptr, const char* name = nullptr,
                        Qt::WindowFlags fl = Qt::WindowFlags());

signals:
    void propertyChanged();

public slots:
    void slotUpdate(int step);
    void slotUserChanged(KorvanGui::UserLevel level);

protected slots:
    void slotText1() override;
    void slotText2() override;
    void slotAlg() override;

private:
    // Sends the edit's text with the setter; true when it went out.
    bool send(QLineEdit* edit, void (*setter)(CalcPvr*, const char*), const char* (*getter)(const CalcPvr*),
              int maxLength);
    // The variable still belongs to the configuration the form was built for.
    bool current() const;

    FormHost& host;
    CalcPvr* pvr;
    int generation;
};

class CalcPvrDetailForm : public QWidget {
    Q_OBJECT
public:
    CalcPvrDetailForm(FormHost& host, CalcPvr* pvr, QWidget* parent = nullptr, const char* name = nullptr,
                      Qt::WindowFlags fl = Qt::WindowFlags());

    PvrPlotForm* plotForm() const { return plot; }
    CalcPvrPropertyForm* propertyForm() const { return properties; }

signals:
    void valueChanged(int step);

public slots:
    // The plot, then the property form.
    void slotUpdate(int step);
    void slotUserChanged(KorvanGui::UserLevel level);
    void slotPropertyChanged();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    FormHost& host;
    CalcPvr* pvr;
    CalcPvrPropertyForm* properties;
    PvrPlotForm* plot;
    int generation;
};
