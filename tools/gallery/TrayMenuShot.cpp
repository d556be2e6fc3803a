#include "TrayMenuShot.h"
#include "PictureInputAccess.h"
#include "PicturePortal.h"

#include "Core/AppSettings.h"
#include "MenuBar/MenuBarView.h"
#include "Permissions/PermissionManager.h"
#include "Sound/SoundPackLibrary.h"
#include "platform/appearance/DesktopColorScheme.h"
#include "platform/paths/ResourceDirectory.h"
#include "platform/permissions/InputAccess.h"
#include "platform/store/SettingsStore.h"
#include "platform/tray/TrayHostWatch.h"
#include "platform/workspace/ApplicationActivationMonitor.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>

namespace Gallery {

namespace {

void runFor(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

bool waitFor(const std::function<bool()>& condition, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < milliseconds) {
        runFor(20);
    }
    return condition();
}

QAction* entry(const QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

QIcon trayIcon() {
    const QString folder = QString::fromStdString((ResourceDirectory::path() / "icons").string());
    QIcon icon;
    for (const int side : {16, 22, 24, 32, 48, 64}) {
        icon.addFile(folder + QStringLiteral("/MenuBarIcon-%1.png").arg(side), QSize(side, side));
    }
    return icon;
}

} // namespace

std::vector<QString> renderTrayMenu(const QDir& out, Schemes schemes, bool darkDesktopProcess) {
    if (schemes != Schemes::light && !darkDesktopProcess) {
        // Dark as a user gets it: Qt's palette light, the desktop's settings portal saying dark,
        // and its answer arriving after the menu was first made. That takes a process of its own
        // on a session bus of its own, with a stand-in portal.
        std::vector<QString> written;
        if (schemes == Schemes::both) {
            written = renderTrayMenu(out, Schemes::light, false);
            if (written.empty()) {
                return {};
            }
        }
        QProcess bus;
        bus.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"),
                   QStringLiteral("--print-address=1")});
        if (!bus.waitForStarted(5000) || !bus.waitForReadyRead(5000)) {
            std::fputs("tastolino-gallery: no dbus-daemon for the dark desktop\n", stderr);
            return {};
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QString::fromUtf8(bus.readLine()).trimmed());
        QProcess dark;
        dark.setProcessEnvironment(environment);
        dark.setProcessChannelMode(QProcess::ForwardedChannels);
        dark.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--tray-menu"), out.path(), QStringLiteral("--scheme"),
                    QStringLiteral("dark"), QStringLiteral("--dark-desktop-process")});
        const bool ok = dark.waitForFinished(120000) && dark.exitStatus() == QProcess::NormalExit &&
                        dark.exitCode() == 0;
        bus.terminate();
        bus.waitForFinished(3000);
        if (!ok) {
            return {};
        }
        written.push_back(out.filePath(QStringLiteral("tray-menu-dark.png")));
        written.push_back(out.filePath(QStringLiteral("tray-menu-visualizer-dark.png")));
        return written;
    }
    std::unique_ptr<PicturePortal> portal;
    if (darkDesktopProcess) {
        // Registered before anything asks for the scheme.
        portal = std::make_unique<PicturePortal>(
            QDBusConnection::connectToBus(QString::fromUtf8(qgetenv("DBUS_SESSION_BUS_ADDRESS")),
                                          QStringLiteral("picture-portal")));
        if (!portal->registerOnBus()) {
            std::fputs("tastolino-gallery: the stand-in portal could not take its name\n", stderr);
            return {};
        }
        QApplication::setPalette(QApplication::style()->standardPalette());
        if (DesktopColorScheme::paletteScheme() != DesktopColorScheme::Scheme::light) {
            std::fputs("tastolino-gallery: Qt's palette is not light\n", stderr);
            return {};
        }
    }
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fputs("tastolino-gallery: --tray-menu needs an X display (DISPLAY)\n", stderr);
        return {};
    }
    QProcess tray;
    if (TrayHostWatch::lookNow() == TrayHostWatch::Kind::none) {
        tray.start(QStringLiteral("trayer"),
                   {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                    QStringLiteral("right"), QStringLiteral("--widthtype"),
                    QStringLiteral("request"), QStringLiteral("--height"), QStringLiteral("28"),
                    QStringLiteral("--transparent"), QStringLiteral("false"),
                    QStringLiteral("--tint"), QStringLiteral("0x303030")});
        if (!waitFor([] { return TrayHostWatch::lookNow() != TrayHostWatch::Kind::none; }, 10000)) {
            std::fputs("tastolino-gallery: no tray (is trayer installed?)\n", stderr);
            return {};
        }
    }

    QTemporaryDir home;
    SettingsStore store(home.filePath(QStringLiteral("settings.json")));
    AppSettings settings(store);
    settings.setEnableVisualizer(true);
    // Two of the user's sound packs end the switches, one with a name too long for the menu;
    // listing reads only their names.
    for (const auto& [id, name] :
         {std::pair{"cream", "Cream Board · Lubed"},
          std::pair{"ink", "Ink Black, Recorded at Home on a Rainy Sunday with the Window Open"}}) {
        QDir().mkpath(home.filePath(QStringLiteral("packs/%1").arg(QLatin1String(id))));
        QFile config(home.filePath(QStringLiteral("packs/%1/config.json").arg(QLatin1String(id))));
        if (config.open(QIODevice::WriteOnly)) {
            config.write(
                QStringLiteral("{\"name\": \"%1\"}").arg(QString::fromUtf8(name)).toUtf8());
        }
    }
    SoundPackLibrary packs(home.filePath(QStringLiteral("packs")).toStdString());
    settings.setSelectedSoundPack(QStringLiteral("cream"));
    PictureInputAccess access;
    ApplicationActivationMonitor activations(false);
    PermissionManager permissions(access, activations);

    std::vector<QString> written;
    std::vector<std::pair<QString, DesktopColorScheme::Scheme>> looks;
    if (schemes != Schemes::dark) {
        looks.emplace_back(QStringLiteral("light"), DesktopColorScheme::Scheme::light);
    }
    if (schemes != Schemes::light) {
        looks.emplace_back(QStringLiteral("dark"), DesktopColorScheme::Scheme::dark);
    }
    for (const auto& [name, scheme] : looks) {
        if (!darkDesktopProcess) {
            DesktopColorScheme::shared().setOverride(scheme);
        }
        MenuBarView view(settings, permissions, &packs);
        if (darkDesktopProcess &&
            !waitFor([&] { return DesktopColorScheme::shared().isDark() && view.buildCount() > 1; },
                     5000)) {
            std::fputs("tastolino-gallery: the portal's dark did not reach the menu\n", stderr);
            return {};
        }
        QSystemTrayIcon icon(trayIcon());
        icon.setContextMenu(view.menu());
        icon.show();
        if (!waitFor([&] { return icon.geometry().isValid() && !icon.geometry().isEmpty(); },
                     5000)) {
            std::fputs("tastolino-gallery: the icon did not dock\n", stderr);
            return {};
        }
        runFor(300);
        for (const QString& submenu : {QObject::tr("Switches"), QObject::tr("Visualizer")}) {
            const QRect at = icon.geometry();
            view.menu()->popup(at.bottomLeft() + QPoint(0, 4));
            runFor(300);
            QAction* opening = entry(view.menu(), submenu);
            view.menu()->setActiveAction(opening);
            runFor(500);
            QRect shown = at.adjusted(-8, -4, 8, 4);
            shown |= view.menu()->geometry();
            if (QMenu* open = opening->menu(); open != nullptr && open->isVisible()) {
                shown |= open->geometry();
            }
            shown.adjust(-16, 0, 16, 16);
            QScreen* screen = QGuiApplication::primaryScreen();
            shown &= screen->geometry();
            const QPixmap shot =
                screen->grabWindow(0, shown.x(), shown.y(), shown.width(), shown.height());
            const QString file =
                out.filePath(submenu == QObject::tr("Switches")
                                 ? QStringLiteral("tray-menu-%1.png").arg(name)
                                 : QStringLiteral("tray-menu-visualizer-%1.png").arg(name));
            if (!shot.save(file)) {
                return {};
            }
            written.push_back(file);
            view.menu()->hide();
            runFor(200);
        }
        icon.hide();
        runFor(200);
    }
    if (!darkDesktopProcess) {
        DesktopColorScheme::shared().setOverride(std::nullopt);
    }
    if (tray.state() != QProcess::NotRunning) {
        tray.terminate();
        tray.waitForFinished(3000);
    }
    return written;
}

} // namespace Gallery
