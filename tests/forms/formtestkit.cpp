/*
 * Drives Qt forms through their meta-objects and reports what it finds as text, so tests can
 * compare lists and print failures. Slot and signal helpers walk a class's method table and pass
 * zero or null arguments by type name, while the snapshot and text helpers walk the widget tree.
 * The placement checks return lists that are empty when the expected arrangement holds;
 * DesignedPlaces builds a second, designed form to supply the rectangles PlacementDrift compares
 * against. The scoped classes change process-wide state (message handler, style, font) and put it
 * back in their destructors, so nested instances must end in reverse order of creation.
 */
#include "formtestkit.h"

#include <algorithm>

#include <QAbstractButton>
#include <QDebug>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPoint>
#include <QSizeGrip>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWidget>
#include <cctype>
#include <memory>

// ------------------------------------------------------------- MessageCapture

MessageCapture* MessageCapture::active_ = nullptr;

// Remembers the enclosing capture, if there is one, before active_ is overwritten, so captures can
// nest.
MessageCapture::MessageCapture() : outer_(active_)
{
    // Set before the handler is installed, so a message arriving right after installation already
    // lands in this object.
    active_ = this;
    previous_ = qInstallMessageHandler(&MessageCapture::handler);
}

MessageCapture::~MessageCapture()
{
    // Handler and active_ go back together. With an outer capture the restored handler is this
    // same function, and active_ then directs its messages to the outer lists again.
    qInstallMessageHandler(previous_);
    active_ = outer_;
}

// Empties both lists but keeps capturing, so a test can drop the messages of its setup and look
// only at what follows.
void MessageCapture::clear()
{
    warnings_.clear();
    all_.clear();
}

// Qt takes a plain function here, so the object is reached through active_. Messages are not
// passed on to the previous handler: while an inner capture lives, the outer one does not see
// them. Critical and info messages land only in all_.
void MessageCapture::handler(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    if (!active_)
        return;
    active_->all_ << msg;
    if (type == QtWarningMsg)
        active_->warnings_ << msg;
}

// --------------------------------------------------------------- slot access

namespace {

QByteArray slotName(const QString& signature)
{
    // "slotOk()" has its parenthesis at index 6, so left(6) gives "slotOk". Without a parenthesis
    // indexOf gives -1, and left(-1) returns the whole text.
    return signature.left(signature.indexOf(QLatin1Char('('))).toLatin1();
}

}  // namespace

// Looks the slot up by name alone; the parameter types in the signature are ignored, and the
// arguments are built from the types the meta-object reports.
QString InvokeDesignedSlot(QObject* object, const QString& signature)
{
    const QMetaObject* mo = object->metaObject();
    const QByteArray name = slotName(signature);
    QMetaMethod found;
    int matches = 0;
    // Starting at methodOffset() leaves out inherited slots. Overloads count separately, and so
    // does a slot with a default argument, because moc lists it once more without that parameter.
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (m.methodType() == QMetaMethod::Slot && m.name() == name) {
            found = m;
            ++matches;
        }
    }
    // Zero matches and several matches are both errors: with several, the name alone does not say
    // which one to call.
    if (matches != 1)
        return QStringLiteral("%1 slots named %2 in %3")
            .arg(matches)
            .arg(QString::fromLatin1(name), QString::fromLatin1(mo->className()));

    // Zero or null arguments of the few parameter types the designs use.
    const QList<QByteArray> types = found.parameterTypes();
    // The argument arrays below hold three entries, so this check must come before they are
    // filled.
    if (types.size() > 3)
        return QStringLiteral("too many parameters");
    // QGenericArgument stores only the address of a value. These arrays therefore have to outlive
    // the invoke() call, which runs the slot before returning because the connection is direct.
    int ints[3] = {0, 0, 0};
    bool bools[3] = {false, false, false};
    QPoint points[3];
    void* pointers[3] = {nullptr, nullptr, nullptr};
    // Entries left at their default have no type name, which tells invoke() that the argument list
    // ends there.
    QGenericArgument args[3];
    for (int i = 0; i < types.size(); ++i) {
        // moc stores normalized type names, so a "const QPoint&" parameter appears here as
        // "QPoint".
        const QByteArray& t = types[i];
        if (t == "int")
            args[i] = QGenericArgument("int", &ints[i]);
        else if (t == "bool")
            args[i] = QGenericArgument("bool", &bools[i]);
        else if (t == "QPoint")
            args[i] = QGenericArgument("QPoint", &points[i]);
        else if (t.endsWith('*'))
            args[i] = QGenericArgument(t.constData(), &pointers[i]);
        else
            return QStringLiteral("unsupported parameter type ") + QString::fromLatin1(t);
    }
    if (!found.invoke(object, Qt::DirectConnection, args[0], args[1], args[2]))
        return QStringLiteral("invoke failed");
    return QString();
}

