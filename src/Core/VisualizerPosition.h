#pragma once

#include "Core/IdentifierEnumeration.h"

#include <QString>

#include <cstdint>

struct VisualizerPositionCases {
    enum Value : std::uint8_t {
        followCursor,
        topLeft,
        topCenter,
        topRight,
        bottomLeft,
        bottomCenter,
        bottomRight,
    };
    static constexpr std::array<std::string_view, 7> identifiers = {
        "followCursor", "topLeft",      "topCenter",  "topRight",
        "bottomLeft",   "bottomCenter", "bottomRight"};
};

// Where the overlay sits: one of six fixed places, or following the pointer.
class VisualizerPosition
    : public IdentifierEnumeration<VisualizerPosition, VisualizerPositionCases> {
public:
    using IdentifierEnumeration::IdentifierEnumeration;

    // Every position but followCursor, in order.
    static const std::array<VisualizerPosition, count - 1>& fixedPositions();
    // Reads a stored value, accepting the older "left", "center" and "right"; never fails.
    static VisualizerPosition migrated(std::string_view value);

    QString displayName() const;
    bool isFollowCursor() const { return value_ == followCursor; }
};
