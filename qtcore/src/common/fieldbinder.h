// Field binders: one object per bound widget of a form, which refreshes the
// widget from the engine object the form shows (update), writes what the
// user typed back through the object's setter (apply) and enables the
// widget at the user levels it was made for (setUserLevel).
//
//   binders.insert(new DoubleFieldBinder<Mvr>(highLE, &Mvr::SetHigh, &Mvr::GetHigh,
//                                             false, false, true, true));
//   binders.updateAll(mvr);                  // slotUpdate(int)
//   binders.applyFrom(sender(), mvr, host);  // slotValueChanged()
//   binders.setUserLevel(level);             // slotUserChanged(level)
//
// Numeric edits are right-aligned when committed and carry
// LineEditFilter::instance(); text edits carry TextEditFilter::instance()
// (editfilters.h). A refresh never overwrites an edit that is being edited.
// A rejected input reaches the status bar of the form's host
// (FormHost::showStatusMessage) and leaves the engine untouched and the
// text selected for correction. An entry the engine refuses (sendEntry)
// shows the engine's reason there instead, and the field shows the
// engine's value again at once.
//
// Getters and setters may be member functions of any signature that
// converts: double/float for the double binder, int for the int binder,
// a C text for the text binder, bool for the check box.
#pragma once

#include "editfilters.h"
#include "korvangui.h"

#include <QCheckBox>
#include <QHash>
#include <QLineEdit>
#include <QPalette>
#include <QSignalBlocker>
#include <QString>
#include <cfloat>
#include <functional>

class FormHost;

// The messages of rejected input.
namespace BinderMessage {
// A double field.
QString notANumber();
// An integer field of a variable property form.
QString notAnInteger();
// An integer field of the MPC application and system property forms.
QString notAnIntegerInRange();
// A plot's lower limit that would not lie below its upper one.
QString plotMinNotBelowMax();
} // namespace BinderMessage

// The text with the decimal comma read as a point, as Qt converts it; ok
// tells whether it is a finite number of magnitude at most limit (by
// default what a float holds: the engine keeps its values in single
// precision) and, when window > 0, whether it lies within
// [current - window, current + window] as the engine decides it
// (ParmChangeAllowed: its single precision allowed for). The number is
// returned whatever ok says.
double parseDouble(const QString& text, double current, double window, bool* ok, double limit = double(FLT_MAX));
// The text a number field shows for a value it sends back on Return: 6
// significant digits ('g'), or as many more as it takes for the text to
// give the value kept back, so that Return on a field no one edited
// confirms the value instead of moving it to a rounding (1234567.8, not
// 1.23457e+06). floatEntryText is for values kept in single precision:
// that float's digits, not those of its binary expansion.
QString realEntryText(double v);
QString floatEntryText(double v);
// The text as a base-10 integer (no comma rule), with the same window test.
int parseInt(const QString& text, int current, int window, bool* ok);

// Shows why an entry was refused in the host's status bar (for 5 s); the
// next entry taken clears it when it is still shown.
void showRefusal(FormHost& host, const QString& text);

// Runs send (the setters of one entry) and answers whether the engine took
// everything it sent: an update the engine refused shows the engine's
// reason in the host's status bar (the engine logs it and posts it to the
// system's messages), and the answer is false. An entry taken clears the
// reason of an earlier refusal from the status bar.
bool sendEntry(FormHost& host, const std::function<void()>& send);

// The longest text a text field sends: the member-update line (255
// characters) must also hold the object's path, the keyword and the quotes.
constexpr int MaxUpdateText = 200;
// Whether a typed text can travel as one member-update line and come back
// unchanged from the change log: no double quote, at most maxLength
// characters, only Latin-1 characters. Else false with the message to show.
bool checkUpdateText(const QString& text, int maxLength, QString* message);

// Fields a form fills and refreshes itself, without a binder, set up and
// refreshed as the binders do theirs.
// The palette of edit with the disabled text colour set to black, or to
// the active text colour, so that disabled fields stay readable.
QPalette readablePalette(const QLineEdit* edit, bool activeTextColour);
// A numeric edit: right-aligned (committed), the palette, the numeric filter.
void prepareNumeric(QLineEdit* edit, const QPalette& palette);
// A text edit: the palette and the text filter.
void prepareText(QLineEdit* edit, const QPalette& palette);
// Sets a numeric edit's text unless it is being edited.
void setUnlessEditing(QLineEdit* edit, const QString& text);

class FieldBinder {
public:
    FieldBinder(QWidget* widget, bool enableUser, bool enableOperator, bool enableManager, bool enableRoot);
    virtual ~FieldBinder();
    FieldBinder(const FieldBinder&) = delete;
    FieldBinder& operator=(const FieldBinder&) = delete;

