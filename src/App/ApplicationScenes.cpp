#include "App/ApplicationScenes.h"

#include "App/SettingsWindowOpener.h"
#include "Core/AppSettings.h"
#include "Core/SharedInstance.h"
#include "MenuBar/MenuBarView.h"
#include "Permissions/PermissionManager.h"
#include "Sound/SoundPackLibrary.h"
#include "platform/paths/ResourceDirectory.h"
#include "platform/tray/StatusNotifierRequests.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWidget>

namespace {

constexpr int obstructionPollMs = 150;

// The tray icon in every size the resources hold, the drawing for the rest.
QIcon menuBarIcon() {
    const QDir icons(QString::fromStdString((ResourceDirectory::path() / "icons").string()));
    QIcon icon;
    for (const int side : {16, 22, 24, 32, 48, 64}) {
        const QString file = icons.filePath(QStringLiteral("MenuBarIcon-%1.png").arg(side));
        if (QFileInfo::exists(file)) {
            icon.addFile(file, QSize(side, side));
        }
    }
    const QString drawing = icons.filePath(QStringLiteral("MenuBarIcon.svg"));
    if (QFileInfo::exists(drawing)) {
        icon.addFile(drawing);
    }
    return icon;
}

} // namespace

ApplicationScenes::ApplicationScenes(AppSettings& settings, PermissionManager& permissions,
                                     QObject* parent)
    : QObject(parent), settings_(settings), permissions_(permissions) {
    connect(&watch_, &TrayHostWatch::found, this, &ApplicationScenes::showTrayIcon);
    connect(&watch_, &TrayHostWatch::timedOut, this, [this] {
        trayUnavailable_ = true;
        emit trayUnavailable();
        if (!launchedAtLogin_) {
            openSettingsWhenUnobstructed();
        }
    });
    obstructionPoll_.setInterval(obstructionPollMs);
    connect(&obstructionPoll_, &QTimer::timeout, this, [this] {
        if (!isObstructed()) {
            obstructionPoll_.stop();
            openSettings();
        }
    });
    settings_.setSettingsOpenRequester([] { SettingsWindowOpener::requestOpenSettings(); });
}

ApplicationScenes::~ApplicationScenes() {
    settings_.setSettingsOpenRequester({});
    if (tray_ != nullptr) {
        tray_->hide();
        delete tray_;
    }
    delete onboarding_.data();
}

void ApplicationScenes::setSettingsWindowFactory(WindowFactory factory) {
    host_.setWindowFactory(std::move(factory));
}

bool ApplicationScenes::shouldShowPermissionOnboarding() const {
    return !settings_.hasCompletedPermissionOnboarding();
}

void ApplicationScenes::appear(int trayWaitMs) {
    host_.open();
    watch_.start(trayWaitMs);
    if (shouldShowPermissionOnboarding()) {
        showOnboarding();
    }
}

void ApplicationScenes::openSettings(const QString& activationToken) {
    host_.setActivationToken(activationToken);
    settings_.openSettings(std::nullopt);
}

void ApplicationScenes::openSettingsWhenUnobstructed() {
    if (!isObstructed()) {
        openSettings();
        return;
    }
    // Qt tells nobody when a modal dialog is answered or a window goes; a look every few tenths
    // of a second, only while something is in the way, is all it costs.
    obstructionPoll_.start();
}

bool ApplicationScenes::isObstructed() const {
    return QApplication::activeModalWidget() != nullptr ||
           (onboarding_ != nullptr && onboarding_->isVisible());
}

void ApplicationScenes::showTrayIcon(TrayHostWatch::Kind kind) {
    menu_ = std::make_unique<MenuBarView>(
        settings_, permissions_,
        SharedInstance<SoundPackLibrary>::exists() ? &SoundPackLibrary::shared() : nullptr);
    tray_ = new QSystemTrayIcon(menuBarIcon());
    tray_->setToolTip(QStringLiteral("Tastolino"));
    tray_->setContextMenu(menu_->menu());
    StatusNotifierRequests::watch();
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this, kind](QSystemTrayIcon::ActivationReason reason) {
                // An XEmbed tray hands every click to the icon: a left or middle click gives the
                // menu as the right one does (Qt pops it up for the right click itself). A
                // StatusNotifier host with menus shows ours itself and sends "activate" only for
                // the clicks it does not handle: then the settings open, for the middle click
                // too. A host without menus asks the item to show it (ContextMenu), at the
                // pointer.
                const bool click =
                    reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::MiddleClick;
                if (kind == TrayHostWatch::Kind::xembed) {
                    if (click) {
                        menu_->menu()->popup(QCursor::pos());
                    }
                } else if (reason == QSystemTrayIcon::Context) {
                    menu_->menu()->popup(
                        StatusNotifierRequests::takeContextMenuPosition().value_or(QCursor::pos()));
                } else if (click) {
                    openSettings();
                }
            });
    tray_->show();
    emit trayIconShown();
}

void ApplicationScenes::showOnboarding() {
    if (!onboardingFactory_ || onboarding_ != nullptr) {
        return;
    }
    onboarding_ = onboardingFactory_();
    if (onboarding_ == nullptr) {
        return;
    }
    onboarding_->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = onboarding_->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        onboarding_->move(frame.topLeft());
    }
    onboarding_->show();
}