// A slot with a default argument appears once for each parameter count it can be called with, for
// example as "name/1" and "name/0".
QStringList OwnSlots(const QObject* object)
{
    QStringList out;
    const QMetaObject* mo = object->metaObject();
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (m.methodType() == QMetaMethod::Slot)
            out << QStringLiteral("%1/%2").arg(QString::fromLatin1(m.name())).arg(m.parameterCount());
    }
    return out;
}

// ------------------------------------------------------------ state snapshots

namespace {

// Siblings of one class without object names get the same text; only their order in a list tells
// them apart.
QString describe(const QObject* o)
{
    return QStringLiteral("%1(%2)").arg(QString::fromLatin1(o->metaObject()->className()),
                                        o->objectName());
}

// The debug form includes the type, as in "QVariant(int, 3)", so a value that changes type but not
// digits still differs. The temporary QDebug is destroyed at the end of its statement, which
// completes the string before it is returned.
QString variantText(const QVariant& v)
{
    QString s;
    QDebug(&s) << v;
    return s;
}

}  // namespace

QStringList Snapshot(const QWidget* form)
{
    QStringList out;
    // findChildren() does not return the object it is called on, so the form is put in first.
    QList<const QObject*> objects{form};
    for (const QObject* o : form->findChildren<QObject*>())
        objects << o;
    for (const QObject* o : objects) {
        const QMetaObject* mo = o->metaObject();
        // Counts from 0 rather than propertyOffset(), so inherited properties such as geometry and
        // enabled are included.
        for (int i = 0; i < mo->propertyCount(); ++i) {
            const QMetaProperty p = mo->property(i);
            // Properties of unregistered types (a few Qt-internal enums)
            // cannot be read.
            if (p.isReadable() && p.userType() != QMetaType::UnknownType)
                out << describe(o) + QLatin1Char('.') + QString::fromLatin1(p.name()) + QLatin1Char('=')
                           + variantText(p.read(o));
        }
        // Table items are not QObjects, so the property walk does not reach them. Cells without an
        // item add no line; the others record their text and check state.
        if (auto* table = qobject_cast<const QTableWidget*>(o))
            for (int r = 0; r < table->rowCount(); ++r)
                for (int c = 0; c < table->columnCount(); ++c)
                    if (const QTableWidgetItem* item = table->item(r, c))
                        out << describe(o) + QStringLiteral(".cell(%1,%2)=").arg(r).arg(c)
                                   + variantText(item->data(Qt::DisplayRole))
                                   + variantText(item->data(Qt::CheckStateRole));
        // For a tree, only the number of top-level items is recorded.
        if (auto* tree = qobject_cast<const QTreeWidget*>(o))
            out << describe(o) + QStringLiteral(".items=%1").arg(tree->topLevelItemCount());
    }
    // Adds texts that are not properties of the widgets, such as tab labels and header labels.
    for (const auto& t : VisibleTextsOf(form))
        out << t.first + QLatin1Char('=') + t.second;
    return out;
}

