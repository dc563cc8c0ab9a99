#include "formfit.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPicture>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QStyleOptionTitleBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocument>
#include <QtMath>
#include <algorithm>
#include <vector>

namespace FormKit {

namespace {

// The style options each widget paints with. initStyleOption() is
// protected; a pointer to the member, taken through a class that makes it
// public, reaches it on the widget itself.
struct PushAccess : QPushButton {
    using QPushButton::initStyleOption;
};
struct CheckAccess : QCheckBox {
    using QCheckBox::initStyleOption;
};
struct RadioAccess : QRadioButton {
    using QRadioButton::initStyleOption;
};
struct EditAccess : QLineEdit {
    using QLineEdit::initStyleOption;
};
struct BoxAccess : QGroupBox {
    using QGroupBox::initStyleOption;
};

template <class Access, class Option, class Widget>
Option optionOf(const Widget* w)
{
    Option opt;
    (w->*(&Access::initStyleOption))(&opt);
    return opt;
}

QStyleOptionGroupBox boxOption(const QGroupBox* g)
{
    return optionOf<BoxAccess, QStyleOptionGroupBox>(g);
}

// The width of a text as drawn, rounded up (the whole pixels it covers;
// QFontMetrics::horizontalAdvance rounds to the nearest).
int textWidth(const QWidget* w, const QString& text)
{
    return qCeil(QFontMetricsF(w->font()).horizontalAdvance(text));
}

// A window's caption. The window manager draws it, and what room it gives
// is not known here: the style's own title bar (as Qt draws one for a
// window inside another) stands for it, with the window's flags (which
// buttons it has), and the caption in the bold font title bars use.
QStyleOptionTitleBar titleBarOption(const QWidget* w, int width)
{
    QStyleOptionTitleBar opt;
    opt.initFrom(w);
    opt.text = w->windowTitle();
    opt.icon = w->windowIcon();
    opt.titleBarFlags = w->windowFlags();
    opt.titleBarState = w->windowState();
    opt.subControls = QStyle::SC_All;
    opt.rect = QRect(0, 0, width, w->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, w));
    return opt;
}

// The room for the caption: the style's title bar, and never more than a
// window manager's widest decoration leaves.
int captionRoom(const QWidget* w, int width)
{
    const QStyleOptionTitleBar opt = titleBarOption(w, width);
    const int styled = w->style()->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarLabel, w).width();
    return std::min(styled, width - windowDecoration(w).captionOverhead);
}

int captionWidth(const QWidget* w)
{
    QFont bold = w->font();
    bold.setBold(true);
    return qCeil(QFontMetricsF(bold).horizontalAdvance(w->windowTitle()));
}

}  // namespace

// The room grows one for one with the width; a widget that is no dialog is
// a form shown inside a window.
int captionNeeds(const QWidget* w)
{
    if (!qobject_cast<const QDialog*>(w) || !w->isWindow() || w->windowTitle().isEmpty())
        return 0;
    return w->width() + captionWidth(w) - captionRoom(w, w->width());
}

namespace {

// QLineEdit keeps this margin between its contents rectangle and its text
// on either side, and one pixel beside the text for the cursor.
constexpr int kEditSideMargin = 2;
constexpr int kCursorWidth = 1;

// Rows of children at fixed places start this far below a group box's
// title and end this far above its bottom: the designs' row spacing.
constexpr int kPlacedRowGap = 6;

// The margins between a rectangle of the widget's present size and one
// inside it, applied to a widget of `size`.
QRect sameMargins(const QWidget* w, const QRect& inside, const QSize& size)
{
    const QMargins m(inside.left(), inside.top(), w->width() - 1 - inside.right(),
                     w->height() - 1 - inside.bottom());
    return QRect(QPoint(), size).marginsRemoved(m);
}

QRect editTextRoom(const QLineEdit* edit, const QSize& size)
{
    auto opt = optionOf<EditAccess, QStyleOptionFrame>(edit);
    opt.rect = QRect(QPoint(), size);
    QRect r = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit);
    r = r.marginsRemoved(edit->textMargins());
    return r.adjusted(kEditSideMargin, 0, -kEditSideMargin, 0);
}

