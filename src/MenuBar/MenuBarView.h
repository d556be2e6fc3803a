#pragma once

#include "Core/SoundProfileID.h"
#include "Core/VisualizerPosition.h"
#include "Core/VisualizerTheme.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

class AppSettings;
class MenuItemStyle;
class PermissionManager;
class QAction;
class QIcon;
class QMenu;
class SoundPackLibrary;

// The tray icon's menu: resume the program, choose the switch (a built-in profile or one of the
// user's sound packs), turn the visualizer on or off and choose where and how it shows, open the
// settings window, quit. Every entry reads and assigns
// the settings directly; the services follow through the coordinator.
//
// The menu travels to StatusNotifier hosts as D-Bus menu data, which keeps plain, check and radio
// items, submenus and 16 px icons but drops section titles and widget actions: so the brand
// headers are disabled plain items and the pickers are exclusive groups of checkable items.
//
// The content is built again after every stored settings change and every change of the access
// state, and each time the menu is about to show (after asking the permission manager to read the
// access state again). Main thread only.
//
// Qt takes an entry's shortcut only from a window it belongs to, and the tray's menu belongs to
// none: the shortcuts shown beside "Settings" and "Quit Tastolino" are taken here while the menu
// or one of its submenus is open. (A StatusNotifier host draws the menu itself and keeps the keys.)
class MenuBarView : public QObject {
    Q_OBJECT

public:
    // Without `soundPacks` the switches are the built-in profiles only.
    MenuBarView(AppSettings& settings, PermissionManager& permissions,
                SoundPackLibrary* soundPacks = nullptr, QObject* parent = nullptr);
    ~MenuBarView() override;

    // The top-level menu: the same object for the life of the view, its entries replaced.
    QMenu* menu() const;

    // What "Quit Tastolino" does; the application's quit by default.
    void setQuitAction(std::function<void()> quit) { quit_ = std::move(quit); }

    // Builds the entries from the current values now.
    void rebuild();
    // How many times the entries were built (for tests and diagnostics).
    int buildCount() const { return buildCount_; }

    static constexpr int iconSide = 16;
    // The widest a sound pack's name is shown, in pixels of the entries' font; longer ones end
    // in an ellipsis.
    static constexpr double packNameWidth = 240;

protected:
    // The entries' shortcuts, while the menu is open.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The values the entries show; a change of access announced with the same value needs no
    // new entries (the access is announced every second while it is missing).
    struct Shown {
        bool isEnabled;
        bool access;
        bool enableVisualizer;
        SoundProfileID profile;
        VisualizerPosition position;
        VisualizerTheme theme;
        // The packs listed, as (id, name); the one that plays, or empty for the profile.
        std::vector<std::pair<QString, QString>> packs;
        QString pack;
        bool operator==(const Shown&) const = default;
    };
    Shown current() const;
    void scheduleRebuild();
    void aboutToShow();
    QIcon symbol(std::string_view name) const;
    QMenu* addSubmenu(const QString& title, std::string_view icon);
    void buildSwitches(QMenu* switches, const Shown& shown);
    void buildVisualizer(QMenu* visualizer, const Shown& shown);

    AppSettings& settings_;
    PermissionManager& permissions_;
    SoundPackLibrary* soundPacks_;
    // Declared before the menus, which draw with it.
    std::unique_ptr<MenuItemStyle> pickerStyle_;
    std::unique_ptr<QMenu> menu_;
    std::vector<QPointer<QObject>> built_;
    std::optional<Shown> shown_;
    QTimer rebuildTimer_;
    std::function<void()> quit_;
    int buildCount_ = 0;
};