std::vector<std::pair<QString, QString>> VisibleTextsOf(const QWidget* form)
{
    std::vector<std::pair<QString, QString>> out;
    // Drops empty texts, so callers need not filter them.
    auto add = [&out](const QObject* o, const char* what, const QString& text) {
        if (!text.isEmpty())
            out.emplace_back(describe(o) + QLatin1Char('.') + QLatin1String(what), text);
    };
    add(form, "caption", form->windowTitle());
    QList<const QWidget*> widgets{form};
    for (const QWidget* w : form->findChildren<QWidget*>())
        if (!w->objectName().startsWith(QLatin1String("qt_")))  // Qt's own parts
            widgets << w;
    // The tests below are independent, not an else chain: each widget also goes on to the tool tip
    // and What's-this lines.
    for (const QWidget* w : widgets) {
        if (auto* l = qobject_cast<const QLabel*>(w))
            add(w, "text", l->text());
        if (auto* b = qobject_cast<const QAbstractButton*>(w))
            add(w, "text", b->text());
        if (auto* e = qobject_cast<const QLineEdit*>(w))
            add(w, "text", e->text());
        if (auto* g = qobject_cast<const QGroupBox*>(w))
            add(w, "title", g->title());
        if (auto* t = qobject_cast<const QTabWidget*>(w))
            for (int i = 0; i < t->count(); ++i)
                add(w, "tab", t->tabText(i));
        if (auto* tree = qobject_cast<const QTreeWidget*>(w))
            for (int c = 0; c < tree->columnCount(); ++c)
                add(w, "column", tree->headerItem()->text(c));
        if (auto* table = qobject_cast<const QTableWidget*>(w)) {
            // A header item is null until one is set; the default row and column numbers are
            // therefore not listed.
            for (int r = 0; r < table->rowCount(); ++r)
                if (const QTableWidgetItem* h = table->verticalHeaderItem(r))
                    add(w, "rowLabel", h->text());
            for (int c = 0; c < table->columnCount(); ++c)
                if (const QTableWidgetItem* h = table->horizontalHeaderItem(c))
                    add(w, "columnLabel", h->text());
        }
        add(w, "toolTip", w->toolTip());
        add(w, "whatsThis", w->whatsThis());
    }
    return out;
}

// ---------------------------------------------------------- MarkingTranslator

QString MarkingTranslator::translate(const char* context, const char* sourceText,
                                     const char*, int) const
{
    const QString marked = QString::fromLatin1(context) + QLatin1Char('|') + QString::fromUtf8(sourceText);
    // translate() is const, so the list is mutable. Repeated requests for one text are recorded
    // each time.
    seen << marked;
    return marked;
}

// "Form::slotOk()" becomes "FormslotOk". Texts that differ only in punctuation give the same name.
// The cast is needed because isalnum() is undefined for negative char values.
std::string TestName(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += c;
    return out;
}

// ------------------------------------------------------ ScopedContentsSize

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTest>

namespace {

// Answers one contents type with a fixed size and leaves everything else to the base style, which
// the proxy owns.
class FixedContentsStyle : public QProxyStyle {
public:
    FixedContentsStyle(const QString& base, int type, const QSize& size)
        : QProxyStyle(QStyleFactory::create(base)), type_(type), size_(size)
    {
    }
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override
    {
        if (static_cast<int>(type) == type_)
            return size_;
        return QProxyStyle::sizeFromContents(type, option, contents, widget);
    }

private:
    int type_;
    QSize size_;
};

}  // namespace

// Keeps the style's name rather than a pointer, because setStyle() deletes the style it replaces.
// The proxy is built on a new instance of the same style.
ScopedContentsSize::ScopedContentsSize(int contentsType, const QSize& size)
    : previous_(QApplication::style()->objectName())
{
    QApplication::setStyle(new FixedContentsStyle(previous_, contentsType, size));
}

ScopedContentsSize::~ScopedContentsSize()
{
    QApplication::setStyle(QStyleFactory::create(previous_));
}

// Changes a copy of the current font, so family and weight stay as they were.
ScopedFontSize::ScopedFontSize(int pixelSize) : previous_(QApplication::font())
{
    QFont f(previous_);
    f.setPixelSize(pixelSize);
    QApplication::setFont(f);
}

ScopedFontSize::~ScopedFontSize()
{
    QApplication::setFont(previous_);
}