// A button text as drawn: "&&" is one "&", a single "&" marks the mnemonic.
QString withoutMnemonics(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

// Where and how a widget draws its one text.
struct ShownText {
    QString text;          // as drawn
    QRect room;            // the rectangle the style places the text in
    Qt::Alignment align;   // its alignment there
    QRect clip;            // where its glyphs must lie to be seen
    QSize size;            // the widget's size all this is for
    int extra = 0;         // room taken beside the text (an icon)
    bool byHint = false;   // a size hint that fits is enough
    bool oneLine = true;
};

// For the widget at `size`.
bool shownText(const QWidget* w, const QSize& size, ShownText* s)
{
    s->size = size;
    s->clip = QRect(QPoint(), size);
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        if (!l->pixmap(Qt::ReturnByValue).isNull() || l->movie() || !l->picture(Qt::ReturnByValue).isNull())
            return false;
        s->text = l->buddy() ? withoutMnemonics(l->text()) : l->text();
        s->byHint = true;
        s->oneLine = !l->wordWrap() && !s->text.contains(QLatin1Char('\n'))
                     && (l->textFormat() == Qt::PlainText || !Qt::mightBeRichText(s->text));
        const int m = l->margin();
        s->room = sameMargins(l, l->contentsRect(), size).adjusted(m, m, -m, -m);
        s->align = QStyle::visualAlignment(l->layoutDirection(), l->alignment());
        int indent = l->indent();
        if (indent < 0 && l->frameWidth() > 0)
            indent = l->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
        if (indent > 0) {
            if (s->align & Qt::AlignLeft)
                s->room.setLeft(s->room.left() + indent);
            if (s->align & Qt::AlignRight)
                s->room.setRight(s->room.right() - indent);
        }
    } else if (auto* b = qobject_cast<const QPushButton*>(w)) {
        auto opt = optionOf<PushAccess, QStyleOptionButton>(b);
        opt.rect = s->clip;
        s->text = withoutMnemonics(b->text());
        s->room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
        s->align = Qt::AlignCenter;
        s->clip = s->room;
        if (!b->icon().isNull())
            s->extra = b->iconSize().width() + 4;
    } else if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
        auto* c = static_cast<const QAbstractButton*>(w);
        const bool check = qobject_cast<const QCheckBox*>(w);
        auto opt = check ? optionOf<CheckAccess, QStyleOptionButton>(static_cast<const QCheckBox*>(w))
                         : optionOf<RadioAccess, QStyleOptionButton>(static_cast<const QRadioButton*>(w));
        opt.rect = s->clip;
        s->text = withoutMnemonics(c->text());
        s->room = c->style()->subElementRect(check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents,
                                             &opt, c);
        s->align = QStyle::visualAlignment(c->layoutDirection(), Qt::AlignLeft);
        if (!c->icon().isNull())
            s->extra = c->iconSize().width() + 4;
        s->byHint = true;
    } else if (auto* e = qobject_cast<const QLineEdit*>(w)) {
        s->text = e->displayText();
        s->room = editTextRoom(e, size).adjusted(0, 0, -kCursorWidth, 0);
        s->align = QStyle::visualAlignment(e->layoutDirection(), e->alignment());
        s->clip = s->room;
    } else {
        return false;
    }
    if (!(s->align & Qt::AlignVertical_Mask))
        s->align |= Qt::AlignVCenter;
    return !s->text.isEmpty();
}

bool hintFits(const QWidget* w, const QSize& size)
{
    QSize need = w->sizeHint();
    if (w->hasHeightForWidth())
        need.setHeight(w->heightForWidth(size.width()));
    return need.width() <= size.width() && need.height() <= size.height();
}

// The text needs no eliding in its room and its glyphs lie inside the clip.
bool roomFits(const QWidget* w, const ShownText& s)
{
    if (!s.oneLine)
        return false;
    // Whether it would have to be elided, by width: QFontMetrics::elidedText
    // leaves some short texts as they are however narrow the room ("..."
    // stays "...").
    const int width = textWidth(w, s.text);
    if (width + s.extra > s.room.width())
        return false;
    const QFontMetrics fm = w->fontMetrics();
    const QRect line = QStyle::alignedRect(w->layoutDirection(), s.align, QSize(width, fm.height()), s.room);
    const QRect ink = fm.tightBoundingRect(s.text).translated(0, line.top() + fm.ascent());
    return ink.top() >= s.clip.top() && ink.bottom() <= s.clip.bottom();
}

