#include "SettingsPages.h"
#include "PictureInputAccess.h"

#include "Core/AppSettings.h"
#include "Core/SharedInstance.h"
#include "Core/VirtualKeyCode.h"
#include "Permissions/PermissionManager.h"
#include "Settings/SettingsTabContent.h"
#include "Settings/SettingsView.h"
#include "Settings/VisualizerTab.h"
#include "Sound/SoundPackLibrary.h"
#include "TypingVisualizer/KeyboardVisualizerView.h"
#include "platform/permissions/InputAccess.h"
#include "platform/store/SettingsStore.h"
#include "platform/workspace/ApplicationActivationMonitor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLayout>
#include <QTemporaryDir>

#include <array>

namespace Gallery {
namespace {

constexpr double scale = 2.0;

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

    SettingsView view(settings, permissions);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    QApplication::processEvents();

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
        QApplication::processEvents();
        for (const SettingsTab tab : SettingsTab::allCases()) {
            settings.setRequestedSettingsTab(tab);
            QApplication::processEvents();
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
    QApplication::processEvents();
    auto& soundPage = static_cast<SettingsTabContent&>(*packsView.tabContent());
    if (!save(drawWholePage(soundPage), QStringLiteral("settings-sound-packs-whole"))) {
        return {};
    }
    settings.setSelectedSoundPack(QStringLiteral("Old Favourite"));
    emit library.importFinished(
        false, {}, {},
        QObject::tr("Could not add “keyboard.zip”. “config.json” is not valid JSON: unterminated "
                    "object at character 212."));
    QApplication::processEvents();
    if (!save(drawWholePage(soundPage), QStringLiteral("settings-sound-packs-gone-whole"))) {
        return {};
    }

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
    QApplication::processEvents();
    if (!save(draw(unsavedView), QStringLiteral("settings-general-unsaved"))) {
        return {};
    }
    return written;
}

} // namespace Gallery