// Compares geometry() values, which are relative to each widget's parent, so the listed widgets
// should be siblings. A lost shared edge is reported twice, once from each side of the pair.
QStringList PlacementDrift(const std::vector<std::pair<QWidget*, QRect>>& designed)
{
    QStringList drift;
    auto name = [](const QWidget* w) { return w->objectName(); };
    for (const auto& [w, d] : designed)
        if (w->width() < d.width() || w->height() < d.height())
            drift << QStringLiteral("%1 is %2 x %3, designed %4 x %5")
                         .arg(name(w))
                         .arg(w->width())
                         .arg(w->height())
                         .arg(d.width())
                         .arg(d.height());
    for (const auto& [a, da] : designed)
        for (const auto& [b, db] : designed) {
            const QRect ga = a->geometry(), gb = b->geometry();
            // With a designed right edge at 59 and a left edge at 70, the difference is 11. If the
            // shown edges are 79 and 85, it is 6, and the pair is reported; 79 and 95 would pass
            // with 16. The vertical check works the same way.
            if (da.right() < db.left() && gb.left() - ga.right() < db.left() - da.right())
                drift << QStringLiteral("%1 no longer left of %2 by %3 px").arg(name(a), name(b)).arg(db.left() - da.right());
            if (da.bottom() < db.top() && gb.top() - ga.bottom() < db.top() - da.bottom())
                drift << QStringLiteral("%1 no longer above %2 by %3 px").arg(name(a), name(b)).arg(db.top() - da.bottom());
            if (a != b && da.left() == db.left() && ga.left() != gb.left())
                drift << QStringLiteral("%1 and %2 no longer share a left edge").arg(name(a), name(b));
            if (a != b && da.top() == db.top() && ga.top() != gb.top())
                drift << QStringLiteral("%1 and %2 no longer share a top edge").arg(name(a), name(b));
        }
    return drift;
}

// mapTo() requires the form to be an ancestor of the widget; intermediate containers are allowed.
QRect PlaceOn(const QWidget* widget, const QWidget* form)
{
    return QRect(widget->mapTo(form, QPoint(0, 0)), widget->size());
}

namespace {

// Each pair of neighbours for which follows(before, after) is false.
QStringList NotInLine(const QWidget* form, const QList<const QWidget*>& widgets, const char* relation,
                      bool (*follows)(const QRect& before, const QRect& after))
{
    QStringList found;
    auto shown = [form](const QWidget* w) {
        const QRect r = PlaceOn(w, form);
        return QStringLiteral("%1 (%2,%3 %4x%5)")
            .arg(w->objectName())
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height());
    };
    // isVisibleTo() asks whether the widget would show once the form does. Hidden widgets are
    // reported here and still take part in the comparison below.
    for (const QWidget* w : widgets)
        if (!w->isVisibleTo(form))
            found << QStringLiteral("%1 is not shown").arg(w->objectName());
    // Only neighbours are compared, so the order of the list matters, and a list of fewer than two
    // widgets has no pairs to report.
    for (int i = 1; i < widgets.size(); ++i)
        if (!follows(PlaceOn(widgets[i - 1], form), PlaceOn(widgets[i], form)))
            found << QStringLiteral("%1 is not %2 %3").arg(shown(widgets[i]), QLatin1String(relation),
                                                           shown(widgets[i - 1]));
    return found;
}

} // namespace

QStringList NotInARow(const QWidget* form, const QList<const QWidget*>& widgets)
{
    // A widget at 10,10 sized 80x20 ends at right 89 and bottom 29. A next one at 100,25 is in the
    // row, since 89 < 100 and the heights share 25 to 29; at top 30 it would not be.
    return NotInLine(form, widgets, "right of and level with", [](const QRect& a, const QRect& b) {
        return a.right() < b.left() && a.top() <= b.bottom() && b.top() <= a.bottom();
    });
}

QStringList NotInAColumn(const QWidget* form, const QList<const QWidget*>& widgets)
{
    // The row test with the axes swapped. Widgets that touch still pass, as bottom 29 is less than
    // top 30.
    return NotInLine(form, widgets, "below and under", [](const QRect& a, const QRect& b) {
        return a.bottom() < b.top() && a.left() <= b.right() && b.left() <= a.right();
    });
}

QStringList AtTheEdge(const QWidget* container)
{
    QStringList found;
    // For a 100x50 container this leaves x from 1 to 98 and y from 1 to 48, so a child at x 0 or
    // ending at x 99 is reported.
    const QRect inside = container->rect().adjusted(1, 1, -1, -1);
    // Direct children only, because their geometry() is in the container's own coordinates.
    // isVisible() is false for all of them until the container itself is shown.
    for (const QWidget* w : container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isVisible() && !inside.contains(w->geometry()) && !qobject_cast<const QSizeGrip*>(w))
            found << w->objectName();
    return found;
}