bool textFits(const QWidget* w, const QSize& size, const ShownText& s)
{
    return (s.byHint && hintFits(w, size)) || roomFits(w, s);
}

// The size that shows the widget's text whole (for a push button the room
// for its text plus the button's own frame, at its present height).
QSize neededFor(const QWidget* w, const ShownText& s)
{
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return lineEditSizeFor(e, e->displayText());
    if (qobject_cast<const QPushButton*>(w)) {
        const int width = textWidth(w, s.text) + s.extra;
        return QSize(width + s.size.width() - s.room.width(), s.size.height());
    }
    return w->sizeHint();
}

QString quoted(const QString& text)
{
    QString one = text;
    one.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QLatin1Char('"') + one + QLatin1Char('"');
}

QString sizeText(const QSize& s)
{
    return QStringLiteral("%1 x %2").arg(s.width()).arg(s.height());
}

// Qt's own parts (a spin box's line edit, a tab bar's scroll buttons)
// and everything inside them; the page stack of a tab widget and the
// viewport of a scroll area are Qt's too, but hold the form's widgets.
bool isQtPart(const QWidget* w, const QWidget* root)
{
    for (const QWidget* p = w; p && p != root; p = p->parentWidget()) {
        const QString name = p->objectName();
        if (name.startsWith(QLatin1String("qt_")) && name != QLatin1String("qt_tabwidget_stackedwidget")
            && name != QLatin1String("qt_scrollarea_viewport"))
            return true;
    }
    return false;
}

QList<QWidget*> placedChildren(const QWidget* box)
{
    QList<QWidget*> out;
    for (QWidget* c : box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!c->isWindow() && !c->isHidden() && !isQtPart(c, box))
            out << c;
    return out;
}

class Finder {
public:
    explicit Finder(const QWidget* root) : root_(root) {}

    QStringList run()
    {
        if (root_->isVisible() && captionNeeds(root_) > root_->width())
            report(root_, root_->windowTitle(), QStringLiteral("caption needs %1 px of width, the window is %2 wide")
                                                    .arg(captionNeeds(root_))
                                                    .arg(root_->width()));
        QList<const QWidget*> widgets{root_};
        for (const QWidget* w : root_->findChildren<QWidget*>())
            widgets << w;
        for (const QWidget* w : widgets) {
            if (!w->isVisible() || isQtPart(w, root_))
                continue;
            ShownText s;
            if (shownText(w, w->size(), &s) && !textFits(w, w->size(), s))
                textCut(w, s);
            if (auto* g = qobject_cast<const QGroupBox*>(w))
                groupBox(g);
            if (auto* t = qobject_cast<const QTableWidget*>(w))
                table(t);
        }
        return found_;
    }

private:
    void report(const QWidget* w, const QString& text, const QString& what)
    {
        found_ << QStringLiteral("%1: %2 %3 %4").arg(root_->objectName(), w->objectName(), quoted(text), what);
    }

    void textCut(const QWidget* w, const ShownText& s)
    {
        if (s.byHint) {
            report(w, s.text, QStringLiteral("needs %1, has %2").arg(sizeText(w->sizeHint()), sizeText(w->size())));
            return;
        }
        const int width = textWidth(w, s.text) + s.extra;
        report(w, s.text, QStringLiteral("needs %1 px for its text, has %2")
                              .arg(width)
                              .arg(sizeText(s.room.size())));
    }

