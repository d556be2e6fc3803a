#include "platform/tray/TrayHostWatch.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString watcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");

QDBusMessage hostRegisteredQuery() {
    QDBusMessage message = QDBusMessage::createMethodCall(
        watcherService, watcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    message << watcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    return message;
}

} // namespace

// A connection of our own, so the look at the selection owner needs nothing from Qt's platform.
struct TrayHostWatch::XDisplay {
    Display* display = nullptr;
    Atom selection = None;

    XDisplay() {
        const char* name = std::getenv("DISPLAY");
        if (name == nullptr || *name == '\0') {
            return;
        }
        display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            return;
        }
        const std::string atom = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
        selection = XInternAtom(display, atom.c_str(), False);
    }
    ~XDisplay() {
        if (display != nullptr) {
            XCloseDisplay(display);
        }
    }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    bool trayOwned() const {
        return display != nullptr && XGetSelectionOwner(display, selection) != None;
    }
};

TrayHostWatch::TrayHostWatch(QObject* parent) : QObject(parent) {
    poller_.setInterval(pollIntervalMs);
    connect(&poller_, &QTimer::timeout, this, &TrayHostWatch::poll);
    deadline_.setSingleShot(true);
    // A coarse timer may fire up to 5 % early: half a second before a panel that is still
    // starting would have been given its full ten.
    deadline_.setTimerType(Qt::PreciseTimer);
    connect(&deadline_, &QTimer::timeout, this, [this] { finish(Kind::none); });
}

TrayHostWatch::~TrayHostWatch() = default;

int TrayHostWatch::configuredWaitMs() {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("TASTOLINO_TRAY_WAIT_MS", &ok);
    return ok && value >= 0 ? value : defaultWaitMs;
}

TrayHostWatch::Kind TrayHostWatch::lookNow() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface()->isServiceRegistered(watcherService)) {
        const QDBusMessage reply = bus.call(hostRegisteredQuery(), QDBus::Block, 1000);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
            reply.arguments().constFirst().value<QDBusVariant>().variant().toBool()) {
            return Kind::statusNotifier;
        }
    }
    return XDisplay().trayOwned() ? Kind::xembed : Kind::none;
}

void TrayHostWatch::start(int waitMs) {
    if (waitMs < 0) {
        waitMs = configuredWaitMs();
    }
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        display_ = std::make_unique<XDisplay>();
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        bus.connect(watcherService, watcherPath, watcherInterface,
                    QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(hostRegistered()));
    }
    deadline_.start(waitMs);
    poller_.start();
    poll();
}

void TrayHostWatch::hostRegistered() {
    finish(Kind::statusNotifier);
}

void TrayHostWatch::poll() {
    if (done_) {
        return;
    }
    askWatcher();
    // A StatusNotifier host wins over an XEmbed tray, as in Qt's own choice; the answer from the
    // bus comes on its own.
    if (display_ != nullptr && display_->trayOwned() && !askingWatcher_) {
        finish(Kind::xembed);
    }
}

void TrayHostWatch::askWatcher() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (askingWatcher_ || !bus.isConnected()) {
        return;
    }
    askingWatcher_ = true;
    auto* call = new QDBusPendingCallWatcher(bus.asyncCall(hostRegisteredQuery(), 1000), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        askingWatcher_ = false;
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (reply.isValid() && reply.value().variant().toBool()) {
            finish(Kind::statusNotifier);
        } else if (display_ != nullptr && display_->trayOwned()) {
            finish(Kind::xembed);
        }
    });
}

void TrayHostWatch::finish(Kind kind) {
    if (done_) {
        return;
    }
    done_ = true;
    kind_ = kind;
    poller_.stop();
    deadline_.stop();
    QDBusConnection::sessionBus().disconnect(watcherService, watcherPath, watcherInterface,
                                             QStringLiteral("StatusNotifierHostRegistered"), this,
                                             SLOT(hostRegistered()));
    display_.reset();
    if (kind == Kind::none) {
        emit timedOut();
    } else {
        emit found(kind);
    }
}
