/*
 * Drives forms through their widgets' object names and reports what happens as plain string lists
 * that tests compare. One path sends a real key or mouse event to a single widget and collects the
 * warnings it causes, while the census invokes signals directly on every designed widget. For
 * texts, the usual order is to overwrite everything with a marker, let the form retranslate, and
 * then list the differences, passing the same marker as the untouched text. The census, the
 * overwriting and the comparison share one filter for designed widgets, so a change to that filter
 * shifts all three.
 */
#include "formcontract.h"

#include "formhelp.h"
#include "formtestkit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QMetaType>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <algorithm>

QStringList WarningsOfTrigger(QWidget* form, const Trigger& trigger)
{
    QWidget* w = form->findChild<QWidget*>(QString::fromLatin1(trigger.widget));
    if (!w)
        return {QStringLiteral("no widget named ") + QString::fromLatin1(trigger.widget)};
    // isAncestorOf() holds at any depth, so with nested tab widgets each level is switched to the
    // page leading to the widget.
    for (QTabWidget* tabs : form->findChildren<QTabWidget*>())
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(w))
                tabs->setCurrentIndex(i);
    if (!form->isVisible())
        ShowActive(form);

    // Capturing starts only after the page switch and the showing, because a page change can
    // itself reach a default slot and its warning would be taken for the trigger's.
    MessageCapture capture;
    switch (trigger.action) {
    case Trigger::Return:
        QTest::keyClick(w, Qt::Key_Return);
        break;
    case Trigger::Click:
        QTest::mouseClick(w, Qt::LeftButton);
        break;
    case Trigger::StepUp:
        // A spin box already at its maximum does not step, so its value must leave room upwards
        // for a signal to be emitted.
        QTest::keyClick(w, Qt::Key_Up);
        break;
    }
    return capture.warnings();
}

QStringList ExpectedWarnings(const char* cls, const Trigger& trigger)
{
    // The empty list equals what a silent trigger returns, so callers can compare both cases the
    // same way.
    if (!trigger.slot)
        return {};
    return {QStringLiteral("%1::%2: Not implemented yet")
                .arg(QLatin1String(cls), QLatin1String(trigger.slot))};
}

// The focus chain is a ring, so the walk ends when it comes back to the form. It also passes
// hidden and disabled widgets: the result tells their order, not whether Tab stops there. A name
// that is never met is missing from the result, and a repeated one is kept at its first place.
QStringList FocusChainOrder(QWidget* form, const QStringList& chain)
{
    QStringList order;
    QWidget* w = form;
    do {
        w = w->nextInFocusChain();
        if (chain.contains(w->objectName()) && !order.contains(w->objectName()))
            order << w->objectName();
    } while (w != form);
    return order;
}

void ExpectTexts(QWidget* form, const QMetaObject& cls, const std::vector<TextRow>& rows)
{
    for (const TextRow& row : rows) {
        SCOPED_TRACE(row.widget);
        QWidget* w = form->findChild<QWidget*>(QLatin1String(row.widget));
        // A fatal assertion returns from this function, so the rows after a missing widget are not
        // checked.
        ASSERT_NE(w, nullptr);
        if (row.text) {
            if (auto* label = qobject_cast<QLabel*>(w))
                EXPECT_EQ(label->text(), QString::fromUtf8(row.text));
            else if (auto* button = qobject_cast<QAbstractButton*>(w))
                EXPECT_EQ(button->text(), QString::fromUtf8(row.text));
            else
                ADD_FAILURE() << "no text to compare";
        }
        // A null tip converts to a null string, which equals an empty one, so here null and ""
        // both demand that there is no tip. TextMismatches() treats the two differently.
        EXPECT_EQ(w->toolTip(), QString::fromUtf8(row.toolTip));
        if (row.helpPage)
            EXPECT_EQ(w->whatsThis(), FormKit::helpText(cls, row.helpPage, row.helpKey));
        else
            EXPECT_TRUE(w->whatsThis().isEmpty());
    }
}

// ------------------------------------------------------- designed widgets


QMap<QString, QWidget*> DesignedWidgets(const QWidget* form)
{
    // Parts of Qt's compound widgets (the tab bar's scroll buttons, a spin
    // box's line edit, a table's viewport and headers) are not designed.
    auto internal = [form](const QWidget* w) {
        const QString name = w->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
            return true;
        // The walk starts at the parent, so a spin box or table itself counts as designed and only
        // what lies inside it is dropped. Tab pages stay, since ancestors are judged by class and
        // not by their "qt_" names.
        for (const QWidget* p = w->parentWidget(); p && p != form; p = p->parentWidget())
            if (p->inherits("QTabBar") || p->inherits("QAbstractSpinBox")
                || p->inherits("QAbstractScrollArea"))
                return true;
        return false;
    };
    // The map sorts by name, which gives the census a stable order. Of two widgets sharing a name,
    // only the one found last is kept.
    QMap<QString, QWidget*> out;
    for (QWidget* w : form->findChildren<QWidget*>())
        if (!internal(w))
            out.insert(w->objectName(), w);
    return out;
}