    void groupBox(const QGroupBox* g)
    {
        if (!g->title().isEmpty()) {
            const QStyleOptionGroupBox opt = boxOption(g);
            const QRect title =
                g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
            if (!g->rect().contains(title))
                report(g, g->title(), QStringLiteral("title needs %1 px, the box is %2 wide")
                                          .arg(title.right() + 1)
                                          .arg(g->width()));
        }
        const QRect inside = g->contentsRect();
        for (const QWidget* c : placedChildren(g)) {
            if (!inside.contains(c->geometry()))
                found_ << QStringLiteral("%1: %2 lies at %3,%4 %5, outside the contents %6,%7 %8 of %9 %10")
                              .arg(root_->objectName(), c->objectName())
                              .arg(c->x())
                              .arg(c->y())
                              .arg(sizeText(c->size()))
                              .arg(inside.x())
                              .arg(inside.y())
                              .arg(sizeText(inside.size()), g->objectName(), quoted(g->title()));
        }
    }

    void table(const QTableWidget* t)
    {
        const int line = t->fontMetrics().height();
        const bool unreachable = t->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
        for (int r = 0; r < t->rowCount(); ++r) {
            if (t->isRowHidden(r))
                continue;
            const QTableWidgetItem* header = t->verticalHeaderItem(r);
            const QString name = header ? header->text() : QString::number(r + 1);
            const int top = t->rowViewportPosition(r), height = t->rowHeight(r);
            if (height < line)
                report(t, name, QStringLiteral("row %1 is %2 px high, a line of text needs %3")
                                    .arg(r)
                                    .arg(height)
                                    .arg(line));
            else if ((header || unreachable) && (top < 0 || top + height > t->viewport()->height()))
                report(t, name, QStringLiteral("row %1 shows %2 of %3 px")
                                    .arg(r)
                                    .arg(qBound(0, t->viewport()->height() - top, height))
                                    .arg(height));
        }
    }

    const QWidget* root_;
    QStringList found_;
};

// Lays out what changed visibility or size (a page just shown) before the
// next look at the geometries: the layouts, and what item views lay out
// later (their sections and scroll bars).
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void appendNew(QStringList& to, const QStringList& more)
{
    for (const QString& s : more)
        if (!to.contains(s))
            to << s;
}

// Every page of every tab widget under `scope` that is shown now; a page's
// own tab widgets are swept while the page is shown.
void sweepPages(QWidget* root, QWidget* scope, QStringList& found)
{
    for (QTabWidget* tabs : scope->findChildren<QTabWidget*>()) {
        if (!tabs->isVisible())
            continue;  // on a page not shown: swept with that page
        bool nested = false;  // inside a page of a tab widget below `scope`
        for (QWidget* p = tabs->parentWidget(); p && p != scope; p = p->parentWidget())
            nested = nested || qobject_cast<QTabWidget*>(p);
        if (nested)
            continue;
        const int shown = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            settle();
            appendNew(found, unfitTexts(root));
            sweepPages(root, tabs->widget(i), found);
        }
        tabs->setCurrentIndex(shown);
        settle();
    }
}

// A group box, a plain frame or widget, or the form itself, holding
// children at fixed places.
bool holdsPlacedChildren(const QWidget* w, const QWidget* form)
{
    if (w->layout())
        return false;
    const QMetaObject* mo = w->metaObject();
    const bool container = w == form || qobject_cast<const QGroupBox*>(w) || mo == &QWidget::staticMetaObject
                           || mo == &QFrame::staticMetaObject;
    return container && !placedChildren(w).isEmpty();
}

void invalidateAll(QLayout* layout)
{
    layout->invalidate();
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout* inner = layout->itemAt(i)->layout())
            invalidateAll(inner);
}

// Raises the maximum (and a fixed minimum with it) to `need`.
void widenLimits(QWidget* w, const QSize& need)
{
    if (need.width() > w->maximumWidth()) {
        if (w->minimumWidth() == w->maximumWidth())
            w->setMinimumWidth(need.width());
        w->setMaximumWidth(need.width());
    }
    if (need.height() > w->maximumHeight()) {
        if (w->minimumHeight() == w->maximumHeight())
            w->setMinimumHeight(need.height());
        w->setMaximumHeight(need.height());
    }
}

// The keeper of a line edit's number (fitToTexts()): a child of the edit,
// found by this name.
const char* const kKeeperName = "formkit_numberkeeper";

