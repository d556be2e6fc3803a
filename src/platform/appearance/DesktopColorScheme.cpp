#include "platform/appearance/DesktopColorScheme.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// The portal's values: 0 no preference, 1 prefers dark, 2 prefers light.
std::optional<DesktopColorScheme::Scheme> schemeFromPortal(uint value) {
    switch (value) {
    case 1:
        return DesktopColorScheme::Scheme::dark;
    case 2:
        return DesktopColorScheme::Scheme::light;
    default:
        return std::nullopt;
    }
}

// Read answers a variant that holds the variant with the value (one level more than ReadOne).
QVariant unwrap(QVariant value) {
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

} // namespace

DesktopColorScheme& DesktopColorScheme::shared() {
    static auto* instance = new DesktopColorScheme;
    return *instance;
}

DesktopColorScheme::DesktopColorScheme() {
    current_ = paletteScheme();
    if (auto* application = QCoreApplication::instance()) {
        application->installEventFilter(this);
    }
    askPortal();
}

DesktopColorScheme::Scheme DesktopColorScheme::scheme() const {
    return current_;
}

DesktopColorScheme::Scheme DesktopColorScheme::paletteScheme() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return Scheme::light;
    }
    return QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5 ? Scheme::dark
                                                                                 : Scheme::light;
}

void DesktopColorScheme::setOverride(std::optional<Scheme> scheme) {
    override_ = scheme;
    update();
}

bool DesktopColorScheme::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() &&
        event->type() == QEvent::ApplicationPaletteChange) {
        update();
    }
    return QObject::eventFilter(watched, event);
}

void DesktopColorScheme::askPortal() {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    // QtDBus learns its own types (the variant among them) only when it first needs one; until
    // then it refuses to connect a slot that takes one, and no change would ever arrive.
    QDBusMetaType::typeToSignature(QMetaType::fromType<QDBusVariant>());
    const bool watching =
        bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"),
                    this, SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    if (!watching) {
        qWarning("Cannot watch the desktop's colour scheme: %s",
                 qPrintable(bus.lastError().message()));
    }
    // Asked without waiting: a portal that is still starting must not hold up the first window.
    // Until it answers the palette decides.
    auto message = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                  QStringLiteral("Read"));
    message << appearanceNamespace << colorSchemeKey;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                const QDBusPendingReply<QVariant> reply = *call;
                if (!reply.isError()) {
                    applyPortalValue(reply.value());
                }
                call->deleteLater();
            });
}

void DesktopColorScheme::portalSettingChanged(const QString& nameSpace, const QString& key,
                                              const QDBusVariant& value) {
    if (nameSpace == appearanceNamespace && key == colorSchemeKey) {
        applyPortalValue(value.variant());
    }
}

void DesktopColorScheme::applyPortalValue(const QVariant& value) {
    const QVariant plain = unwrap(value);
    bool ok = false;
    const uint number = plain.toUInt(&ok);
    portalScheme_ = ok ? schemeFromPortal(number) : std::nullopt;
    update();
}

void DesktopColorScheme::update() {
    const Scheme next = override_ ? *override_ : portalScheme_ ? *portalScheme_ : paletteScheme();
    if (next != current_) {
        current_ = next;
        emit schemeChanged(current_);
    }
}
