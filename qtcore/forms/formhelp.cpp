/*
 * Looks up help entries by page and key in the page tables and builds from them the rich text and
 * tool tips of a form's widgets. applyHelp() drives this for a whole widget tree, and the other
 * functions serve single keywords. The complete source string, heading markup included, is the key
 * for translation, so changing the markup here also changes what a translation must match.
 */
#include "formhelp.h"

#include "formhelp_p.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QVariant>
#include <QWidget>
#include <cstring>

namespace FormKit {

namespace {

using TableFn = HelpPageTable (*)();
const TableFn kPages[] = {
    xvrHelpTable,    cvrHelpTable,  mvrHelpTable, applicationHelpTable,
    systemHelpTable, cellHelpTable, guiHelpTable,
};

// Linear search in table order; the first match wins if a key occurs twice. The result points into
// the page's entries, not into the local copy t.
const HelpEntry* findEntry(const char* page, const char* key)
{
    for (TableFn fn : kPages) {
        const HelpPageTable t = fn();
        if (std::strcmp(t.page, page) != 0)
            continue;
        for (std::size_t i = 0; i < t.count; ++i)
            if (std::strcmp(t.entries[i].key, key) == 0)
                return &t.entries[i];
    }
    return nullptr;
}

}  // namespace

QString helpLink(const char* page, const char* key, const char* text)
{
    // The three-argument arg() fills all markers in one pass, so a "%1" inside a key or text stays
    // as it is.
    return QStringLiteral("<a href=\"%1.html#%2\" >%3</a>")
        .arg(QString::fromUtf8(page), QString::fromUtf8(key),
             QString::fromUtf8(text ? text : key));
}

QString helpHeading(const char* page, const char* key, const char* prefix, bool linked)
{
    QString h = QStringLiteral("<h4>");
    if (prefix)
        h += QString::fromUtf8(prefix);
    h += linked ? helpLink(page, key) : QString::fromUtf8(key);
    h += QStringLiteral("</h4>");
    return h;
}

QString helpSource(const char* page, const char* key)
{
    const HelpEntry* e = findEntry(page, key);
    // A null string, not just an empty one, tells helpText() that the entry is missing.
    if (!e)
        return QString();
    const QString heading = helpHeading(page, key, e->prefix, e->linked);
    // An entry may be its heading alone.
    if (!*e->body)
        return heading;
    return heading + QLatin1Char('\n') + QString::fromUtf8(e->body);
}

QString helpText(const QMetaObject& form, const char* page, const char* key)
{
    QString source = helpSource(page, key);
    if (source.isNull()) {
        qWarning("%s: no help text for %s.html#%s", form.className(), page, key);
        source = helpHeading(page, key);
    }
    return QCoreApplication::translate(form.className(), source.toUtf8().constData());
}

QString tipSource(const char* page, const char* key)
{
    const HelpEntry* e = findEntry(page, key);
    return e && e->tip ? QString::fromUtf8(e->tip) : QString();
}

void applyHelp(QWidget* root, const QMetaObject& form)
{
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    // findChildren() returns descendants only, so the root is added by hand.
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        const QString anchor = w->property("help").toString();
        if (anchor.isEmpty())
            continue;
        // "Xvr#High" gives page "Xvr" and key "High". Without a "#" the key is empty; after a
        // second "#" the rest stays in the key.
        const QByteArray page = anchor.section(QLatin1Char('#'), 0, 0).toUtf8();
        const QByteArray key = anchor.section(QLatin1Char('#'), 1).toUtf8();
        const QString tip = tipSource(page.constData(), key.constData());
        // A missing tip sets an empty string, which clears a tip set earlier.
        w->setToolTip(tip.isEmpty() ? QString()
                                    : QCoreApplication::translate(form.className(),
                                                                  tip.toUtf8().constData()));
        w->setWhatsThis(helpText(form, page.constData(), key.constData()));
    }
}

std::vector<HelpKey> helpKeys()
{
    std::vector<HelpKey> keys;
    for (TableFn fn : kPages) {
        const HelpPageTable t = fn();
        for (std::size_t i = 0; i < t.count; ++i)
            keys.push_back({t.page, t.entries[i].key});
    }
    return keys;
}

}  // namespace FormKit