class NumberKeeper : public QObject {
public:
    NumberKeeper(QLineEdit* edit, QWidget* root) : QObject(edit), edit_(edit), root_(root)
    {
        setObjectName(QLatin1String(kKeeperName));
        connect(edit, &QLineEdit::textChanged, this, [this] { changed(); });
        edit->installEventFilter(this);
    }

    // The outermost form fitted with the edit in it.
    void widenRoot(QWidget* form)
    {
        if (!root_ || form->isAncestorOf(root_))
            root_ = form;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A line edit being destroyed is a QWidget by now (its focus goes
        // as ~QWidget runs): nothing of it is looked at.
        if (watched != edit_ || !qobject_cast<QLineEdit*>(watched))
            return false;
        // The operator's entry, taken or refused, was set while the field
        // had the focus: it is looked at once the focus has gone.
        if (event->type() == QEvent::FocusOut)
            changed();
        if (event->type() != QEvent::Paint || !showsOverflowMark(edit_))
            return false;
        paintMark();
        return true;
    }

private:
    // A refresh set the text (an operator's typing has the focus): a number
    // the field cannot show whole has its form fitted again once the
    // present event is done, so that a form under construction or in the
    // middle of a refresh is fitted once, whole.
    void changed()
    {
        if (pending_ || edit_->hasFocus() || !(needsRoom() || cutByWindow()))
            return;
        pending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                pending_ = false;
                if (!root_ || !(needsRoom() || cutByWindow()))
                    return;
                fitToTexts(root_);
                // A form in a window of its own grows to what it needs, as
                // when it opened (resizeToDesign()); one inside another
                // gets its room from the layout that holds it. A window
                // fixed at the size it opened at (a dialog) moves its fixed
                // size along: the field would otherwise be cut by the
                // window's edge, with no way to scroll to the rest.
                if (root_->isWindow()) {
                    // The layouts take the field's new width first.
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                    if (!root_)
                        return;
                    if (root_->layout())
                        invalidateAll(root_->layout());
                    const QSize need = root_->minimumSizeHint();
                    widenLimits(root_, need);
                    root_->resize(root_->size().expandedTo(need));
                }
            },
            Qt::QueuedConnection);
    }

    // A number wider than the room, its width rounded up as fitToTexts()
    // and unfitTexts() count it (a pixel stricter than the line edit).
    bool needsRoom() const
    {
        const QString text = edit_->displayText();
        return numberText(text) && textWidth(edit_, text) + kCursorWidth > editTextRoom(edit_, edit_->size()).width();
    }

    // A number field wider than what its window lets be seen of it, with
    // no scroll area between to bring the rest into sight: the field was
    // fitted, but a window of fixed size cuts it at its edge.
    bool cutByWindow() const
    {
        if (!root_ || !root_->isWindow() || !edit_->isVisible() || !numberText(edit_->displayText()))
            return false;
        QRect seen = edit_->rect();
        for (const QWidget* w = edit_; !w->isWindow(); w = w->parentWidget()) {
            const QWidget* parent = w->parentWidget();
            if (parent->parentWidget() && qobject_cast<const QAbstractScrollArea*>(parent->parentWidget())
                && static_cast<const QAbstractScrollArea*>(parent->parentWidget())->viewport() == parent)
                return false;
            seen = seen.translated(w->pos()) & parent->rect();
        }
        return seen.width() < edit_->width();
    }

    // The line edit's own panel, and the mark where its text would be, in
    // its text colour (disabled fields too keep readable text).
    void paintMark()
    {
        QPainter p(edit_);
        const auto opt = optionOf<EditAccess, QStyleOptionFrame>(edit_);
        edit_->style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, edit_);
        const QRect room = editTextRoom(edit_, edit_->size());
        p.setClipRect(room.adjusted(-kEditSideMargin, 0, kEditSideMargin, 0));
        const QPalette::ColorGroup group = !edit_->isEnabled()      ? QPalette::Disabled
                                           : edit_->isActiveWindow() ? QPalette::Active
                                                                     : QPalette::Inactive;
        p.setPen(edit_->palette().color(group, QPalette::Text));
        p.setFont(edit_->font());
        const Qt::Alignment h =
            QStyle::visualAlignment(edit_->layoutDirection(), edit_->alignment()) & Qt::AlignHorizontal_Mask;
        p.drawText(room, int(h ? h : Qt::AlignLeft) | Qt::AlignVCenter, overflowMark(edit_));
    }

    QLineEdit* edit_;
    QPointer<QWidget> root_;
    bool pending_ = false;
};

