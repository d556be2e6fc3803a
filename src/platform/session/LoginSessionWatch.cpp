#include "platform/session/LoginSessionWatch.h"

#include "platform/session/SessionActivity.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QTimer>

#include <unistd.h>

namespace {

const QString service = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString userInterface = QStringLiteral("org.freedesktop.login1.User");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// A question logind did not answer in time (it is asked again), rather than an answer.
bool unanswered(const QDBusError& error) {
    return error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout ||
           error.type() == QDBusError::TimedOut;
}

// Nobody to ask: no logind on the bus, or no bus any more.
bool noLogind(const QDBusError& error) {
    return error.type() == QDBusError::ServiceUnknown || error.type() == QDBusError::Disconnected;
}

} // namespace

LoginSessionWatch::LoginSessionWatch(QDBusConnection bus, QObject* parent,
                                     std::chrono::milliseconds callTimeout)
    : QObject(parent), bus_(std::move(bus)), callTimeout_(callTimeout) {}

LoginSessionWatch::~LoginSessionWatch() {
    if (!sessionPath_.isEmpty()) {
        bus_.disconnect(service, sessionPath_, propertiesInterface,
                        QStringLiteral("PropertiesChanged"), this,
                        SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    }
}

QDBusPendingCallWatcher* LoginSessionWatch::call(const QString& path, const QString& interfaceName,
                                                 const QString& method,
                                                 const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interfaceName, method);
    message.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(
        bus_.asyncCall(message, static_cast<int>(callTimeout_.count())), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, watcher, &QObject::deleteLater);
    return watcher;
}

void LoginSessionWatch::start() {
    if (!bus_.isConnected()) {
        return;
    }
    // Keyboards opened before logind's first answer would read whatever is typed at the seat
    // meanwhile, maybe by another account: none is opened until it has said.
    SessionActivity::setActive(false);
    askForSession();
}

void LoginSessionWatch::askForSession() {
    auto* bySession = call(managerPath, managerInterface, QStringLiteral("GetSessionByPID"),
                           {QVariant::fromValue(static_cast<uint>(::getpid()))});
    connect(bySession, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* watcher) {
                const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
                if (reply.isValid()) {
                    follow(reply.value().path());
                } else if (unanswered(reply.error())) {
                    askForSession();
                } else if (noLogind(reply.error())) {
                    SessionActivity::setActive(true);
                } else {
                    askForUsersDisplaySession();
                }
            });
}

void LoginSessionWatch::askForUsersDisplaySession() {
    auto* byUser = call(managerPath, managerInterface, QStringLiteral("GetUser"),
                        {QVariant::fromValue(static_cast<uint>(::getuid()))});
    connect(byUser, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* watcher) {
                const QDBusPendingReply<QDBusObjectPath> user = *watcher;
                if (user.isValid()) {
                    askForDisplayOf(user.value().path());
                } else if (unanswered(user.error())) {
                    askForUsersDisplaySession();
                } else {
                    SessionActivity::setActive(true); // no session to follow
                }
            });
}

void LoginSessionWatch::askForDisplayOf(const QString& userPath) {
    auto* display = call(userPath, propertiesInterface, QStringLiteral("Get"),
                         {userInterface, QStringLiteral("Display")});
    connect(display, &QDBusPendingCallWatcher::finished, this,
            [this, userPath](QDBusPendingCallWatcher* answer) {
                const QDBusPendingReply<QDBusVariant> reply = *answer;
                if (!reply.isValid()) {
                    if (unanswered(reply.error())) {
                        askForDisplayOf(userPath);
                    } else {
                        SessionActivity::setActive(true);
                    }
                    return;
                }
                // (so): the session's identifier and its object path; "/" for none.
                const auto argument = reply.value().variant().value<QDBusArgument>();
                QString identifier;
                QDBusObjectPath path;
                argument.beginStructure();
                argument >> identifier >> path;
                argument.endStructure();
                if (!identifier.isEmpty() && path.path() != QLatin1String("/")) {
                    follow(path.path());
                } else {
                    SessionActivity::setActive(true);
                }
            });
}

void LoginSessionWatch::follow(const QString& sessionPath) {
    sessionPath_ = sessionPath;
    // Listening before asking: a switch between the answer and the subscription is not missed.
    bus_.connect(service, sessionPath_, propertiesInterface, QStringLiteral("PropertiesChanged"),
                 this, SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    readActive();
}

void LoginSessionWatch::readActive() {
    auto* active = call(sessionPath_, propertiesInterface, QStringLiteral("Get"),
                        {sessionInterface, QStringLiteral("Active")});
    connect(active, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* watcher) {
                const QDBusPendingReply<QDBusVariant> reply = *watcher;
                if (reply.isValid()) {
                    SessionActivity::setActive(reply.value().variant().toBool());
                } else if (unanswered(reply.error())) {
                    readActive();
                } else if (reply.error().type() == QDBusError::ServiceUnknown) {
                    // logind is restarting: asked again once it may be back.
                    QTimer::singleShot(callTimeout_, this, &LoginSessionWatch::readActive);
                }
                // Any other answer leaves the state as it was.
            });
}

void LoginSessionWatch::propertiesChanged(const QString& interfaceName, const QVariantMap& changed,
                                          const QStringList& invalidated) {
    if (interfaceName != sessionInterface) {
        return;
    }
    const auto active = changed.constFind(QStringLiteral("Active"));
    if (active != changed.constEnd()) {
        SessionActivity::setActive(active->toBool());
    } else if (invalidated.contains(QStringLiteral("Active"))) {
        readActive();
    }
}
