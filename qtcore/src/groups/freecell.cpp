#include "freecell.h"

#include "formsupport.h"
#include "plotformkit.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMimeData>
#include <QTimer>

FreeCell::FreeCell(FormHost& host, int row, int col, QWidget* parent, const char* name)
    : freeCellBase(parent, name), host(host), cellRow(row), cellCol(col), groupFrame(qobject_cast<QFrame*>(parent))
{
    // A free cell made after a remove lies above the form that was there
    // until the next rebuild: it paints its background to cover it.
    setAutoFillBackground(true);
    PlotFormKit::setItemFrame(cellFrame, false);
    cellFrame->setFocusProxy(this);
    textLabel1->setFocusProxy(this);
    installEventFilter(this);
    setAcceptDrops(true);
}

bool FreeCell::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        PlotFormKit::setItemFrame(cellFrame, event->type() == QEvent::FocusIn);
        return true;
    }
    return freeCellBase::eventFilter(watched, event);
}

void FreeCell::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData() && event->mimeData()->hasText())
        event->acceptProposedAction();
}

void FreeCell::dropEvent(QDropEvent* event)
{
    takeDrop(event->mimeData(), qobject_cast<QWidget*>(event->source()));
    event->acceptProposedAction();
}

void FreeCell::takeDrop(const QMimeData* data, QWidget* source)
{
    // The item's name is the dropped text's first line, whole.
    QString text;
    if (data && data->hasText()) {
        text = data->text();
        const int end = text.indexOf(QLatin1Char('\n'));
        if (end >= 0)
            text.truncate(end);
        textLabel1->setText(text);
    }
    // The dragged form leaves its cell only when the move can happen: in a
    // locked group it stays where it is.
    if (groupFrame && groupFrame->layout() && source && source->parentWidget() == groupFrame && source != this &&
        !host.isCurrentGroupLocked()) {
        groupFrame->layout()->removeWidget(source);
        source->deleteLater();
    }
    host.requestMove(text, cellRow, cellCol);
}
