#include "SettingsPages.h"
#include "GallerySheet.h"
#include "PictureAudioOutputDevices.h"
#include "PictureInputAccess.h"

#include "Core/AppSettings.h"
#include "Core/SharedInstance.h"
#include "Core/VirtualKeyCode.h"
#include "Permissions/PermissionManager.h"
#include "Settings/GeneralTab.h"
#include "Settings/SettingsRows.h"
#include "Settings/SettingsTabContent.h"
#include "Settings/SettingsView.h"
#include "Settings/SoundOutputRow.h"
#include "Settings/SoundPackRemovalDialog.h"
#include "Settings/SoundTab.h"
#include "Settings/VisualizerTab.h"
#include "Sound/SoundPackLibrary.h"
#include "TypingVisualizer/KeyboardVisualizerView.h"
#include "TypingVisualizer/VisualizerPositionPicker.h"
#include "TypingVisualizer/VisualizerThemePicker.h"
#include "UI/GlassButton.h"
#include "UI/GlassMenuButton.h"
#include "UI/OverlayScrollBar.h"
#include "platform/permissions/InputAccess.h"
#include "platform/store/SettingsStore.h"
#include "platform/workspace/ApplicationActivationMonitor.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLayout>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>

#include <array>

namespace Gallery {
namespace {

constexpr double scale = 2.0;

// A window kept off the screen is never activated by the platform, and focus (with its ring) goes
// only to the active window. Qt 6.5 deprecated this call for programs (Qt 7 drops it); it has no
// public replacement for a window that is not shown.
void activateOffscreen(QWidget& window) {
    window.activateWindow();
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QApplication::setActiveWindow(&window);
    QT_WARNING_POP
}

QImage draw(QWidget& widget) {
    QImage image((QSizeF(widget.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
}

// The page's whole column, however far it scrolls.
QImage drawWholePage(SettingsTabContent& page) {
    QWidget& column = *page.column();
    const QSize shown = column.size();
    column.resize(shown.width(), std::max(shown.height(), column.heightForWidth(shown.width())));
    column.layout()->activate();
    QImage image = draw(column);
    column.resize(shown);
    return image;
}

// Two packs as the list shows them: listing reads their names, not their sounds.
void writePicturePacks(const QString& folder) {
    const std::pair<const char*, const char*> packs[] = {
        {"cream", R"({"name": "Cream Board · Lubed", "key_define_type": "multi", "defines": {}})"},
        {"ink", R"({"name": "Ink Black, Recorded at Home"})"},
    };
    for (const auto& [id, config] : packs) {
        QDir().mkpath(folder + QLatin1Char('/') + QLatin1String(id));
        QFile file(folder + QLatin1Char('/') + QLatin1String(id) + QStringLiteral("/config.json"));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(config);
        }
    }
}

} // namespace

std::vector<QString> renderSettingsPages(const QDir& out, const QString& prefix) {
    QTemporaryDir folder;
    SettingsStore store(folder.filePath(QStringLiteral("settings.json")));
    AppSettings settings(store);
    PictureInputAccess access;
    ApplicationActivationMonitor activations(false);
    PermissionManager permissions(access, activations);
    settings.setEnableVisualizer(true);
    settings.setOutputVolume(0.72);
    // Two outputs, and the chosen one not connected.
    PictureAudioOutputDevices outputs;
    SharedInstance<AudioOutputDevices>::Registration outputsRegistration(outputs);
    outputs.publish(AudioOutputDevices::State::available,
                    {{QStringLiteral("alsa_output.pci-0000_00_1f.3.analog-stereo"),
                      QStringLiteral("Built-in Audio Analog Stereo")},
                     {QStringLiteral("alsa_output.usb-Logitech_H390-00.analog-stereo"),
                      QStringLiteral("H390 Headset Analog Stereo")}});
    settings.setOutputDevice(AudioOutputDevice{
        QStringLiteral("bluez_sink.00_1B_66_A1_32_7C.a2dp_sink"), QStringLiteral("WH-1000XM4")});

    SettingsView view(settings, permissions);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    GallerySheet::settle();

    std::vector<QString> written;
    const auto save = [&](const QImage& image, const QString& name) {
        const QString path = out.filePath(prefix + name + QStringLiteral(".png"));
        if (!image.save(path)) {
            return false;
        }
        written.push_back(path);
        return true;
    };
    for (const bool granted : {true, false}) {
        access.granted = granted;
        permissions.refreshAccessStatus();
        GallerySheet::settle();
        for (const SettingsTab tab : SettingsTab::allCases()) {
            settings.setRequestedSettingsTab(tab);
            GallerySheet::settle();
            const QString name =
                QStringLiteral("settings-%1-%2")
                    .arg(
                        QString::fromUtf8(tab.id().data(), static_cast<qsizetype>(tab.id().size())),
                        granted ? QStringLiteral("access") : QStringLiteral("no-access"));
            auto& page = static_cast<SettingsTabContent&>(*view.tabContent());
            if (!save(draw(view), name) ||
                !save(drawWholePage(page), name + QStringLiteral("-whole"))) {
                return {};
            }
        }
    }

    // The Sound page with the output menu open over it, and without a sound server.
    access.granted = true;
    permissions.refreshAccessStatus();
    settings.setRequestedSettingsTab(SettingsTab::sound);
    GallerySheet::settle();
    {
        GlassMenuButton& button = *view.soundTab()->outputRow()->menuButton();
        button.showMenu();
        GallerySheet::settle();
        QMenu& menu = *button.menu();
        QImage page = draw(view);
        QPainter painter(&page);
        menu.render(&painter, button.mapTo(&view, QPoint(0, button.height() + 2)));
        painter.end();
        menu.hide();
        GallerySheet::settle();
        if (!save(page, QStringLiteral("settings-sound-output-menu"))) {
            return {};
        }
    }
    outputs.publish(AudioOutputDevices::State::unavailable, {});
    GallerySheet::settle();
    if (!save(draw(view), QStringLiteral("settings-sound-output-no-server"))) {
        return {};
    }
    outputs.publish(AudioOutputDevices::State::available,
                    {{QStringLiteral("alsa_output.pci-0000_00_1f.3.analog-stereo"),
                      QStringLiteral("Built-in Audio Analog Stereo")}});

    // Keys held in the preview, the box focused.
    access.granted = true;
    permissions.refreshAccessStatus();
    settings.setRequestedSettingsTab(SettingsTab::visualizer);
    namespace Key = VirtualKeyCode;
    for (const std::uint16_t key : {Key::shift, Key::t, Key::a, Key::space}) {
        view.insertPreviewKeyCode(key);
    }
    view.setPreviewCaptureFocused(true);
    VisualizerTab& tab = *view.visualizerTab();
    KeyboardVisualizerView& keyboard = *tab.previewKeyboard();
    while (keyboard.isAnimating()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    if (!save(drawWholePage(tab), QStringLiteral("settings-preview-keys-held"))) {
        return {};
    }
    // A desktop that cannot show the overlay: Qt on Wayland with neither a layer shell nor
    // Xwayland.
    tab.setOverlayAvailable(false);
    GallerySheet::settle();
    if (!save(drawWholePage(tab), QStringLiteral("settings-visualizer-cannot-show"))) {
        return {};
    }
    tab.setOverlayAvailable(true);

    // The Sound page with two packs, one of them chosen; then a chosen pack that is gone, and an
    // import that was refused.
    const QString packsFolder = folder.filePath(QStringLiteral("packs"));
    writePicturePacks(packsFolder);
    SoundPackLibrary library(packsFolder.toStdString());
    settings.setSelectedSoundPack(QStringLiteral("cream"));
    view.hide(); // the page the request below opens is this one's

    SettingsView packsView(settings, permissions, &library);
    packsView.setAttribute(Qt::WA_DontShowOnScreen);
    packsView.show();
    settings.setRequestedSettingsTab(SettingsTab::sound);
    GallerySheet::settle();
    auto& soundPage = static_cast<SettingsTabContent&>(*packsView.tabContent());
    if (!save(drawWholePage(soundPage), QStringLiteral("settings-sound-packs-whole"))) {
        return {};
    }
    settings.setSelectedSoundPack(QStringLiteral("Old Favourite"));
    emit library.importFinished(
        false, {}, {},
        QObject::tr("Could not add “keyboard.zip”. “config.json” is not valid JSON: unterminated "
                    "object at character 212."));
    GallerySheet::settle();
    if (!save(drawWholePage(soundPage), QStringLiteral("settings-sound-packs-gone-whole"))) {
        return {};
    }

    // The menu of "Add Sound Pack…", open below the button, in the window's colours (after an
    // import that went well: no reason under the button).
    emit library.importFinished(true, QStringLiteral("cream"),
                                QStringLiteral("Cream Board · Lubed"), QString());
    GallerySheet::settle();
    SoundTab& packsTab = *packsView.soundTab();
    {
        GlassButton& add = *packsTab.addSoundPackButton();
        soundPage.ensureWidgetVisible(&add, 0, 120);
        GallerySheet::settle();
        QMenu& menu = *packsTab.addSoundPackMenu();
        menu.popup(add.mapToGlobal(QPoint(0, add.height())));
        GallerySheet::settle();
        // The menu is a window of its own and may reach below the settings window: the
        // picture grows to show it whole.
        const QPoint at = add.mapTo(&packsView, QPoint(0, add.height()));
        const QSize size(packsView.width(),
                         std::max(packsView.height(), at.y() + menu.height() + 8));
        QImage page((QSizeF(size) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        page.setDevicePixelRatio(scale);
        page.fill(Qt::transparent);
        QPainter painter(&page);
        painter.drawImage(QPoint(0, 0), draw(packsView));
        menu.render(&painter, at);
        painter.end();
        menu.hide();
        GallerySheet::settle();
        if (!save(page, QStringLiteral("settings-sound-add-menu"))) {
            return {};
        }
    }
    // The keyboard's ring on a pack's "Remove".
    activateOffscreen(packsView);
    {
        QAbstractButton& remove = *packsTab.soundPackRows().front()->removeButton();
        remove.setFocus(Qt::TabFocusReason);
        packsView.setAttribute(Qt::WA_KeyboardFocusChange);
        soundPage.ensureWidgetVisible(&remove, 0, 40);
        GallerySheet::settle();
        if (!save(draw(packsView), QStringLiteral("settings-keyboard-focus-remove"))) {
            return {};
        }
        packsView.setAttribute(Qt::WA_KeyboardFocusChange, false);
        packsView.clearFocus();
    }
    // The question before a pack is deleted.
    {
        SoundPackRemovalDialog dialog(QStringLiteral("Cream Board · Lubed"));
        dialog.setAttribute(Qt::WA_DontShowOnScreen);
        dialog.show();
        GallerySheet::settle();
        if (!save(draw(dialog), QStringLiteral("sound-pack-remove-dialog"))) {
            return {};
        }
        dialog.hide();
    }
    // The window's other pictures are of the first view: only a shown view takes a tab request.
    packsView.hide();
    view.show();
    GallerySheet::settle();

    // Settings behind a link whose folder is gone: the General page says changes are not saved.
    QFile::link(folder.filePath(QStringLiteral("gone/settings.json")),
                folder.filePath(QStringLiteral("linked.json")));
    SettingsStore unsavedStore(folder.filePath(QStringLiteral("linked.json")));
    AppSettings unsavedSettings(unsavedStore);
    unsavedSettings.setEnableSound(true);
    SettingsView unsavedView(unsavedSettings, permissions);
    unsavedView.setAttribute(Qt::WA_DontShowOnScreen);
    unsavedView.show();
    unsavedSettings.setRequestedSettingsTab(SettingsTab::general);
    GallerySheet::settle();
    if (!save(draw(unsavedView), QStringLiteral("settings-general-unsaved"))) {
        return {};
    }
    unsavedView.hide();

    // The keyboard's focus ring: on a profile row, and on a cell of each picker.
    activateOffscreen(view);
    settings.setRequestedSettingsTab(SettingsTab::sound);
    GallerySheet::settle();
    SoundTab& sound = *view.soundTab();
    const auto withRing = [&](QWidget* widget, const QString& name, QWidget& page) {
        widget->setFocus(Qt::TabFocusReason);
        view.setAttribute(Qt::WA_KeyboardFocusChange);
        static_cast<SettingsTabContent&>(page).ensureWidgetVisible(widget, 0, 40);
        GallerySheet::settle();
        return save(draw(view), name);
    };
    if (!withRing(sound.profileRows().at(4), QStringLiteral("settings-keyboard-focus-profile-row"),
                  sound)) {
        return {};
    }
    settings.setRequestedSettingsTab(SettingsTab::visualizer);
    GallerySheet::settle();
    if (!withRing(tab.positionPicker(), QStringLiteral("settings-keyboard-focus-position-picker"),
                  tab) ||
        !withRing(tab.themePicker(), QStringLiteral("settings-keyboard-focus-theme-picker"), tab)) {
        return {};
    }
    view.setAttribute(Qt::WA_KeyboardFocusChange, false);
    view.clearFocus();

    // The Sound page scrolled, its thin bar over the right margin.
    settings.setRequestedSettingsTab(SettingsTab::sound);
    GallerySheet::settle();
    sound.verticalScrollBar()->setValue(sound.verticalScrollBar()->maximum() / 3);
    const OverlayScrollBar& bar = *sound.overlayScrollBar();
    QElapsedTimer clock;
    clock.start();
    while (bar.opacity() < 1.0 && clock.elapsed() < 2000) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    if (!save(draw(view), QStringLiteral("settings-sound-scrolling"))) {
        return {};
    }
    sound.verticalScrollBar()->setValue(0);

    // With access from the program's rule, after "Revoke Access" found no pkexec: the reason and
    // the command to type under the button.
    access.granted = true;
    access.installedGrant = true;
    access.cannotStart = InputAccess::Outcome{InputAccess::Outcome::Kind::noElevator, {}};
    permissions.refreshAccessStatus();
    permissions.revokeAccess();
    settings.setRequestedSettingsTab(SettingsTab::general);
    GallerySheet::settle();
    if (!save(drawWholePage(*view.generalTab()),
              QStringLiteral("settings-general-revoke-no-pkexec-whole"))) {
        return {};
    }
    access.installedGrant = false;
    access.cannotStart.reset();
    permissions.refreshAccessStatus();

    // On Wayland without access, after a grant that found no polkit agent: the reason and the
    // command under both "Grant Access", and the hot keys shown unavailable.
    access.granted = false;
    access.grantEnding =
        InputAccess::Outcome{InputAccess::Outcome::Kind::noAgent, QStringLiteral("No agent")};
    permissions.refreshAccessStatus();
    permissions.requestAccess();
    view.generalTab()->setHotkeysNeedInputAccess(true);
    settings.setRequestedSettingsTab(SettingsTab::general);
    GallerySheet::settle();
    if (!save(drawWholePage(*view.generalTab()),
              QStringLiteral("settings-general-wayland-grant-failed-whole"))) {
        return {};
    }
    return written;
}

} // namespace Gallery
