#include "TypingVisualizer/VisualizerPosition.h"

#include <QCoreApplication>

namespace {

struct PositionInfo {
    std::string_view identifier;
    const char* displayName;
};

constexpr std::array<PositionInfo, VisualizerPosition::count> positions = {{
    {"followCursor", QT_TRANSLATE_NOOP("VisualizerPosition", "Follow Cursor")},
    {"topLeft", QT_TRANSLATE_NOOP("VisualizerPosition", "Top Left")},
    {"topCenter", QT_TRANSLATE_NOOP("VisualizerPosition", "Top Center")},
    {"topRight", QT_TRANSLATE_NOOP("VisualizerPosition", "Top Right")},
    {"bottomLeft", QT_TRANSLATE_NOOP("VisualizerPosition", "Bottom Left")},
    {"bottomCenter", QT_TRANSLATE_NOOP("VisualizerPosition", "Bottom Center")},
    {"bottomRight", QT_TRANSLATE_NOOP("VisualizerPosition", "Bottom Right")},
}};

} // namespace

std::optional<VisualizerPosition> VisualizerPosition::fromRawValue(std::string_view identifier) {
    for (std::size_t i = 0; i < positions.size(); ++i) {
        if (positions[i].identifier == identifier) {
            return VisualizerPosition(static_cast<Value>(i));
        }
    }
    return std::nullopt;
}

const std::array<VisualizerPosition, VisualizerPosition::count>& VisualizerPosition::allCases() {
    static const std::array<VisualizerPosition, count> cases = {
        followCursor, topLeft, topCenter, topRight, bottomLeft, bottomCenter, bottomRight};
    return cases;
}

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

std::string_view VisualizerPosition::rawValue() const {
    return positions[value_].identifier;
}

QString VisualizerPosition::displayName() const {
    return QCoreApplication::translate("VisualizerPosition", positions[value_].displayName);
}
