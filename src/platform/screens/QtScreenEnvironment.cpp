#include "platform/screens/QtScreenEnvironment.h"

#include "platform/session/SessionPlatform.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

std::vector<ScreenGeometry> QtScreenEnvironment::screens() const {
    std::vector<ScreenGeometry> result;
    const auto all = QGuiApplication::screens();
    result.reserve(static_cast<std::size_t>(all.size()));
    for (const QScreen* screen : all) {
        result.push_back(geometry(*screen));
    }
    return result;
}

std::optional<ScreenGeometry> QtScreenEnvironment::mainScreen() const {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr) {
        return std::nullopt;
    }
    return geometry(*primary);
}

GlobalPoint QtScreenEnvironment::pointerLocation() const {
    return fromQt(QCursor::pos());
}

bool QtScreenEnvironment::canFollowPointer() const {
    // Xwayland too sees the pointer only over its own windows.
    return !SessionPlatform::isWayland(SessionPlatform::current());
}

QPointF QtScreenEnvironment::globalOrigin() const {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr) {
        return {};
    }
    const QRect area = primary->geometry();
    return {static_cast<double>(area.x()), static_cast<double>(area.y()) + area.height()};
}

ScreenGeometry QtScreenEnvironment::geometry(const QScreen& screen) const {
    return ScreenGeometry{fromQt(screen.geometry()), fromQt(screen.availableGeometry())};
}
