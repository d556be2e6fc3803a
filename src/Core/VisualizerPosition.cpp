#include "Core/VisualizerPosition.h"

#include <QCoreApplication>

namespace {

constexpr std::array<const char*, VisualizerPosition::count> displayNames = {
    QT_TRANSLATE_NOOP("VisualizerPosition", "Follow Cursor"),
    QT_TRANSLATE_NOOP("VisualizerPosition", "Top Left"),
    QT_TRANSLATE_NOOP("VisualizerPosition", "Top Center"),
    QT_TRANSLATE_NOOP("VisualizerPosition", "Top Right"),
    QT_TRANSLATE_NOOP("VisualizerPosition", "Bottom Left"),
    QT_TRANSLATE_NOOP("VisualizerPosition", "Bottom Center"),
    QT_TRANSLATE_NOOP("VisualizerPosition", "Bottom Right"),
};

} // namespace

const std::array<VisualizerPosition, VisualizerPosition::count - 1>&
VisualizerPosition::fixedPositions() {
    static const std::array<VisualizerPosition, count - 1> cases = {
        topLeft, topCenter, topRight, bottomLeft, bottomCenter, bottomRight};
    return cases;
}

VisualizerPosition VisualizerPosition::migrated(std::string_view value) {
    if (value == "left") {
        return bottomLeft;
    }
    if (value == "center") {
        return bottomCenter;
    }
    if (value == "right") {
        return bottomRight;
    }
    return fromRawValue(value).value_or(bottomCenter);
}

QString VisualizerPosition::displayName() const {
    return QCoreApplication::translate("VisualizerPosition", displayNames[value_]);
}
