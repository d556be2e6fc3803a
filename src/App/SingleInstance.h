#pragma once

#include <QList>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalSocket;

// One running copy per user. The first copy holds a lock file and listens on a local socket in
// the user's runtime folder; a later copy finds the lock taken, asks the first to come forward,
// passing on its launcher's activation token so that the desktop lets the first one's window to
// the front, and ends.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // `folder` holds the lock and the socket: the user's runtime folder by default.
    explicit SingleInstance(QString folder = defaultFolder(), QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString defaultFolder();

    // True when this is the first copy (it then keeps the claim for its lifetime). False when
    // another copy runs; that copy has been asked to come forward with `activationToken`, unless
    // `askToComeForward` is false (a launch at login shows nothing). Also true, without a claim,
    // when the folder is not this user's own (a link, another user's): nothing found there is
    // trusted, and the program starts.
    bool claim(bool askToComeForward = true, const QString& activationToken = {});
    // Gives the claim up (the lock and the socket), so that a copy started now becomes the first
    // one: for handing over to a relaunched copy. Also done on destruction.
    void release();
    bool isClaimed() const { return lock_ != nullptr; }

signals:
    // Another copy asked this one to come forward, with its launcher's token (or none).
    void activationRequested(const QString& activationToken);

private:
    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    // Connected copies, oldest first; each has a few seconds to send its line. Declared before
    // the server, whose peers leave this list as they go.
    QList<QLocalSocket*> peers_;
    QLocalServer server_;
};
