/*
 * Keeps at most one viewer process and feeds it pages: the first goes on its command line, later
 * ones as lines to its standard input. Each request looks at the process state to choose between
 * the two, so a viewer that has ended is started afresh by the next page. Failures are reported
 * through the error signal, not by return values.
 */
#include "helpclient.h"

#include <QDir>
#include <QFileInfo>

HelpClient::HelpClient(const QString& dir, QObject* parent) : QObject(parent), viewerDir(dir) {}

HelpClient::~HelpClient()
{
    closeAssistant();
}

QStringList HelpClient::viewerNames()
{
    return {QStringLiteral("assistant.exe"), QStringLiteral("assistant")};
}

// The first candidate that is a file wins; a folder that happens to be called assistant is passed
// over.
QString HelpClient::viewerIn(const QString& dir)
{
    for (const QString& name : viewerNames()) {
        const QFileInfo file(QDir(dir).filePath(name));
        if (file.exists() && !file.isDir())
            return file.absoluteFilePath();
    }
    return QString();
}

bool HelpClient::isOpen() const
{
    return process && process->state() != QProcess::NotRunning;
}

void HelpClient::showPage(const QString& page)
{
    if (isOpen()) {
        process->write(QFile::encodeName(page) + '\n');
        return;
    }
    const QString program = viewerIn(viewerDir);
    if (program.isEmpty()) {
        emit error(tr("Documentation viewer not found in %1").arg(QDir::toNativeSeparators(viewerDir)));
        return;
    }
    // Reached only when no viewer runs, so this deletes either null or a process that has ended.
    delete process;
    process = new QProcess(this);
    // The viewer's output is its own; it must not fill a pipe nobody reads.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError) {
        emit error(tr("Documentation viewer: %1").arg(process->errorString()));
    });
    // The program and its arguments go to the system as a list: no shell
    // sees the page's path.
    process->start(program, QStringList(arguments) << page, QIODevice::ReadWrite);
}

// Ends the viewer's input and asks it to terminate, then kills it if it is still there after 2
// seconds. With the second wait the caller, the destructor included, can be held for about 4
// seconds.
void HelpClient::closeAssistant()
{
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        process->closeWriteChannel();
        process->terminate();
        if (!process->waitForFinished(2000)) {
            process->kill();
            process->waitForFinished(2000);
        }
    }
    process->disconnect(this);
    delete process;
    process = nullptr;
}
