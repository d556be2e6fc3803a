#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

// Where the overlay sits: one of six fixed places, or following the pointer.
class VisualizerPosition {
public:
    enum Value : std::uint8_t {
        followCursor,
        topLeft,
        topCenter,
        topRight,
        bottomLeft,
        bottomCenter,
        bottomRight,
    };
    static constexpr std::size_t count = 7;

    constexpr VisualizerPosition(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // Exact, case-sensitive match of an identifier; anything else gives no position.
    static std::optional<VisualizerPosition> fromRawValue(std::string_view identifier);
    static const std::array<VisualizerPosition, count>& allCases();
    // Every position but followCursor, in order.
    static const std::array<VisualizerPosition, count - 1>& fixedPositions();
    // Reads a stored value, accepting the older "left", "center" and "right"; never fails.
    static VisualizerPosition migrated(std::string_view value);

    std::string_view rawValue() const;
    std::string_view id() const { return rawValue(); }
    QString displayName() const;
    bool isFollowCursor() const { return value_ == followCursor; }

private:
    Value value_;
};

template <>
struct std::hash<VisualizerPosition> {
    std::size_t operator()(VisualizerPosition position) const noexcept {
        return std::hash<std::string_view>{}(position.rawValue());
    }
};