    // Enables the widget when the level's flag is set; NoUser and any value
    // outside 1..4 disable it. Nothing without a widget.
    void setUserLevel(int level);

    QWidget* widget;
    bool enableUser;
    bool enableOperator;
    bool enableManager;
    bool enableRoot;
};

template <class T>
class EditBinder : public FieldBinder {
public:
    using FieldBinder::FieldBinder;
    // Refreshes the widget from the object.
    virtual void update(T* object) = 0;
    // Writes the widget's value to the object (or rejects it, saying why
    // in the host's status bar); true when the engine took it.
    virtual bool apply(T* object, FormHost& host) = 0;

protected:
    QLineEdit* lineEdit() const { return qobject_cast<QLineEdit*>(this->widget); }
};

namespace BinderDetail {
// The commit of an edit: the committed alignment first, so that the
// filter's focus-out keeps the new text.
void commit(QLineEdit* edit, Qt::Alignment committed);
void reject(FormHost& host, QLineEdit* edit, const QString& message);

// The parse and the shown text of each numeric kind (no change window).
inline double parseValue(const QString& text, double current, bool* ok)
{
    return parseDouble(text, current, -1.0, ok);
}
inline int parseValue(const QString& text, int current, bool* ok)
{
    return parseInt(text, current, -1, ok);
}
inline QString valueText(double v, bool single)
{
    return single ? floatEntryText(v) : realEntryText(v);
}
inline QString valueText(int v, bool)
{
    return QString::number(v);
}
} // namespace BinderDetail

// A numeric field: right-aligned when committed; any number is sent,
// anything else is rejected with the kind's message. A number the engine
// refuses shows the engine's words, and the field the engine's value again.
template <class T, class V>
class NumericFieldBinder : public EditBinder<T> {
public:
    using Setter = std::function<void(T*, V)>;
    using Getter = std::function<V(T*)>;
    NumericFieldBinder(QLineEdit* edit, Setter setter, Getter getter, bool enableUser, bool enableOperator,
                       bool enableManager, bool enableRoot, QString message)
        : EditBinder<T>(edit, enableUser, enableOperator, enableManager, enableRoot), setter(std::move(setter)),
          getter(std::move(getter)), message(std::move(message))
    {
    }
    void update(T* object) override
    {
        QLineEdit* edit = this->lineEdit();
        if (!edit || !object || LineEditFilter::isEditing(edit))
            return;
        edit->setText(BinderDetail::valueText(getter(object), single));
    }
    bool apply(T* object, FormHost& host) override
    {
        QLineEdit* edit = this->lineEdit();
        if (!edit || !object)
            return false;
        bool ok = false;
        const V v = BinderDetail::parseValue(edit->text(), getter(object), &ok);
        if (!ok) {
            BinderDetail::reject(host, edit, message);
            return false;
        }
        // A number the engine refuses: the engine's words, and the
        // engine's value again.
        const bool taken = sendEntry(host, [&] { setter(object, v); });
        BinderDetail::commit(edit, Qt::AlignRight);
        if (!taken)
            update(object);
        return taken;
    }
    Setter setter;
    Getter getter;
    QString message;
    // The engine keeps the value in single precision (shown with that
    // float's digits).
    bool single = false;
};

// A real field of a value the engine keeps in double precision.
template <class T>
class DoubleFieldBinder : public NumericFieldBinder<T, double> {
public:
    DoubleFieldBinder(QLineEdit* edit, typename NumericFieldBinder<T, double>::Setter setter,
                      typename NumericFieldBinder<T, double>::Getter getter, bool enableUser, bool enableOperator,
                      bool enableManager, bool enableRoot)
        : NumericFieldBinder<T, double>(edit, std::move(setter), std::move(getter), enableUser, enableOperator,
                                        enableManager, enableRoot, BinderMessage::notANumber())
    {
    }
};

// A real field of a value the engine keeps in single precision (most
// limits and tuning values): shown with that float's digits.
template <class T>
class FloatFieldBinder : public DoubleFieldBinder<T> {
public:
    FloatFieldBinder(QLineEdit* edit, typename NumericFieldBinder<T, double>::Setter setter,
                     typename NumericFieldBinder<T, double>::Getter getter, bool enableUser, bool enableOperator,
                     bool enableManager, bool enableRoot)
        : DoubleFieldBinder<T>(edit, std::move(setter), std::move(getter), enableUser, enableOperator,
                               enableManager, enableRoot)
    {
        this->single = true;
    }
};

template <class T>
class IntFieldBinder : public NumericFieldBinder<T, int> {
public:
    // message: BinderMessage::notAnInteger() in the variable property
    // forms, notAnIntegerInRange() in the application and system forms.
    IntFieldBinder(QLineEdit* edit, typename NumericFieldBinder<T, int>::Setter setter,
                   typename NumericFieldBinder<T, int>::Getter getter, bool enableUser, bool enableOperator,
                   bool enableManager, bool enableRoot, QString message = BinderMessage::notAnInteger())
        : NumericFieldBinder<T, int>(edit, std::move(setter), std::move(getter), enableUser, enableOperator,
                                     enableManager, enableRoot, std::move(message))
    {
    }
};

