#pragma once

// A point in global screen coordinates: origin at the bottom-left corner of the primary screen,
// y growing upward, in points.
struct GlobalPoint {
    double x = 0.0;
    double y = 0.0;

    friend constexpr bool operator==(const GlobalPoint&, const GlobalPoint&) = default;
};

// A rectangle in global screen coordinates; (x, y) is its bottom-left corner.
struct GlobalRect {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

    struct Size {
        double width = 0.0;
        double height = 0.0;
        friend constexpr bool operator==(const Size&, const Size&) = default;
    };

    constexpr Size size() const { return Size{width, height}; }
    constexpr double minX() const { return x; }
    constexpr double maxX() const { return x + width; }
    constexpr double midX() const { return x + width / 2.0; }
    constexpr double minY() const { return y; }
    constexpr double maxY() const { return y + height; }
    constexpr double midY() const { return y + height / 2.0; }

    // Pointer hit test with y upward: the left and top edges belong to the rectangle, the right
    // and bottom edges do not, so a point on a shared edge belongs to exactly one screen.
    constexpr bool containsPointer(GlobalPoint point) const {
        return point.x >= minX() && point.x < maxX() && point.y > minY() && point.y <= maxY();
    }

    friend constexpr bool operator==(const GlobalRect&, const GlobalRect&) = default;
};
