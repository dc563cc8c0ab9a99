/*
 * Turns link clicks in What's-this texts into linkClicked signals and runs a What's-this mode from
 * a tool button. One event filter sits on a single widget and catches the click; the other sits on
 * the application while the mode lasts. mouseReleased() and endMode() are a pair: what the first
 * sets (flag, checked state, override cursor, filter) the second undoes.
 */
#include "mywhatsthis.h"

#include "formsupport.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QInputEvent>
#include <QStyle>
#include <QWhatsThisClickedEvent>

MyWhatsThis::MyWhatsThis(QWidget* widget, const QString& docDir) : QObject(widget), folder(docDir)
{
    // The widget is also the parent, so this object goes with it; with a null widget nothing is
    // watched.
    if (widget)
        widget->installEventFilter(this);
}

bool MyWhatsThis::clicked(const QString& href)
{
    if (href.isEmpty())
        return true;
    emit linkClicked(folder + QDir::separator() + href);
    return false;
}

bool MyWhatsThis::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WhatsThisClicked) {
        clicked(static_cast<QWhatsThisClickedEvent*>(event)->href());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

MyWhatsThisButton::MyWhatsThisButton(FormHost& host, QWidget* parent, const char* name)
    : QToolButton(parent), host(host)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setIcon(style()->standardIcon(QStyle::SP_TitleBarContextHelpButton));
    setCheckable(true);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(tr("What's this?"));
    connect(this, &QToolButton::released, this, &MyWhatsThisButton::mouseReleased);
}

MyWhatsThisButton::~MyWhatsThisButton()
{
    // The override cursor belongs to the application and would outlast the button.
    if (inMode)
        endMode();
}

void MyWhatsThisButton::mouseReleased()
{
    // A second start would stack another override cursor, and endMode() takes off only one.
    if (inMode)
        return;
    inMode = true;
    setChecked(true);
    QApplication::setOverrideCursor(Qt::WhatsThisCursor);
    qApp->installEventFilter(this);
}

void MyWhatsThisButton::endMode()
{
    inMode = false;
    QApplication::restoreOverrideCursor();
    qApp->removeEventFilter(this);
    setChecked(false);
}

bool MyWhatsThisButton::eventFilter(QObject* watched, QEvent* event)
{
    if (!inMode)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        // A key leaves the mode without showing help, and the key press goes no further.
        endMode();
        return true;
    case QEvent::MouseButtonPress:
        if (watched->isWidgetType()) {
            // The main window shows the text of the widget under the cursor
            // one event-loop turn later, when the mode is over.
            host.whatsThisAtCursor();
            endMode();
        }
        return true;
    default:
        // Operator input waits for the mode to end; the run timer and
        // everything else that is not input go on.
        return dynamic_cast<QInputEvent*>(event) != nullptr;
    }
}
