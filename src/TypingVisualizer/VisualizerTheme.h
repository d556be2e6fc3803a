#pragma once

#include "Core/Color.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

// The colour themes of the drawn keyboard.
class VisualizerTheme {
public:
    enum Value : std::uint8_t {
        midnight,
        nova,
        neon,
        sakura,
        ocean,
        lavender,
        sunset,
        arctic,
        matcha,
        retro,
    };
    static constexpr std::size_t count = 10;

    constexpr VisualizerTheme(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // Exact, case-sensitive match of an identifier; anything else gives no theme.
    static std::optional<VisualizerTheme> fromRawValue(std::string_view identifier);
    static const std::array<VisualizerTheme, count>& allCases();

    std::string_view rawValue() const;
    std::string_view id() const { return rawValue(); }
    // The identifier with its first letter in upper case.
    QString displayName() const;

    // Accent, border and two more shades, always four.
    const std::array<Color, 4>& swatches() const;
    Color accentColor() const { return swatches()[0]; }
    Color borderColor() const { return swatches()[1]; }

    // The case, plate and keys are the same grey in every theme.
    static constexpr Color keyboardBackground() { return Color::grey(0.10); }
    static constexpr Color keyboardFrameColor() { return Color::grey(0.16); }
    static constexpr Color keyboardKeyColor() { return Color::grey(0.24); }
    static constexpr Color keyboardKeyBorderColor() { return Color::grey(0.32); }
    static constexpr Color keyboardTextColor() { return Color::grey(0.55); }
    Color keyboardActiveKeyColor() const { return accentColor().withOpacity(0.92); }
    // Dark labels on the light accents, light labels on the dark ones.
    Color keyboardActiveTextColor() const;

private:
    Value value_;
};

template <>
struct std::hash<VisualizerTheme> {
    std::size_t operator()(VisualizerTheme theme) const noexcept {
        return std::hash<std::string_view>{}(theme.rawValue());
    }
};