std::vector<std::pair<QWidget*, QRect>> DesignedPlaces(QWidget* form, const QStringList& names)
{
    std::vector<std::pair<QWidget*, QRect>> places;
    // The lookup uses the form's own class name. An unknown class gives an empty list.
    const FormClass* fc = FindFormClass(form->metaObject()->className());
    if (!fc)
        return places;
    // The designed form lives only for this call: its rectangles are copied out, and the returned
    // widget pointers belong to the caller's form.
    std::unique_ptr<QWidget> design(fc->design());
    for (const QString& name : names) {
        QWidget* w = form->findChild<QWidget*>(name);
        QWidget* d = design->findChild<QWidget*>(name);
        // Names missing on either side are left out, so the result can be shorter than the list of
        // names.
        if (w && d)
            places.emplace_back(w, d->geometry());
    }
    return places;
}

const std::vector<Look>& Looks()
{
    static const std::vector<Look> looks = {
        {"OffscreenFont", nullptr, nullptr, 0},
        {"XvfbFont", nullptr, "Sans Serif", 9},
        {"ProgramLook", "Windows", "Sans Serif", 10},
    };
    return looks;
}

const Look& XvfbLook()
{
    // Depends on the order of the table in Looks(); keep the Xvfb entry second.
    return Looks()[1];
}

ScopedLook::ScopedLook(const Look& look)
    : style_(QApplication::style()->objectName()), font_(QApplication::font())
{
    // A null style or family leaves the current setting in place, and pointSize is then unused
    // when the family is null.
    if (look.style)
        QApplication::setStyle(QStyleFactory::create(QLatin1String(look.style)));
    if (look.family)
        QApplication::setFont(QFont(QLatin1String(look.family), look.pointSize));
}

ScopedLook::~ScopedLook()
{
    QApplication::setFont(font_);
    QApplication::setStyle(QStyleFactory::create(style_));
}

void ShowActive(QWidget* window)
{
    window->show();
    // Activation can complete later in the event loop, hence the wait below. Its result is
    // discarded, so a timeout does not show here.
    QApplication::setActiveWindow(window);
    (void)QTest::qWaitForWindowActive(window);
}

void ClickIndicator(QWidget* button)
{
    // Aims near the left edge, where a left-to-right layout draws the indicator. A 200x20 button
    // is clicked at 10,10, while the default position would be its centre at 100,10.
    const int side = std::min(button->width(), button->height());
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(side / 2, button->height() / 2));
}

void PressAlt(QWidget* window, int key)
{
    QTest::keyClick(window, static_cast<Qt::Key>(key), Qt::AltModifier);
    // qWait() keeps the event loop running, without which the timer ending the animated click
    // would not fire.
    QTest::qWait(300);  // a shortcut clicks its button after 100 ms
}

// ------------------------------------------------------------ EmitEverySignal

#include <QMetaMethod>

// The object list is collected before the first signal goes out, so slots reached here must not
// delete objects of the tree.
void EmitEverySignal(QObject* root)
{
    QList<QObject*> objects{root};
    objects << root->findChildren<QObject*>();
    for (QObject* o : objects) {
        const QMetaObject* mo = o->metaObject();
        // Counts from 0, so inherited signals are emitted too. One with a default argument, such
        // as clicked(bool), goes out once in each form.
        for (int i = 0; i < mo->methodCount(); ++i) {
            const QMetaMethod m = mo->method(i);
            if (m.methodType() != QMetaMethod::Signal || m.name() == "destroyed")
                continue;
            const QList<QByteArray> types = m.parameterTypes();
            if (types.size() > 3)
                continue;
            // Declared inside the loop, so each signal starts with fresh values even if a slot
            // changed an earlier one through a pointer or reference.
            int ints[3] = {0, 0, 0};
            bool bools[3] = {false, false, false};
            QString strings[3];
            void* pointers[3] = {nullptr, nullptr, nullptr};
            QGenericArgument args[3];
            bool supported = true;
            for (int a = 0; a < types.size(); ++a) {
                const QByteArray& t = types[a];
                if (t == "int")
                    args[a] = QGenericArgument("int", &ints[a]);
                else if (t == "bool")
                    args[a] = QGenericArgument("bool", &bools[a]);
                else if (t == "QString")
                    args[a] = QGenericArgument("QString", &strings[a]);
                else if (t.endsWith('*'))
                    args[a] = QGenericArgument(t.constData(), &pointers[a]);
                else
                    supported = false;
            }
            // One unsupported parameter type skips the whole signal without a report.
            if (supported)
                m.invoke(o, Qt::DirectConnection, args[0], args[1], args[2]);
        }
    }
}
