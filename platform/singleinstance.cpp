#include "singleinstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QtEndian>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// A sender answers within this time or is dropped, so that a stuck or
// hostile peer cannot hold the running instance's socket.
constexpr int ReceiveTimeoutMs = 5000;
// The running instance's acknowledgement of a taken message.
constexpr char Taken = 0x06;

QString UserKey()
{
#ifdef Q_OS_UNIX
    return QString::number(::getuid());
#else
    return QDir::homePath();
#endif
}

} // namespace

SingleInstance::SingleInstance(const QString& id, QObject* parent)
    : QObject(parent)
    , id_(id)
{
    // Socket names are file names on some systems: the id (which holds a
    // configuration path) is reduced to a hash, one per user.
    const QByteArray hash =
        QCryptographicHash::hash((id + QLatin1Char('\n') + UserKey()).toUtf8(), QCryptographicHash::Sha1);
    serverName_ = QStringLiteral("korvan-") + QString::fromLatin1(hash.toHex().left(24));
    lock_ = std::make_unique<QLockFile>(QDir::temp().filePath(serverName_ + QStringLiteral(".lock")));
    // Never stale by age: only a lock whose process has gone is taken over.
    lock_->setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    if (server_)
        server_->close();
    if (locked_)
        lock_->unlock();
}

bool SingleInstance::tryLock()
{
    if (!locked_)
        locked_ = lock_->tryLock(0);
    return locked_;
}

bool SingleInstance::isRunning()
{
    // Holding the lock makes this object the one that runs; anyone else
    // holding it is another instance.
    if (locked_)
        return false;
    if (tryLock()) {
        // Nobody runs: give the lock back so that this question changes
        // nothing.
        lock_->unlock();
        locked_ = false;
        return false;
    }
    return true;
}

bool SingleInstance::isListening() const
{
    return server_ && server_->isListening();
}

bool SingleInstance::sendMessage(const QString& message, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs < 0 ? 0 : timeoutMs);
    QLocalSocket socket;
    for (;;) {
        // The lock tells whether an instance runs at all; while it is held
        // but the holder does not listen yet, connecting is retried.
        if (tryLock())
            return false;
        socket.connectToServer(serverName_);
        if (socket.waitForConnected(int(qBound<qint64>(1, deadline.remainingTime(), 200))))
            break;
        socket.abort();
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }

    const QByteArray body = message.toUtf8();
    if (quint32(body.size()) > MaxMessageBytes)
        return false;
    char header[4];
    qToBigEndian<quint32>(quint32(body.size()), header);
    socket.write(header, sizeof header);
    socket.write(body);
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
            return false;
    }
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            return false;
    }
    char answer = 0;
    socket.read(&answer, 1);
    socket.disconnectFromServer();
    return answer == Taken;
}

bool SingleInstance::initialize(bool activate)
{
    if (server_)
        return server_->isListening();
    if (!tryLock())
        return false;
    // Holding the lock, no live instance owns the name: a socket file left
    // by a crashed run is removed.
    QLocalServer::removeServer(serverName_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::takeConnection);
    if (!server_->listen(serverName_))
        return false;
    if (activate)
        connect(this, &SingleInstance::messageReceived, this, &SingleInstance::activateWindow);
    return true;
}

void SingleInstance::takeConnection()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        QTimer::singleShot(ReceiveTimeoutMs, socket, [socket] { socket->abort(); socket->deleteLater(); });
        readFrom(socket);
    }
}

void SingleInstance::readFrom(QLocalSocket* socket)
{
    if (socket->property("korvanDone").toBool())
        return;
    char header[4];
    if (socket->peek(header, sizeof header) < qint64(sizeof header))
        return;
    const quint32 size = qFromBigEndian<quint32>(header);
    if (size > MaxMessageBytes) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < qint64(sizeof header) + qint64(size))
        return;
    socket->read(header, sizeof header);
    const QString message = QString::fromUtf8(socket->read(size));
    socket->setProperty("korvanDone", true);
    socket->write(&Taken, 1);
    socket->flush();
    socket->disconnectFromServer();
    emit messageReceived(message);
}

void SingleInstance::activateWindow()
{
    if (!window_)
        return;
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->raise();
    window_->activateWindow();
}
