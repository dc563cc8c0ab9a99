#include "messageview.h"

#include "appl.h"
#include "formsupport.h"
#include "formwidgets.h"
#include "mssg.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

namespace {

// The four 16 x 16 category icons, drawn on a transparent ground.
template <class Draw>
QIcon drawnIcon(Draw draw)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    p.end();
    return QIcon(pixmap);
}

QFont iconFont(int pixels)
{
    QFont font;
    font.setBold(true);
    font.setPixelSize(pixels);
    return font;
}

// Lays a wrapped text out in its column's width when the list asks for a
// row's height (the list itself gives no width, and the text would stay on
// one line); while the columns' needs are measured, on one line.
class WrappingDelegate : public QStyledItemDelegate {
public:
    WrappingDelegate(QHeaderView* header, QObject* parent) : QStyledItemDelegate(parent), header(header) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem laid(option);
        const int width = header->sectionSize(index.column());
        if (!measuring && width > 0)
            laid.rect = QRect(0, 0, width, std::max(1, option.rect.height()));
        return QStyledItemDelegate::sizeHint(laid, index);
    }
    bool measuring = false;

private:
    QHeaderView* header;
};

} // namespace

MessageView::MessageView(FormHost& host, Mssg* box, QWidget* parent, const char* name)
    : messageViewBase(parent, name), box(box)
{
    errorIcon = drawnIcon([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 0, 0));
        p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5, 5), QPointF(11, 11));
        p.drawLine(QPointF(11, 5), QPointF(5, 11));
    });
    warningIcon = drawnIcon([](QPainter& p) {
        QPainterPath triangle;
        triangle.moveTo(8, 0.5);
        triangle.lineTo(15.5, 15);
        triangle.lineTo(0.5, 15);
        triangle.closeSubpath();
        p.setPen(QPen(QColor(120, 90, 0), 1));
        p.setBrush(QColor(255, 210, 0));
        p.drawPath(triangle);
        p.setPen(QPen(QColor(40, 40, 40), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 5), QPointF(8, 10));
        p.drawPoint(QPointF(8, 13));
    });
    infoIcon = drawnIcon([](QPainter& p) {
        QPainterPath bubble;
        bubble.addEllipse(QRectF(0.5, 0.5, 15, 13));
        bubble.moveTo(4, 12);
        bubble.lineTo(2, 15.5);
        bubble.lineTo(7, 13);
        p.setPen(QPen(QColor(90, 90, 90), 1));
        p.setBrush(Qt::white);
        p.drawPath(bubble.simplified());
        p.setPen(QColor(0, 60, 200));
        p.setFont(iconFont(11));
        p.drawText(QRectF(0, 0, 16, 14), Qt::AlignCenter, QStringLiteral("i"));
    });
    unknownIcon = drawnIcon([](QPainter& p) {
        p.setPen(Qt::black);
        p.setFont(iconFont(15));
        p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
    });

    messageGB->setTitle(QStringLiteral("Meldinger: ") + QString::fromLatin1(box ? box->Name() : ""));
    // The columns' widths are set by fitColumns: the message first.
    QHeaderView* header = messageListView->header();
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(0);
    for (int c = 0; c < 4; ++c)
        header->setSectionResizeMode(c, QHeaderView::Fixed);
    messageListView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A message wider than its column goes on over more lines: it shows
    // whole however narrow the cell.
    messageListView->setWordWrap(true);
    messageListView->setTextElideMode(Qt::ElideNone);
    wrapping = new WrappingDelegate(header, this);
    messageListView->setItemDelegate(wrapping);
    messageListView->viewport()->installEventFilter(this);
    slotUpdate(0);
    if (Appl* sys = host.system())
        connect(sys, &Appl::signalStep, this, &MessageView::slotUpdate);
    // A line posted while the system stands still (a refused entry) shows
    // at once. The rebuild waits for the event loop: the poster appends to
    // the line after it was put, and many lines in a row rebuild once.
    if (box)
        connect(box, &Mssg::newMessage, this, [this] {
            if (updatePending)
                return;
            updatePending = true;
            QTimer::singleShot(0, this, [this] {
                updatePending = false;
                slotUpdate(0);
            });
        });
}

