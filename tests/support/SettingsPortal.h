#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QString>

#include <utility>

// The desktop's settings portal as far as the colour scheme goes, on a connection of its own (as
// another program on the bus): registered, it answers Read and announces changes. The values are
// the portal's: 0 no preference, 1 prefers dark, 2 prefers light.
class SettingsPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    static inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");

    explicit SettingsPortal(QDBusConnection connection, uint scheme = 1)
        : colorScheme(scheme), connection_(std::move(connection)) {}

    // Takes the portal's name on the bus; false if it cannot.
    bool registerOnBus() {
        return connection_.isConnected() && connection_.registerService(service) &&
               connection_.registerObject(path, this, QDBusConnection::ExportAllSlots);
    }

    uint colorScheme;

    void change(uint value) {
        colorScheme = value;
        auto signal =
            QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Settings"),
                                       QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(colorScheme));
        connection_.send(signal);
    }

public slots:
    // Like the real portal: the value comes wrapped in one more variant.
    QDBusVariant Read(const QString& nameSpace, const QString& key) {
        if (nameSpace != QLatin1String("org.freedesktop.appearance") ||
            key != QLatin1String("color-scheme")) {
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QString())));
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(colorScheme)));
    }

private:
    QDBusConnection connection_;
};
