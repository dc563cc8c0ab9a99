// One running program per instance id: a later start hands a message to the
// running one and ends, the running one raises its window.
//
//   QApplication app(argc, argv);
//   SingleInstance instance("QtKorvan plant.cfg");
//   if (instance.sendMessage("test", 5000))
//       return 0;                       // another start of plant.cfg runs
//   instance.initialize(true);          // take later messages, raise on them
//   ...
//   instance.setActivationWindow(&mainWindow);
//
// Instances of one user find each other through a local socket whose name
// is derived from the id; a lock file decides which start runs, so that two
// starts at the same moment do not both take it, and a lock left by a
// crashed run is taken over.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;


class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& id, QObject* parent = nullptr);
    ~SingleInstance() override;

    QString id() const { return id_; }
    // Name of the local socket of this id (derived from the id and the user).
    QString serverName() const { return serverName_; }

    // Whether another process (or object) runs with this id.
    bool isRunning();
    // Offers message to the running instance of this id and waits at most
    // timeoutMs milliseconds for it to be taken. True when it was taken;
    // false when no instance runs or none answered in time.
    bool sendMessage(const QString& message, int timeoutMs = 5000);
    // Becomes the running instance: listens for the messages of later starts
    // and emits messageReceived for each. With activate, each message also
    // raises the activation window. False when another instance runs or the
    // socket cannot be opened.
    bool initialize(bool activate = true);
    bool isListening() const;

    void setActivationWindow(QWidget* window) { window_ = window; }
    QWidget* activationWindow() const { return window_; }

    // Longest message taken; a longer one is refused and its sender dropped.
    static constexpr quint32 MaxMessageBytes = 1 << 20;

public slots:
    // Restores the activation window from minimised, raises and activates
    // it (none: nothing).
    void activateWindow();

signals:
    void messageReceived(const QString& message);

private slots:
    void takeConnection();

private:
    bool lockHeldHere() const;
    bool tryLock();
    void readFrom(QLocalSocket* socket);

    QString id_;
    QString serverName_;
    std::unique_ptr<QLockFile> lock_;
    bool locked_ = false;
    QLocalServer* server_ = nullptr;
    QPointer<QWidget> window_;
};