bool MessageView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == messageListView->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    return messageViewBase::eventFilter(watched, event);
}

void MessageView::fitColumns()
{
    if (fitting)
        return;
    fitting = true;
    QHeaderView* header = messageListView->header();
    // What the rows need (public in the item view's base).
    const QAbstractItemView* rows = messageListView;
    auto* delegate = static_cast<WrappingDelegate*>(wrapping);
    // The widths follow from the list's width and its rows alone: laid out
    // without the vertical scroll bar, and again beside it when the rows
    // then overflow. The bar that comes or goes with the new heights thus
    // finds the same widths, and the list does not swing between two
    // layouts (rows that overflow only at the full width leave the bar's
    // width blank).
    const int full = messageListView->width() - 2 * messageListView->frameWidth();
    const int bar = messageListView->verticalScrollBar()->sizeHint().width();
    for (const int avail : {full, full - bar}) {
        int want[4];
        delegate->measuring = true;
        for (int c = 0; c < 4; ++c)
            want[c] = std::max(header->sectionSizeHint(c), rows->sizeHintForColumn(c));
        delegate->measuring = false;
        const int others = want[0] + want[1] + want[2];
        int width[4] = {want[0], want[1], want[2], avail - others};
        if (width[3] < want[3]) {
            // Too narrow for every column: the message takes its width
            // first, up to half the row when the others would need more,
            // and wraps. Category (with its icon), time and step follow in
            // that order, each whole or not at all: a column cut short
            // tells nothing.
            width[3] = std::min(want[3], std::max(avail - others, avail / 2));
            int left = std::max(0, avail - width[3]);
            for (int c : {0, 2, 1}) {
                width[c] = want[c] <= left ? want[c] : 0;
                left -= width[c];
            }
            width[3] = std::max(0, avail - width[0] - width[1] - width[2]);
        }
        for (int c = 0; c < 4; ++c)
            header->resizeSection(c, width[c]);
        // The rows' heights follow the message column's new width.
        messageListView->doItemsLayout();
        if (messageListView->verticalScrollBar()->maximum() <= 0)
            break;
    }
    fitting = false;
}

QString MessageView::categoryText(int level)
{
    switch (level & 0xf) {
    case 1:
        return QStringLiteral("Fatal");
    case 2:
        return QStringLiteral("Feil");
    case 3:
        return QStringLiteral("Advarsel");
    case 4:
        return QStringLiteral("Info");
    default:
        return QStringLiteral("Ukjent");
    }
}

const QIcon& MessageView::categoryIcon(int level) const
{
    switch (level & 0xf) {
    case 1:
    case 2:
        return errorIcon;
    case 3:
        return warningIcon;
    case 4:
        return infoIcon;
    default:
        return unknownIcon;
    }
}

void MessageView::slotUpdate(int)
{
    messageListView->clear();
    if (!box)
        return;
    for (int i = 1; i <= Mssg::Lines; ++i) {
        // The count may come from a peer: no overflow below the smallest int.
        const long long k = (long long)box->Ix - i;
        if (k < 0)
            break;
        const int slot = int(k % Mssg::Lines);
        const QString line = QString::fromLatin1(box->Line(slot)).trimmed();
        // Step, time and the text with its own blanks.
        const QString step = line.section(QLatin1Char(' '), 0, 0);
        const QString time = line.section(QLatin1Char(' '), 1, 1);
        const QString text = line.section(QLatin1Char(' '), 2);
        const int level = box->LineLevel(slot);
        auto* item = new QTreeWidgetItem(messageListView,
                                         QStringList{categoryText(level), step, time, text});
        item->setIcon(0, categoryIcon(level));
        // A text the column cuts is there whole.
        item->setToolTip(3, text);
    }
    // Rows grouped by category in the alphabetical order of its texts.
    messageListView->sortItems(0, Qt::AscendingOrder);
    fitColumns();
}
