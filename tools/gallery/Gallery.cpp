#include "Gallery.h"
#include "GallerySheet.h"
#include "InstallPages.h"
#include "PictureInputAccess.h"
#include "SettingsPages.h"

#include "Core/AppSettings.h"
#include "Core/SettingsTab.h"
#include "Core/SoundProfileID.h"
#include "Core/VirtualKeyCode.h"
#include "MenuBar/SwitchSwatchImage.h"
#include "MenuBar/SwitchSwatchView.h"
#include "Permissions/GrantConfirmationDialog.h"
#include "Permissions/PermissionManager.h"
#include "Permissions/PermissionOnboardingWindow.h"
#include "TypingVisualizer/KeyboardVisualizerView.h"
#include "TypingVisualizer/VisualizerMenuImages.h"
#include "TypingVisualizer/VisualizerPositionIcon.h"
#include "TypingVisualizer/VisualizerPositionPicker.h"
#include "TypingVisualizer/VisualizerThemePicker.h"
#include "TypingVisualizer/VisualizerThemeSwatch.h"
#include "UI/GlassCard.h"
#include "UI/Palette.h"
#include "UI/SettingsGlassTabBar.h"
#include "UI/SymbolImage.h"
#include "UI/TextStyles.h"
#include "platform/appearance/DesktopColorScheme.h"
#include "platform/paths/ResourceDirectory.h"
#include "platform/permissions/InputAccess.h"
#include "platform/permissions/SystemInputAccess.h"
#include "platform/store/SettingsStore.h"
#include "platform/workspace/ApplicationActivationMonitor.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <functional>
#include <optional>
#include <utility>

