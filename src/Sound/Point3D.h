#pragma once

// A point in the listener's space, in metres: x to the right, y up, negative z in front. The
// listener sits at the origin.
struct Point3D {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    friend constexpr bool operator==(const Point3D&, const Point3D&) = default;
};