NumberKeeper* keeperOf(const QLineEdit* edit)
{
    return static_cast<NumberKeeper*>(
        edit->findChild<QObject*>(QLatin1String(kKeeperName), Qt::FindDirectChildrenOnly));
}

void keepNumber(QLineEdit* edit, QWidget* form)
{
    if (NumberKeeper* keeper = keeperOf(edit))
        keeper->widenRoot(form);
    else
        new NumberKeeper(edit, form);
}

}  // namespace

QSize lineEditSizeFor(const QLineEdit* edit, const QString& text)
{
    // The room for text grows one for one with the edit's width.
    const int overhead = edit->width() - editTextRoom(edit, edit->size()).width() + kCursorWidth;
    return QSize(textWidth(edit, text) + overhead, edit->sizeHint().height());
}

void fitPlacedChildren(QWidget* box)
{
    const QList<QWidget*> children = placedChildren(box);
    QRect inside = box->contentsRect();
    if (auto* g = qobject_cast<QGroupBox*>(box)) {
        // Where the contents start once a title is shown, also before the
        // title is set.
        QStyleOptionGroupBox opt = boxOption(g);
        if (opt.text.isEmpty())
            opt.text = QStringLiteral("Xg");
        opt.subControls |= QStyle::SC_GroupBoxLabel;
        inside = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxContents, g);
    }
    const QMargins frame(inside.left(), inside.top(), box->width() - 1 - inside.right(),
                         box->height() - 1 - inside.bottom());
    QSize needed(100, 50);
    if (!children.isEmpty()) {
        const int n = children.size();
        std::vector<QRect> placed(n);
        std::vector<QSize> grow(n, QSize(0, 0));
        int left = QWIDGETSIZE_MAX, top = QWIDGETSIZE_MAX;
        for (int i = 0; i < n; ++i) {
            QWidget* c = children[i];
            placed[i] = c->geometry();
            left = std::min(left, placed[i].left());
            top = std::min(top, placed[i].top());
            ShownText s;
            if (shownText(c, c->size(), &s) && !textFits(c, c->size(), s))
                grow[i] = (neededFor(c, s) - c->size()).expandedTo(QSize(0, 0));
        }
        // Each child moves by as much as the children wholly before it
        // (left of it, above it) moved and grew: in order of position, so
        // those are known when it comes.
        auto shifts = [&](auto start, auto end, auto growth, int base) {
            std::vector<int> order(n), shift(n, base);
            for (int i = 0; i < n; ++i)
                order[i] = i;
            std::sort(order.begin(), order.end(),
                      [&](int a, int b) { return start(placed[a]) < start(placed[b]); });
            for (int i : order)
                for (int j : order)
                    if (end(placed[j]) < start(placed[i]))
                        shift[i] = std::max(shift[i], shift[j] + growth(grow[j]));
            return shift;
        };
        const int titleShift = qobject_cast<QGroupBox*>(box)
                                   ? std::max(0, inside.top() + kPlacedRowGap - top)
                                   : 0;
        const std::vector<int> dx = shifts([](const QRect& r) { return r.left(); },
                                           [](const QRect& r) { return r.right(); },
                                           [](const QSize& s) { return s.width(); }, 0);
        const std::vector<int> dy = shifts([](const QRect& r) { return r.top(); },
                                           [](const QRect& r) { return r.bottom(); },
                                           [](const QSize& s) { return s.height(); }, titleShift);
        QRect reach;
        for (int i = 0; i < n; ++i) {
            const QRect r(placed[i].topLeft() + QPoint(dx[i], dy[i]), placed[i].size() + grow[i]);
            if (r != placed[i])
                children[i]->setGeometry(r);
            reach |= r;
        }
        // As much room right of the children as left of them.
        const int rightMargin = std::max(0, left - inside.left());
        needed = needed.expandedTo(QSize(reach.right() + 1 + rightMargin + frame.right(),
                                         reach.bottom() + 1 + kPlacedRowGap + frame.bottom()));
    }
    box->setMinimumSize(box->minimumSize().expandedTo(needed));
}

