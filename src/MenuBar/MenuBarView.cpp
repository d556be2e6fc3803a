#include "MenuBar/MenuBarView.h"

#include "Core/AppSettings.h"
#include "MenuBar/MenuItemStyle.h"
#include "MenuBar/SwitchSwatchImage.h"
#include "Permissions/PermissionManager.h"
#include "Sound/SoundPackLibrary.h"
#include "TypingVisualizer/VisualizerMenuImages.h"
#include "UI/ImageScale.h"
#include "UI/Palette.h"
#include "UI/SymbolImage.h"
#include "UI/TextStyles.h"
#include "platform/appearance/DesktopColorScheme.h"
#include "platform/session/SessionPlatform.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace {

// The menu in the program's light or dark colours, like its windows: brand headers (disabled
// entries) in the secondary label colour.
void applyPalette(QMenu* menu) {
    const Palette colors = Palette::current();
    QPalette palette = menu->palette();
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
        palette.setColor(role, colors.windowBackground);
    }
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Active, role, colors.primary);
        palette.setColor(QPalette::Inactive, role, colors.primary);
        palette.setColor(QPalette::Disabled, role, colors.secondary);
    }
    // Disabled text comes without the etched light copy below it, which blurs it on dark menus.
    palette.setColor(QPalette::Disabled, QPalette::Light, Qt::transparent);
    palette.setColor(QPalette::Highlight, colors.accent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Mid, colors.separator);
    menu->setPalette(palette);
}

// A mask image in the menu's text colour: menus here draw images as they are.
QIcon tinted(const QIcon& icon) {
    if (!icon.isMask()) {
        return icon;
    }
    QIcon result;
    for (const QSize& size : icon.availableSizes()) {
        QPixmap pixmap = icon.pixmap(size);
        QPainter painter(&pixmap);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), Palette::current().primary);
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

} // namespace

MenuBarView::MenuBarView(AppSettings& settings, PermissionManager& permissions,
                         SoundPackLibrary* soundPacks, QObject* parent)
    : QObject(parent), settings_(settings), permissions_(permissions), soundPacks_(soundPacks),
      pickerStyle_(std::make_unique<MenuItemStyle>()), menu_(std::make_unique<QMenu>()),
      quit_([] { QCoreApplication::quit(); }) {
    menu_->setTitle(QStringLiteral("Tastolino"));
    rebuildTimer_.setSingleShot(true);
    rebuildTimer_.setInterval(0);
    connect(&rebuildTimer_, &QTimer::timeout, this, [this] {
        // Skipped when nothing shown would differ: an open menu keeps its highlighted entry.
        if (!shown_ || *shown_ != current()) {
            rebuild();
        }
    });
    // changed() comes after the value is stored; the access is announced before it is stored,
    // so its rebuild is posted.
    connect(&settings_, &AppSettings::changed, this, [this] { scheduleRebuild(); });
    connect(&permissions_, &PermissionManager::hasInputMonitoringAccessWillChange, this,
            [this] { scheduleRebuild(); });
    if (soundPacks_ != nullptr) {
        connect(soundPacks_, &SoundPackLibrary::packsChanged, this, [this] { scheduleRebuild(); });
    }
    connect(menu_.get(), &QMenu::aboutToShow, this, &MenuBarView::aboutToShow);
    menu_->installEventFilter(this);
    // Icons and colours follow the desktop's scheme.
    connect(&DesktopColorScheme::shared(), &DesktopColorScheme::schemeChanged, this, [this] {
        shown_.reset();
        scheduleRebuild();
    });
    rebuild();
}

MenuBarView::~MenuBarView() = default;

QMenu* MenuBarView::menu() const {
    return menu_.get();
}

MenuBarView::Shown MenuBarView::current() const {
    Shown shown{settings_.isEnabled(),
                permissions_.hasInputMonitoringAccess(),
                settings_.enableVisualizer(),
                settings_.selectedProfile(),
                settings_.visualizerPosition(),
                settings_.visualizerTheme(),
                {},
                {}};
    if (soundPacks_ != nullptr) {
        for (const SoundPack& pack : soundPacks_->packs()) {
            shown.packs.emplace_back(pack.id, pack.name);
        }
        // A chosen pack that is gone plays the built-in profile, which is then the one checked.
        if (soundPacks_->find(settings_.selectedSoundPack()) != nullptr) {
            shown.pack = settings_.selectedSoundPack();
        }
    }
    return shown;
}

