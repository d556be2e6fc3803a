#include "Permissions/LaunchAtLoginManager.h"
#include "platform/autostart/AutostartEntry.h"
#include "support/TemporaryDirectory.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// The login item of the running program, in a private configuration folder: switched on, it is
// an entry that starts this very executable; removed behind the program's back, it reads off.
TEST(LaunchAtLoginManager, RoundTripThroughTheDesktopsAutostartFolder) {
    TemporaryDirectory home;
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home.path().string()));

    EXPECT_FALSE(LaunchAtLoginManager::isEnabled());
    ASSERT_EQ(LaunchAtLoginManager::setEnabled(true), std::nullopt);
    EXPECT_TRUE(LaunchAtLoginManager::isEnabled());
    const QString file = AutostartEntry::defaultFilePath();
    EXPECT_TRUE(file.startsWith(QString::fromStdString(home.path().string())));
    QFile entry(file);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(entry.readAll().contains(
        "Exec=" + AutostartEntry::execValue(QCoreApplication::applicationFilePath()).toUtf8()));
    entry.close();

    // An entry of an older version starts the program without the launch argument: the next
    // check adds it, keeping it on.
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly | QIODevice::Truncate));
    entry.write("[Desktop Entry]\nType=Application\nExec=" +
                AutostartEntry::execValue(QCoreApplication::applicationFilePath()).toUtf8() + "\n");
    entry.close();
    EXPECT_FALSE(AutostartEntry().passesLaunchArgument());
    EXPECT_TRUE(LaunchAtLoginManager::isEnabled());
    EXPECT_TRUE(AutostartEntry().passesLaunchArgument());
    EXPECT_TRUE(LaunchAtLoginManager::isEnabled());

    QFile::remove(file);
    EXPECT_FALSE(LaunchAtLoginManager::isEnabled());
    ASSERT_EQ(LaunchAtLoginManager::setEnabled(true), std::nullopt);
    ASSERT_EQ(LaunchAtLoginManager::setEnabled(false), std::nullopt);
    EXPECT_FALSE(LaunchAtLoginManager::isEnabled());

    qputenv("XDG_CONFIG_HOME", previous);
}

// Run from an AppImage, the entry starts the AppImage file, not the program unpacked from it
// for this run.
TEST(LaunchAtLoginManager, AnAppImageIsWhatStartsAtLogin) {
    TemporaryDirectory home;
    const QByteArray previousConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray previousAppImage = qgetenv("APPIMAGE");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home.path().string()));
    const QString appImage = "/home/ana/My Apps/Tastolino-x86_64.AppImage";
    qputenv("APPIMAGE", appImage.toUtf8());

    ASSERT_EQ(LaunchAtLoginManager::setEnabled(true), std::nullopt);
    EXPECT_TRUE(LaunchAtLoginManager::isEnabled());
    QFile entry(AutostartEntry::defaultFilePath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(entry.readAll().contains("\nExec=\"" + appImage.toUtf8() + "\" --autostart\n"));
    qunsetenv("APPIMAGE");
    EXPECT_FALSE(LaunchAtLoginManager::isEnabled()) << "the unpacked program is another copy";

    if (!previousAppImage.isEmpty()) {
        qputenv("APPIMAGE", previousAppImage);
    }
    qputenv("XDG_CONFIG_HOME", previousConfig);
}

} // namespace
