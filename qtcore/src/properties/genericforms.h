// Property editors built at run time from a parameter set's descriptors
// (ModelParam, engine/paramset.h), for the models and simulator units that
// have no designed form.
//
//   GenericPropertyForm: one editor row per descriptor (label beside a check
//   box, spin box, numeric line edit or combo box), in columns; a column
//   break starts the next column, a group descriptor adds a titled box.
//   GenericGUIObjectForm: the set's title and its child blocks in a list on
//   the left, the GenericPropertyForm of the selected entry on the right.
//
// Each editor has a binder (GenericBinder) that refreshes it from the set at
// every step, gates it by the descriptor's access mask and writes an edit
// back through the set's logging calls (one member update of the owning
// object); the forms never store into the engine themselves.
#pragma once

#include "korvangui.h"

#include <QPointer>
#include <QString>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>

#include <map>
#include <memory>

class FormHost;
class ParamSet;
class QFrame;
class QListWidget;
class QListWidgetItem;
class QVBoxLayout;

// One editor of a generic form: its widget and the user levels that may
// change it (bit k-1 for level k).
class GenericBinder {
public:
    GenericBinder(int accessMask, QWidget* widget);
    virtual ~GenericBinder();
    GenericBinder(const GenericBinder&) = delete;
    GenericBinder& operator=(const GenericBinder&) = delete;

    // Refreshes the widget from the set; the widget's own signals are
    // blocked meanwhile, so that a refresh never writes back.
    virtual void update(ParamSet* set) = 0;
    // Writes the widget's value to the set (or refuses it).
    virtual void apply(ParamSet* set) = 0;
    // Enabled at levels 1..4 whose bit is in the access mask.
    virtual void setUserLevel(int level);
    // Look of the widget, once after the form is built.
    virtual void init() = 0;

    int accessMask;
    QPointer<QWidget> widget;

protected:
    // The descriptor's name: the widget's object name.
    QString name() const;
    // Disabled text in black, so that a gated value stays readable.
    void readableWhenDisabled();
};

// A binder of one widget class: the widget as that class and, by default,
// the readable look when disabled.
template <class W>
class GenericBinderOf : public GenericBinder {
public:
    GenericBinderOf(int accessMask, W* w) : GenericBinder(accessMask, w) {}
    void init() override { readableWhenDisabled(); }

protected:
    W* box() const { return static_cast<W*>(widget.data()); }
};

// An integer in a spin box.
class GenericSpinBinder : public GenericBinderOf<QSpinBox> {
public:
    using GenericBinderOf::GenericBinderOf;
    void update(ParamSet* set) override;
    // Sends the box's value when the set cannot read it or holds another.
    void apply(ParamSet* set) override;
};

// A choice in a combo box; each item carries its value.
class GenericComboBinder : public GenericBinderOf<QComboBox> {
public:
    using GenericBinderOf::GenericBinderOf;
    // Selects the item of the value read; an unknown value keeps the
    // selection.
    void update(ParamSet* set) override;
    // Sends the selected item's name.
    void apply(ParamSet* set) override;
};

// A switch in a check box, sent as its on-word or off-word.
class GenericCheckBinder : public GenericBinderOf<QCheckBox> {
public:
    // An empty word keeps "ON" or "OFF": an empty value would be no update.
    GenericCheckBinder(int accessMask, QCheckBox* box, const QString& onWord, const QString& offWord);
    void update(ParamSet* set) override;
    void apply(ParamSet* set) override;
    void init() override {}

    const QString& onWord() const { return on; }
    const QString& offWord() const { return off; }

private:
    QString on = QStringLiteral("ON");
    QString off = QStringLiteral("OFF");
};

// A value in a line edit.
class GenericEditBinder : public GenericBinderOf<QLineEdit> {
public:
    using GenericBinderOf::GenericBinderOf;

protected:
    QLineEdit* edit() const { return box(); }
};

// A real number in a numeric line edit, accepted strictly between its
// minimum and maximum.
class GenericRealBinder : public GenericEditBinder {
public:
    // host: the window whose modal guard the refusal's box runs under.
    GenericRealBinder(FormHost& host, int accessMask, QLineEdit* edit, double minimum, double maximum);
    // The digits that give the value kept back (realEntryText), "ERROR"
    // when the set cannot read it; nothing while the field is being edited.
    // Return on the text shown sends the same value.
    void update(ParamSet* set) override;
    // A number strictly inside the range is sent and the field committed;
    // anything else is refused with the "Illegal value" box and the text
    // selected.
    void apply(ParamSet* set) override;
    // Right-aligned, the numeric edit filter.
    void init() override;

    // The text of the refusal.
    static QString rangeMessage(double minimum, double maximum);

private:
    FormHost& host;
    double minimum;
    double maximum;
};

class GenericPropertyForm : public QWidget {
    Q_OBJECT
public:
    // Builds the editors and follows the engine's steps; set is not owned.
    // host: the window the form is shown in.
    GenericPropertyForm(FormHost& host, QWidget* parent, ParamSet* set);
    ~GenericPropertyForm() override;

    ParamSet* paramSet() const { return set; }
    // The binder of the editor with that object name (the descriptor's
    // name); null when there is none.
    GenericBinder* binder(const QString& name) const;
    // The editor widget of a descriptor; null when there is none.
    QWidget* editor(const QString& name) const;

    // Hides the form and deletes it once none of its own slots runs (a
    // refused value's box runs an event loop inside one).
    void retire();

public slots:
    void slotUserChanged(KorvanGui::UserLevel level);
    // An edit of a bound widget (the sender) is applied by its binder.
    void slotValueChanged();
    void slotUpdate();

private:
    void build();
    // The set still belongs to the configuration the form was built for.
    bool setAlive() const;

    FormHost& host;
    ParamSet* set;
    int generation;
    int applying = 0;
    bool retired = false;
    std::map<QString, std::unique_ptr<GenericBinder>> binders;
};

class GenericGUIObjectForm : public QWidget {
    Q_OBJECT
public:
    // The title and the child blocks listed, the first entry shown; set is
    // not owned; host: the window the form is shown in.
    GenericGUIObjectForm(FormHost& host, QWidget* parent, ParamSet* set);
    ~GenericGUIObjectForm() override;

    ParamSet* paramSet() const { return set; }
    GenericPropertyForm* propertyForm() const { return current; }
    QListWidget* childList() const { return list; }

public slots:
    void slotUserChanged(KorvanGui::UserLevel level);
    // Shows the editor of the entry's block; an entry that names no block
    // keeps the editor shown.
    void slotCurrentChanged(QListWidgetItem* item);

private:
    FormHost& host;
    ParamSet* set;
    GenericPropertyForm* current = nullptr;
    QFrame* propFrame = nullptr;
    QVBoxLayout* propLayout = nullptr;
    int userLevel = 0;
    QListWidget* list = nullptr;
};
