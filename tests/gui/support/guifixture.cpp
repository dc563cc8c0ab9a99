/*
 * Supports tests that drive menus and modal dialogs, read the log or need example files. Since a
 * modal dialog blocks its caller, the answer is armed first as a polling timer, which then fires
 * inside the dialog's own event loop; BoxAnswering wraps that sequence of arming, acting and
 * disarming.
 */
#include "guifixture.h"

#include "exprmodl.h"
#include "logfile.h"
#include "mssg.h"

#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <sstream>

QMenu* ConfiguredSystem::BarMenu(QMainWindow& window, const QString& title)
{
    for (QAction* a : window.menuBar()->actions())
        if (a->text() == title)
            return a->menu();
    return nullptr;
}

int ConfiguredSystem::LogLines(const std::string& text)
{
    std::istringstream log(ReadTextFile(LogFileName));
    int n = 0;
    // A line counts once however often it holds the text.
    for (std::string line; std::getline(log, line);)
        n += line.find(text) != std::string::npos;
    return n;
}

QPointer<QObject> OnNextModal(std::function<void(QWidget*)> answer)
{
    // Remembers a dialog that is already open, so that a wait started inside it answers the next
    // one and not this one.
    QPointer<QWidget> before = QApplication::activeModalWidget();
    auto* timer = new QTimer;
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, [timer, before, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == before || !modal->isVisible())
            return;
        // Stopped before answering, because the answer may run an event loop in which the timer
        // would fire again. Deletion is deferred since the timer is still emitting its signal.
        timer->stop();
        timer->deleteLater();
        answer(modal);
    });
    timer->start();
    return timer;
}

void StopWaiting(const QPointer<QObject>& waiting)
{
    // The pointer is null once the timer has deleted itself, and deleting null does nothing.
    delete waiting.data();
}

QString BoxAnswering(const std::function<void()>& act)
{
    QString said;
    const QPointer<QObject> waiting = OnNextModal([&said](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            said = box->windowTitle() + QStringLiteral(": ") + box->text();
            box->accept();
        }
    });
    act();
    // Without a box the timer still runs here and holds a reference to the local string, so it
    // must end before the return.
    StopWaiting(waiting);
    return said;
}

void SetStepResponse(ExprIvr* element, std::initializer_list<float> values)
{
    ASSERT_NE(element, nullptr);
    element->A.Resize(int(values.size()));
    int i = 0;
    for (float v : values)
        element->A[i++] = v;
}

void CopyExampleFiles(const ScratchDir& dir)
{
    const QDir examples(QString::fromStdString(TestDataPath("../../examples")));
    const QDir here(QString::fromStdString(dir.Path("")));
    for (const QString& sub : {QString(), QStringLiteral("models"), QStringLiteral("pictures")}) {
        const QString folder = sub.isEmpty() ? QString() : sub + QLatin1Char('/');
        here.mkpath(sub.isEmpty() ? QStringLiteral(".") : sub);
        // Lists plain files only, which is why the subfolders are named above. QFile::copy creates
        // no folders and does not overwrite an existing file.
        for (const QString& file : QDir(examples.filePath(sub)).entryList(QDir::Files))
            QFile::copy(examples.filePath(folder + file), here.filePath(folder + file));
    }
}