template <class T>
class StringFieldBinder : public EditBinder<T> {
public:
    using Setter = std::function<void(T*, const char*)>;
    using Getter = std::function<const char*(T*)>;
    // maxLength: the longest text sent (the engine field's own limit when
    // it is shorter than MaxUpdateText).
    StringFieldBinder(QLineEdit* edit, Setter setter, Getter getter, bool enableUser, bool enableOperator,
                      bool enableManager, bool enableRoot, int maxLength = MaxUpdateText)
        : EditBinder<T>(edit, enableUser, enableOperator, enableManager, enableRoot), setter(std::move(setter)),
          getter(std::move(getter)), maxLength(maxLength)
    {
    }
    void update(T* object) override
    {
        QLineEdit* edit = this->lineEdit();
        if (!edit || !object || TextEditFilter::isEditing(edit))
            return;
        const char* text = getter(object);
        // Engine texts are Latin-1.
        edit->setText(QString::fromLatin1(text ? text : ""));
    }
    bool apply(T* object, FormHost& host) override
    {
        QLineEdit* edit = this->lineEdit();
        if (!edit || !object)
            return false;
        QString message;
        if (!checkUpdateText(edit->text(), maxLength, &message)) {
            BinderDetail::reject(host, edit, message);
            return false;
        }
        const QByteArray text = edit->text().toLatin1();
        const bool taken = sendEntry(host, [&] { setter(object, text.constData()); });
        BinderDetail::commit(edit, Qt::AlignLeft);
        if (!taken)
            update(object);
        return taken;
    }

    Setter setter;
    Getter getter;
    int maxLength;
};

template <class T>
class CheckBoxBinder : public EditBinder<T> {
public:
    using Setter = std::function<void(T*, bool)>;
    using Getter = std::function<bool(T*)>;
    CheckBoxBinder(QCheckBox* box, Setter setter, Getter getter, bool enableUser, bool enableOperator,
                   bool enableManager, bool enableRoot)
        : EditBinder<T>(box, enableUser, enableOperator, enableManager, enableRoot), setter(std::move(setter)),
          getter(std::move(getter))
    {
    }
    void update(T* object) override
    {
        if (QCheckBox* box = checkBox())
            if (object)
                box->setChecked(getter(object));
    }
    bool apply(T* object, FormHost& host) override
    {
        QCheckBox* box = checkBox();
        if (!box || !object)
            return false;
        const bool on = box->checkState() != Qt::Unchecked;
        const bool taken = sendEntry(host, [&] { setter(object, on); });
        box->clearFocus();
        if (!taken) {
            // Back to the engine's state without sending it again.
            const QSignalBlocker quiet(box);
            update(object);
        }
        return taken;
    }

    Setter setter;
    Getter getter;

private:
    QCheckBox* checkBox() const { return qobject_cast<QCheckBox*>(this->widget); }
};

// A form's binders, keyed by the object name of the bound widget (exact
// case), owned: they die with the table. One binder per widget: a second
// one for the same name replaces the first.
template <class T>
class BinderTable {
public:
    BinderTable() = default;
    ~BinderTable() { qDeleteAll(binders); }
    BinderTable(const BinderTable&) = delete;
    BinderTable& operator=(const BinderTable&) = delete;

    EditBinder<T>* insert(EditBinder<T>* binder)
    {
        const QString key = binder->widget ? binder->widget->objectName() : QString();
        delete binders.value(key, nullptr);
        binders.insert(key, binder);
        return binder;
    }
    EditBinder<T>* find(const QString& name) const { return binders.value(name, nullptr); }
    int size() const { return binders.size(); }

    // slotUpdate: every binder refreshes its widget.
    void updateAll(T* object)
    {
        for (EditBinder<T>* b : binders)
            b->update(object);
    }
    // slotValueChanged: the binder of the sending widget applies (a refusal
    // goes to the host's status bar); a sender that is no widget or has no
    // binder is ignored. True when one applied and the engine took it.
    bool applyFrom(QObject* sender, T* object, FormHost& host)
    {
        if (!sender || !sender->isWidgetType())
            return false;
        EditBinder<T>* b = find(sender->objectName());
        if (!b)
            return false;
        return b->apply(object, host);
    }
    // slotUserChanged: every binder's widget follows the level.
    void setUserLevel(int level)
    {
        for (EditBinder<T>* b : binders)
            b->setUserLevel(level);
    }

private:
    QHash<QString, EditBinder<T>*> binders;
};
