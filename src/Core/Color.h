#pragma once

// A colour in the sRGB colour space: red, green, blue and opacity, each 0...1.
struct Color {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double opacity = 1.0;

    static constexpr Color rgb(double red, double green, double blue) {
        return Color{red, green, blue, 1.0};
    }
    static constexpr Color grey(double white) { return Color{white, white, white, 1.0}; }

    // This colour with its opacity multiplied by `factor`.
    constexpr Color withOpacity(double factor) const {
        return Color{red, green, blue, opacity * factor};
    }

    friend constexpr bool operator==(const Color&, const Color&) = default;
};
