#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <chrono>

class QDBusPendingCallWatcher;

// Follows whether the program's login session is in front at its seat (logind's Session.Active
// on the system bus) and tells SessionActivity, so the readers of keyboard devices let them go
// when another account takes the seat and take them up again when this one comes back.
//
// The session is the one the program runs in, else (a program started by the user's service
// manager belongs to no session) the user's graphical session. Without logind, or without a
// session, nothing is told and the readers keep reading as always. Where logind runs, the session
// counts as in the background until logind has said otherwise: a slow or silent logind must not
// leave the keyboards open. A question logind leaves unanswered is asked again. Main thread.
class LoginSessionWatch : public QObject {
    Q_OBJECT

public:
    // `callTimeout`: how long an answer is waited for before the question is asked again (the
    // bus would wait 25 s; logind answers in milliseconds or not at all).
    explicit LoginSessionWatch(QDBusConnection bus = QDBusConnection::systemBus(),
                               QObject* parent = nullptr,
                               std::chrono::milliseconds callTimeout = std::chrono::seconds(3));
    ~LoginSessionWatch() override;

    // Finds the session and starts following it; returns at once, the answers come later. From
    // here until logind has answered, the session counts as in the background.
    void start();

    // The session followed, once found.
    const QString& sessionPath() const { return sessionPath_; }

private slots:
    void propertiesChanged(const QString& interfaceName, const QVariantMap& changed,
                           const QStringList& invalidated);

private:
    void askForSession();
    void askForUsersDisplaySession();
    void askForDisplayOf(const QString& userPath);
    void follow(const QString& sessionPath);
    void readActive();
    QDBusPendingCallWatcher* call(const QString& path, const QString& interfaceName,
                                  const QString& method, const QVariantList& arguments);

    QDBusConnection bus_;
    std::chrono::milliseconds callTimeout_;
    QString sessionPath_;
};