QStringList SignalCensus(QWidget* form)
{
    static const char* const signatures[] = {
        "returnPressed()",    "editingFinished()",     "textChanged(QString)",
        "textEdited(QString)", "clicked(bool)",        "pressed()",
        "released()",         "toggled(bool)",         "stateChanged(int)",
        "valueChanged(int)",  "valueChanged(QString)", "currentChanged(int)",
        "currentChanged(QWidget*)", "valueChanged(int,int)", "cellClicked(int,int)",
        "cellChanged(int,int)", "currentCellChanged(int,int,int,int)",
    };
    QStringList out;
    const QMap<QString, QWidget*> widgets = DesignedWidgets(form);
    for (auto it = widgets.cbegin(); it != widgets.cend(); ++it) {
        QWidget* w = it.value();
        const QMetaObject* mo = w->metaObject();
        for (const char* signature : signatures) {
            // The lookup includes inherited signals and gives -1 for a signature the class lacks,
            // so one list serves all widget classes. Entries must be in Qt's normalized form,
            // without spaces or const references.
            const int index = mo->indexOfSignal(signature);
            if (index < 0)
                continue;
            const QMetaMethod m = mo->method(index);
            // Q_ARG stores only the address of its value, so these variables must live until
            // invoke() has returned. Four integers suffice for the longest signature,
            // currentCellChanged(int,int,int,int).
            int ints[4] = {0, 0, 0, 0};
            bool flag = false;
            QString text;
            QWidget* page = nullptr;
            QGenericArgument args[4];
            for (int i = 0; i < m.parameterCount(); ++i) {
                const int type = m.parameterType(i);
                // The last branch takes any remaining type for QWidget*, which fits
                // currentChanged(QWidget*). A new signature with another parameter type needs its
                // own branch, and one with over four parameters needs larger arrays.
                if (type == QMetaType::Int)
                    args[i] = Q_ARG(int, ints[i]);
                else if (type == QMetaType::Bool)
                    args[i] = Q_ARG(bool, flag);
                else if (type == QMetaType::QString)
                    args[i] = Q_ARG(QString, text);
                else
                    args[i] = Q_ARG(QWidget*, page);
            }
            // A fresh capture for each signal ties every line to the signal that caused it; the
            // direct connection runs the slots before the lines are read.
            MessageCapture capture;
            m.invoke(w, Qt::DirectConnection, args[0], args[1], args[2], args[3]);
            for (const QString& line : capture.all())
                out << QStringLiteral("%1.%2 -> %3").arg(it.key(), QLatin1String(signature), line);
        }
    }
    return out;
}

// -------------------------------------------------------------- text tables


namespace {

// The text of a designed widget that languageChange() may set; null for a
// widget that has none.
QString textOf(const QWidget* w)
{
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w))
        return g->title();
    return QString();
}

}  // namespace

QStringList TextMismatches(const QWidget* form, const std::vector<TextRow>& rows,
                           const QString& untouched)
{
    QStringList out;
    const QMap<QString, QWidget*> widgets = DesignedWidgets(form);
    // Whole strings are compared but only 60 characters of each are printed, so two long texts
    // that differ later look alike in the report.
    auto differs = [&out](const QString& where, const QString& got, const QString& want) {
        if (got != want)
            out << QStringLiteral("%1: \"%2\" instead of \"%3\"").arg(where, got.left(60), want.left(60));
    };
    for (const TextRow& r : rows) {
        const QString name = QString::fromLatin1(r.widget);
        const QWidget* w = widgets.value(name);
        if (!w) {
            out << name + QStringLiteral(": no such widget");
            continue;
        }
        // With a null text only a line edit is still checked, against the marker; for a label,
        // button or group box the text is then skipped.
        if (r.text)
            differs(name + QStringLiteral(".text"), textOf(w), QString::fromUtf8(r.text));
        else if (qobject_cast<const QLineEdit*>(w))
            differs(name + QStringLiteral(".text"), textOf(w), untouched);
        const QString tip = r.toolTip ? QString::fromUtf8(r.toolTip) : untouched;
        QString help = untouched;
        // The tip decides about the help as well: a null tip expects the marker in both, a tip
        // with a key expects the table's help, and a tip without a key expects empty help. The
        // help is compared with the untranslated source, whereas ExpectTexts() uses the translated
        // text.
        if (r.toolTip)
            help = r.helpKey ? FormKit::helpSource(r.helpPage, r.helpKey) : QString();
        differs(name + QStringLiteral(".toolTip"), w->toolTip(), tip);
        differs(name + QStringLiteral(".whatsThis"), w->whatsThis(), help);
    }
    return out;
}

void OverwriteTexts(QWidget* form, const QString& text)
{
    for (QWidget* w : DesignedWidgets(form)) {
        if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(text);
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->setText(text);
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setText(text);
        if (auto* g = qobject_cast<QGroupBox*>(w))
            g->setTitle(text);
        if (auto* t = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < t->count(); ++i)
                t->setTabText(i, text);
        if (auto* t = qobject_cast<QTableWidget*>(w)) {
            // The table takes ownership of each new header item and deletes the one it replaces.
            for (int r = 0; r < t->rowCount(); ++r)
                t->setVerticalHeaderItem(r, new QTableWidgetItem(text));
        }
        w->setToolTip(text);
        w->setWhatsThis(text);
    }
}
