/*
 * Finds menus by title and answers modal windows from a timer, because a modal's own event loop
 * holds up the code that opened it. The timer lives until it has answered or StopWaiting deletes
 * it.
 */
#include "guifixture.h"

#include <QMenuBar>
#include <QPointer>
#include <QTimer>

QMenu* LoadedWindow::BarMenu(MainForm& form, const QString& title)
{
    for (QAction* a : form.menuBar()->actions())
        if (a->text() == title)
            return a->menu();
    return nullptr;
}

QPointer<QObject> OnNextModal(std::function<void(QWidget*)> answer)
{
    QPointer<QWidget> before = QApplication::activeModalWidget();
    auto* timer = new QTimer;
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, [timer, before, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == before || !modal->isVisible())
            return;
        // Stopped before answer runs, since an event loop inside answer could otherwise fire it
        // again.
        timer->stop();
        timer->deleteLater();
        answer(modal);
    });
    timer->start();
    return timer;
}

void StopWaiting(const QPointer<QObject>& waiting)
{
    delete waiting.data();
}
