// Launcher of the documentation viewer: starts the viewer program of a
// folder with fixed arguments and the page to show, hands later pages to
// the running viewer and closes it.
//
// The viewer is "assistant" (or "assistant.exe") in the given folder. It is
// started as
//     <folder>/assistant <arguments...> <page>
// and, while it runs, every further page is written to its standard input
// as one line (the page's path followed by a line end).
#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

class HelpClient : public QObject {
    Q_OBJECT
public:
    HelpClient(const QString& viewerDir, QObject* parent = nullptr);
    ~HelpClient() override;

    // The viewer's file names a folder may hold, in the order they are
    // looked for.
    static QStringList viewerNames();
    // The viewer program of a folder; empty when the folder holds none.
    static QString viewerIn(const QString& dir);

    void setArguments(const QStringList& args) { arguments = args; }
    QStringList viewerArguments() const { return arguments; }
    QString viewerDirectory() const { return viewerDir; }
    bool isOpen() const;

signals:
    // The viewer could not be started, or ended with a failure.
    void error(const QString& message);

public slots:
    // Shows a page, starting the viewer when it is not running.
    void showPage(const QString& page);
    // Ends the viewer; the next page starts it again.
    void closeAssistant();

private:
    QString viewerDir;
    QStringList arguments;
    QProcess* process = nullptr;
};