void MenuBarView::scheduleRebuild() {
    rebuildTimer_.start();
}

void MenuBarView::aboutToShow() {
    // A grant or revocation since the last look shows in this opening already.
    permissions_.refreshAccessStatus();
    rebuildTimer_.stop();
    rebuild();
}

bool MenuBarView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return QObject::eventFilter(watched, event);
    }
    const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
    for (QAction* action : menu_->actions()) {
        if (action->isEnabled() && !action->shortcut().isEmpty() && action->shortcut() == pressed) {
            // The menus close first, as a click on the entry would close them.
            for (int open = 0; open < 8 && QApplication::activePopupWidget() != nullptr; ++open) {
                QApplication::activePopupWidget()->close();
            }
            QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

QIcon MenuBarView::symbol(std::string_view name) const {
    const QImage image =
        SymbolImage::image(name, iconSide, Palette::current().primary, ImageScale::mainScreen());
    return QIcon(QPixmap::fromImage(image));
}

QMenu* MenuBarView::addSubmenu(const QString& title, std::string_view icon) {
    auto* submenu = new QMenu(title, menu_.get());
    submenu->installEventFilter(this);
    submenu->setIcon(symbol(icon));
    applyPalette(submenu);
    menu_->addMenu(submenu);
    built_.emplace_back(submenu);
    return submenu;
}

void MenuBarView::rebuild() {
    ++buildCount_;
    const Shown shown = current();
    shown_ = shown;
    // The old entries may be the one being triggered right now: they go once control returns.
    for (const QPointer<QObject>& object : built_) {
        if (object != nullptr) {
            object->deleteLater();
        }
    }
    built_.clear();
    for (QAction* action : menu_->actions()) {
        menu_->removeAction(action);
        if (action->parent() == menu_.get()) {
            action->deleteLater();
        }
    }

    applyPalette(menu_.get());
    if (!shown.isEnabled) {
        QAction* enable = menu_->addAction(symbol("keyboard"), tr("Enable Tastolino"));
        enable->setEnabled(shown.access);
        connect(enable, &QAction::triggered, this, [this] { settings_.setIsEnabled(true); });
    }

    QMenu* switches = addSubmenu(tr("Switches"), "switch.2");
    switches->setStyle(pickerStyle_.get());
    buildSwitches(switches, shown);

    QAction* sound = menu_->addAction(symbol("speaker.wave.2"), tr("Sound…"));
    connect(sound, &QAction::triggered, this,
            [this] { settings_.openSettings(SettingsTab::sound); });

    QMenu* visualizer = addSubmenu(tr("Visualizer"), "gauge.with.dots.needle.67percent");
    visualizer->setStyle(pickerStyle_.get());
    buildVisualizer(visualizer, shown);

    menu_->addSeparator();
    QAction* settingsItem = menu_->addAction(symbol("gearshape"), tr("Settings"));
    settingsItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(settingsItem, &QAction::triggered, this,
            [this] { settings_.openSettings(std::nullopt); });

    QAction* quit = menu_->addAction(symbol("power"), tr("Quit Tastolino"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, [this] { quit_(); });
}

void MenuBarView::buildSwitches(QMenu* switches, const Shown& shown) {
    auto* group = new QActionGroup(switches);
    group->setExclusive(true);
    bool first = true;
    for (const SoundProfileBrandGroup& brand : SoundProfileID::profilesGroupedByBrand()) {
        if (!first) {
            switches->addSeparator();
        }
        first = false;
        // A plain, disabled entry: section titles do not survive the trip to D-Bus hosts.
        QAction* header = switches->addAction(
            QString::fromUtf8(brand.brand.data(), static_cast<qsizetype>(brand.brand.size())));
        header->setEnabled(false);
        header->setFont(TextStyles::font(TextStyle::caption));
        for (const SoundProfileID profile : brand.profiles) {
            const std::string_view name = profile.switchName();
            QAction* entry = switches->addAction(
                SwitchSwatchImage::image(profile),
                QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
            entry->setCheckable(true);
            entry->setChecked(shown.pack.isEmpty() && profile == shown.profile);
            entry->setFont(TextStyles::font(TextStyle::callout));
            const std::string_view id = profile.rawValue();
            entry->setData(QString::fromLatin1(id.data(), static_cast<qsizetype>(id.size())));
            group->addAction(entry);
            connect(entry, &QAction::triggered, this,
                    [this, profile] { settings_.setSelectedProfile(profile); });
        }
    }
    if (shown.packs.empty()) {
        return;
    }
    switches->setToolTipsVisible(true);
    switches->addSeparator();
    QAction* header = switches->addAction(tr("Your Sound Packs"));
    header->setEnabled(false);
    header->setFont(TextStyles::font(TextStyle::caption));
    const QFont font = TextStyles::font(TextStyle::callout);
    const QFontMetricsF metrics(font);
    for (const auto& [id, name] : shown.packs) {
        // A long name ends in an ellipsis, as in the settings' list, and shows whole in the
        // tooltip; an ampersand is a character, not a mnemonic.
        QString shownName = metrics.elidedText(name, Qt::ElideRight, packNameWidth);
        shownName.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* entry = switches->addAction(SwitchSwatchImage::soundPackImage(), shownName);
        entry->setToolTip(name);
        entry->setCheckable(true);
        entry->setChecked(id == shown.pack);
        entry->setFont(font);
        entry->setData(id);
        group->addAction(entry);
        connect(entry, &QAction::triggered, this,
                [this, id = id] { settings_.setSelectedSoundPack(id); });
    }
}

void MenuBarView::buildVisualizer(QMenu* visualizer, const Shown& shown) {
    const bool on = shown.enableVisualizer;
    QAction* toggle = visualizer->addAction(symbol(on ? "checkmark" : "eye"),
                                            on ? tr("Disable Typing Visualizer")
                                               : tr("Enable Typing Visualizer"));
    toggle->setEnabled(shown.access);
    connect(toggle, &QAction::triggered, this, [this] {
        // The value at the click; the change itself once the click has been handled.
        const bool wasOn = settings_.enableVisualizer();
        QMetaObject::invokeMethod(
            this, [this, wasOn] { settings_.setEnableVisualizer(!wasOn); }, Qt::QueuedConnection);
    });

    const bool pickersEnabled = shown.access && on;
    visualizer->addSeparator();
    auto* positions = new QActionGroup(visualizer);
    positions->setExclusive(true);
    // A Wayland session does not show the pointer to the program: the overlay stays at the
    // bottom centre, and the menu says why.
    const bool followable = !SessionPlatform::isWayland(SessionPlatform::current());
    const VisualizerPosition placed = shown.position.isFollowCursor() && !followable
                                          ? VisualizerPosition(VisualizerPosition::bottomCenter)
                                          : shown.position;
    for (const VisualizerPosition position : VisualizerPosition::allCases()) {
        const bool unavailable = position.isFollowCursor() && !followable;
        QAction* entry = visualizer->addAction(
            tinted(VisualizerPositionImage::image(position)),
            unavailable ? tr("%1 (not available on Wayland)").arg(position.displayName())
                        : position.displayName());
        entry->setCheckable(true);
        entry->setChecked(position == placed);
        entry->setEnabled(pickersEnabled && !unavailable);
        entry->setFont(TextStyles::font(TextStyle::callout));
        positions->addAction(entry);
        connect(entry, &QAction::triggered, this,
                [this, position] { settings_.setVisualizerPosition(position); });
    }
    visualizer->addSeparator();
    auto* themes = new QActionGroup(visualizer);
    themes->setExclusive(true);
    for (const VisualizerTheme theme : VisualizerTheme::allCases()) {
        QAction* entry =
            visualizer->addAction(VisualizerThemeImage::image(theme), theme.displayName());
        entry->setCheckable(true);
        entry->setChecked(theme == shown.theme);
        entry->setEnabled(pickersEnabled);
        entry->setFont(TextStyles::font(TextStyle::callout));
        themes->addAction(entry);
        connect(entry, &QAction::triggered, this,
                [this, theme] { settings_.setVisualizerTheme(theme); });
    }
    visualizer->addSeparator();
    QAction* open = visualizer->addAction(symbol("gearshape"), tr("Open in Settings…"));
    connect(open, &QAction::triggered, this,
            [this] { settings_.openSettings(SettingsTab::visualizer); });
}
