#include "App/SingleInstance.h"

#include "platform/files/UserFiles.h"
#include "platform/windows/WindowActivation.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

namespace {

// "activate", then a space and the launcher's token when there is one, then a line break.
const QByteArray activateMessage = QByteArrayLiteral("activate");
// A request is one short line; a peer that sends more without a line break is not one of ours.
constexpr qint64 longestRequest = 1024;
// A later copy sends its line as soon as it is connected. Peers that send nothing would otherwise
// be kept for good, a descriptor each, until none is left for the program (or the next copy).
constexpr int requestTimeout = 3000; // ms
constexpr qsizetype mostPeers = 16;

// A copy writes its lock in one go right after creating it; an owner still unreadable after this
// long never will be.
constexpr qint64 lockWritingGrace = 1000; // ms

void drop(QLocalSocket* peer) {
    peer->abort();
    peer->deleteLater();
}

bool ownerIsUnreadable(const QLockFile& lock) {
    qint64 pid = 0;
    QString hostName;
    QString applicationName;
    if (lock.getLockInfo(&pid, &hostName, &applicationName) && pid > 0) {
        return false;
    }
    const QFileInfo file(lock.fileName());
    const QDateTime modified = file.lastModified();
    return !modified.isValid() || modified.msecsTo(QDateTime::currentDateTime()) > lockWritingGrace;
}

} // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent), folder_(std::move(folder)) {
    // Connected once: a claim taken back after a release must not answer twice.
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            // The oldest peer goes first: the newest is the likeliest to be a copy just started.
            if (peers_.size() >= mostPeers) {
                drop(peers_.takeFirst());
            }
            peers_.append(socket);
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QObject::destroyed, this,
                    [this, socket] { peers_.removeOne(socket); });
            QTimer::singleShot(requestTimeout, socket, [socket] { drop(socket); });
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > longestRequest) {
                        socket->abort();
                    }
                    return;
                }
                const QByteArray line = socket->readLine(longestRequest).trimmed();
                // One request a connection: the peer has had its say.
                socket->disconnectFromServer();
                const QList<QByteArray> words = line.split(' ');
                if (words.value(0) != activateMessage) {
                    return;
                }
                // Checked again where it is used; anything odd is dropped, the request kept.
                const QString token = QString::fromLatin1(words.value(1));
                emit activationRequested(
                    words.size() == 2 && WindowActivation::isPlausibleToken(token) ? token
                                                                                   : QString());
            });
        }
    });
}

SingleInstance::~SingleInstance() {
    release();
}

void SingleInstance::release() {
    if (!lock_) {
        return;
    }
    // The socket first: a copy that wins the lock right after must not reach this one.
    server_.close();
    lock_->unlock();
    lock_.reset();
}

QString SingleInstance::defaultFolder() {
    // The session's runtime folder; without one, the user's cache folder. Never a name in /tmp:
    // another user could create it first and hold the lock there.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime)) {
        return QDir(runtime).filePath(QStringLiteral("tastolino"));
    }
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
        .filePath(QStringLiteral("tastolino"));
}

bool SingleInstance::claim(bool askToComeForward, const QString& activationToken) {
    if (lock_) {
        return true;
    }
    if (!UserFiles::makePrivateFolder(folder_)) {
        // A lock or socket there could be anybody's: one naming a live program of theirs would
        // end every start. Running without the check is the lesser harm.
        std::fprintf(stderr,
                     "Tastolino: %s is not a private folder of this user; starting without "
                     "the check for a copy that is already running.\n",
                     QFile::encodeName(folder_).constData());
        return true;
    }
    const QString socketPath = QDir(folder_).filePath(QStringLiteral("instance.socket"));

    // The lock decides, not the socket: two copies started at the same moment cannot both win,
    // and a lock left by a crashed copy is taken over.
    lock_ = std::make_unique<QLockFile>(QDir(folder_).filePath(QStringLiteral("instance.lock")));
    lock_->setStaleLockTime(0);
    bool locked = lock_->tryLock(200);
    if (!locked && ownerIsUnreadable(*lock_)) {
        // Empty or garbage: no copy can be asked to come forward, and it would lock the user out
        // for good. Qt itself only takes over locks whose owner it can read and finds dead.
        locked = lock_->removeStaleLockFile() && lock_->tryLock(0);
    }
    if (!locked) {
        lock_.reset();
        if (!askToComeForward) {
            return false;
        }
        QByteArray request = activateMessage;
        if (WindowActivation::isPlausibleToken(activationToken)) {
            request += ' ' + activationToken.toLatin1();
        }
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(1000)) {
            socket.write(request + '\n');
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
        }
        return false;
    }

    QLocalServer::removeServer(socketPath);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.listen(socketPath);
    return true;
}
