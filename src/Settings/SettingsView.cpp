#include "Settings/SettingsView.h"

#include "Core/AppSettings.h"
#include "Core/SharedInstance.h"
#include "Permissions/InstallLocation.h"
#include "Permissions/LaunchAtLoginManager.h"
#include "Permissions/PermissionManager.h"
#include "Settings/GeneralTab.h"
#include "Settings/SoundTab.h"
#include "Settings/VisualizerTab.h"
#include "Sound/SoundPackLibrary.h"
#include "UI/Palette.h"
#include "UI/SettingsGlassTabBar.h"
#include "platform/appearance/DesktopColorScheme.h"

#include <QGuiApplication>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

SettingsView::SettingsView(QWidget* parent)
    : SettingsView(AppSettings::shared(), PermissionManager::shared(),
                   SharedInstance<SoundPackLibrary>::exists() ? &SoundPackLibrary::shared()
                                                              : nullptr,
                   parent) {}

SettingsView::SettingsView(AppSettings& settings, PermissionManager& permissions,
                           SoundPackLibrary* soundPacks, QWidget* parent)
    : QWidget(parent), settings_(settings), permissions_(permissions), soundPacks_(soundPacks),
      tabBar_(new SettingsGlassTabBar(selectedTab_, {})), pages_(new QStackedWidget) {
    setFixedSize(contentSize);
    applySchemePalette();

    generalTab_ = new GeneralTab(*this);
    soundTab_ = new SoundTab(*this);
    visualizerTab_ = new VisualizerTab(*this);
    pages_->addWidget(generalTab_);
    pages_->addWidget(soundTab_);
    pages_->addWidget(visualizerTab_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* barBox = new QVBoxLayout;
    barBox->setContentsMargins(20, 12, 20, 8);
    barBox->addWidget(tabBar_);
    column->addLayout(barBox);
    auto* pageBox = new QVBoxLayout;
    pageBox->setContentsMargins(0, 4, 0, 0);
    pageBox->addWidget(pages_, 1);
    column->addLayout(pageBox, 1);
    // The bar is drawn over the page, whose cards' shadows may reach up to it.
    tabBar_->raise();

    connect(tabBar_, &SettingsGlassTabBar::selectionAssigned, this,
            [this](SettingsTab tab) { select(tab); });
    connect(&settings_, &AppSettings::changed, this, [this](AppSettings::Setting setting) {
        redraw();
        if (setting == AppSettings::Setting::requestedSettingsTab && isVisible()) {
            applyRequestedSettingsTab();
        }
    });
    // Announced before the new value is stored: read it once the announcement is over.
    connect(&permissions_, &PermissionManager::hasInputMonitoringAccessWillChange, this,
            &SettingsView::redraw, Qt::QueuedConnection);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive && isVisible()) {
                    applicationDidBecomeActive();
                }
            });
    connect(&DesktopColorScheme::shared(), &DesktopColorScheme::schemeChanged, this,
            &SettingsView::applySchemePalette);
    redraw();
}

SettingsView::~SettingsView() = default;

void SettingsView::setLaunchAtLoginError(std::optional<QString> message) {
    launchAtLoginError_ = std::move(message);
    redraw();
}

void SettingsView::insertPreviewKeyCode(std::uint16_t keyCode) {
    previewPressedKeyCodes_.insert(keyCode);
    redraw();
}

void SettingsView::removePreviewKeyCode(std::uint16_t keyCode) {
    previewPressedKeyCodes_.erase(keyCode);
    redraw();
}

void SettingsView::setPreviewCaptureFocused(bool focused) {
    previewCaptureFocused_ = focused;
    redraw();
}

bool SettingsView::soundControlsEnabled() const {
    return permissions_.hasInputMonitoringAccess() && settings_.enableSound();
}

std::set<SettingsTab> SettingsView::tabBadgeTabs() const {
    return tabBadgeTabs(permissions_.hasInputMonitoringAccess(),
                        InstallLocation::needsRelocation());
}

std::set<SettingsTab> SettingsView::tabBadgeTabs(bool hasAccess, bool needsRelocation) {
    std::set<SettingsTab> tabs;
    if (needsRelocation || !hasAccess) {
        tabs.insert(SettingsTab::general);
    }
    if (!hasAccess) {
        tabs.insert(SettingsTab::sound);
        tabs.insert(SettingsTab::visualizer);
    }
    return tabs;
}

void SettingsView::applyRequestedSettingsTab() {
    const std::optional<SettingsTab> requested = settings_.requestedSettingsTab();
    if (!requested) {
        return;
    }
    select(*requested);
    tabBar_->setSelection(*requested);
    settings_.setRequestedSettingsTab(std::nullopt);
}

void SettingsView::applicationDidBecomeActive() {
    refreshAccessAndLoginItem();
}

QWidget* SettingsView::tabContent() const {
    return pages_->currentWidget();
}

void SettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshAccessAndLoginItem();
    applyRequestedSettingsTab();
}

void SettingsView::refreshAccessAndLoginItem() {
    permissions_.refreshAccessStatus();
    // The desktop's autostart entry is the truth; the setting mirrors it.
    settings_.setLaunchAtLogin(LaunchAtLoginManager::isEnabled());
}

void SettingsView::select(SettingsTab tab) {
    selectedTab_ = tab;
    pages_->setCurrentIndex(static_cast<int>(tab.index()));
}

void SettingsView::redraw() {
    tabBar_->setBadgeTabs(tabBadgeTabs());
    emit contentChanged();
}

void SettingsView::applySchemePalette() {
    // Standard controls (toggles, the slider, scroll bars) take their colours from the widget
    // palette: it follows the program's scheme, not only the desktop's widget style.
    const Palette colours = Palette::current();
    QPalette palette = QGuiApplication::palette();
    palette.setColor(QPalette::Window, colours.windowBackground);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Active, role, colours.primary);
        palette.setColor(QPalette::Inactive, role, colours.primary);
        palette.setColor(QPalette::Disabled, role, colours.tertiary);
    }
    palette.setColor(QPalette::Base, colours.isDark ? QColor(58, 58, 60) : QColor(255, 255, 255));
    palette.setColor(QPalette::Button, colours.isDark ? QColor(72, 72, 74) : QColor(246, 246, 246));
    palette.setColor(QPalette::Highlight, colours.accent);
    palette.setColor(QPalette::Mid, colours.separator);
    setPalette(palette);
    update();
}

void SettingsView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Palette::current().windowBackground);
}