namespace Gallery {
namespace {

QString id(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

using GallerySheet::margin;
using GallerySheet::scale;
using GallerySheet::Sheet;
using GallerySheet::Writer;

QLabel* label(const QString& text, TextStyle style, const QColor& colour) {
    auto* widget = new QLabel(text);
    widget->setFont(TextStyles::font(style));
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
    widget->setWordWrap(true);
    return widget;
}

void drawSymbols(Writer& writer, double ratio, const QString& name) {
    const Palette palette = Palette::current();
    constexpr int columns = 4;
    constexpr double cellWidth = 150;
    constexpr double cellHeight = 40;
    const auto count = static_cast<int>(SymbolImage::programSymbols.size());
    const int rowCount = (count + columns - 1) / columns;
    writer.draw(
        QSizeF(columns * cellWidth + 2 * margin, rowCount * cellHeight + 2 * margin), name,
        [&](QPainter& painter) {
            painter.setFont(TextStyles::font(TextStyle::caption2));
            for (int i = 0; i < count; ++i) {
                const auto symbol = SymbolImage::programSymbols[static_cast<std::size_t>(i)];
                const QPointF origin(margin + (i % columns) * cellWidth,
                                     margin + (i / columns) * cellHeight);
                SymbolImage::paint(painter, symbol, QRectF(origin, QSizeF(16, 16)),
                                   palette.primary);
                SymbolImage::paint(painter, symbol, QRectF(origin + QPointF(22, 0), QSizeF(16, 16)),
                                   palette.accent, SymbolWeight::semibold);
                painter.setPen(palette.secondary);
                painter.drawText(QRectF(origin + QPointF(0, 19), QSizeF(cellWidth - 6, 14)),
                                 Qt::AlignLeft | Qt::AlignTop, id(symbol));
            }
        },
        ratio);
}

// The first-run window in each of its states, over settings in a folder of their own.
void drawOnboarding(Writer& writer) {
    QTemporaryDir folder;
    SettingsStore store(folder.filePath(QStringLiteral("settings.json")));
    AppSettings settings(store);
    ApplicationActivationMonitor activations(false);
    struct State {
        const char* name;
        bool needsRelocation;
        bool granted;
        bool wayland;
        bool trayMissing;
        // "Grant Access" pressed, and the grant ended so.
        std::optional<InputAccess::Outcome> grantEnding;
    };
    using Kind = InputAccess::Outcome::Kind;
    const State states[] = {
        {"needs-relocation", true, false, false, false, std::nullopt},
        {"without-access", false, false, false, false, std::nullopt},
        {"with-access", false, true, false, false, std::nullopt},
        {"without-access-wayland", false, false, true, false, std::nullopt},
        {"with-access-no-tray", false, true, false, true, std::nullopt},
        {"without-access-no-tray", false, false, false, true, std::nullopt},
        {"grant-without-agent", false, false, true, false,
         InputAccess::Outcome{Kind::noAgent, QStringLiteral("No authentication agent found.")}},
    };
    for (const State& state : states) {
        PictureInputAccess access(state.granted);
        access.grantEnding = state.grantEnding;
        PermissionManager permissions(access, activations);
        PermissionOnboardingView::Environment environment;
        environment.needsRelocation = [&state] {
            return state.needsRelocation;
        };
        environment.isWayland = state.wayland;
        PermissionOnboardingWindow window(permissions, settings, environment);
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.setTrayMissing(state.trayMissing);
        window.show();
        GallerySheet::settle();
        if (state.grantEnding) {
            permissions.requestAccess();
            GallerySheet::settle();
        }
        QImage image((QSizeF(window.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        window.render(&image);
        writer.save(image, QStringLiteral("onboarding-%1").arg(QLatin1String(state.name)));
    }
}

// The confirmation before a grant whose helper the program cannot vouch for: as it usually is,
// when pkexec is missing (no "Continue"), and after a grant that found no polkit agent.
void drawGrantConfirmation(Writer& writer) {
    ApplicationActivationMonitor activations(false);
    using Kind = InputAccess::Outcome::Kind;
    const QString rule =
        SystemInputAccess::ruleFile() + QLatin1Char('\n') + SystemInputAccess::ruleText();
    const std::pair<const char*, std::optional<InputAccess::Outcome>> states[] = {
        {"grant-dialog", std::nullopt},
        {"grant-dialog-no-pkexec", InputAccess::Outcome{Kind::noElevator, {}}},
        {"grant-dialog-no-agent", InputAccess::Outcome{Kind::noAgent, {}}},
    };
    for (const auto& [name, ending] : states) {
        PictureInputAccess access(false);
        PermissionManager permissions(access, activations);
        if (ending && ending->kind == Kind::noElevator) {
            access.cannotStart = ending;
        } else {
            access.grantEnding = ending;
        }
        permissions.requestAccess();
        GrantConfirmationDialog dialog(rule, permissions.grantProblem());
        dialog.setAttribute(Qt::WA_DontShowOnScreen);
        dialog.show();
        GallerySheet::settle();
        QImage image((QSizeF(dialog.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        dialog.render(&image);
        writer.save(image, QString::fromLatin1(name));
        dialog.hide();
    }
}

void drawScheme(Writer& writer) {
    const Palette palette = Palette::current();

    drawSymbols(writer, 1.0, QStringLiteral("icons@1x"));
    drawSymbols(writer, 2.0, QStringLiteral("icons@2x"));
    drawOnboarding(writer);
    drawGrantConfirmation(writer);

    {
        Sheet sheet(360);
        sheet.add(new GlassCard([&] {
            return QList<QWidget*>{
                label(QStringLiteral("One element"), TextStyle::body, palette.primary)};
        }));
        writer.save(sheet, QStringLiteral("glass-card-single"));
    }
    {
        Sheet sheet(360);
        sheet.add(new GlassCard([&] {
            return QList<QWidget*>{
                label(QStringLiteral("Typing Visualizer"), TextStyle::headline, palette.primary),
                label(QStringLiteral("Shows a keyboard on screen that lights up the keys you "
                                     "press."),
                      TextStyle::callout, palette.secondary),
                label(QStringLiteral("Caption: the third element, 12 points below."),
                      TextStyle::caption, palette.tertiary)};
        }));
        writer.save(sheet, QStringLiteral("glass-card-several"));
    }

    const std::vector<std::pair<QString, std::set<SettingsTab>>> badgeSets = {
        {QStringLiteral("none"), {}},
        {QStringLiteral("sound"), {SettingsTab::sound}},
        {QStringLiteral("all"),
         {SettingsTab::general, SettingsTab::sound, SettingsTab::visualizer}},
    };
    for (const SettingsTab tab : SettingsTab::allCases()) {
        for (const auto& [badgeName, badges] : badgeSets) {
            Sheet sheet(420);
            sheet.add(new SettingsGlassTabBar(tab, badges));
            writer.save(sheet,
                        QStringLiteral("tab-bar-%1-badges-%2").arg(id(tab.rawValue()), badgeName));
        }
    }
    {
        Sheet sheet(250);
        sheet.add(new SettingsGlassTabBar(SettingsTab::visualizer));
        writer.save(sheet, QStringLiteral("tab-bar-narrow"));
    }

    for (const VisualizerPosition position : VisualizerPosition::allCases()) {
        Sheet sheet(360);
        sheet.add(new VisualizerPositionPicker(position, true));
        writer.save(sheet, QStringLiteral("position-picker-%1").arg(id(position.rawValue())));
    }
    {
        Sheet sheet(360);
        sheet.add(new VisualizerPositionPicker(VisualizerPosition::bottomCenter, false));
        writer.save(sheet, QStringLiteral("position-picker-disabled"));
    }
    {
        // In a Wayland session, with Follow Cursor stored.
        Sheet sheet(360);
        auto* picker = new VisualizerPositionPicker(VisualizerPosition::followCursor, true);
        picker->setFollowCursorAvailable(false);
        sheet.add(picker);
        writer.save(sheet, QStringLiteral("position-picker-wayland"));
    }
    for (const VisualizerTheme theme : VisualizerTheme::allCases()) {
        Sheet sheet(420);
        sheet.add(new VisualizerThemePicker(theme, true));
        writer.save(sheet, QStringLiteral("theme-picker-%1").arg(id(theme.rawValue())));
    }
    {
        Sheet sheet(420);
        sheet.add(new VisualizerThemePicker(VisualizerTheme::arctic, false));
        writer.save(sheet, QStringLiteral("theme-picker-disabled"));
    }

    const auto positions = VisualizerPosition::allCases();
    writer.draw(QSizeF(positions.size() * 40.0 + 2 * margin, 18 + 2 * margin),
                QStringLiteral("position-icons"), [&](QPainter& painter) {
                    for (std::size_t i = 0; i < positions.size(); ++i) {
                        VisualizerPositionIcon::paint(
                            painter, QRectF(margin + 40.0 * static_cast<double>(i), margin, 28, 18),
                            positions[i], palette);
                    }
                });
    const auto themes = VisualizerTheme::allCases();
    for (const bool selected : {false, true}) {
        writer.draw(QSizeF(themes.size() * 66.0 + 2 * margin, 36 + 2 * margin),
                    selected ? QStringLiteral("theme-swatches-selected")
                             : QStringLiteral("theme-swatches-unselected"),
                    [&](QPainter& painter) {
                        for (std::size_t i = 0; i < themes.size(); ++i) {
                            VisualizerThemeSwatch::paint(
                                painter,
                                QRectF(margin + 66.0 * static_cast<double>(i), margin, 56, 36),
                                themes[i], selected, palette);
                        }
                    });
    }

    // The menu's pictures beside their titles, as a menu lays them out: mask images take the
    // text colour.
    const auto profiles = SoundProfileID::allCases();
    const double rowHeight = 22;
    const double rows = static_cast<double>(positions.size() + themes.size() + profiles.size());
    writer.draw(QSizeF(220 + 2 * margin, rows * rowHeight + 2 * margin),
                QStringLiteral("menu-images"), [&](QPainter& painter) {
                    painter.setFont(TextStyles::font(TextStyle::callout));
                    double y = margin;
                    const auto row = [&](const QIcon& icon, const QString& title, QSizeF size) {
                        const QRectF box(margin + 11 - size.width() / 2,
                                         y + (rowHeight - size.height()) / 2, size.width(),
                                         size.height());
                        QPixmap pixmap = icon.pixmap(size.toSize(), scale);
                        if (icon.isMask()) {
                            QPainter tint(&pixmap);
                            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
                            tint.fillRect(pixmap.rect(), palette.primary);
                        }
                        painter.drawPixmap(box.topLeft(), pixmap);
                        painter.setPen(palette.primary);
                        painter.drawText(QRectF(margin + 30, y, 200, rowHeight),
                                         Qt::AlignLeft | Qt::AlignVCenter, title);
                        y += rowHeight;
                    };
                    for (const VisualizerPosition position : positions) {
                        row(VisualizerPositionImage::image(position), position.displayName(),
                            position.isFollowCursor() ? VisualizerPositionImage::followCursorSize
                                                      : VisualizerPositionImage::iconSize);
                    }
                    for (const VisualizerTheme theme : themes) {
                        row(VisualizerThemeImage::image(theme), theme.displayName(),
                            VisualizerThemeImage::size);
                    }
                    for (const SoundProfileID profile : profiles) {
                        row(SwitchSwatchImage::image(profile), id(profile.switchName()),
                            QSizeF(SwitchSwatchView::side, SwitchSwatchView::side));
                    }
                });

    writer.draw(QSizeF(profiles.size() * 22.0 + 2 * margin, 14 + 2 * margin),
                QStringLiteral("switch-swatches"), [&](QPainter& painter) {
                    for (std::size_t i = 0; i < profiles.size(); ++i) {
                        const QColor colour = toQColor(profiles[i].swatchColor());
                        SwitchSwatchView::paint(
                            painter, QRectF(margin + 22.0 * static_cast<double>(i), margin, 14, 14),
                            colour, SwitchSwatchView::edgeFor(colour, palette));
                    }
                });
}

// An SVG at each size on a light and a dark panel strip, at 1x: how a panel shows it.
void drawOnPanels(Writer& writer, const QString& file, const QString& name) {
    QSvgRenderer svg(file);
    const std::vector<int> sizes = {16, 22, 24, 32, 48, 64};
    double width = margin;
    for (const int size : sizes) {
        width += size + 12;
    }
    const QColor panels[] = {QColor(246, 246, 246), QColor(52, 52, 56), QColor(0, 0, 0),
                             QColor(60, 110, 200)};
    writer.draw(
        QSizeF(width + margin, 4 * 80.0), name,
        [&](QPainter& painter) {
            for (int p = 0; p < 4; ++p) {
                painter.fillRect(QRectF(0, p * 80.0, width + margin, 80), panels[p]);
                double x = margin;
                for (const int size : sizes) {
                    svg.render(&painter, QRectF(x, p * 80.0 + (80 - size) / 2.0, size, size));
                    x += size + 12;
                }
            }
        },
        1.0);
}

// The overlay's keyboard as a screen shows it, at 1× and 2×, over a mid-grey desktop: Control,
// Shift and T held in the midnight theme, the other caps with their labels.
void drawOverlayKeyboard(Writer& writer) {
    namespace Key = VirtualKeyCode;
    for (const double ratio : {1.0, 2.0}) {
        KeyboardVisualizerView view(KeyCodeSet{Key::control, Key::shift, Key::t},
                                    VisualizerTheme::midnight, 5, 14);
        view.resize(view.sizeHint());
        QImage image((QSizeF(view.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(QColor(128, 128, 128));
        view.render(&image);
        writer.save(image, ratio == 1.0 ? QStringLiteral("overlay-keyboard@1x")
                                        : QStringLiteral("overlay-keyboard@2x"));
    }
}

} // namespace

std::vector<QString> renderAll(const QDir& out, Schemes schemes) {
    auto& scheme = DesktopColorScheme::shared();
    std::vector<QString> files;
    for (const auto& [name, value] :
         {std::pair{QStringLiteral("light-"), DesktopColorScheme::Scheme::light},
          std::pair{QStringLiteral("dark-"), DesktopColorScheme::Scheme::dark}}) {
        const bool wanted =
            schemes == Schemes::both ||
            (schemes == Schemes::light) == (value == DesktopColorScheme::Scheme::light);
        if (!wanted) {
            continue;
        }
        scheme.setOverride(value);
        Writer writer(out, name);
        drawScheme(writer);
        if (!writer.ok()) {
            return {};
        }
        files.insert(files.end(), writer.written().begin(), writer.written().end());
        const std::vector<QString> pages = renderSettingsPages(out, name);
        if (pages.empty()) {
            return {};
        }
        files.insert(files.end(), pages.begin(), pages.end());
        const auto install = InstallPages::render(out, name);
        if (install.empty()) {
            return {};
        }
        files.insert(files.end(), install.begin(), install.end());
    }
    scheme.setOverride(std::nullopt);

    Writer writer(out, QString());
    const QString resources = QString::fromStdString(ResourceDirectory::path().string());
    drawOnPanels(writer, resources + QStringLiteral("/icons/MenuBarIcon.svg"),
                 QStringLiteral("menubar-icon-on-panels"));
    drawOnPanels(writer, resources + QStringLiteral("/tastolino.svg"),
                 QStringLiteral("app-icon-on-panels"));
    drawOverlayKeyboard(writer);
    if (!writer.ok()) {
        return {};
    }
    files.insert(files.end(), writer.written().begin(), writer.written().end());
    return files;
}

std::vector<QString> renderMenubarIcons(const QDir& out) {
    QSvgRenderer svg(
        QString::fromStdString((ResourceDirectory::path() / "icons" / "MenuBarIcon.svg").string()));
    if (!svg.isValid()) {
        return {};
    }
    std::vector<QString> files;
    for (const int size : menubarIconSizes) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            svg.render(&painter, QRectF(0, 0, size, size));
        }
        const QString path = out.filePath(QStringLiteral("MenuBarIcon-%1.png").arg(size));
        if (!image.save(path)) {
            return {};
        }
        files.push_back(path);
    }
    return files;
}

} // namespace Gallery