void fitToTexts(QWidget* form)
{
    // Deepest first: a container's needs follow from its children's.
    QList<QWidget*> widgets = form->findChildren<QWidget*>();
    std::reverse(widgets.begin(), widgets.end());
    widgets << form;
    for (QWidget* w : widgets) {
        if ((w != form && w->isWindow()) || isQtPart(w, form))
            continue;
        if (w->metaObject() == &QLineEdit::staticMetaObject)
            keepNumber(static_cast<QLineEdit*>(w), form);
        if (holdsPlacedChildren(w, form))
            fitPlacedChildren(w);
        if (w == form) {
            // A window as wide as its caption needs.
            const int caption = captionNeeds(form);
            if (caption > form->minimumWidth()) {
                widenLimits(form, QSize(caption, 0));
                form->setMinimumWidth(caption);
            }
            continue;
        }
        ShownText s;
        if (shownText(w, w->size(), &s)) {
            // At the largest size its limits allow (up to what it asks
            // for), would the text be cut?
            const QSize wanted = neededFor(w, s);
            const QSize allowed = wanted.boundedTo(w->maximumSize()).expandedTo(w->minimumSize());
            ShownText at;
            shownText(w, allowed, &at);
            if (!textFits(w, allowed, at))
                widenLimits(w, wanted);
            // A line edit's own minimum does not count its text.
            if (qobject_cast<QLineEdit*>(w) && w->minimumWidth() < wanted.width())
                w->setMinimumWidth(wanted.width());
        } else if (w->layout()) {
            // Nested layouts keep what they worked out before the texts
            // were set until the window is first laid out.
            invalidateAll(w->layout());
            widenLimits(w, w->minimumSizeHint());
        } else if (holdsPlacedChildren(w, form)) {
            widenLimits(w, w->minimumSize());
        }
    }
}

bool numberText(const QString& text)
{
    bool ok = false;
    text.trimmed().toDouble(&ok);
    return ok;
}

bool showsWhole(const QLineEdit* edit)
{
    // As the line edit decides whether to scroll its text: the natural
    // width rounded, one pixel for the cursor, within the room between its
    // side margins.
    const QString text = edit->displayText();
    if (text.isEmpty())
        return true;
    const int used = qRound(QFontMetricsF(edit->font()).horizontalAdvance(text)) + kCursorWidth;
    return used <= editTextRoom(edit, edit->size()).width();
}

bool showsOverflowMark(const QLineEdit* edit)
{
    return edit && keeperOf(edit) && !edit->hasFocus() && edit->echoMode() == QLineEdit::Normal
           && numberText(edit->text()) && !showsWhole(edit);
}

QString overflowMark(const QLineEdit* edit)
{
    const int room = editTextRoom(edit, edit->size()).width() - kCursorWidth;
    const int one = std::max(1, textWidth(edit, QStringLiteral("#")));
    const int most = std::max(1, int(edit->text().trimmed().size()));
    return QString(std::clamp(room / one, 1, most), QLatin1Char('#'));
}

QStringList unfitTexts(const QWidget* root)
{
    return Finder(root).run();
}

QStringList unfitTextsOnEveryPage(QWidget* root)
{
    settle();
    QStringList found = unfitTexts(root);
    sweepPages(root, root, found);
    return found;
}

WindowDecoration windowDecoration(const QWidget* w)
{
    // At 96 dpi: an icon of 16 px with 8 px on either side, three caption
    // buttons of 46 px and 8 px before the right edge; a title bar of 31 px
    // and borders of 8 px.
    const double scale = (w ? w->logicalDpiX() : 96) / 96.0;
    const auto px = [scale](int v) { return qCeil(v * scale); };
    return {px(8 + 16 + 8 + 3 * 46 + 8), px(31), px(8)};
}

}  // namespace FormKit
