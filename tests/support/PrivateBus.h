#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// A D-Bus daemon of the test's own, so that nothing of the machine's buses leaks in. With
// `exportAs` (DBUS_SESSION_BUS_ADDRESS, DBUS_SYSTEM_BUS_ADDRESS) its address is put in that
// variable for as long as it runs.
class PrivateBus {
public:
    explicit PrivateBus(const char* exportAs = "DBUS_SESSION_BUS_ADDRESS") : exportAs_(exportAs) {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
        if (daemon_.waitForStarted(5000) && daemon_.waitForReadyRead(5000)) {
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
            if (exportAs_ != nullptr) {
                previous_ = qgetenv(exportAs_);
                qputenv(exportAs_, address_.toUtf8());
            }
        }
    }
    ~PrivateBus() {
        if (exportAs_ != nullptr && ok()) {
            qputenv(exportAs_, previous_);
        }
        daemon_.terminate();
        daemon_.waitForFinished(2000);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool ok() const { return !address_.isEmpty(); }
    const QString& address() const { return address_; }

private:
    const char* exportAs_;
    QProcess daemon_;
    QString address_;
    QByteArray previous_;
};
