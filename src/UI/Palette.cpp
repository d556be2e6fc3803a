#include "UI/Palette.h"

#include "platform/appearance/DesktopColorScheme.h"

#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

QColor toQColor(const Color& color) {
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                            static_cast<float>(color.blue), static_cast<float>(color.opacity));
}

QColor withOpacity(QColor color, double factor) {
    color.setAlphaF(static_cast<float>(color.alphaF() * factor));
    return color;
}

Palette Palette::current() {
    return forScheme(DesktopColorScheme::shared().isDark());
}

Palette Palette::forScheme(bool dark) {
    Palette p;
    p.isDark = dark;
    p.foreground = dark ? QColor(245, 245, 247) : QColor(29, 29, 31);
    p.primary = p.foreground;
    p.secondary = withOpacity(p.foreground, 0.55);
    p.tertiary = withOpacity(p.foreground, 0.30);
    p.quaternary = withOpacity(p.foreground, 0.10);
    p.separator = withOpacity(p.foreground, dark ? 0.16 : 0.12);

    const QPalette desktop = QGuiApplication::palette();
    p.accent = desktop.color(QPalette::Active, QPalette::Highlight);
    // The desktop's own window colour when it belongs to the same scheme, else a neutral one.
    const QColor window = desktop.color(QPalette::Window);
    const bool windowIsDark = window.lightnessF() < 0.5;
    p.windowBackground =
        windowIsDark == dark ? window : (dark ? QColor(36, 36, 38) : QColor(236, 236, 236));

    p.glassFill = dark ? QColor::fromRgbF(1, 1, 1, 0.08f) : QColor::fromRgbF(1, 1, 1, 0.55f);
    p.glassHairline = dark ? QColor::fromRgbF(1, 1, 1, 0.12f) : QColor::fromRgbF(0, 0, 0, 0.08f);
    p.glassShadow = dark ? QColor::fromRgbF(0, 0, 0, 0.35f) : QColor::fromRgbF(0, 0, 0, 0.10f);
    p.badge = dark ? QColor(255, 159, 10) : QColor(255, 149, 0);
    p.error = dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
    return p;
}

QColor Palette::primaryAt(double opacity) const {
    return withOpacity(foreground, opacity);
}

void Palette::repaintOnChange(QWidget* widget) {
    QObject::connect(&DesktopColorScheme::shared(), &DesktopColorScheme::schemeChanged, widget,
                     [widget] { widget->update(); });
}
