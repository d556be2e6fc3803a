#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QString>

#include <utility>

// The desktop's settings portal as a picture needs it: on the session bus, it says that the
// desktop prefers dark windows, as GNOME's portal does in dark mode; the program asks it after its
// first menu is made, as it does on a desktop.
class PicturePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    explicit PicturePortal(QDBusConnection connection) : connection_(std::move(connection)) {}

    bool registerOnBus() {
        return connection_.isConnected() &&
               connection_.registerService(QStringLiteral("org.freedesktop.portal.Desktop")) &&
               connection_.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this,
                                          QDBusConnection::ExportAllSlots);
    }

public slots:
    // The value wrapped in one more variant, as the portal sends it; 1 prefers dark.
    QDBusVariant Read(const QString& nameSpace, const QString& key) {
        if (nameSpace != QLatin1String("org.freedesktop.appearance") ||
            key != QLatin1String("color-scheme")) {
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QString())));
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(1u)));
    }

private:
    QDBusConnection connection_;
};
